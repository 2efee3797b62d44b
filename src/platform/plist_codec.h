#pragma once

#include "platform/plist_xml.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace kelvarion::plist {

// Property lists as QVariant trees: dictionary = QVariantMap, array = QVariantList, plus QString,
// bool, qint64 / quint64, double, QByteArray (data) and QDateTime (date).
enum class Format { Xml, Binary };

// XML through plist_xml; binary through libplist. Empty when the tree nests deeper than
// kMaxDepth (XML).
QByteArray serialize(const QVariant& root, Format format = Format::Xml);
// Parses XML or binary with the checked readers (never libplist); nullopt (and the reason) when
// the bytes are not a property list.
std::optional<QVariant> parse(const QByteArray& bytes, QString* error = nullptr);

// Reads a file; nullopt (and a reason in *error) when it is missing or not a property list.
std::optional<QVariant> readFile(const QString& path, QString* error = nullptr);
// Writes through a temporary file in the same folder and renames it into place, so a crash or a
// full disk never leaves a half-written file. False (and a reason) on failure; the old file stays.
bool writeFileAtomically(const QString& path, const QVariant& root, QString* error = nullptr,
                         Format format = Format::Xml);

} // namespace kelvarion::plist
