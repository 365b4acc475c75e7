#include "platform/process_age.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace ledgerix {

// /proc/self/stat's 22nd field is the start in clock ticks after boot, on the boot-time
// clock (suspends included), which CLOCK_BOOTTIME reads now.
std::optional<std::int64_t> ProcessAgeMs() {
    std::ifstream stat("/proc/self/stat");
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // The command name (field 2) may hold blanks and parentheses: count from its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long long startTicks = -1;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 22) std::from_chars(field.data(), field.data() + field.size(), startTicks);
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (startTicks < 0 || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return std::nullopt;
    }
    const std::int64_t nowMs =
        static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    return nowMs - startTicks * 1000 / ticksPerSecond;
}

}  // namespace ledgerix
