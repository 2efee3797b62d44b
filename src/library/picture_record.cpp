/*
 * Flattens a picture record into an unkeyed list, so reordering the values would change what they
 * mean.
 */
#include "library/picture_record.h"

namespace kelvarion {

QVariantList PictureRecord::toArray() const {
    return {imageFilename,
            timeStamp,
            QVariant::fromValue(digitalZoom),
            QVariant::fromValue(magnification),
            productID,
            textComment,
            deviceSerialNumber};
}

} // namespace kelvarion
