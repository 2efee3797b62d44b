/*
 * Turns fuzzer input into Qt data and files, and compares what was read from them. A target takes
 * the raw bytes through bytesOf, puts them in a file with writeFile under the folder scratchFolder
 * made, and checks parsed trees with sameTree. An abort is how a failure reaches the fuzzer.
 */
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kelvarion::fuzz {

// The bytes are copied, so the array may outlive the fuzzer's buffer.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Trees equal value for value, a NaN equal to a NaN.
inline bool sameTree(const QVariant& a, const QVariant& b) {
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size())
            return false;
        // Both maps iterate in key order, so one walk pairs the entries; the equal sizes checked
        // above keep j in range.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i.key() != j.key() || !sameTree(i.value(), j.value()))
                return false;
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameTree(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::Double:
        return (std::isnan(a.toDouble()) && std::isnan(b.toDouble())) || a == b;
    default:
        return a == b;
    }
}

// A folder on a memory file system (fsync costs nothing there), emptied for each input.
inline QString scratchFolder(const char* name) {
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // The process ID keeps parallel fuzzing processes out of each other's folder.
    const QString folder = base + QStringLiteral("/kelvarion-fuzz-%1-%2")
                                      .arg(QString::fromLatin1(name))
                                      .arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace kelvarion::fuzz
