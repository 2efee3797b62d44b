/*
 * Turns a QVariant tree into an XML property list. kindOf() sorts each value by its metatype, and
 * XmlWriter::value() recurses over the tree on that answer, appending through a Sink that
 * over-allocates the caller's byte array and cuts it back when destroyed. The array is therefore
 * complete only once its writer is gone, which is why the callers build the writer in an inner
 * scope. A tree nested too deeply makes the writer return false and the public functions return an
 * empty array. XmlArrayCache keeps the XML of top-level array elements between calls and joins it
 * to a new header and footer.
 */
#include "platform/plist_xml.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kelvarion::plist {

namespace {

const QString kDoctype = QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");

// libplist's spelling of a real: shortest round-trip digits as "%.17g" gives them, "0.0" for zero,
// "nan", "+infinity" and "-infinity". std::to_chars never looks at the locale.
QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    // to_chars would give "0" here. The test also holds for -0.0, so its sign is dropped.
    if (value == 0)
        return QStringLiteral("0.0");
    // Seventeen significant digits with sign, point and exponent take about 24 characters, so
    // to_chars cannot run out of room and its error code is not looked at. At this precision 0.5
    // stays "0.5", while 0.1 becomes "0.10000000000000001".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The writer's output: many small appends, which QByteArray's own append makes costlier than
// the bytes they copy. The array is sized to what was written when the sink goes.
class Sink {
public:
    // Writing starts at offset 0, over whatever out held. Until the destructor runs, the bytes
    // past used_ are filler, so out must outlive the sink and not be read or resized by others
    // meanwhile.
    explicit Sink(QByteArray& out, qsizetype expected = 1 << 16)
        : out_(out) {
        out_.resize(expected);
    }
    ~Sink() { out_.truncate(used_); }
    // Two sinks on one array would each truncate it to their own count, hence no copies.
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Room for n more bytes at the end; advance() then says how many were written.
    char* room(qsizetype n) {
        // Doubling keeps the copying linear overall, and the max covers a single request larger
        // than that. With 65536 bytes, 65530 of them used and n = 10, the array grows to 131072.
        // The resize may move the storage, so a pointer from an earlier room() is dead after this
        // call.
        if (n > out_.size() - used_)
            out_.resize(std::max(out_.size() * 2, used_ + n));
        return out_.data() + used_;
    }
    // Takes the position after the last byte written, which must lie in the block the latest
    // room() returned.
    void advance(const char* end) { used_ = end - out_.data(); }

    Sink& operator+=(char c) {
        *room(1) = c;
        ++used_;
        return *this;
    }
    Sink& operator+=(QByteArrayView bytes) {
        std::memcpy(room(bytes.size()), bytes.data(), std::size_t(bytes.size()));
        used_ += bytes.size();
        return *this;
    }
    void append(qsizetype count, char c) {
        std::memset(room(count), c, std::size_t(count));
        used_ += count;
    }

private:
    QByteArray& out_;
    qsizetype used_ = 0;
};

// Text as libplist writes it: '&', '<' and '>' escaped, carriage returns as a character reference
// (a reader would turn a raw one into a line feed), and the characters XML 1.0 cannot carry
// (control characters, lone surrogates, U+FFFE and U+FFFF) as U+FFFD.
void appendText(Sink& out, const QString& text) {
    // At most five bytes a UTF-16 unit ("&amp;", "&#13;"; a pair makes four).
    char* o = out.room(text.size() * 5);
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = c + text.size();
    // Copies with no bounds check, relying on the room reserved above for the worst case.
    const auto put = [&o](const char* literal, int length) {
        std::memcpy(o, literal, std::size_t(length));
        o += length;
    };
    for (; c < end; ++c) {
        const char16_t u = *c;
        if (u < 0x80) {
            // Plain ASCII takes this short path. 0x7F passes too, since XML 1.0 allows it.
            if (u >= 0x20 && u != '&' && u != '<' && u != '>') {
                *o++ = char(u);
                continue;
            }
            switch (u) {
            case '&':
                put("&amp;", 5);
                break;
            case '<':
                put("&lt;", 4);
                break;
            case '>':
                put("&gt;", 4);
                break;
            case '\t':
            case '\n':
                *o++ = char(u);
                break;
            case '\r':
                put("&#13;", 5);
                break;
            default:
                put("\xEF\xBF\xBD", 3);
                break;
            }
        } else if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && c + 1 < end && QChar::isLowSurrogate(c[1])) {
            // The pair D83D DE00 gives U+1F600, written as F0 9F 98 80. The extra ++c skips the
            // low half, which would otherwise be met again as a lone surrogate.
            const char32_t cp = QChar::surrogateToUcs4(u, c[1]);
            ++c;
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else if (QChar::isSurrogate(u) || u >= 0xFFFE) {
            put("\xEF\xBF\xBD", 3);
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        }
    }
    out.advance(o);
}

// The layout of libplist's XML writer, byte for byte: one element a line, tabs for depth.
class XmlWriter {
public:
    explicit XmlWriter(QByteArray& out, qsizetype expected = 1 << 16)
        : out_(out, expected) {}

