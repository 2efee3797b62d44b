/*
 * Builds one set of menus that several windows' bars share, and enables and ticks the items to
 * suit the current state. The constructor makes the menus, then has watchMenu mark them and
 * installs an event filter on the application, so that validationDue goes out when a watched menu
 * opens, after an item is chosen and before a key is matched to a shortcut. The signal's receiver
 * is expected to call validate with a MenuState; that walks the items by action and tag, then
 * settles the edit items and Minimize. Edit items find their target through the keyboard focus,
 * window items through the bars kept in bars_.
 */
#include "app/main_menu.h"

#include "platform/strings_table.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kelvarion {

namespace {

// Keys are read as UTF-8 because some, such as "Print…", hold characters outside ASCII.
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// What the edit items do to the text field with the keyboard focus.
enum class Edit { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };

// The clipboard can have no data object at all, so the pointer is tested before it is asked for
// text.
bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Undo, Redo, Cut, Paste and Delete need a writable field. Only Cut and Copy also ask for normal
// echo, as they put the text on the clipboard; Delete and Paste still work in a password field.
bool canEdit(const QLineEdit& field, Edit edit) {
    const bool writable = !field.isReadOnly();
    // A password field's text never leaves it.
    const bool shown = field.echoMode() == QLineEdit::Normal;
    switch (edit) {
    case Edit::Undo:
        return writable && field.isUndoAvailable();
    case Edit::Redo:
        return writable && field.isRedoAvailable();
    case Edit::Cut:
        return writable && shown && field.hasSelectedText();
    case Edit::Copy:
        return shown && field.hasSelectedText();
    case Edit::Paste:
        return writable && clipboardHasText();
    case Edit::Delete:
        return writable && field.hasSelectedText();
    case Edit::SelectAll:
        return !field.text().isEmpty();
    }
    return false;
}

// Makes no check of its own: the menu's handler asks canEdit first.
void performEdit(QLineEdit& field, Edit edit) {
    switch (edit) {
    case Edit::Undo:
        field.undo();
        break;
    case Edit::Redo:
        field.redo();
        break;
    case Edit::Cut:
        field.cut();
        break;
    case Edit::Copy:
        field.copy();
        break;
    case Edit::Paste:
        field.paste();
        break;
    case Edit::Delete:
        // Without a selection, del() would remove the character after the cursor; canEdit rules
        // that out by asking for selected text.
        field.del();
        break;
    case Edit::SelectAll:
        field.selectAll();
        break;
    }
}

// QPlainTextEdit and QTextEdit answer alike.
template <class TextView>
bool canEdit(const TextView& view, Edit edit) {
    const bool writable = !view.isReadOnly();
    const bool selection = view.textCursor().hasSelection();
    switch (edit) {
    case Edit::Undo:
        return writable && view.document()->isUndoAvailable();
    case Edit::Redo:
        return writable && view.document()->isRedoAvailable();
    case Edit::Cut:
    case Edit::Delete:
        return writable && selection;
    case Edit::Copy:
        return selection;
    // The view decides which clipboard formats it takes, so it is asked instead of
    // clipboardHasText.
    case Edit::Paste:
        return writable && view.canPaste();
    case Edit::SelectAll:
        return !view.document()->isEmpty();
    }
    return false;
}

// For a QLineEdit the plain overload above wins over this template, which relies on textCursor()
// and would not compile for a line edit.
template <class TextView>
void performEdit(TextView& view, Edit edit) {
    switch (edit) {
    case Edit::Undo:
        view.undo();
        break;
    case Edit::Redo:
        view.redo();
        break;
    case Edit::Cut:
        view.cut();
        break;
    case Edit::Copy:
        view.copy();
        break;
    case Edit::Paste:
        view.paste();
        break;
    case Edit::Delete: {
        // textCursor() returns a copy. Removing the text through it changes the document, and
        // setting it back leaves the view's own cursor where the text was, without a selection.
        QTextCursor cursor = view.textCursor();
        cursor.removeSelectedText();
        view.setTextCursor(cursor);
        break;
    }
    case Edit::SelectAll:
        view.selectAll();
        break;
    }
}

// Calls f with the focused text field as the type it is, if a text field has the focus.
template <class F>
void withFocusedText(F&& f) {
    // With no focus widget the casts all give null and f is not called. f must accept all three
    // types, so callers pass a generic lambda.
    QWidget* focus = QApplication::focusWidget();
    if (auto* field = qobject_cast<QLineEdit*>(focus))
        f(*field);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        f(*plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(focus))
        f(*rich);
}

// The answer stays false when something other than a text field has the focus, which disables all
// the edit items.
bool canEditFocusedText(Edit edit) {
    bool can = false;
    withFocusedText([&](const auto& field) { can = canEdit(field, edit); });
    return can;
}

} // namespace

