/*
 * Turns QVariant trees into XML property lists and back. Writing goes through XmlWriter, which
 * walks the tree recursively and appends to a Sink; XmlArrayCache reuses the text of unchanged
 * array elements. Reading tries XmlScanner on the raw bytes and, when that gives up, starts again
 * with XmlReader, whose errors are the ones callers see. Both readers share the functions that
 * parse integers, reals, data and dates, and both keep open containers in a stack of frames.
 * kMaxDepth limits container nesting in both directions.
 */
#include "platform/plist_xml.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUtf8StringView>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace kelvarion::plist {

namespace {

// Matches the first spelling XmlScanner::doctype() accepts, so files written here need not fall
// back to XmlReader; change the two together.
const QString kDoctype = QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");

// ---- Writing

// libplist's spelling of a real: shortest round-trip digits as "%.17g" gives them, "0.0" for zero,
// "nan", "+infinity" and "-infinity". std::to_chars never looks at the locale.
QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    if (value == 0)
        return QStringLiteral("0.0");
    char buffer[64];
    // Seventeen significant digits let a double parse back to the same value: 0.1 becomes
    // 0.10000000000000001. The longest result, with sign, point and exponent, has 24 characters,
    // so the buffer cannot run out and result.ec needs no test.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The writer's output: many small appends, which QByteArray's own append makes costlier than
// the bytes they copy. The array is sized to what was written when the sink goes.
class Sink {
public:
    // Writing starts at index 0 whatever out held before. Until the Sink is destroyed, the size of
    // out includes spare room, so nobody should read it earlier.
    explicit Sink(QByteArray& out, qsizetype expected = 1 << 16)
        : out_(out) {
        out_.resize(expected);
    }
    ~Sink() { out_.truncate(used_); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // Room for n more bytes at the end; advance() then says how many were written.
    char* room(qsizetype n) {
        // Doubling keeps reallocations few, and used_ + n covers a single larger request. With
        // size 65536, used_ 65530 and n 10, six bytes are left, so the array grows to 131072. A
        // resize may move the buffer, which ends the life of pointers from earlier calls.
        if (n > out_.size() - used_)
            out_.resize(std::max(out_.size() * 2, used_ + n));
        return out_.data() + used_;
    }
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
    // The reservation above covers the worst case, so the loop writes through o unchecked: three
    // ampersands need 3 * 5 = 15 bytes. An escape longer than five bytes would need a larger
    // factor.
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = c + text.size();
    const auto put = [&o](const char* literal, int length) {
        std::memcpy(o, literal, std::size_t(length));
        o += length;
    };
    for (; c < end; ++c) {
        const char16_t u = *c;
        if (u < 0x80) {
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
            // The pair joins into one code point of four bytes: D83D DE00 is U+1F600 and comes out
            // as F0 9F 98 80. The extra ++c steps over the low half, which the next round would
            // otherwise take for a lone surrogate.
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
        // An empty list must not come here: it would get an open and a close tag, where write()
        // gives the single empty element. Each elementXml(i) must already carry its tab and final
        // newline, as element() produces them.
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

    // Copies text without escaping, which suits numbers and dates; keys and strings must go
    // through leaf() instead.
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
        // Containers may sit at depths 0 to kMaxDepth - 1, so kMaxDepth of them can nest, the same
        // number both readers accept. Testing before the empty case refuses an empty container one
        // level too deep as well. The test also bounds the recursion between value() and
        // container().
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
            // Reads the map in place instead of copying it; the cast is valid because kindOf
            // returns Dictionary for QVariantMap alone. QMap iterates in key order, so entries
            // come out sorted however they were inserted.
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
            // This one goes through toList(), since a QStringList also counts as an Array and has
            // to be converted.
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
            // Lines shrink by eight characters a level: 76 at depth 0, 68 at depth 1, 12 at depth
            // 8. From depth 9 on the floor of 4 applies, which also keeps the step positive so
            // that the loop ends. Each width is a multiple of four, so no base64 group is split.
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
        case Kind::Date:
            // Converted to UTC first because the pattern ends in a literal Z; it stops at seconds,
            // so milliseconds are dropped.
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

    // Destroying the writer destroys the Sink, and that is what trims the target array. Callers
    // therefore keep the writer in an inner scope and use the array after it.
    Sink out_;
};

// ---- Reading

std::optional<QVariant> integerValue(QStringView text) {
    const QByteArray digits = text.trimmed().toLatin1();
    const char* begin = digits.constData();
    const char* end = begin + digits.size();
    bool negative = false;
    if (begin != end && (*begin == '-' || *begin == '+')) {
        negative = *begin == '-';
        ++begin;
    }
    int base = 10;
    // The length test wants at least one digit after the prefix: 0x1F is 31, while a bare 0x stays
    // in base 10, stops at the x and is refused below. The sign came off first, so -0x10 gives
    // -16.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    if (begin == end)
        return std::nullopt;
    quint64 magnitude = 0;
    const auto result = std::from_chars(begin, end, magnitude, base);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    if (negative) {
        // The negative range reaches one further than the positive: a magnitude of 2^63 is allowed
        // and gives the smallest qint64. Subtracting from 0 in unsigned arithmetic avoids negating
        // a signed value that has no positive counterpart.
        if (magnitude > quint64(1) << 63)
            return std::nullopt;
        return QVariant(static_cast<qint64>(0 - magnitude));
    }
    // The result type depends on the number: 9223372036854775807 still fits a qint64,
    // 9223372036854775808 becomes a quint64. Anything above 2^64 - 1 has already failed in
    // from_chars.
    if (magnitude > quint64(std::numeric_limits<qint64>::max()))
        return QVariant(magnitude);
    return QVariant(static_cast<qint64>(magnitude));
}

std::optional<QVariant> realValue(QStringView text) {
    QByteArray digits = text.trimmed().toLatin1();
    // from_chars does not take a leading plus. Removing it lets +infinity, as realText writes it,
    // be read back; nan and -infinity need no help.
    if (digits.startsWith('+'))
        digits.remove(0, 1);
    double value = 0;
    const char* end = digits.constData() + digits.size();
    const auto result = std::from_chars(digits.constData(), end, value);
    if (digits.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return QVariant(value);
}

std::optional<QVariant> dataValue(const QString& text) {
    QByteArray base64 = text.toLatin1();
    // Line breaks and tabs are layout, such as XmlWriter adds, and the strict decoding below would
    // stop at them.
    base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QVariant(*decoded);
}

std::optional<QVariant> dateValue(const QString& text) {
    QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return QVariant(date.toUTC());
}

// Builds the tree from QXmlStreamReader's tokens. startElement opens a frame or reads a whole
// leaf, endElement closes a frame, and deliver hands the finished value to the frame now on top or
// makes it the root. The first failure stays in error_, and a non-empty error_ also stops the
// loop.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes)
        : xml_(bytes) {}

    std::optional<QVariant> read(QString* error) {
        while (!xml_.atEnd() && error_.isEmpty()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                if (!xml_.isWhitespace())
                    fail(QStringLiteral("text outside a value"));
                break;
            default:
                break;
            }
        }
        if (error_.isEmpty() && xml_.hasError())
            error_ = xml_.errorString();
        if (error_.isEmpty() && (!root_ || !closed_))
            error_ = QStringLiteral("no property list");
        if (!error_.isEmpty()) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(xml_.lineNumber()).arg(error_);
            return std::nullopt;
        }
        return std::move(root_);
    }

private:
    // One open container; isDict says whether map or list is the one being filled. hasKey means
    // that key has been read and waits for its value, so a dictionary alternates between expecting
    // a key and expecting a value.
    struct Frame {
        bool isDict = false;
        QVariantMap map;
        QVariantList list;
        QString key;
        bool hasKey = false;
    };

    void fail(const QString& why) {
        if (error_.isEmpty())
            error_ = why;
    }

    void startElement() {
        const QStringView name = xml_.name();
        if (!inPlist_) {
            if (name != u"plist" || closed_)
                return fail(QStringLiteral("not a property list"));
            inPlist_ = true;
            return;
        }
        // root_ is set once the outermost value is complete, so this catches a second value beside
        // it, not the items of an open container.
        if (root_)
            return fail(QStringLiteral("more than one value"));
        const bool wantKey = !stack_.empty() && stack_.back().isDict && !stack_.back().hasKey;
        if (name == u"key") {
            if (!wantKey)
                return fail(QStringLiteral("a key without its dictionary"));
            stack_.back().key = xml_.readElementText();
            stack_.back().hasKey = true;
            return;
        }
        if (wantKey)
            return fail(QStringLiteral("a dictionary value without its key"));
        if (name == u"dict" || name == u"array") {
            if (stack_.size() >= std::size_t(kMaxDepth))
                return fail(QStringLiteral("nested too deeply"));
            stack_.emplace_back();
            stack_.back().isDict = name == u"dict";
            return;
        }
        std::optional<QVariant> value;
        if (name == u"string") {
            value = xml_.readElementText();
        } else if (name == u"integer") {
            value = integerValue(xml_.readElementText());
        } else if (name == u"real") {
            value = realValue(xml_.readElementText());
        } else if (name == u"true" || name == u"false") {
            const bool truth = name == u"true";
            if (xml_.readElementText().trimmed().isEmpty())
                value = truth;
        } else if (name == u"data") {
            value = dataValue(xml_.readElementText());
        } else if (name == u"date") {
            value = dateValue(xml_.readElementText());
        } else {
            return fail(QStringLiteral("unknown element <%1>").arg(name));
        }
        // Leaves the stream's own message for read() to pick up; going on would hide it behind the
        // vaguer one below.
        if (xml_.hasError())
            return;
        if (!value)
            return fail(QStringLiteral("a value that does not parse"));
        deliver(std::move(*value));
    }

    void endElement() {
        const QStringView name = xml_.name();
        if (name == u"plist") {
            if (!root_)
                return fail(QStringLiteral("an empty property list"));
            inPlist_ = false;
            closed_ = true;
            return;
        }
        // Leaf elements are consumed whole; only containers end here.
        if (stack_.empty())
            return fail(QStringLiteral("an unexpected end of <%1>").arg(name));
        // The frame must leave the stack before deliver() runs, because deliver() adds to the
        // frame on top, which has to be the parent.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (frame.isDict) {
            if (frame.hasKey)
                return fail(QStringLiteral("a dictionary key without its value"));
            deliver(QVariant(std::move(frame.map)));
        } else {
            deliver(QVariant(std::move(frame.list)));
        }
    }

