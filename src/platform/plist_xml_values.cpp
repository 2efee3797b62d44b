/*
 * Turns the text of one property-list element into a typed QVariant, or gives nullopt when the
 * text does not parse as a whole. Both XML readers call these functions, so a value comes out the
 * same whichever of them reads the file.
 */
#include "platform/plist_xml_values.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <charconv>
#include <limits>

namespace kelvarion::plist {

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
    // A bare "0x" fails the length test, stays decimal and is refused at the x; "-0x10" gets here
    // with its sign already taken and gives -16.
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
        // 2^63 is allowed with a minus sign because it is the magnitude of the lowest qint64; the
        // unsigned subtraction wraps to the right bit pattern without signed overflow.
        if (magnitude > quint64(1) << 63)
            return std::nullopt;
        return QVariant(static_cast<qint64>(0 - magnitude));
    }
    // So 9223372036854775807 comes back as qint64 and 9223372036854775808 as quint64.
    if (magnitude > quint64(std::numeric_limits<qint64>::max()))
        return QVariant(magnitude);
    return QVariant(static_cast<qint64>(magnitude));
}

std::optional<QVariant> realValue(QStringView text) {
    QByteArray digits = text.trimmed().toLatin1();
    // std::from_chars takes no leading plus sign.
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
    // Data is often broken into indented lines, and the strict decoding below would fail on that
    // white space.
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
    // A time of 02:00 with the offset +02:00 becomes 00:00 UTC.
    return QVariant(date.toUTC());
}

} // namespace kelvarion::plist
