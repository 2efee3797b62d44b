#pragma once

#include <QString>

namespace kelvarion {

// The folder "Kelvarion" in the user's private runtime folder where pictures are copied for
// sharing; removed at quit. It is used or removed only while it is a real directory of this user:
// a link or a foreign folder planted at its path is left alone and never followed.
// Thread: main.
class TemporaryShareFolder {
public:
    // Where the folder is (or would be); empty when there is no private runtime folder.
    static QString path();

    // Makes sure the folder exists (mode 0700) and is ours. Its path, or empty (logged).
    static QString prepare();

    // Removes the folder with everything in it when it exists. A failure logs
    // "Failed to remove temp folder %@" and the error code and description; nothing at the path
    // logs nothing.
    static void remove();
};

} // namespace kelvarion
