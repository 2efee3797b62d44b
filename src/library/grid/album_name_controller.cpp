/*
 * Runs the window-modal sheet that names a new album and makes its folders on disk. Both buttons
 * lead to closeAlbumName, which checks the typed text against the titles given at construction,
 * makes the album folder and its thumbnail folder, and then publishes the result to the process
 * state and the settings store. A step that fails puts its reason in the label and returns before
 * anything is published, so the user can try again.
 */
#include "library/grid/album_name_controller.h"

#include "library/grid/album_names.h"
#include "platform/notification_names.h"
#include "platform/settings_store.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarion {

namespace {
// Adds the slash only when the folder lacks one: "/p" and "/p/" both give "/p/a" for the name "a".
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Makes one folder without its parents. Anything already at the path makes mkdir fail with EEXIST,
// so an existing folder is not taken over as a new album.
bool makeFolder(const QString& path, const char* failure, const char* errorFormat) {
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    // errno is copied first, because the logging calls below may change it.
    const int error = errno;
    systemLogFormat(failure, path);
    systemLogFormat(errorFormat, static_cast<qint64>(error),
                    QString::fromLocal8Bit(std::strerror(error)));
    return false;
}
} // namespace

AlbumNameController::AlbumNameController(const QStringList& titles, SettingsStore& store,
                                         QWidget* parent, ProcessState& state)
    : QDialog(parent)
    , store_(store)
    , state_(state)
    , newName_(new QLineEdit(this))
    , message_(new QLabel(this))
    , newAlbumName_(localizedString(QStringLiteral("Untitled")))
    , albumNames_(titles) {
    setObjectName(QStringLiteral("AlbumName"));
    setWindowTitle(localizedString(QStringLiteral("New Album")));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(localizedString(QStringLiteral("Album Name")), this);
    layout->addWidget(prompt);
    newName_->setText(newAlbumName_);
    newName_->selectAll();
    layout->addWidget(newName_);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // Stays hidden until showProblem runs; message() takes the hidden state to mean that there is
    // no problem text.
    message_->hide();
    layout->addWidget(message_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* create =
        buttons->addButton(localizedString(QStringLiteral("Create")), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(localizedString(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    create->setDefault(true);
    // The clicks go to closeAlbumName and not straight to accept(), so that Create can refuse a
    // name and leave the sheet open.
    connect(create, &QPushButton::clicked, this, [this] { closeAlbumName(kCreateTag); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeAlbumName(kCancelTag); });
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

QString AlbumNameController::message() const {
    return message_->isHidden() ? QString() : message_->text();
}

void AlbumNameController::showProblem(const QString& key) {
    message_->setText(localizedString(key));
    message_->show();
}

bool AlbumNameController::duplicateAlbumName(const QString& name) {
    return albumnames::albumNameProblem(name, albumNames_) == albumnames::NameProblem::None;
}

// The characters of the name are not checked here; closeAlbumName does that before it calls.
bool AlbumNameController::createAlbumName(const QString& name) {
    const QString root = state_.picturesRootFolder.get();
    const QString folder = joined(root, name);
    if (!makeFolder(folder, "Failed to create new picture album folder: %@",
                    "Failed to create new picture album folder error: %ld  description:%@"))
        return false;
    // However the name was made, the album is a folder directly in the pictures root.
    const QString parent = QFileInfo(QFileInfo(folder).canonicalFilePath()).path();
    // Both sides are canonical, so a root reached through a symbolic link still matches. For the
    // root "/p", a folder that resolves to "/p/a/b" has the parent "/p/a" and is refused, then
    // removed again.
    if (parent.isEmpty() || parent != QFileInfo(root).canonicalFilePath()) {
        systemLogFormat("The album folder %@ is not in the pictures folder", folder);
        ::rmdir(QFile::encodeName(folder).constData());
        return false;
    }
    return makeFolder(joined(folder, QString::fromLatin1(albumnames::kThumbnailFolder)),
                      "Failed to create new picture album thumbnail folder: %@",
                      "Failed to create new picture album thumbnail folder error: %ld  "
                      "description:%@");
}

void AlbumNameController::closeAlbumName(int tag) {
    // Cleared on every call, so that a cancel or a failed try leaves it false.
    createdNameAlbumName_ = false;
    if (tag != kCreateTag) {
        reject();
        return;
    }
    // The text is used exactly as typed, without trimming: "Trip" and "Trip " are two names.
    const QString name = newName_->text();
    const albumnames::NameProblem problem = albumnames::albumNameProblem(name, albumNames_);
    if (problem != albumnames::NameProblem::None) {
        systemLogFormat("Name not valid: %@", name);
        showProblem(albumnames::problemMessageKey(problem));
        return;
    }
    if (!createAlbumName(name)) {
        systemLogFormat("failed to create directory: %@", name);
        showProblem(QStringLiteral("Album Folder Not Created"));
        return;
    }
    newAlbumName_ = name;
    createdNameAlbumName_ = true;
    // State and settings change only after both folders exist, so they do not point to an album
    // that failed half way.
    const QString folder = joined(state_.picturesRootFolder.get(), name);
    state_.currentAlbumFolder.set(folder);
    state_.albumThumbnailFolder.set(
        joined(folder, QString::fromLatin1(albumnames::kThumbnailFolder)));
    store_.setString(QString::fromLatin1(names::pref::kImageUploadDirectory), folder);
    store_.setString(QString::fromLatin1(names::pref::kPicturesAlbumName), name);
    // Comes last, so that whoever reacts to the closing sheet finds the flag, the state and the
    // settings already in place.
    accept();
}

} // namespace kelvarion
