/*
 * Reads an XML property list into a tree of QVariants: the byte scanner gets the first try, and a
 * reader built on QXmlStreamReader takes whatever the scanner declines. That reader turns stream
 * events into changes of state: an opening container pushes a frame, a leaf is read whole with its
 * text, and a closing container pops its frame and hands the finished value to the one below, or
 * to the root. The first failure is kept and stops the loop, so the caller gets either a whole
 * tree or a reason.
 */
#include "platform/plist_xml.h"
#include "platform/plist_xml_scanner.h"
#include "platform/plist_xml_values.h"

#include <QXmlStreamReader>

#include <vector>

namespace kelvarion::plist {

namespace {

// Good for one read: the stream is consumed and the root moved out, so another document needs a
// new reader. Open containers sit in a vector, not on the call stack, so nesting costs no
// recursion here.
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
                // Line breaks and indentation between elements arrive as characters too and are
                // passed over; the text inside a leaf does not get here, since readElementText
                // takes it.
                if (!xml_.isWhitespace())
                    fail(QStringLiteral("text outside a value"));
                break;
            default:
                break;
            }
        }
        // Errors of the stream itself, such as a child element inside a leaf, end the loop with
        // error_ still empty and are picked up here.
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
    using Frame = ContainerFrame;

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
        if (root_)
            return fail(QStringLiteral("more than one value"));
        // True only while the innermost container is a dictionary that waits for a key, so keys
        // and values are forced to alternate.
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
            // With kMaxDepth at 32, 32 open containers pass and the opening tag of a 33rd is
            // refused.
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
            // Taken before readElementText moves the stream on, because name is a view into the
            // reader's current token.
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
        // Asked before the value: a stream error leaves the text incomplete, and read() should
        // then report the stream's message, not a value that does not parse.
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
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (frame.hasKey)
            return fail(QStringLiteral("a dictionary key without its value"));
        deliver(frame.take());
    }

    void deliver(QVariant value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return;
        }
        stack_.back().add(std::move(value));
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
} // namespace

std::optional<QVariant> readXml(const QByteArray& bytes, QString* error) {
    // A nullopt from the scanner says only that the input is not plain, so the error text comes
    // from the second, full read.
    if (auto value = scanPlainXml(bytes))
        return value;
    return XmlReader(bytes).read(error);
}

std::optional<QVariant> readXmlWithStreamReader(const QByteArray& bytes, QString* error) {
    return XmlReader(bytes).read(error);
}

} // namespace kelvarion::plist
