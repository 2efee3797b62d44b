#pragma once

#include "platform/process_state.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;

namespace kelvarion {

class SettingsStore;

// The sheet that names a new album: the typed name is checked (not empty, not a popup title, and
// a name that stays one folder directly in the pictures root), the album folder and its "tn"
// folder are made, and the new album becomes the current one. An unusable name or a failed
// folder keeps the sheet open with its reason. Thread: main.
class AlbumNameController : public QDialog {
    Q_OBJECT
public:
    // The buttons' tags: 0 creates, any other cancels.
    static constexpr int kCreateTag = 0;
    static constexpr int kCancelTag = 1;

    // titles: the album popup's titles when the sheet opens.
    AlbumNameController(const QStringList& titles, SettingsStore& store, QWidget* parent = nullptr,
                        ProcessState& state = processState());

    const QStringList& albumNames() const { return albumNames_; }
    const QString& newAlbumName() const { return newAlbumName_; }
    bool createdNameAlbumName() const { return createdNameAlbumName_; }
    // True when the name may be used.
    bool duplicateAlbumName(const QString& name);
    // Makes root/name and root/name/tn; false (logged) when either is missing afterwards, or the
    // album would not lie directly in the root.
    bool createAlbumName(const QString& name);
    void closeAlbumName(int tag);

    QLineEdit* nameField() const { return newName_; }
    QString message() const;

private:
    void showProblem(const QString& key);

    SettingsStore& store_;
    ProcessState& state_;
    QLineEdit* newName_;
    QLabel* message_;
    QString newAlbumName_;
    QStringList albumNames_;
    bool createdNameAlbumName_ = false;
};

} // namespace kelvarion