// Goes down into submenus first, then judges the item itself. A verdict without a tick value
// leaves the check mark as it was, and an item without data is judged with tag 0.
void MainMenu::validateItems(QMenu* menu, const MenuState& state) {
    if (!menu)
        return;
    for (QAction* item : menu->actions()) {
        if (QMenu* submenu = item->menu())
            validateItems(submenu, state);
        const MenuAction action = menuActionOf(item);
        if (action == MenuAction::None)
            continue;
        const MenuVerdict verdict = validateMenuItem(action, item->data().toLongLong(), state);
        item->setEnabled(verdict.enabled);
        if (verdict.ticked)
            item->setChecked(*verdict.ticked);
    }
}

namespace {

// Null when no window is active or the active one, a dialog for instance, is not in the list.
QWidget* activeWindowAmong(const QList<QWidget*>& windows) {
    for (QWidget* window : windows)
        if (window->isActiveWindow())
            return window;
    return nullptr;
}

} // namespace

MainMenu::MainMenu(QObject* parent)
    : QObject(parent) {
    // All menus are built before the loop because menus() returns the pointers set here. It also
    // puts buildWindowMenu's connection to aboutToShow ahead of the one watchMenu makes, and slots
    // run in the order they were connected.
    buildApplicationAndFileMenus();
    buildEditMenu();
    buildViewAndCaptureMenus();
    buildCameraMenu();
    buildWindowMenu();
    for (QMenu* menu : menus()) {
        // As a main menu's: a shortcut works in every window of the application that no modal
        // window blocks, whether or not that window shows the bar.
        for (QAction* item : menu->actions())
            if (!item->shortcut().isEmpty())
                item->setShortcutContext(Qt::ApplicationShortcut);
        watchMenu(menu);
    }
    // This submenu is not among menus(), and it joined the camera menu before the event filter was
    // in place, so it has to be watched by hand.
    watchMenu(compressionMenu_);
    // Before a key reaches the shortcuts: an item's shortcut works as the item would now.
    if (qApp)
        qApp->installEventFilter(this);
}

// The compression submenu and the window entries are children of these menus and are deleted with
// them.
MainMenu::~MainMenu() {
    // The bars of windows still open lose the menus with them.
    menus_.clear();
}

// menus_ owns the menu and the returned pointer is only borrowed. It stays valid as the vector
// grows, since only the unique_ptrs move.
QMenu* MainMenu::addMenu(const char* titleKey) {
    menus_.push_back(std::make_unique<QMenu>(text(titleKey)));
    return menus_.back().get();
}

// The menu owns the item. The action stored here is what validateItems later reads to choose the
// rule; edit items, Minimize and the window entries are made without it.
QAction* MainMenu::addItem(QMenu* menu, const char* titleKey, MenuAction action) {
    QAction* item = menu->addAction(text(titleKey));
    setMenuAction(item, action);
    return item;
}

// The order here is the order in the bars. The compression submenu is left out: validateItems
// reaches it through the camera menu.
QList<QMenu*> MainMenu::menus() const {
    return {applicationMenu_, fileMenu_,   editMenu_,  viewMenu_,
            captureMenu_,     cameraMenu_, windowMenu_};
}

