#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelvarion::testing {

// The pages of a printed PDF file as poppler's tools see them (poppler-utils).
class PdfPages {
public:
    static constexpr int kDpi = 72;

    static double pixels(double millimetres) { return millimetres / 25.4 * kDpi; }

    // The number of pages, -1 when pdfinfo cannot read the file.
    static int count(const QString& pdf) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        if (!info.waitForFinished() || info.exitCode() != 0)
            return -1;
        for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    // Page 1 as pdftoppm draws it at kDpi; null when it cannot.
    static QImage firstPage(const QString& pdf) {
        const QString base = pdf + QStringLiteral(".page");
        const int status = QProcess::execute(
            QStringLiteral("pdftoppm"),
            {"-r", QString::number(kDpi), "-png", "-singlefile", "-f", "1", "-l", "1", pdf, base});
        return status == 0 ? QImage(base + QStringLiteral(".png")) : QImage();
    }

    // The bounding box of the pixels that hold; empty when none does.
    static QRect boundsOf(const QImage& page, const std::function<bool(QColor)>& holds) {
        QRect bounds;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (holds(page.pixelColor(x, y)))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    }

    // Anything printed: a pixel that is not near white.
    static bool inked(QColor c) { return c.red() < 200 || c.green() < 200 || c.blue() < 200; }
};

} // namespace kelvarion::testing
