#pragma once

#include <QString>
#include <QVariantList>

namespace kelvarion {

// A picture's entry in the picture library, as the application hands it around; the library
// file keeps it as the array of its seven values in key order ("ImageFilename", "TimeStamp",
// "DigtalZoom", "Magnification", "ProductID", "TextComment", "DeviceSerialNumber").
// Thread: any (a value).
struct PictureRecord {
    QString imageFilename; // full path of the picture
    QString timeStamp;     // its base name, a file-name time stamp
    float digitalZoom = 1.0f;
    float magnification = 0.0f;
    qint32 productID = 0;
    QString textComment;
    QString deviceSerialNumber;

    QVariantList toArray() const;
};

} // namespace kelvarion