    void deliver(QVariant value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return;
        }
        Frame& top = stack_.back();
        if (top.isDict) {
            // insert replaces an earlier entry, so the last of several equal keys wins, here and
            // in XmlScanner. Clearing hasKey makes the next element have to be a key again.
            top.map.insert(top.key, std::move(value));
            top.hasKey = false;
        } else {
            top.list.append(std::move(value));
        }
    }

    QXmlStreamReader xml_;
    std::vector<Frame> stack_;
    std::optional<QVariant> root_;
    bool inPlist_ = false;
    bool closed_ = false;
    QString error_;
};

// The plain XML that property-list writers produce (libplist, Apple's, this file's writer), read
// in one pass over the bytes: the declaration, the plist DOCTYPE, <plist> and the value elements
// without attributes, text with the predefined and numeric character references. Anything else
// (comments, CDATA, other DOCTYPEs or encodings, attributes, raw carriage returns, characters
// XML forbids, values that do not parse) is left to XmlReader, which reads all of XML and gives
// the errors; what the scanner accepts, XmlReader reads to the same tree.
class XmlScanner {
public:
    explicit XmlScanner(const QByteArray& bytes)
        : p_(bytes.constData())
        , end_(bytes.constData() + bytes.size()) {}

    // nullopt: not for the scanner.
    std::optional<QVariant> scan() {
        (void)lit("\xEF\xBB\xBF"); // a byte order mark
        // A failed scan leaves p_ wherever it stopped, since readXml starts XmlReader on the
        // original bytes. The declaration must come directly after the optional mark; with space
        // before it, the test for the plist tag fails.
        if (lit("<?xml") && !declaration())
            return std::nullopt;
        spaces();
        if (lit("<!DOCTYPE") && !doctype())
            return std::nullopt;
        spaces();
        if (!lit("<plist") || !(lit(">") || lit(" version=\"1.0\">")))
            return std::nullopt;
        std::optional<QVariant> root = values();
        if (!root)
            return std::nullopt;
        spaces();
        if (!lit("</plist>"))
            return std::nullopt;
        spaces();
        if (p_ != end_)
            return std::nullopt;
        return root;
    }

private:
    struct Frame {
        bool isDict = false;
        QVariantMap map;
        QVariantList list;
        QString key;
        bool hasKey = false;
    };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void spaces() {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }
    // Consumes text on a full match and leaves p_ alone otherwise, so alternatives can be tried
    // one after another from the same place. The length test comes first to keep memcmp inside the
    // buffer.
    bool lit(std::string_view text) {
        if (std::size_t(end_ - p_) < text.size() || std::memcmp(p_, text.data(), text.size()) != 0)
            return false;
        p_ += text.size();
        return true;
    }
    // S? = S? quoted value; the value is not checked.
    std::optional<std::string_view> attribute(std::string_view name) {
        if (!lit(name))
            return std::nullopt;
        spaces();
        if (!lit("="))
            return std::nullopt;
        spaces();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
            return std::nullopt;
        const char quote = *p_++;
        const char* start = p_;
        while (p_ < end_ && *p_ != quote && *p_ != '<' && *p_ != '&' && *p_ >= 0x20)
            ++p_;
        if (p_ == end_ || *p_ != quote)
            return std::nullopt;
        return std::string_view(start, std::size_t(p_++ - start));
    }
    static bool equalsNoCase(std::string_view a, std::string_view b) {
        // Setting bit 0x20 folds ASCII capitals: 'U' 0x55 becomes 0x75, while '-' 0x2D and '8'
        // 0x38 already have the bit. Control characters could fold onto those two, but attribute()
        // has refused them.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(),
                          [](char x, char y) { return (x | 0x20) == (y | 0x20); });
    }
    bool declaration() {
        const char* before = p_;
        spaces();
        if (p_ == before)
            return false;
        const auto version = attribute("version");
        if (!version || *version != "1.0")
            return false;
        // before marks where the last attribute ended, so p_ != before means whitespace was
        // passed, which XML demands between attributes. If encoding is missing, the mark stays and
        // the same space serves for standalone.
        before = p_;
        spaces();
        if (p_ != before && p_ < end_ && *p_ == 'e') {
            const auto encoding = attribute("encoding");
            if (!encoding || !equalsNoCase(*encoding, "utf-8"))
                return false;
            before = p_;
            spaces();
        }
        if (p_ != before && p_ < end_ && *p_ == 's') {
            const auto standalone = attribute("standalone");
            if (!standalone || (*standalone != "yes" && *standalone != "no"))
                return false;
            spaces();
        }
        return lit("?>");
    }
    bool doctype() {
        return lit(" plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">") ||
               lit(" plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
    }

    // The text up to "</name>", references resolved; nullopt for anything not plain.
    std::optional<QString> text(std::string_view name) {
        // One pass finds the end and notes what the text needs: without bytes above 0x7F the UTF-8
        // check is skipped, and without an ampersand so is the piecewise copy. Anything but the
        // matching end tag at the first '<', such as a comment or child element, is refused.
        const char* start = p_;
        bool high = false, references = false;
        for (; p_ < end_ && *p_ != '<'; ++p_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c >= 0x80)
                high = true;
            else if (c == '&')
                references = true;
            else if (c < 0x20 && c != '\t' && c != '\n')
                return std::nullopt; // carriage returns are normalised; the rest is not XML
            else if (c == '>' && p_ - start >= 2 && p_[-1] == ']' && p_[-2] == ']')
                return std::nullopt;
        }
        const QByteArrayView raw(start, p_ - start);
        if (!lit("</") || !lit(name) || !lit(">"))
            return std::nullopt;
        // fromUtf8 would quietly turn malformed bytes into U+FFFD where XmlReader reports an
        // error, so such text must not be accepted here. The two searches look for the UTF-8 forms
        // of U+FFFE and U+FFFF.
        if (high && (!QUtf8StringView(raw).isValidUtf8() || raw.contains("\xEF\xBF\xBE") ||
                     raw.contains("\xEF\xBF\xBF")))
            return std::nullopt;
        if (!references)
            return QString::fromUtf8(raw);
        QString out;
        out.reserve(raw.size());
        qsizetype at = 0;
        while (at < raw.size()) {
            // Example: in a&amp;b the ampersand is at 1 and the semicolon at 5, so ref is amp and
            // at becomes 6. Resolved text is not looked at again, so &amp;lt; gives the four
            // characters &lt; and not a '<'.
            const qsizetype amp = raw.indexOf('&', at);
            if (amp < 0) {
                out += QString::fromUtf8(raw.sliced(at));
                break;
            }
            out += QString::fromUtf8(raw.sliced(at, amp - at));
            const qsizetype semi = raw.indexOf(';', amp);
            if (semi < 0)
                return std::nullopt;
            const QByteArrayView ref = raw.sliced(amp + 1, semi - amp - 1);
            at = semi + 1;
            if (ref == "lt")
                out += QLatin1Char('<');
            else if (ref == "gt")
                out += QLatin1Char('>');
            else if (ref == "amp")
                out += QLatin1Char('&');
            else if (ref == "quot")
                out += QLatin1Char('"');
            else if (ref == "apos")
                out += QLatin1Char('\'');
            else if (!characterReference(ref, out))
                return std::nullopt;
        }
        return out;
    }
    static bool characterReference(QByteArrayView ref, QString& out) {
        // Ten characters leave room for eight hexadecimal or nine decimal digits, as in
        // #x0010FFFF, and both fit in 32 bits. Longer ones, even if just padded with zeros, go to
        // XmlReader.
        if (ref.size() < 2 || ref[0] != '#' || ref.size() > 10)
            return false;
        const bool hex = ref[1] == 'x';
        const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
        std::uint32_t cp = 0;
        const auto result =
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.isEmpty() || result.ec != std::errc() ||
            result.ptr != digits.data() + digits.size() || digits[0] == '+' || digits[0] == '-')
            return false;
        // Surrogates, U+FFFE, U+FFFF and most control characters are refused even as references.
        // 0xD passes, which brings back the carriage returns appendText writes as #13.
        const bool xmlChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp < 0xD800) ||
                             (cp >= 0xE000 && cp < 0xFFFE) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!xmlChar)
            return false;
        const char32_t ucs4 = cp;
        out += QString::fromUcs4(&ucs4, 1);
        return true;
    }

    // A dictionary key; the few keys a file repeats in every record share one string.
    std::optional<QString> knownKey() {
        const char* start = p_;
        const char* close = static_cast<const char*>(std::memchr(p_, '<', std::size_t(end_ - p_)));
        if (close != nullptr) {
            const QByteArrayView raw(start, close - start);
            // The comparison is on raw bytes, before references are resolved. keys_ holds keys
            // that text() has accepted, so a hit needs no second check. Asking for the whole end
            // tag keeps out a key interrupted by a comment or child element.
            for (const auto& [bytes, key] : keys_)
                if (raw == bytes && raw.size() > 0 &&
                    std::string_view(close, std::size_t(end_ - close)).starts_with("</key>")) {
                    p_ = close + 6;
                    return key;
                }
        }
        std::optional<QString> key = text("key");
        // The cap keeps the linear search short in files with many different keys; once it is
        // reached, new keys are still read but no longer remembered.
        if (key && close != nullptr && keys_.size() < 32)
            keys_.emplace_back(QByteArray(start, close - start), *key);
        return key;
    }

    // The self-closing form counts as empty text. That gives an empty string or empty data, but an
    // integer, real or date without text does not parse and is left to XmlReader.
    std::optional<QVariant> leaf(std::string_view name, bool emptyForm) {
        std::optional<QString> content;
        if (emptyForm)
            content = QString();
        else
            content = text(name);
        if (!content)
            return std::nullopt;
        if (name == "string")
            return QVariant(*content);
        if (name == "integer")
            return integerValue(*content);
        if (name == "real")
            return realValue(*content);
        if (name == "data")
            return dataValue(*content);
        if (name == "date")
            return dateValue(*content);
        if (name == "true" || name == "false") {
            if (!content->isEmpty())
                return std::nullopt;
            return QVariant(name == "true");
        }
        return std::nullopt;
    }

    // Reads one value with everything inside it, one tag a round, and leaves p_ just after its
    // end. An explicit stack takes the place of recursion. Rounds that open a container or read a
    // key continue; rounds that complete a value fall through to the delivery at the bottom.
    std::optional<QVariant> values() {
        std::vector<Frame> stack;
        for (;;) {
            spaces();
            if (!lit("<"))
                return std::nullopt;
            const bool closing = lit("/");
            const char* nameStart = p_;
            // A name is lowercase letters alone, so a space or attribute after it fails the '>'
            // test and sends the file to XmlReader.
            while (p_ < end_ && *p_ >= 'a' && *p_ <= 'z')
                ++p_;
            const std::string_view name(nameStart, std::size_t(p_ - nameStart));
            const bool emptyForm = !closing && lit("/");
            if (!lit(">"))
                return std::nullopt;

            std::optional<QVariant> value;
            if (closing) {
                // Leaves consume their own end tags, so an end tag seen here must close the
                // container on top, and a dictionary must not have a key still waiting.
                if (stack.empty() || name != (stack.back().isDict ? "dict" : "array") ||
                    stack.back().hasKey)
                    return std::nullopt;
                Frame done = std::move(stack.back());
                stack.pop_back();
                value =
                    done.isDict ? QVariant(std::move(done.map)) : QVariant(std::move(done.list));
            } else {
                const bool wantKey = !stack.empty() && stack.back().isDict && !stack.back().hasKey;
                // One comparison covers both mistakes: a value where a key is due, and a key where
                // none is.
                if (wantKey != (name == "key"))
                    return std::nullopt;
                if (wantKey) {
                    auto key = emptyForm ? std::optional<QString>(QString()) : knownKey();
                    if (!key)
                        return std::nullopt;
                    stack.back().key = std::move(*key);
                    stack.back().hasKey = true;
                    continue;
                }
                if (name == "dict" || name == "array") {
                    // The same limit as XmlReader's, so a file nested too deeply is read again
                    // there and gets its error message.
                    if (stack.size() >= std::size_t(kMaxDepth))
                        return std::nullopt;
                    if (emptyForm) {
                        value = name == "dict" ? QVariant(QVariantMap()) : QVariant(QVariantList());
                    } else {
                        stack.emplace_back();
                        stack.back().isDict = name == "dict";
                        continue;
                    }
                } else {
                    value = leaf(name, emptyForm);
                    if (!value)
                        return std::nullopt;
                }
            }
            // With nothing open, the value just completed is the root. After an end tag the
            // container has already been popped, so the frame on top below is its parent.
            if (stack.empty())
                return value;
            Frame& top = stack.back();
            if (top.isDict) {
                top.map.insert(top.key, std::move(*value));
                top.hasKey = false;
            } else {
                top.list.append(std::move(*value));
            }
        }
    }

    const char* p_;
    const char* end_;
    std::vector<std::pair<QByteArray, QString>> keys_;
};

} // namespace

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
    // Strings land here, but so does each unlisted type and an invalid QVariant; these are written
    // as whatever toString() gives, which may be empty.
    default:
        return Kind::String;
    }
}

QByteArray writeXml(const QVariant& root) {
    QByteArray out;
    {
        XmlWriter writer(out);
        // Dropping the partial text makes an empty result the sign of failure. It cannot be
        // mistaken for success, which has at least the header.
        if (!writer.write(root))
            return {};
    }
    return out;
}

// Gives the bytes writeXml would, but keeps each element's XML and reuses it while the same map
// stays at the same index. Matching is by position, so an insertion at the front usually makes the
// elements behind it miss.
QByteArray XmlArrayCache::write(const QVariantList& items) {
    if (items.isEmpty())
        return writeXml(items);
    std::vector<std::pair<QVariant, QByteArray>> known;
    known.reserve(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QVariant& item = items.at(i);
        // Maps that share their data are equal without comparing entries. This works because
        // elements_ holds its own copy of the item: with that second reference alive, an edit by
        // the caller detaches to new data and the test fails. Items other than maps are written
        // afresh each time.
        const bool same =
            i < qsizetype(elements_.size()) && item.typeId() == QMetaType::QVariantMap &&
            elements_[std::size_t(i)].first.typeId() == QMetaType::QVariantMap &&
            static_cast<const QVariantMap*>(item.constData())
                ->isSharedWith(
                    *static_cast<const QVariantMap*>(elements_[std::size_t(i)].first.constData()));
        if (same) {
            // Moving leaves an invalid QVariant behind. If a later element fails and the method
            // returns early, such entries miss the typeId test on the next call and are written
            // again, not reused empty.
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
    // Sizing the output up front lets the Sink fill it without growing; 512 is more than the fixed
    // text around the elements takes.
    qsizetype size = 512; // with the header and the footer
    for (const auto& element : elements_)
        size += element.second.size();
    QByteArray out;
    {
        XmlWriter writer(out, size);
        writer.writeArray(items.size(), [this](qsizetype i) {
            return QByteArrayView(elements_[std::size_t(i)].second);
        });
    }
    return out;
}

std::optional<QVariant> readXml(const QByteArray& bytes, QString* error) {
    // The scanner gives no reason when it refuses, so a malformed file is read twice and *error
    // comes from XmlReader. When the scanner succeeds, *error is not touched.
    if (auto value = XmlScanner(bytes).scan())
        return value;
    return XmlReader(bytes).read(error);
}

std::optional<QVariant> readXmlWithStreamReader(const QByteArray& bytes, QString* error) {
    return XmlReader(bytes).read(error);
}

} // namespace kelvarion::plist
