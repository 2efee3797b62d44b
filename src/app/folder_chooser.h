#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kelvarion {

// Asks the user for one folder in a sheet on window. chosen gets the folder's path, or an empty
// string when the panel was cancelled; it is not called when window goes first. Thread: main.
class FolderChooser {
public:
    using Chosen = std::function<void(const QString& path)>;

    virtual ~FolderChooser() = default;
    virtual void chooseFolder(QWidget* window, const QString& startFolder, Chosen chosen) = 0;
};

// The folder chooser of the toolkit: one directory, no files, no multiple selection, prompt
// "Choose".
class FileDialogFolderChooser final : public FolderChooser {
public:
    void chooseFolder(QWidget* window, const QString& startFolder, Chosen chosen) override;
};

} // namespace kelvarion