    // On false the output already holds the header and part of the tree, so the caller must throw
    // the bytes away.
    bool write(const QVariant& root) {
        header();
        if (!value(root, 0))
            return false;
        footer();
        return true;
    }

    // A non-empty array's elements given as the XML each would have in it.
    template <class Elements>
    void writeArray(qsizetype count, const Elements& elementXml) {
        // With a count of 0 this would write an opening and a closing tag where value() writes
        // "<array/>", so the caller handles the empty list itself.
        header();
        out_ += "<array>\n";
        for (qsizetype i = 0; i < count; ++i)
            out_ += elementXml(i);
        out_ += "</array>\n";
        footer();
    }

    // The XML of one element of a top-level array.
    bool element(const QVariant& v) { return value(v, 1); }

private:
    void header() {
        out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ += QByteArrayView(kDoctype.toLatin1());
        out_ += "\n<plist version=\"1.0\">\n";
    }
    void footer() { out_ += "</plist>\n"; }

    void indent(int depth) { out_.append(depth, '\t'); }

    void leaf(int depth, const char* element, const QString& text) {
        indent(depth);
        out_ += '<';
        out_ += element;
        out_ += '>';
        appendText(out_, text);
        out_ += "</";
        out_ += element;
        out_ += ">\n";
    }

    // Writes the bytes unescaped, so it is only for text that cannot contain markup or non-ASCII
    // characters, such as numbers and dates.
    void leafLatin1(int depth, const char* element, const QByteArray& text) {
        indent(depth);
        out_ += '<';
        out_ += element;
        out_ += '>';
        out_ += text;
        out_ += "</";
        out_ += element;
        out_ += ">\n";
    }

    void empty(int depth, const char* element) {
        indent(depth);
        out_ += '<';
        out_ += element;
        out_ += "/>\n";
    }

    // A dictionary or array: "<name/>" when empty, else its items between its tags.
    template <class Items>
    bool container(int depth, const char* name, bool isEmpty, const Items& writeItems) {
        // Bounds the recursion between value() and container(). Only containers are counted: a
        // leaf may sit at depth kMaxDepth, but even an empty container there is refused.
        if (depth >= kMaxDepth)
            return false;
        if (isEmpty) {
            empty(depth, name);
            return true;
        }
        indent(depth);
        out_ += '<';
        out_ += name;
        out_ += ">\n";
        if (!writeItems())
            return false;
        indent(depth);
        out_ += "</";
        out_ += name;
        out_ += ">\n";
        return true;
    }

