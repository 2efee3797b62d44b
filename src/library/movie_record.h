#pragma once

#include <QString>
#include <QVariantList>

namespace kelvarion {

// A movie's entry in the movie library, as the application hands it around; the library file
// keeps it as the array of its three values in key order ("MovieFilename", "ProductID",
// "TextComment"). Thread: any (a value).
struct MovieRecord {
    QString movieFilename; // full path of the movie
    qint32 productID = 0;
    QString textComment;

    QVariantList toArray() const;
};

} // namespace kelvarion
