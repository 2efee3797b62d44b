#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace kelvarion::plist {

// The plain XML that property-list writers produce, read in one pass over the bytes; nullopt for
// anything else, which QXmlStreamReader then reads (see plist_xml_scanner.cpp). Thread: any.
std::optional<QVariant> scanPlainXml(const QByteArray& bytes);

} // namespace kelvarion::plist