    // Depth: the container levels above the value (0 for the root).
    bool value(const QVariant& v, int depth) {
        switch (kindOf(v)) {
        case Kind::Dictionary: {
            // The cast holds only because kindOf() answers Dictionary for QVariantMap alone. QMap
            // iterates in key order, so the keys come out sorted.
            const QVariantMap& map = *static_cast<const QVariantMap*>(v.constData());
            return container(depth, "dict", map.isEmpty(), [&] {
                for (auto it = map.begin(); it != map.end(); ++it) {
                    leaf(depth + 1, "key", it.key());
                    if (!value(it.value(), depth + 1))
                        return false;
                }
                return true;
            });
        }
        case Kind::Array: {
            // toList() also converts a QStringList, which kindOf() counts as an Array, so a direct
            // cast as for the map would be wrong here.
            const QVariantList list = v.toList();
            return container(depth, "array", list.isEmpty(), [&] {
                for (const QVariant& item : list)
                    if (!value(item, depth + 1))
                        return false;
                return true;
            });
        }
        case Kind::Boolean:
            empty(depth, v.toBool() ? "true" : "false");
            return true;
        case Kind::Integer:
            leafLatin1(depth, "integer", QByteArray::number(v.toLongLong()));
            return true;
        // The largest unsigned value, 18446744073709551615, comes out as -1.
        case Kind::UnsignedInteger:
            // As libplist: one 64-bit integer, written signed.
            leafLatin1(depth, "integer", QByteArray::number(static_cast<qint64>(v.toULongLong())));
            return true;
        case Kind::Real:
            leafLatin1(depth, "real", realText(v.toDouble()).toLatin1());
            return true;
        case Kind::Data: {
            indent(depth);
            out_ += "<data>\n";
            const QByteArray base64 = v.toByteArray().toBase64();
            // Counts each tab as eight columns, so a line ends at column 76: 76 characters at
            // depth 0, 68 at depth 1. From depth 9 on the floor of 4 applies, which also keeps the
            // step positive so that the loop ends. The width stays a multiple of 4, so no base64
            // group is split.
            const qsizetype width = std::max(76 - 8 * depth, 4);
            for (qsizetype at = 0; at < base64.size(); at += width) {
                indent(depth);
                out_ += QByteArrayView(base64).sliced(at, std::min(width, base64.size() - at));
                out_ += '\n';
            }
            indent(depth);
            out_ += "</data>\n";
            return true;
        }
        // Converted to UTC because the pattern ends in a literal Z; fractions of a second are
        // dropped. 14:30:05.750 at UTC+2 is written with the time 12:30:05Z.
        case Kind::Date:
            leafLatin1(
                depth, "date",
                v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1());
            return true;
        case Kind::String:
            leaf(depth, "string", v.toString());
            return true;
        }
        return false;
    }

    Sink out_;
};

} // namespace

// A type not listed here counts as a String and is written through toString(), so an invalid
// variant becomes an empty string element. A type added to a case must also suit the cast or
// conversion that XmlWriter::value() uses for that kind.
Kind kindOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return Kind::Dictionary;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::Array;
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
        return Kind::Integer;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
        return Kind::UnsignedInteger;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Real;
    case QMetaType::QByteArray:
        return Kind::Data;
    case QMetaType::QDateTime:
        return Kind::Date;
    default:
        return Kind::String;
    }
}

QByteArray writeXml(const QVariant& root) {
    QByteArray out;
    {
        XmlWriter writer(out);
        if (!writer.write(root))
            return {};
    }
    return out;
}

// Reuse goes by position. After [A, B], a call with [A, C] serialises only C, but [X, A, B]
// serialises all three, since each item now meets another's entry or none.
QByteArray XmlArrayCache::write(const QVariantList& items) {
    if (items.isEmpty())
        return writeXml(items);
    std::vector<std::pair<QVariant, QByteArray>> known;
    known.reserve(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariant& item = items.at(i);
        // The cache holds its own copy of each variant, so a caller who changes a map detaches
        // from the shared data first. Still sharing therefore means unchanged, without comparing
        // contents. Items that are not maps are serialised on each call.
        const bool same =
            i < qsizetype(elements_.size()) && item.typeId() == QMetaType::QVariantMap &&
            elements_[std::size_t(i)].first.typeId() == QMetaType::QVariantMap &&
            static_cast<const QVariantMap*>(item.constData())
                ->isSharedWith(
                    *static_cast<const QVariantMap*>(elements_[std::size_t(i)].first.constData()));
        if (same) {
            // Moving leaves an invalid variant behind. Should a later item fail, this slot no
            // longer matches on the next call and is serialised again.
            known.push_back(std::move(elements_[std::size_t(i)]));
            continue;
        }
        QByteArray xml;
        {
            XmlWriter writer(xml);
            if (!writer.element(item))
                return {};
        }
        known.emplace_back(item, std::move(xml));
    }
    elements_ = std::move(known);
    // The tags around the elements take well under 512 bytes, so the sink never has to grow.
    qsizetype size = 512; // with the header and the footer
    for (const auto& element : elements_)
        size += element.second.size();
    QByteArray out;
    {
        XmlWriter writer(out, size);
        // The views point into elements_, which must stay unchanged until writeArray() returns.
        writer.writeArray(items.size(), [this](qsizetype i) {
            return QByteArrayView(elements_[std::size_t(i)].second);
        });
    }
    return out;
}

} // namespace kelvarion::plist
