#pragma once

#include "platform/mail_composer.h"

#include <QTimer>

#include <vector>

namespace kelvarion::testing {

// Keeps every message it is given and answers later with outcome, as a mail hand-off does.
class RecordingMailComposer final : public MailComposer {
public:
    void compose(const MailMessage& message, QWindow*, Done done) override {
        messages.push_back(message);
        QTimer::singleShot(0, [done = std::move(done), answer = outcome] {
            done(answer, answer == MailOutcome::Failed ? QStringLiteral("refused") : QString());
        });
    }

    std::vector<MailMessage> messages;
    MailOutcome outcome = MailOutcome::Composed;
};

} // namespace kelvarion::testing
