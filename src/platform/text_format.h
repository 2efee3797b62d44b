#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kelvarion {

// Fills a format written in the printf style of the application's texts (%@, %d, %i, %u, %ld,
// %lu, %lld, %llu, %x, %X, %f, %.2f, %05d, %%, %1$@ ...) with the given values. The format is data,
// never handed to printf: a conversion without a value yields nothing, a value of the wrong kind
// is converted, unknown conversions are kept as written.
QString formatText(const QString& format, const QVariantList& args);

template <class... Args>
QString formatTextWith(const QString& format, const Args&... args) {
    return formatText(format, QVariantList{QVariant::fromValue(args)...});
}

} // namespace kelvarion