void MainMenu::buildApplicationAndFileMenus() {
    applicationMenu_ = addMenu("Kelvarion");
    preferencesAction_ = addItem(applicationMenu_, "Preferences…", MenuAction::Other);
    preferencesAction_->setShortcut(QKeySequence::Preferences);
    preferencesAction_->setMenuRole(QAction::PreferencesRole);
    applicationMenu_->addSeparator();
    quitAction_ = addItem(applicationMenu_, "Quit Kelvarion", MenuAction::Other);
    quitAction_->setShortcut(QKeySequence::Quit);
    quitAction_->setMenuRole(QAction::QuitRole);

    fileMenu_ = addMenu("File");
    openSelectedImageAction_ =
        addItem(fileMenu_, "Open Selected Pictures", MenuAction::OpenSelectedImage);
    openSelectedImageAction_->setShortcut(QKeySequence::Open);
    fileMenu_->addSeparator();
    saveAsAction_ = addItem(fileMenu_, "Save Measured Picture As…", MenuAction::SaveModifiedImage);
    // Without a platform theme there is no standard key: the GNOME and KDE one.
    const QList<QKeySequence> saveAs = QKeySequence::keyBindings(QKeySequence::SaveAs);
    saveAsAction_->setShortcut(saveAs.isEmpty() ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)
                                                : saveAs.first());
    shareAction_ = addItem(fileMenu_, "Share Measured Picture…", MenuAction::OpenShareImageWindow);
    fileMenu_->addSeparator();
    pageSetupAction_ = addItem(fileMenu_, "Page Setup…", MenuAction::Other);
    printAction_ = addItem(fileMenu_, "Print…", MenuAction::Print);
    printAction_->setShortcut(QKeySequence::Print);
}

void MainMenu::buildEditMenu() {
    editMenu_ = addMenu("Edit");
    // One row of the edit menu: a null key stands for a separator, UnknownKey for no shortcut, and
    // item points to the member that receives the new action.
    struct Entry {
        const char* key;
        QKeySequence::StandardKey shortcut;
        Edit edit;
        QAction** item;
    };
    const Entry entries[] = {
        {"Undo", QKeySequence::Undo, Edit::Undo, &undoAction_},
        {"Redo", QKeySequence::Redo, Edit::Redo, &redoAction_},
        {nullptr, QKeySequence::UnknownKey, Edit::Undo, nullptr},
        {"Cut", QKeySequence::Cut, Edit::Cut, &cutAction_},
        {"Copy", QKeySequence::Copy, Edit::Copy, &copyAction_},
        {"Paste", QKeySequence::Paste, Edit::Paste, &pasteAction_},
        // Delete and Backspace stay with the grids and the text fields.
        {"Edit Delete", QKeySequence::UnknownKey, Edit::Delete, &deleteAction_},
        {nullptr, QKeySequence::UnknownKey, Edit::Undo, nullptr},
        {"Select All", QKeySequence::SelectAll, Edit::SelectAll, &selectAllAction_},
    };
    for (const Entry& entry : entries) {
        // Separator rows have a null item pointer, so they must leave the loop before it is
        // written through.
        if (!entry.key) {
            editMenu_->addSeparator();
            continue;
        }
        QAction* item = editMenu_->addAction(text(entry.key));
        if (entry.shortcut != QKeySequence::UnknownKey)
            item->setShortcut(entry.shortcut);
        // Copied out of the row because the table is gone once this method returns, while the
        // handler runs much later.
        const Edit edit = entry.edit;
        // The focus, the selection or the clipboard may have changed since the last validation, so
        // canEdit is asked again at the moment of use.
        connect(item, &QAction::triggered, this, [edit] {
            withFocusedText([edit](auto& field) {
                if (canEdit(field, edit))
                    performEdit(field, edit);
            });
        });
        *entry.item = item;
    }
}

