#pragma once

#include <QString>
#include <QStringList>

namespace kelvarion {

// Moves deleted clips to the desktop's Trash (the freedesktop.org trash), never unlinking them.
// Each clip goes on its own; its thumbnail follows only when the clip went, so a clip that stays
// keeps its thumbnail and comes back with the grid's refresh. Failures are logged with the
// clip kind's texts. Thread: any (main in the application).
class ClipRecycler {
public:
    enum class Kind { Pictures, Movies };
    struct Outcome {
        QStringList recycled;
        QStringList failed;
    };

    explicit ClipRecycler(Kind kind)
        : kind_(kind) {}

    // The thumbnail of a clip: F/"tn"/B.jpg for a picture, F/"tn"/B.png for a movie, with F
    // the clip's folder and B its base name.
    QString thumbnailOf(const QString& clip) const;
    Outcome recycle(const QStringList& clips) const;

private:
    Kind kind_;
};

} // namespace kelvarion
