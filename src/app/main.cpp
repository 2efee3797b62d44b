#include "platform/revision.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    kelvarion::setRevision(KELVARION_EARLIER_REVISION ? kelvarion::Revision::Earlier
                                                      : kelvarion::Revision::Current);
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Kelvarion"));
    label.show();
    return app.exec();
}
