#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/notification_model.h"

namespace ledgerix {

// A notification as the desktop's notification server is given it, beside the window, so
// that a screen reader speaks it and the desktop keeps it in its list.
struct MirrorTexts {
    std::string summary;       // "Ledgerix: " and the balance line
    std::string body;          // the change line, the payment line and, when due, the warning
    std::uint8_t urgency = 1;  // 1 (normal); 2 (critical) with the payment warning
    bool operator==(const MirrorTexts&) const = default;
};

// The urgencies the desktop's notification servers know.
inline constexpr std::uint8_t kNormalUrgency = 1;
inline constexpr std::uint8_t kCriticalUrgency = 2;

// The mirror of the notification the window shows for `model`.
MirrorTexts MirrorOf(const NotificationModel& model);

// Whether notifications are mirrored: the stored setting decides when there is one, whether
// a screen reader runs or not; with none stored, they are while a screen reader runs.
bool MirrorWanted(std::optional<bool> stored, bool screenReaderRuns);

}  // namespace ledgerix
