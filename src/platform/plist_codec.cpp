/*
 * Converts between QVariant trees and property-list bytes, and moves those bytes to and from
 * files. serialize sends XML straight to writeXml; for binary it builds a libplist tree with
 * toNode and lets the library encode it. parse picks its reader from the bytes alone, not from a
 * file name. readFile and writeFileAtomically add the file access around these two and pass a
 * reason on through *error.
 */
#include "platform/plist_codec.h"

#include "platform/atomic_file.h"
#include "platform/plist_binary.h"
#include "platform/plist_xml.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <memory>

namespace kelvarion::plist {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate() {
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

// plist_free releases the children with their parent, so a PlistPtr must hold a root, not a node
// inside a tree.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Our own trees only, never outside input: nesting is capped all the same.
plist_t toNode(const QVariant& value, int depth = 0) {
    if (depth > kMaxDepth)
        return plist_new_string("");
    switch (kindOf(value)) {
    case Kind::Dictionary: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        // The dictionary takes over the child node, so nothing is freed here; the same goes for
        // the array below.
        for (auto it = map.begin(); it != map.end(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toNode(it.value(), depth + 1));
        return dict;
    }
    case Kind::Array: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            plist_array_append_item(array, toNode(item, depth + 1));
        return array;
    }
    case Kind::Boolean:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case Kind::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case Kind::UnsignedInteger:
        return plist_new_uint(value.toULongLong());
    case Kind::Real:
        return plist_new_real(value.toDouble());
    case Kind::Data: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case Kind::Date: {
        // Example: 2001-01-01 00:00:01.500 UTC is 1500 ms after the epoch, so seconds is 1 and
        // usec is 500000.
        const qint64 ms = referenceDate().msecsTo(value.toDateTime());
        const auto seconds = static_cast<int32_t>(ms / 1000);
        const auto usec = static_cast<int32_t>((ms % 1000) * 1000);
        return plist_new_date(seconds, usec);
    }
    case Kind::String:
        break;
    }
    return plist_new_string(value.toString().toUtf8().constData());
}

} // namespace

QByteArray serialize(const QVariant& root, Format format) {
    if (format == Format::Xml)
        return writeXml(root);
    PlistPtr node(toNode(root));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(node.get()), &out, &length);
    // QByteArray copies the buffer, which belongs to libplist, so the copy has to come before
    // plist_to_bin_free.
    QByteArray bytes(out, static_cast<qsizetype>(length));
    plist_to_bin_free(out);
    return bytes;
}

std::optional<QVariant> parse(const QByteArray& bytes, QString* error) {
    // libplist's parsers are never given outside input: they assert on some bad files.
    if (isBinary(bytes))
        return readBinary(bytes, error);
    return readXml(bytes, error);
}

std::optional<QVariant> readFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return parse(file.readAll(), error);
}

bool writeFileAtomically(const QString& path, const QVariant& root, QString* error, Format format) {
    const QByteArray bytes = serialize(root, format);
    // writeXml reports excess nesting by an empty result; testing for it here leaves the existing
    // file untouched.
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("nested too deeply");
        return false;
    }
    return kelvarion::writeFileAtomically(path, bytes, error);
}

} // namespace kelvarion::plist
