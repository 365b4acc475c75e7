/*
 * Turns a finished notification model into plain text with an urgency, and settles whether such a
 * mirror is wanted.
 */
#include "core/notification_mirror.h"

#include "core/notification_texts.h"

namespace ledgerix {

MirrorTexts MirrorOf(const NotificationModel& model) {
    MirrorTexts texts;
    texts.summary = "Ledgerix: " + model.balanceCaption;
    texts.body = model.changeCaption + "\n" + model.dateCaption;
    texts.urgency = kNormalUrgency;
    // The flag comes from the model, so the extra line and the critical urgency go together and
    // match the window.
    if (model.paymentWarningDue) {
        texts.body += "\n" + std::string(kPaymentWarningText);
        texts.urgency = kCriticalUrgency;
    }
    return texts;
}

bool MirrorWanted(std::optional<bool> stored, bool screenReaderRuns) {
    return stored.value_or(screenReaderRuns);
}

}  // namespace ledgerix
