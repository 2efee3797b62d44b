#pragma once

#include "platform/mail_composer.h"

class QWidget;

namespace kelvarion {

// Hands the message to the mail program for window; when that fails, the log says why and a
// warning sheet on window (if it is still open) tells the user. A cancel says nothing.
// Thread: main.
void handOffToMail(MailComposer& composer, const MailMessage& message, QWidget* window);

} // namespace kelvarion