void MainMenu::buildViewAndCaptureMenus() {
    viewMenu_ = addMenu("View");
    // Both zoom items carry the same action; only the tag in their data tells them apart, here 1
    // for in and 2 for out.
    zoomInAction_ = addItem(viewMenu_, "Zoom In", MenuAction::GetDigitalZoom);
    zoomInAction_->setData(kZoomInTag);
    zoomInAction_->setShortcut(QKeySequence::ZoomIn);
    zoomOutAction_ = addItem(viewMenu_, "Zoom Out", MenuAction::GetDigitalZoom);
    zoomOutAction_->setData(kZoomOutTag);
    zoomOutAction_->setShortcut(QKeySequence::ZoomOut);
    viewMenu_->addSeparator();
    liveTimeStampAction_ = addItem(viewMenu_, "Live Time Stamp", MenuAction::ToggleLiveTimeStamp);
    fullScreenAction_ = addItem(viewMenu_, "Full Screen", MenuAction::Other);
    fullScreenAction_->setShortcut(QKeySequence::FullScreen);
    viewMenu_->addSeparator();
    fontPanelAction_ = addItem(viewMenu_, "Show Fonts", MenuAction::OpenFontPanel);
    colorsAction_ = addItem(viewMenu_, "Colors…", MenuAction::Other);
    viewMenu_->addSeparator();
    liveMeasurementAction_ =
        addItem(viewMenu_, "Live Measurement…", MenuAction::OpenLiveMeasurementControls);
    magnifierAction_ = addItem(viewMenu_, "Magnifier", MenuAction::OpenMagnifyingGlassWindow);

    captureMenu_ = addMenu("Capture");
    snapshotAction_ = addItem(captureMenu_, "Snapshot", MenuAction::TakeSnapshot);
    capturePictureAction_ = addItem(captureMenu_, "Capture Picture", MenuAction::CapturePicture);
    captureRealTimeMovieAction_ =
        addItem(captureMenu_, "Capture Real-time Movie", MenuAction::CaptureRealTimeMovie);
    captureTimeLapseMovieAction_ =
        addItem(captureMenu_, "Capture Time-lapse Movie", MenuAction::CaptureTimeLapseMovie);
    captureMenu_->addSeparator();
    freezeAction_ = addItem(captureMenu_, "Freeze", MenuAction::GetFreezeImage);
}

void MainMenu::buildCameraMenu() {
    cameraMenu_ = addMenu("Camera");
    compressionMenu_ = cameraMenu_->addMenu(text("Compression"));
    // The two tags are 0 and 1, so MJPEG starts ticked and YUV does not. A later validation
    // overrides this when its verdict carries a tick.
    for (const auto& [key, tag] : {std::pair{"Compression MJPEG", kCompressionMJPEGTag},
                                   std::pair{"Compression YUV", kCompressionYUVTag}}) {
        QAction* item = addItem(compressionMenu_, key, MenuAction::ChangeCompression);
        item->setData(tag);
        item->setCheckable(true);
        // selectedCompressionTag starts at 0 at every launch.
        item->setChecked(tag == 0);
    }
    cameraMenu_->addSeparator();
}

void MainMenu::buildWindowMenu() {
    windowMenu_ = addMenu("Window");
    minimizeAction_ = windowMenu_->addAction(text("Minimize"));
    // The window is looked up when the item is chosen, so the one then active is minimised;
    // without one nothing happens.
    connect(minimizeAction_, &QAction::triggered, this, [this] {
        if (QWidget* window = activeWindowAmong(windows()))
            window->showMinimized();
    });
    windowMenu_->addSeparator();
    // Before the validation that the same signal asks for: it ticks the key window's entry.
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainMenu::listWindows);
}

// Deleting an action also takes it out of the menu. Only the entries of the previous opening are
// in the list, so Minimize and the separator stay, and the new entries follow them.
void MainMenu::listWindows() {
    qDeleteAll(windowEntries_);
    windowEntries_.clear();
    for (QWidget* window : windows()) {
        // Qt counts a minimised window as visible, so it stays in the list and can be brought back
        // from there.
        if (!window->isVisible())
            continue;
        // A picture's name is its text, "&" included.
        QString title = window->windowTitle();
        // A single "&" would mark a shortcut letter and vanish: "Leaf & stem" is passed as "Leaf
        // && stem" and shown as "Leaf & stem".
        QAction* entry = windowMenu_->addAction(title.replace(u'&', QStringLiteral("&&")));
        entry->setCheckable(true);
        entry->setChecked(window->isActiveWindow());
        // The window may be deleted between the listing and the choice; the guarded pointer is
        // then null and the entry does nothing.
        QPointer<QWidget> target(window);
        connect(entry, &QAction::triggered, this, [target] {
            if (!target)
                return;
            // Clears the minimised flag alone, so a maximised or full-screen window comes back in
            // that state.
            target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
            target->show();
            target->raise();
            target->activateWindow();
        });
        windowEntries_.append(entry);
    }
}

