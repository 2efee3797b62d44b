/*
 * Hosts a borrowed magnifier view in a small tool window. The controller passes its calls to the
 * private Window, which takes a view in, hands it back and posts the closed tag from its close
 * event. Closing just hides the window, so it can be shown again with the same view.
 */
#include "measurement/magnifying_glass_controller.h"

#include "measurement/magnifying_glass_view.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace kelvarion {

class MagnifyingGlassController::Window : public QWidget {
public:
    // The centre is kept by reference and must outlive the window, whose closing posts to it.
    explicit Window(NotificationCenter& center)
        : QWidget(nullptr, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
        , center_(center) {
        setObjectName(QStringLiteral("magnifyingGlassWindow"));
        setWindowTitle(localizedString(QStringLiteral("Magnifier")));
        // The measurement window keeps the keyboard while the magnifier follows it.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // A temporary view supplies the size, so it is fixed before any content arrives.
        setFixedSize(MagnifyingGlassView().sizeHint());
    }
    // Must run before the QWidget destructor, which would delete the borrowed view as a child.
    ~Window() override { setContent(nullptr); }

    MagnifyingGlassView* content() const { return content_; }
    void setContent(MagnifyingGlassView* view) {
        if (content_ == view)
            return;
        if (content_) {
            layout()->removeWidget(content_);
            // Back to its measurement window's keeping: a window that goes must not take it along.
            content_->hide();
            content_->setParent(nullptr);
        }
        content_ = view;
        if (view) {
            view->setParent(this);
            layout()->addWidget(view);
            // Needed because setParent() hides a widget.
            view->show();
        }
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // The base handler runs first, so a refused close posts nothing.
        if (event->isAccepted())
            center_.post(QString::fromLatin1(names::kReleaseThisWindow),
                         QString::fromLatin1(names::kTagMagnifyingGlassClosed));
    }

private:
    NotificationCenter& center_;
    QPointer<MagnifyingGlassView> content_;
};

MagnifyingGlassController::MagnifyingGlassController(NotificationCenter* center)
    : window_(std::make_unique<Window>(center ? *center : NotificationCenter::defaultCenter())) {
}

// Closing while the window still exists lets the closed tag go out.
MagnifyingGlassController::~MagnifyingGlassController() {
    closeWindow();
}

QWidget* MagnifyingGlassController::window() const {
    return window_.get();
}

void MagnifyingGlassController::showWindow() {
    window_->show();
    window_->raise();
}

void MagnifyingGlassController::closeWindow() {
    // close() sends a close event even to a hidden window, which would post the tag again.
    if (window_->isVisible())
        window_->close();
}

MagnifyingGlassView* MagnifyingGlassController::contentView() const {
    return window_->content();
}

void MagnifyingGlassController::setContentView(MagnifyingGlassView* view) {
    window_->setContent(view);
}

} // namespace kelvarion
