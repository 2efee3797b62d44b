#pragma once

#include <QFont>
#include <QString>

namespace kelvarion {

// Turns the font names the application stores ("Monaco", "Helvetica", or any family the user
// picked) into an installed font through fontconfig: a family that is not installed falls back to
// the monospace family for "Monaco", to the sans-serif family for "Helvetica" and to fontconfig's
// best match otherwise. The stored name itself never changes. Thread: any.
class FontResolver {
public:
    // The installed family that stands for the name.
    static QString resolvedFamily(const QString& name);
    // The font for the name at a size in points of the screen (one point one logical pixel).
    static QFont font(const QString& name, int pixelSize);
};

} // namespace kelvarion
