#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kelvarion {

// Writes pictures as PNG (8 bits a channel, RGB or RGBA, no interlacing) fast enough to save a
// camera's full frame while the live view runs: every row takes the UP filter, and the rows are
// deflated at zlib level 1 in horizontal strips at once, each strip on a thread of its own and
// primed with the 32 KiB of filtered rows before it, then joined into the one zlib stream the
// format has (each strip ends byte-aligned with a sync flush, the checksums are combined).
// Thread: any; it starts its strips' threads for the call and waits for them.
class PngEncoder {
public:
    // PNG bytes of the picture in the given number of strips (at least one, at most one a row);
    // a picture with alpha keeps it, any other is written as RGB. Empty for a null picture or
    // when memory runs out.
    static QByteArray encode(const QImage& picture, int strips);
    // The strips for a picture of this size here: one for small pictures, otherwise a few,
    // bounded by the processor's cores so that the capture and the live view keep theirs.
    static int stripsFor(QSize size);

    static constexpr int kCompressionLevel = 1;
    static constexpr int kMaxStrips = 4;
};

} // namespace kelvarion
