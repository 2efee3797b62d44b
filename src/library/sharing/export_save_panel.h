#pragma once

#include "library/sharing/export_image.h"

#include <QComboBox>
#include <QFileDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QSlider;

namespace kelvarion {

// The save panel of a copy of a picture, with its accessory view: the format popup (PNG, or
// JPEG with the quality slider, its value and label, which are taken out of the view while PNG
// is chosen), and the size popup of the export sizes. The allowed type follows the format, and
// the name chosen always ends in a suffix of the format: a name typed with the other format's
// suffix gets the chosen one in its place, any other name the chosen one added, before the panel
// asks whether to replace an existing file. Thread: main.
class ExportSavePanel : public QFileDialog {
    Q_OBJECT
public:
    // window: where the panel runs as a sheet; format: selected at the start; startName: the name
    // field's text (its suffix made the format's), empty to leave the field empty; startFolder:
    // where the panel opens, default where the last copy of this run went, else the user's
    // pictures folder.
    ExportSavePanel(QWidget* window, exportimage::Format format, const QString& startName,
                    const QString& startFolder = {});

    QWidget* accessoryView() const { return accessoryView_; }
    QComboBox* formatPopupMenu() const { return formatPopupMenu_; }
    QSlider* qualitySlider() const { return qualitySlider_; }
    QLabel* qualityValue() const { return qualityValue_; }
    QLabel* qualityTitle() const { return qualityTitle_; }
    QComboBox* imageSizePopupMenu() const { return imageSizePopupMenu_; }

    exportimage::Format format() const { return format_; }
    // The quality controls are out of the accessory view (PNG).
    bool viewOptionsRemoved() const { return viewOptionsRemoved_; }
    // The JPEG quality, 0 to 1.
    double quality() const;
    int sizeIndex() const;
    // The file chosen, its suffix agreeing with the format.
    QString chosenPath() const;

    // The format popup's action: applies the selected format to the panel and the view.
    void getFormat();
    // Runs the panel as a window-modal sheet; finished() tells its end.
    void begin();
    // Save: the name gets the format's suffix first.
    void accept() override;

    // A new panel in the place of the one in `slot`, which goes without an answer; the panel's
    // format choices and its end reach the receiver. Not begun yet.
    template <typename Receiver>
    static ExportSavePanel* replace(QPointer<ExportSavePanel>& slot, QWidget* window,
                                    exportimage::Format format, const QString& startName,
                                    Receiver* receiver, void (Receiver::*formatChosen)(),
                                    void (Receiver::*ended)(int)) {
        if (slot)
            slot->disconnect(receiver);
        delete slot.data();
        auto* panel = new ExportSavePanel(window, format, startName);
        slot = panel;
        connect(panel->formatPopupMenu(), &QComboBox::activated, receiver, formatChosen);
        connect(panel, &QDialog::finished, receiver, ended);
        return panel;
    }
    // The panel that ended, taken out of `slot`, hidden and on its way out; null without one.
    static ExportSavePanel* takeEnded(QPointer<ExportSavePanel>& slot);

private:
    QWidget* accessoryView_ = nullptr;
    QComboBox* formatPopupMenu_ = nullptr;
    QSlider* qualitySlider_ = nullptr;
    QLabel* qualityValue_ = nullptr;
    QLabel* qualityTitle_ = nullptr;
    QComboBox* imageSizePopupMenu_ = nullptr;
    exportimage::Format format_ = exportimage::Format::Png;
    bool viewOptionsRemoved_ = false;
};

} // namespace kelvarion
