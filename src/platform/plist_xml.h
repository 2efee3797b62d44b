#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace kelvarion::plist {

// Containers nested deeper than this are refused by every reader and writer: the files of this
// application nest four levels at most, and no input may exhaust the stack.
inline constexpr int kMaxDepth = 32;

// What a QVariant is in a property list; anything else is written as its string.
enum class Kind { Dictionary, Array, Boolean, Integer, UnsignedInteger, Real, Data, Date, String };
Kind kindOf(const QVariant& value);

// XML property lists, written byte for byte in libplist's layout (tabs, the Apple DOCTYPE) and
// read by a one-pass scanner for such plain files, with QXmlStreamReader for any other XML.
// Numbers never depend on the process locale. Thread: any.

// The XML form of the tree. Characters that XML 1.0 cannot carry (control characters other than
// tab and line feed, lone surrogates) are written as U+FFFD, carriage returns as "&#13;". Empty
// when the tree nests deeper than kMaxDepth.
QByteArray writeXml(const QVariant& root);

// Writes an array as writeXml does, keeping the XML of each element for the next write: an
// element that is still the same dictionary (QVariant containers are shared until changed, so an
// unchanged record is the very same data) is not laid out again. For a library file, rewritten
// whole after each new record. Thread: one at a time.
class XmlArrayCache {
public:
    QByteArray write(const QVariantList& items);

private:
    std::vector<std::pair<QVariant, QByteArray>> elements_;
};

// The tree of an XML property list; nullopt (and the reason in *error) for anything that is not
// one: malformed XML, unknown elements, a dictionary key without its value, numbers or dates that
// do not parse, nesting deeper than kMaxDepth.
std::optional<QVariant> readXml(const QByteArray& bytes, QString* error = nullptr);
// The same through QXmlStreamReader alone (what readXml falls back to), to hold the scanner to.
std::optional<QVariant> readXmlWithStreamReader(const QByteArray& bytes, QString* error = nullptr);

} // namespace kelvarion::plist
