/*
 * Builds the body text and the attachment list of a mail message from paths and file names; the
 * sending is left to the caller.
 */
#include "library/sharing/share_message.h"

#include "platform/strings_table.h"

#include <QFileInfo>

namespace kelvarion::sharemessage {

namespace {

QString caption(const QString& text) {
    return QLatin1Char('\n') + text + QLatin1Char('\n');
}

} // namespace

MailMessage listMessage(const QStringList& attachments, const QStringList& fileNames) {
    MailMessage message;
    // The shorter list decides, so an entry without a partner is dropped and neither list is read
    // past its end. A count of 0 takes the plural text.
    const qsizetype count = std::min(attachments.size(), fileNames.size());
    message.body = count == 1 ? localizedString(QStringLiteral("One Image Attached"))
                              : localizedFormat(QStringLiteral("Images Attached"),
                                                static_cast<qulonglong>(count));
    for (qsizetype i = 0; i < count; ++i) {
        message.attachments.append(attachments[i]);
        message.body += caption(fileNames[i]);
    }
    return message;
}

MailMessage singleMessage(const QString& attachment, const QString& imageFilename) {
    MailMessage message;
    // completeBaseName() cuts only the last extension: "scan.01.png" gives "scan.01".
    message.body = caption(QFileInfo(imageFilename).completeBaseName());
    message.attachments.append(attachment);
    return message;
}

} // namespace kelvarion::sharemessage
