/*
 * Looks up a stored font name in a process-wide cache, querying fontconfig on a miss, and builds a
 * QFont from the family found. Entries stay until the process ends, so a font installed after its
 * name was first looked up does not change the answer.
 */
#include "platform/font_resolver.h"

#include <QHash>

#include <fontconfig/fontconfig.h>
#include <mutex>

namespace kelvarion {

namespace {

const char* genericFallback(const QString& name) {
    if (name.compare(QLatin1String("Monaco"), Qt::CaseInsensitive) == 0)
        return "monospace";
    if (name.compare(QLatin1String("Helvetica"), Qt::CaseInsensitive) == 0)
        return "sans-serif";
    return nullptr;
}

// Falls back to the name as given when fontconfig yields no pattern, match or family.
QString matchFamily(const QString& name) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return name;
    const QByteArray utf8 = name.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.constData()));
    // Weakly bound: an installed family of that name wins over the fallback.
    if (const char* generic = genericFallback(name))
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // what is unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString family = name;
    if (match != nullptr) {
        FcChar8* found = nullptr;
        // found points into match, so it is copied before match is destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found != nullptr)
            family = QString::fromUtf8(reinterpret_cast<const char*>(found));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

} // namespace

QString FontResolver::resolvedFamily(const QString& name) {
    // Pictures are also drawn off the main thread (burn-in on the still thread).
    static std::mutex lock;
    static QHash<QString, QString> cache;
    // Held across the query too, so two threads never match the same name twice.
    const std::lock_guard<std::mutex> guard(lock);
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const QString family = matchFamily(name);
    cache.insert(name, family);
    return family;
}

QFont FontResolver::font(const QString& name, int pixelSize) {
    QFont f(resolvedFamily(name));
    // Qt refuses a pixel size of zero or less.
    f.setPixelSize(pixelSize > 0 ? pixelSize : 1);
    if (const char* generic = genericFallback(name))
        f.setStyleHint(qstrcmp(generic, "monospace") == 0 ? QFont::Monospace : QFont::SansSerif);
    return f;
}

} // namespace kelvarion
