/*
 * Sleeps through nanosleep, which writes the unslept time back into left, so a retry waits only
 * for the rest.
 */
#include "platform/linux/linux_sleeper.h"

#include <cerrno>
#include <ctime>

namespace ledgerix {

void LinuxSleeper::Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    timespec left{};
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace ledgerix
