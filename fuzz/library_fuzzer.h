#pragma once

#include "fuzz_support.h"
#include "platform/system_log.h"

#include <QFileInfo>

namespace kelvarion::fuzz {

// One library store on the bytes as its file: opened (read or kept aside), looked up, changed and
// written; then the file must hold the changes and read back.
template <class Store, class Exercise, class Count>
int fuzzLibrary(const char* name, const char* fileName, const std::uint8_t* data, std::size_t size,
                Exercise exercise, Count count) {
    const LogCapture quiet;
    static const QString folder = scratchFolder(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(fileName);
    writeFile(path, bytesOf(data, size));
    qsizetype held = 0;
    {
        Store store(folder);
        exercise(store, folder);
        if (!store.flush())
            std::abort(); // a writable folder refused a write
        held = count(store);
    }
    LogCapture none; // shares the lines of quiet
    none.clear();
    Store reopened(folder);
    if (!none.lines().isEmpty() || count(reopened) != held)
        std::abort(); // what was written does not read back whole
    return 0;
}

} // namespace kelvarion::fuzz
