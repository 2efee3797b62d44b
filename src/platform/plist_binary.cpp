/*
 * Turns a binary property list in memory into a tree of QVariants. It checks the trailer, finds
 * the root through the offset table and builds containers on a stack of its own instead of by
 * recursion, so deep nesting cannot exhaust the call stack. Reads of object data are bounded by
 * the start of the offset table, and a budget of values limits what shared references can produce.
 * A failure ends the whole read with an error text and no partial tree.
 */
#include "platform/plist_binary.h"

#include "platform/plist_xml.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <vector>

namespace kelvarion::plist {

namespace {

// Values made (keys included) per object of the file: references may share sub-trees, so a small
// file could otherwise expand without bound. Writers share keys and equal values between records,
// which a library of dictionaries needs about four times over.
constexpr quint64 kValuesPerObject = 16;

// Good for one read, since the error text and the value count are not reset. It keeps a pointer
// into the caller's bytes, which must outlive read(); the values returned are copies.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , size_(quint64(bytes.size())) {}

    std::optional<QVariant> read(QString* error) {
        std::optional<QVariant> value = readTrailerAndRoot();
        if (!value && error)
            *error = error_;
        return value;
    }

private:
    // A container being filled. Its references are collected first, then next counts the values
    // already requested; in a dictionary keys[i] belongs to values[i].
    struct Frame {
        bool isDict = false;
        std::vector<quint64> keys; // object numbers
        std::vector<quint64> values;
        std::size_t next = 0;
        QVariantMap map;
        QVariantList list;
    };

    // Keeps the first reason, so the general message of an outer step does not replace the more
    // exact one from within.
    std::nullopt_t fail(const char* why) {
        if (error_.isEmpty())
            error_ = QString::fromLatin1(why);
        return std::nullopt;
    }

    // Subtracts instead of adding, because offset + length could wrap round for a huge length and
    // seem to fit. With objectsEnd_ at 100, offset 90 and length 11 are refused, as 11 > 10.
    bool fits(quint64 offset, quint64 length) const {
        return offset <= objectsEnd_ && length <= objectsEnd_ - offset;
    }

    quint64 bigEndian(quint64 offset, unsigned width) const {
        quint64 v = 0;
        for (unsigned i = 0; i < width; ++i)
            v = (v << 8) | data_[offset + i];
        return v;
    }

    std::optional<QVariant> readTrailerAndRoot() {
        // The length test must come first: with fewer than 32 bytes the unsigned size_ - 32 below
        // would wrap.
        if (size_ < 8 + 32 || std::memcmp(data_, "bplist00", 8) != 0)
            return fail("not a binary property list");
        const quint64 trailer = size_ - 32;
        offsetSize_ = data_[trailer + 6];
        refSize_ = data_[trailer + 7];
        objectCount_ = bigEndian(trailer + 8, 8);
        const quint64 top = bigEndian(trailer + 16, 8);
        const quint64 tableOffset = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return fail("bad integer sizes in the trailer");
        // Dividing the space avoids an overflow from multiplying a huge count. With 20 bytes for
        // the table and 2-byte entries, 11 objects are refused, as 11 > 10. It also keeps the
        // reads in offsetOf() in front of the trailer.
        if (objectCount_ == 0 || top >= objectCount_ || tableOffset < 8 || tableOffset > trailer ||
            objectCount_ > (trailer - tableOffset) / offsetSize_)
            return fail("bad offset table");
        tableOffset_ = tableOffset;
        objectsEnd_ = tableOffset;
        // Ten objects allow 10 * 16 + 1024 = 1184 values; the fixed part gives small files room to
        // share.
        budget_ = objectCount_ * kValuesPerObject + 1024;
        return convert(top);
    }

    std::optional<quint64> offsetOf(quint64 object) const {
        if (object >= objectCount_)
            return std::nullopt;
        const quint64 offset = bigEndian(tableOffset_ + object * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= objectsEnd_)
            return std::nullopt;
        return offset;
    }

