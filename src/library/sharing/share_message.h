#pragma once

#include "platform/mail_composer.h"

#include <QString>
#include <QStringList>

namespace kelvarion {

// The messages that carry pictures to the user's mail program. Every value reaches the mail
// program as it stands: a quote or a line break in a file name needs no escaping. Line breaks
// are the platform's ("\n"). Thread: any.
namespace sharemessage {

// Pictures sent from the picture grid: the text of "One Image Attached" for one picture, else
// "Images Attached" with their number, then per picture a caption, its file name between two line
// breaks. attachments and fileNames pair up, index by index: only the pictures attached are
// counted and captioned.
MailMessage listMessage(const QStringList& attachments, const QStringList& fileNames);

// A measured picture: the picture's file name without its extension between two line breaks.
MailMessage singleMessage(const QString& attachment, const QString& imageFilename);

} // namespace sharemessage
} // namespace kelvarion
