#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace kelvarion {

// One picture to send: a picture file, or a picture already in memory (a measured picture with
// its overlays burned in), and the file name its copy is named after.
struct SharingSource {
    QString path;
    QImage picture;
    QString fileName;
};

// Makes the JPEG copies of pictures at an export size in the temporary sharing folder for
// e-mail, off the main thread, and tells how far it is. A copy is named after its picture's file
// name with the extension "jpg", numbered "-1", "-2" ... when the name is taken (also by a
// planted link); each name is claimed when it is picked, so copies made at the same time never
// share one. Thread: main; the copies are made on a thread of their own, which the copier waits
// for when it goes.
class SharingCopier : public QObject {
    Q_OBJECT
public:
    explicit SharingCopier(QObject* parent = nullptr);
    ~SharingCopier() override;

    // Starts the copies at an export size (index 1 to 7); false while copies are
    // still being made.
    bool start(std::vector<SharingSource> sources, int sizeIndex);
    bool busy() const { return busy_; }

    // Writes the copy of picture scaled to the size of index into folder, atomically. Its full
    // path, or empty when it could not be made (logged "Error creating a resize image for
    // emailing"). Thread: any.
    static QString writeResizedCopy(const QString& folder, const QImage& picture,
                                    const QString& fileName, int sizeIndex);

signals:
    // done of total copies are made (or failed).
    void progressed(int done, int total);
    // One entry per source, in order: the copy's path, or empty where it failed.
    void finished(const QStringList& copies);

private:
    void copyAll(std::vector<SharingSource> sources, QString folder, int sizeIndex);

    std::thread worker_;
    std::atomic<bool> busy_{false};
};

} // namespace kelvarion
