/*
 * Flattens a movie record into a list whose order carries meaning.
 */
#include "library/movie_record.h"

namespace kelvarion {

QVariantList MovieRecord::toArray() const {
    return {movieFilename, productID, textComment};
}

} // namespace kelvarion