    // The length that follows a marker whose low nibble is 0xF: an integer object.
    std::optional<quint64> extendedLength(quint64& at) {
        if (!fits(at, 1))
            return std::nullopt;
        const unsigned char marker = data_[at];
        // Accepts integers of 1, 2, 4 or 8 bytes: marker 0x11 has the low nibble 1, so 1 << 1 = 2
        // bytes follow.
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            return std::nullopt;
        const unsigned width = 1u << (marker & 0xF);
        if (!fits(at + 1, width))
            return std::nullopt;
        const quint64 length = bigEndian(at + 1, width);
        // Leaves the caller's position on the first byte of the content.
        at += 1 + width;
        return length;
    }

    // A leaf value, or the start of a container (frame filled, value empty).
    std::optional<QVariant> object(quint64 number, Frame* container, bool* isContainer) {
        *isContainer = false;
        // Counts visits and not distinct objects, so an object referenced twice costs two.
        if (++made_ > budget_)
            return fail("too many values (shared sub-trees)");
        const auto offset = offsetOf(number);
        if (!offset)
            return fail("a reference outside the file");
        quint64 at = *offset;
        const unsigned char marker = data_[at++];
        const unsigned high = marker >> 4, low = marker & 0xF;
        switch (high) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            return fail("an unknown simple value");
        case 0x1: {
            if (low > 4)
                return fail("an integer of an unknown size");
            const unsigned width = 1u << low;
            if (!fits(at, width))
                return fail("an integer beyond the end");
            // 16-byte integers carry an unsigned 64-bit value in their low half.
            const quint64 v = bigEndian(at + (width == 16 ? 8 : 0), width == 16 ? 8 : width);
            // Eight bytes are read as signed, so eight times 0xFF gives -1. Shorter integers are
            // filled up with zeros, so a single 0xFF gives 255.
            if (width == 8)
                return QVariant(static_cast<qint64>(v));
            if (width == 16 && v > quint64(std::numeric_limits<qint64>::max()))
                return QVariant(v);
            return QVariant(static_cast<qint64>(v));
        }
        case 0x2: {
            if (low == 2 && fits(at, 4)) {
                // The bits are put into host order before the copy, so the result does not depend
                // on the machine's byte order.
                const quint32 bits = quint32(bigEndian(at, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                return QVariant(double(f));
            }
            if (low == 3 && fits(at, 8)) {
                const quint64 bits = bigEndian(at, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                return QVariant(d);
            }
            return fail("a bad real");
        }
        case 0x3: {
            if (marker != 0x33 || !fits(at, 8))
                return fail("a bad date");
            const quint64 bits = bigEndian(at, 8);
            double seconds;
            std::memcpy(&seconds, &bits, 8);
            // The limit, some 3,000 years either side of 2001, keeps seconds * 1000 within a
            // qint64. NaN and infinity have no usable result from llround().
            if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11)
                return fail("a date out of range");
            // Dates count seconds from the start of 2001 in UTC, so 86400.5 becomes 2 January
            // 2001, 00:00:00.500.
            static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
            return QVariant(epoch.addMSecs(qint64(std::llround(seconds * 1000))));
        }
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
        case 0xA:
        case 0xD: {
            quint64 count = low;
            // Marker 0x5E is a string of 14 characters that follow directly; 0x5F has an integer
            // object with the length in between.
            if (low == 0xF) {
                const auto extended = extendedLength(at);
                if (!extended)
                    return fail("a bad length");
                count = *extended;
            }
            if (high == 0x4) {
                if (!fits(at, count))
                    return fail("data beyond the end");
                return QVariant(
                    QByteArray(reinterpret_cast<const char*>(data_ + at), qsizetype(count)));
            }
            if (high == 0x5 || high == 0x7) {
                if (!fits(at, count))
                    return fail("a string beyond the end");
                const char* chars = reinterpret_cast<const char*>(data_ + at);
                return QVariant(high == 0x5 ? QString::fromLatin1(chars, qsizetype(count))
                                            : QString::fromUtf8(chars, qsizetype(count)));
            }
            if (high == 0x6) {
                // The count is in 16-bit units; comparing it with half the limit first keeps count
                // * 2 from wrapping.
                if (count > objectsEnd_ / 2 || !fits(at, count * 2))
                    return fail("a string beyond the end");
                QString text(qsizetype(count), Qt::Uninitialized);
                for (quint64 i = 0; i < count; ++i)
                    text[qsizetype(i)] = QChar(char16_t(bigEndian(at + 2 * i, 2)));
                return QVariant(text);
            }
            // A dictionary lists all its keys before its values: with 3 entries, references 0 to 2
            // are keys and 3 to 5 values. A huge count may wrap here, but the next test refuses it
            // before the product is used.
            const quint64 refs = high == 0xD ? count * 2 : count;
            if (count > objectsEnd_ || !fits(at, refs * refSize_))
                return fail("a container beyond the end");
            container->isDict = high == 0xD;
            for (quint64 i = 0; i < refs; ++i) {
                const quint64 ref = bigEndian(at + i * refSize_, refSize_);
                (container->isDict && i < count ? container->keys : container->values)
                    .push_back(ref);
            }
            *isContainer = true;
            return QVariant();
        }
        case 0x8:
            if (!fits(at, low + 1u) || low > 7)
                return fail("a bad UID");
            // A UID comes back as a plain integer, which the caller cannot tell from an ordinary
            // one.
            return QVariant(static_cast<qint64>(bigEndian(at, low + 1)));
        default:
            return fail("an unknown object type");
        }
    }

    // Walks depth first. A leaf goes to deliver(), a container onto the stack; once its values are
    // used up it is popped and delivered to its parent, and an empty stack means the root is
    // complete.
    std::optional<QVariant> convert(quint64 top) {
        std::vector<Frame> stack;
        std::optional<QVariant> result;
        auto deliver = [&](QVariant value) -> bool {
            if (stack.empty()) {
                result = std::move(value);
                return true;
            }
            Frame& parent = stack.back();
            if (parent.isDict) {
                bool isContainer = false;
                Frame unused;
                // next moved on when the value was requested, so next - 1 is still its index, even
                // if the value was a container built in between.
                const auto key = object(parent.keys[parent.next - 1], &unused, &isContainer);
                if (!key || isContainer || key->typeId() != QMetaType::QString) {
                    fail("a dictionary key that is not a string");
                    return false;
                }
                // A repeated key replaces the earlier entry, so the last one wins.
                parent.map.insert(key->toString(), std::move(value));
            } else {
                parent.list.append(std::move(value));
            }
            return true;
        };

        quint64 pending = top;
        bool havePending = true;
        for (;;) {
            if (havePending) {
                havePending = false;
                Frame frame;
                bool isContainer = false;
                auto value = object(pending, &frame, &isContainer);
                if (!value)
                    return std::nullopt;
                if (isContainer) {
                    // Tested before the push, so no more than kMaxDepth containers are open at
                    // once; a container that holds itself is stopped too.
                    if (stack.size() >= std::size_t(kMaxDepth))
                        return fail("nested too deeply");
                    stack.push_back(std::move(frame));
                } else if (!deliver(std::move(*value))) {
                    return std::nullopt;
                }
            }
            if (stack.empty())
                return result;
            Frame& top_ = stack.back();
            if (top_.next < top_.values.size()) {
                pending = top_.values[top_.next++];
                havePending = true;
                continue;
            }
            // Taken off the stack before delivery, because deliver() treats the top frame as the
            // parent.
            Frame done = std::move(stack.back());
            stack.pop_back();
            if (!deliver(done.isDict ? QVariant(std::move(done.map))
                                     : QVariant(std::move(done.list))))
                return std::nullopt;
        }
    }

    const unsigned char* data_;
    quint64 size_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    quint64 objectCount_ = 0, tableOffset_ = 0, objectsEnd_ = 0;
    quint64 made_ = 0, budget_ = 0;
    QString error_;
};

} // namespace

// Looks at the header alone, so true does not promise that readBinary() will succeed.
bool isBinary(const QByteArray& bytes) {
    return bytes.startsWith("bplist00");
}

std::optional<QVariant> readBinary(const QByteArray& bytes, QString* error) {
    return BinaryReader(bytes).read(error);
}

} // namespace kelvarion::plist
