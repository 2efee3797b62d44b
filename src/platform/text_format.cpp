/*
 * Walks a format once from left to right, copying plain text and reading each conversion by hand
 * into position, flags, width, precision and letter. The value is then taken from the list, by
 * position or in turn, and made into text: numbers through snprintf with a rebuilt format in the C
 * locale, strings and characters through Qt. A conversion that is unknown or incomplete is copied
 * as written, so a faulty text still shows.
 */
#include "platform/text_format.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace kelvarion {

namespace {

// The texts' numbers never follow the process locale (Qt sets it from the environment): a
// decimal-comma locale must not turn "0.061 mm" into "0,061 mm". uselocale() is per thread.
class CNumericLocale {
public:
    // uselocale() returns the locale it replaces, which the destructor puts back, so the change
    // lasts for one scope on one thread.
    CNumericLocale()
        : previous_(::uselocale(cLocale())) {}
    ~CNumericLocale() { ::uselocale(previous_); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t previous_;
};

// The printf format below is assembled only from checked flags, width, precision and conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
QString formatNumber(QChar conversion, const QString& flags, int width, int precision,
                     const QVariant& value) {
    char printfFormat[32];
    char buffer[512];
    const QByteArray f = flags.toLatin1();
    // A width or precision of -1 was not given and leaves its part of the format empty.
    const QByteArray w = width >= 0 ? QByteArray::number(width) : QByteArray();
    const QByteArray p = precision >= 0 ? "." + QByteArray::number(precision) : QByteArray();
    const CNumericLocale c;
    switch (conversion.unicode()) {
    case 'd':
    case 'i': {
        std::snprintf(printfFormat, sizeof printfFormat, "%%%s%s%slld", f.constData(),
                      w.constData(), p.constData());
        std::snprintf(buffer, sizeof buffer, printfFormat,
                      static_cast<long long>(value.toLongLong()));
        break;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        std::snprintf(printfFormat, sizeof printfFormat, "%%%s%s%sll%c", f.constData(),
                      w.constData(), p.constData(), static_cast<char>(conversion.unicode()));
        // A double is cut to its whole part, so 3.9 with %u gives 3.
        const unsigned long long v = value.typeId() == QMetaType::Double
                                         ? static_cast<unsigned long long>(value.toDouble())
                                         : value.toULongLong();
        std::snprintf(buffer, sizeof buffer, printfFormat, v);
        break;
    }
    default: { // f, F, e, E, g, G
        std::snprintf(printfFormat, sizeof printfFormat, "%%%s%s%s%c", f.constData(), w.constData(),
                      p.constData(), static_cast<char>(conversion.unicode()));
        std::snprintf(buffer, sizeof buffer, printfFormat, value.toDouble());
        break;
    }
    }
    return QString::fromLatin1(buffer);
}
#pragma GCC diagnostic pop

QString describe(const QVariant& value) {
    if (!value.isValid())
        return QStringLiteral("(null)");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

} // namespace

QString formatText(const QString& format, const QVariantList& args) {
    QString out;
    out.reserve(format.size() + 16);
    int nextArg = 0;
    const int n = static_cast<int>(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const int start = i;
        int j = i + 1;
        if (j < n && format.at(j) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = j;
            continue;
        }
        // Optional positional index "N$".
        int position = -1;
        {
            // The digits are scanned ahead without moving j, as they may be a width. In %2$@ the
            // dollar sign makes them position 1, counted from 0; in %05d there is none, and 05 is
            // read again below as flag 0 and width 5.
            int k = j;
            int number = 0;
            while (k < n && format.at(k).isDigit())
                number = number * 10 + format.at(k++).digitValue();
            if (k > j && k < n && format.at(k) == QLatin1Char('$')) {
                position = number - 1;
                j = k + 1;
            }
        }
        QString flags;
        while (j < n && QStringLiteral("-+ 0#").contains(format.at(j)))
            flags += format.at(j++);
        int width = -1;
        while (j < n && format.at(j).isDigit())
            width = (width < 0 ? 0 : width * 10) + format.at(j++).digitValue();
        int precision = -1;
        if (j < n && format.at(j) == QLatin1Char('.')) {
            ++j;
            // A point without digits means precision 0, as in printf, which differs from -1 for no
            // point.
            precision = 0;
            while (j < n && format.at(j).isDigit())
                precision = precision * 10 + format.at(j++).digitValue();
        }
        // Length letters are passed over because integers are widened to long long anyway: %d and
        // %ld print the same.
        while (j < n && QStringLiteral("hlqLzjt").contains(format.at(j)))
            ++j;
        // A conversion cut off by the end of the text is kept, so "50%" stays as it is.
        if (j >= n) {
            out += format.mid(start);
            break;
        }
        const QChar conversion = format.at(j);
        const bool known = QStringLiteral("@diuxXofFeEgGsc").contains(conversion);
        // An unknown conversion uses up no value, so the next known one still gets its own.
        if (!known) {
            out += format.mid(start, j - start + 1);
            i = j;
            continue;
        }
        // A positional conversion does not advance nextArg: %2$@ %@ with the values a and b gives
        // b a.
        const int index = position >= 0 ? position : nextArg++;
        const QVariant value = index >= 0 && index < args.size() ? args.at(index) : QVariant();
        if (index >= args.size()) {
            i = j;
            continue;
        }
        QString piece;
        switch (conversion.unicode()) {
        case '@':
        case 's':
            piece = describe(value);
            break;
        case 'c':
            piece = value.typeId() == QMetaType::QString ? value.toString().left(1)
                                                         : QString(QChar(value.toInt()));
            break;
        default:
            piece = formatNumber(conversion, flags, width, precision, value);
            break;
        }
        // snprintf has padded the numbers already; text is padded here, on the right when the
        // minus flag is set. With width 5, ab gets three spaces. A precision has no effect on
        // text.
        if ((conversion == QLatin1Char('@') || conversion == QLatin1Char('s')) && width > 0)
            piece = flags.contains(QLatin1Char('-')) ? piece.leftJustified(width)
                                                     : piece.rightJustified(width);
        out += piece;
        i = j;
    }
    return out;
}

} // namespace kelvarion
