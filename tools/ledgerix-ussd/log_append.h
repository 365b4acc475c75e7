#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledgerix::ussd {

// Appends one line to the dialer log the way Ledgerix asks of a dialer: opened with O_APPEND
// (made, mode 0600, when missing), an exclusive flock held around one write of the whole
// line. A write that stops short is cut off again, so the log never holds half a line.
// Only the user's own regular file is written to: not one that another user owns, and not
// through a symbolic link as the path's last part (one planted in a shared folder would
// lead the line into someone else's file).
//
// The lock is waited for at most `timeoutMs` (for as long as it takes when negative), and
// the wait ends at once when `stopFd` (the stop signals' pipe; -1 for none) has something
// to read, which is left there for its owner.
struct LockWait {
    std::int64_t timeoutMs = -1;
    int stopFd = -1;
};
enum class Appended { Written, Failed, Stopped };
Appended AppendLine(const std::string& path, std::string_view line, const LockWait& wait,
                    std::string& problem);

// The same, waiting for the lock for as long as it takes: none on success, else why not.
std::optional<std::string> AppendLine(const std::string& path, std::string_view line);

// Whether AppendLine could append to the log, found without writing or making anything:
// none when it could, else why not, in AppendLine's words. The log is checked before the
// network is asked, since a request may cost money.
std::optional<std::string> CheckLog(const std::string& path);

}  // namespace ledgerix::ussd
