/*
 * Builds a file dialog with extra controls for format, JPEG quality and size, and keeps the file
 * name in step with the format. The constructor creates the controls, applies the starting values
 * and ends in getFormat(), which copies the popup's choice into format_ and adjusts the filter,
 * default suffix, name and visible controls. accept() corrects the name before the base class acts
 * on it. The last accepted folder is shared between panels through a function-local static.
 */
#include "library/sharing/export_save_panel.h"

#include "platform/strings_table.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStandardPaths>

namespace kelvarion {

namespace {

constexpr int kDefaultQuality = 90; // of 100

QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}

// Where the last copy went: the next panel of this run opens there.
QString& lastFolder() {
    static QString folder;
    return folder;
}

} // namespace

ExportSavePanel::ExportSavePanel(QWidget* window, exportimage::Format format,
                                 const QString& startName, const QString& startFolder)
    : QFileDialog(window) {
    // The toolkit's own panel takes the accessory view; a desktop's native one would not.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle(text("Save As Title"));
    QString folder = startFolder.isEmpty() ? lastFolder() : startFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    setDirectory(folder);

    accessoryView_ = new QWidget(this);
    auto* grid = new QGridLayout(accessoryView_);
    grid->setContentsMargins(0, 0, 0, 0);
    formatPopupMenu_ = new QComboBox(accessoryView_);
    // The item data are the tags formatOfTag() reads; JPEG must also stay at index 1, which the
    // constructor selects by number.
    formatPopupMenu_->addItem(QStringLiteral("PNG"), 0);
    formatPopupMenu_->addItem(QStringLiteral("JPEG"), 1);
    qualityTitle_ = new QLabel(text("Quality:"), accessoryView_);
    qualitySlider_ = new QSlider(Qt::Horizontal, accessoryView_);
    qualitySlider_->setRange(0, 100);
    qualitySlider_->setValue(kDefaultQuality);
    qualityValue_ = new QLabel(accessoryView_);
    qualityValue_->setMinimumWidth(
        qualityValue_->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    imageSizePopupMenu_ = new QComboBox(accessoryView_);
    imageSizePopupMenu_->addItems(exportimage::exportSizeTitles());
    grid->addWidget(new QLabel(text("Format:"), accessoryView_), 0, 0);
    grid->addWidget(formatPopupMenu_, 0, 1, 1, 2);
    grid->addWidget(qualityTitle_, 1, 0);
    grid->addWidget(qualitySlider_, 1, 1);
    grid->addWidget(qualityValue_, 1, 2);
    grid->addWidget(new QLabel(text("Image Size:"), accessoryView_), 2, 0);
    grid->addWidget(imageSizePopupMenu_, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    // rowCount() is the first row after the dialog's own, so the controls go below them across the
    // full width.
    if (auto* panelGrid = qobject_cast<QGridLayout*>(layout()))
        panelGrid->addWidget(accessoryView_, panelGrid->rowCount(), 0, 1, panelGrid->columnCount());

    const auto showQuality = [this](int value) {
        qualityValue_->setText(QString::number(value));
    };
    // valueChanged is emitted only on a change, so the starting value of 90 has to be shown by
    // hand.
    showQuality(qualitySlider_->value());
    connect(qualitySlider_, &QSlider::valueChanged, this, showQuality);
    // activated reports a user's choice and not setCurrentIndex(), which is why the constructor
    // calls getFormat() itself at the end.
    connect(formatPopupMenu_, &QComboBox::activated, this, &ExportSavePanel::getFormat);

    if (format == exportimage::Format::Jpg)
        formatPopupMenu_->setCurrentIndex(1);
    // The name goes in before getFormat(), which then fits its suffix: "a.png" opened for JPEG
    // becomes "a.jpg".
    if (!startName.isEmpty())
        selectFile(startName);
    getFormat();
}

double ExportSavePanel::quality() const {
    return qualitySlider_->value() / 100.0;
}

int ExportSavePanel::sizeIndex() const {
    return imageSizePopupMenu_->currentIndex();
}

QString ExportSavePanel::chosenPath() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : exportimage::withSuffixOf(files.first(), format_);
}

void ExportSavePanel::getFormat() {
    format_ = exportimage::formatOfTag(formatPopupMenu_->currentData().toInt());
    const bool jpg = format_ == exportimage::Format::Jpg;
    setNameFilter(jpg ? text("JPEG Images (*.jpg *.jpeg)") : text("PNG Images (*.png)"));
    setDefaultSuffix(exportimage::suffix(format_));
    // Hidden controls leave the view as if taken out; they keep their values for a switch back.
    viewOptionsRemoved_ = !jpg;
    for (QWidget* control :
         {static_cast<QWidget*>(qualitySlider_), static_cast<QWidget*>(qualityValue_),
          static_cast<QWidget*>(qualityTitle_)})
        control->setVisible(jpg);
    // This is the dialog's internal name field, looked up by object name; if it is not found,
    // accept() and chosenPath() still correct the suffix.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name && !name->text().isEmpty())
        name->setText(exportimage::withSuffixOf(name->text(), format_));
}

void ExportSavePanel::begin() {
    setWindowModality(Qt::WindowModal);
    open();
}

void ExportSavePanel::accept() {
    // The name is given the format's suffix before the panel checks for a file to replace.
    const QStringList files = selectedFiles();
    // A directory keeps its name, since it is a place to open and not a file to save.
    if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
        const QString agreeing = exportimage::withSuffixOf(files.first(), format_);
        if (agreeing != files.first())
            selectFile(agreeing);
    }
    QFileDialog::accept();
    // The base call can return with the panel still open, for instance when replacing a file is
    // declined, so the folder is remembered only after a real acceptance.
    if (result() == QDialog::Accepted)
        lastFolder() = directory().absolutePath();
}

ExportSavePanel* ExportSavePanel::takeEnded(QPointer<ExportSavePanel>& slot) {
    ExportSavePanel* panel = slot;
    if (!panel)
        return nullptr;
    slot = nullptr;
    panel->hide();
    // Deletion is deferred because this runs from the panel's own finished signal: accept() still
    // has to read its result afterwards, and the caller still reads the choices.
    panel->deleteLater();
    return panel;
}

} // namespace kelvarion
