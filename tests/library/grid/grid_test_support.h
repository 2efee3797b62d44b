#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kelvarion::test {

// Runs the event loop until done() or ten seconds have passed.
template <class Predicate>
bool spinUntil(Predicate done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Runs the event loop for a while: for what must not happen.
inline void runEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A picture file of one colour.
inline void writeImage(const QString& path, QSize size, const QColor& colour,
                       const char* format = nullptr) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, format)) << qPrintable(path);
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// The colour at the middle of a thumbnail, to tell which file it came from.
inline QColor middle(const QImage& image) {
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

inline bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// An album: pictures (PNG) with their JPEG thumbnails in "tn", each thumbnail of its own colour.
struct AlbumFixture {
    static QColor colourOf(int i) { return QColor::fromHsv((i * 37) % 360, 200, 200); }
    static QString nameOf(int i) {
        return QStringLiteral("20240301_1200%1").arg(i, 5, 10, QChar('0'));
    }
    static void fill(const QString& album, int count, bool thumbnails = true) {
        QDir().mkpath(album + "/tn");
        for (int i = 0; i < count; ++i) {
            writeBytes(album + "/" + nameOf(i) + ".png", QByteArray()); // never opened
            if (thumbnails)
                writeImage(album + "/tn/" + nameOf(i) + ".jpg", QSize(80, 60), colourOf(i), "JPG");
        }
    }
};

} // namespace kelvarion::test
