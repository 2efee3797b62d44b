#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace kelvarion {

// The magnification a user typed for a picture: a finite number of at least 1.0 in the C
// locale's notation (surrounding blanks allowed), as the float the record keeps. "inf", "nan",
// values past the float range and anything below 1.0 give none. Thread: any.
std::optional<float> parseMagnificationLevel(const QString& typed);

// The magnification sheet: the picture's path, the typed magnification, and the buttons that
// end it; "Set" ends it with tag 1, "Cancel" with tag 0. Thread: main.
class MagnificationLevelEntryWindow : public QDialog {
    Q_OBJECT
public:
    explicit MagnificationLevelEntryWindow(QWidget* parent);

    QLineEdit* magnificationLevelEntryText() const { return entryText_; }
    QLineEdit* magnificationLevelEntryFilename() const { return entryFilename_; }

signals:
    // updateMagnificationLevelViaContext: with the button's tag.
    void buttonClicked(int tag);

private:
    QLineEdit* entryText_;
    QLineEdit* entryFilename_;
};

} // namespace kelvarion
