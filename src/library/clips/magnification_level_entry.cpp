/*
 * Turns typed magnification text into a float and builds the sheet in which it is typed. The sheet
 * only reports which button was clicked: it neither parses the text nor closes itself, so the
 * receiver of buttonClicked has to read the entry through its accessor, check it and end the
 * dialog.
 */
#include "library/clips/magnification_level_entry.h"

#include "platform/strings_table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kelvarion {

std::optional<float> parseMagnificationLevel(const QString& typed) {
    bool ok = false;
    const double value = QLocale::c().toDouble(typed.trimmed(), &ok);
    // The bounds are tested on the double, before narrowing: 1e39 exceeds the float range and is
    // refused, as is 0.99999999999, which would round to 1.0 as a float. NaN makes both
    // comparisons false, so isfinite has to catch it.
    if (!ok || !std::isfinite(value) || value < 1.0 || value > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

MagnificationLevelEntryWindow::MagnificationLevelEntryWindow(QWidget* parent)
    : QDialog(parent)
    , entryText_(new QLineEdit(this))
    , entryFilename_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("magnificationLevelEntryWindow"));
    setWindowTitle(localizedString(QStringLiteral("Set Magnification Level")));
    setWindowModality(Qt::WindowModal);
    entryFilename_->setReadOnly(true);
    entryFilename_->setMinimumWidth(360);
    auto* form = new QFormLayout;
    form->addRow(localizedString(QStringLiteral("Magnification Level Picture")), entryFilename_);
    form->addRow(localizedString(QStringLiteral("Magnification Level")), entryText_);
    auto* cancel = new QPushButton(localizedString(QStringLiteral("Cancel")), this);
    auto* set = new QPushButton(localizedString(QStringLiteral("Set")), this);
    set->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, [this] { emit buttonClicked(0); });
    connect(set, &QPushButton::clicked, this, [this] { emit buttonClicked(1); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(set);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

} // namespace kelvarion