QList<QAction*> MainMenu::compressionActions() const {
    return compressionMenu_->actions();
}

// The bar shows the shared menus without owning them, so several bars can hold the same QMenu.
void MainMenu::attachTo(QMenuBar* bar) {
    if (!bar)
        return;
    for (QMenu* menu : menus())
        bar->addMenu(menu);
    bars_.append(bar);
}

// The bar is a child of the window and is deleted with it, after which its pointer in bars_ reads
// null.
QMenuBar* MainMenu::addMenuBar(QWidget* window) {
    auto* bar = new QMenuBar(window);
    if (QLayout* layout = window->layout())
        layout->setMenuBar(bar);
    attachTo(bar);
    return bar;
}

// Bars already deleted are skipped but stay in bars_. A window with two attached bars is listed
// once, and the order is that of attachment.
QList<QWidget*> MainMenu::windows() const {
    QList<QWidget*> list;
    for (const QPointer<QMenuBar>& bar : bars_)
        if (bar && !list.contains(bar->window()))
            list.append(bar->window());
    return list;
}

void MainMenu::validate(const MenuState& state) {
    for (QMenu* menu : menus())
        validateItems(menu, state);
    // Edit items and Minimize depend on the focus and the active window, which are looked up here
    // and not taken from the state. They come after the general pass so that their result is the
    // one that stands.
    validateEditItems();
    minimizeAction_->setEnabled(activeWindowAmong(windows()) != nullptr);
}

// These pairs must match the table in buildEditMenu: an edit item missing here would not follow
// the focus.
void MainMenu::validateEditItems() {
    const std::pair<QAction*, Edit> items[] = {{undoAction_, Edit::Undo},
                                               {redoAction_, Edit::Redo},
                                               {cutAction_, Edit::Cut},
                                               {copyAction_, Edit::Copy},
                                               {pasteAction_, Edit::Paste},
                                               {deleteAction_, Edit::Delete},
                                               {selectAllAction_, Edit::SelectAll}};
    for (const auto& [item, edit] : items)
        item->setEnabled(canEditFocusedText(edit));
}

namespace {
// The mark sits on the menu itself, so it serves both to avoid connecting a menu twice, which
// would double each request, and to let eventFilter tell watched menus from other widgets.
constexpr char kWatchedProperty[] = "kelvarionMainMenuWatched";
} // namespace

// Accepts null, which eventFilter passes for an added item without a submenu. Submenus already in
// the menu are not looked for.
void MainMenu::watchMenu(QMenu* menu) {
    if (!menu || menu->property(kWatchedProperty).toBool())
        return;
    menu->setProperty(kWatchedProperty, true);
    connect(menu, &QMenu::aboutToShow, this, &MainMenu::validationDue);
    // After the item's own action, whatever it changed, and over the tick the toolkit toggled
    // on its own.
    connect(
        menu, &QMenu::triggered, this, [this] { emit validationDue(); }, Qt::QueuedConnection);
}

// Only observes: the base class returns false, so the events still reach their widgets.
bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
    // Only widgets get the events looked for here. Others' events may have been made on a
    // worker and handed over by the toolkit's queue, whose ordering thread checkers cannot see.
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The event climbs from the focus widget through its parents: validated once, where it
        // starts (the window itself when nothing has the focus).
        const QWidget* focus = QApplication::focusWidget();
        const auto* widget = static_cast<QWidget*>(watched);
        // With a field inside a panel inside a window, the same key press can pass here three
        // times; only the first, at the field, asks for validation.
        if (widget == focus || (!focus && widget->isWindow()))
            emit validationDue();
        break;
    }
    case QEvent::ActionAdded:
        // The submenus that other layers add (the camera's) are validated as they open too.
        if (watched->property(kWatchedProperty).toBool())
            watchMenu(static_cast<QActionEvent*>(event)->action()->menu());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvarion
