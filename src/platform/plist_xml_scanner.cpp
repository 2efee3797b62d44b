/*
 * Walks a plain XML property list once and builds its QVariant tree without a general XML parser.
 * One cursor moves forward through the caller's buffer: scan() steps over the prolog, values()
 * follows the nesting with a stack of its own, and leaf() and text() turn the content of an
 * element into a value. A step that does not find what it expects gives nullopt, which ends the
 * whole scan and means that the input needs the full reader, not that it is wrong. Hence a
 * doubtful form must be declined here, never guessed at.
 */
#include "platform/plist_xml_scanner.h"

#include "platform/plist_xml.h"
#include "platform/plist_xml_values.h"

#include <QUtf8StringView>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace kelvarion::plist {

namespace {

class XmlScanner {
public:
    // Keeps bare pointers into the buffer, so the byte array must stay alive and unchanged until
    // scan() returns.
    explicit XmlScanner(const QByteArray& bytes)
        : p_(bytes.constData())
        , end_(bytes.constData() + bytes.size()) {}

    // nullopt: not for the scanner.
    std::optional<QVariant> scan() {
        (void)lit("\xEF\xBB\xBF"); // a byte order mark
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
    using Frame = ContainerFrame;

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void spaces() {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }
    // Moves the cursor only on a full match, so alternatives can be tried one after another at the
    // same place; the length test comes first to keep memcmp inside the buffer.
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
    // Setting bit 0x20 folds ASCII letters to lower case, so 'U' (0x55) and 'u' (0x75) agree,
    // while '-' and '8' have the bit already.
    static bool equalsNoCase(std::string_view a, std::string_view b) {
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
        before = p_;
        spaces();
        // A cursor that has left before proves that white space separated the attributes. Without
        // an encoding, the space skipped above still counts for standalone; after one, before is
        // set again, so that standalone needs a space of its own.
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
        // Matched as one fixed string, so a DOCTYPE with an internal subset, which could declare
        // entities, does not pass.
        return lit(" plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">") ||
               lit(" plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
    }

    // The text up to "</name>", references resolved; nullopt for anything not plain.
    std::optional<QString> text(std::string_view name) {
        const char* start = p_;
        bool high = false, references = false;
        // The sequence ]]> is not allowed in XML text, so a '>' looks back at the two bytes before
        // it, once there are two since start.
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
        // The loop stopped at '<' or at the end of the input, so a child element, a comment or a
        // CDATA section fails here for want of its "</".
        if (!lit("</") || !lit(name) || !lit(">"))
            return std::nullopt;
        // U+FFFE and U+FFFF are valid UTF-8 (EF BF BE and EF BF BF) yet not XML characters, so
        // they are looked for by their bytes.
        if (high && (!QUtf8StringView(raw).isValidUtf8() || raw.contains("\xEF\xBF\xBE") ||
                     raw.contains("\xEF\xBF\xBF")))
            return std::nullopt;
        if (!references)
            return QString::fromUtf8(raw);
        QString out;
        out.reserve(raw.size());
        qsizetype at = 0;
        while (at < raw.size()) {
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
            // Going on behind the semicolon keeps a resolved character from being read again:
            // "&amp;lt;" gives the four characters "&lt;", not "<".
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
        // Ten characters leave room for nine decimal or eight hex digits, at most 999999999 or
        // FFFFFFFF, so the number fits 32 bits. "#x41" and "#65" both give 'A'.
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
        // A carriage return is allowed here although text() refuses the raw byte: written as a
        // reference, it is exempt from XML's line-end normalisation.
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
        // Keys are compared as raw bytes, references unresolved. A match needs no further check of
        // its characters, since only content that text() accepted gets into keys_. Without a match
        // the cursor is still at the start of the key, where text() must begin.
        const char* start = p_;
        const char* close = static_cast<const char*>(std::memchr(p_, '<', std::size_t(end_ - p_)));
        if (close != nullptr) {
            const QByteArrayView raw(start, close - start);
            for (const auto& [bytes, key] : keys_)
                if (raw == bytes && raw.size() > 0 &&
                    std::string_view(close, std::size_t(end_ - close)).starts_with("</key>")) {
                    p_ = close + 6;
                    return key;
                }
        }
        std::optional<QString> key = text("key");
        // The limit keeps the linear search short when a file has many different keys; those
        // beyond it are still read, just not shared.
        if (key && close != nullptr && keys_.size() < 32)
            keys_.emplace_back(QByteArray(start, close - start), *key);
        return key;
    }

    std::optional<QVariant> leaf(std::string_view name, bool emptyForm) {
        std::optional<QString> content;
        // An empty-element tag counts as empty text: that suits a string or a boolean, while
        // integerValue and realValue turn it down.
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
            // Stricter than XmlReader, which also takes white space inside a boolean; such input
            // is left to it.
            if (!content->isEmpty())
                return std::nullopt;
            return QVariant(name == "true");
        }
        return std::nullopt;
    }

    std::optional<QVariant> values() {
        std::vector<Frame> stack;
        for (;;) {
            spaces();
            if (!lit("<"))
                return std::nullopt;
            const bool closing = lit("/");
            const char* nameStart = p_;
            while (p_ < end_ && *p_ >= 'a' && *p_ <= 'z')
                ++p_;
            const std::string_view name(nameStart, std::size_t(p_ - nameStart));
            const bool emptyForm = !closing && lit("/");
            if (!lit(">"))
                return std::nullopt;

            std::optional<QVariant> value;
            if (closing) {
                // A closing tag must name the innermost container, and a dictionary whose key
                // still waits for its value cannot end.
                if (stack.empty() || name != (stack.back().isDict ? "dict" : "array") ||
                    stack.back().hasKey)
                    return std::nullopt;
                Frame done = std::move(stack.back());
                stack.pop_back();
                value = done.take();
            } else {
                const bool wantKey = !stack.empty() && stack.back().isDict && !stack.back().hasKey;
                // One comparison refuses both a value where a key is due and a key where none is.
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
                    // Tested before the empty form too, because XmlReader opens a frame for an
                    // empty container as well, and both must refuse the same depth.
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
            // No open container means that this value is the root; a second value after it then
            // fails in scan(), which expects the closing plist tag.
            if (stack.empty())
                return value;
            stack.back().add(std::move(*value));
        }
    }

    const char* p_;
    const char* end_;
    std::vector<std::pair<QByteArray, QString>> keys_;
};

} // namespace

std::optional<QVariant> scanPlainXml(const QByteArray& bytes) {
    return XmlScanner(bytes).scan();
}

} // namespace kelvarion::plist
