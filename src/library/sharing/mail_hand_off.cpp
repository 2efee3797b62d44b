/*
 * Passes a message to the composer together with a callback that reports only failures, and
 * resolves the given widget to its top-level window for both.
 */
#include "library/sharing/mail_hand_off.h"

#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QPointer>
#include <QWidget>

namespace kelvarion {

void handOffToMail(MailComposer& composer, const MailMessage& message, QWidget* window) {
    QWidget* topLevel = window ? window->window() : nullptr;
    composer.compose(
        message, topLevel ? topLevel->windowHandle() : nullptr,
        [window = QPointer<QWidget>(topLevel)](MailOutcome outcome, const QString& error) {
            if (outcome != MailOutcome::Failed)
                return;
            systemLogFormat("sending email failed: %@", error);
            showWarningSheet(window, localizedString(QStringLiteral("Warning")),
                             localizedString(QStringLiteral("Email Hand-Off Failed")),
                             {localizedString(QStringLiteral("OK"))});
        });
}

} // namespace kelvarion
