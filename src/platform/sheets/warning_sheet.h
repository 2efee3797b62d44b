#pragma once

#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

namespace kelvarion {

// An alert sheet of warning style on window, already open; it deletes itself when answered. The
// first button accepts and is the default, the others reject. Thread: main.
QMessageBox* showWarningSheet(QWidget* window, const QString& message, const QString& informative,
                              const QStringList& buttons);

} // namespace kelvarion
