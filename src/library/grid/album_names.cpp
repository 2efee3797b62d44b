/*
 * Lists the album folders of a pictures root and judges whether a new name may join them, with the
 * same two folder names left out of the list and refused as names.
 */
#include "library/grid/album_names.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

namespace kelvarion::albumnames {

QStringList listAlbumNames(const QString& picturesRoot) {
    // QDir treats an empty path as the current directory, whose folders are not albums.
    if (picturesRoot.isEmpty())
        return {};
    QStringList names =
        QDir(picturesRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    names.removeAll(QString::fromLatin1(kThumbnailFolder));
    names.removeAll(QString::fromLatin1(kDefaultAlbum));
    sortAlbumNames(names);
    return names;
}

void sortAlbumNames(QStringList& names) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal in the collator, so the plain comparison
    // decides: "Album" comes before "album", whatever order the directory gave.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

// The first matching reason wins: ".." is Reserved although it also starts with a dot, and ".a/b"
// is Separator rather than Hidden. The comparison with the titles is case-sensitive.
NameProblem albumNameProblem(const QString& name, const QStringList& titles) {
    if (name.isEmpty())
        return NameProblem::Empty;
    if (name == u"." || name == u".." || name == QLatin1String(kThumbnailFolder) ||
        name == QLatin1String(kDefaultAlbum))
        return NameProblem::Reserved;
    if (name.contains(u'/') || name.contains(QChar(u'\0')))
        return NameProblem::Separator;
    if (name.startsWith(u'.'))
        return NameProblem::Hidden;
    if (titles.contains(name))
        return NameProblem::Taken;
    return NameProblem::None;
}

QString problemMessageKey(NameProblem problem) {
    switch (problem) {
    case NameProblem::None:
        return {};
    case NameProblem::Empty:
        return QStringLiteral("Album Name Empty");
    case NameProblem::Reserved:
        return QStringLiteral("Album Name Reserved");
    case NameProblem::Separator:
        return QStringLiteral("Album Name Separator");
    case NameProblem::Hidden:
        return QStringLiteral("Album Name Hidden");
    case NameProblem::Taken:
        return QStringLiteral("Album Name Taken");
    }
    return {};
}

} // namespace kelvarion::albumnames
