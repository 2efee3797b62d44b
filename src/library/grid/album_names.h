#pragma once

#include <QString>
#include <QStringList>

namespace kelvarion {

// The albums of a pictures root and the names a new album may have. Thread: any.
namespace albumnames {

inline constexpr char kDefaultAlbum[] = "Default";
inline constexpr char kThumbnailFolder[] = "tn";

// The user albums: every folder directly in the root except "tn" and "Default" (and hidden
// ones), sorted case-insensitively in the user's language.
QStringList listAlbumNames(const QString& picturesRoot);
void sortAlbumNames(QStringList& names);

enum class NameProblem {
    None,
    Empty,
    // ".", "..", "tn" or "Default": the folder would not be an album of its own.
    Reserved,
    // "/" or NUL: the name would reach another folder.
    Separator,
    // A leading dot: the folder would be hidden, never listed.
    Hidden,
    // The title of an item of the album popup.
    Taken,
};

// Why a typed name cannot become an album folder beside the titles already in the popup.
NameProblem albumNameProblem(const QString& name, const QStringList& titles);
// The strings-table key of the sheet's message for a problem ("" for None).
QString problemMessageKey(NameProblem problem);

} // namespace albumnames
} // namespace kelvarion
