#include "poller_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/file_write.h"
#include "platform/paths.h"
#include "platform/sleeper.h"
#include "registry/hive.h"

namespace ledgerix::ussd {

namespace {

constexpr int kEndWaitMs = 5000;
constexpr int kLookEveryMs = 50;

// The holder's id as the file says it; 0 when it says none.
pid_t Holder(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    pid_t pid = 0;
    std::from_chars(text, text + got, pid);
    return pid > 0 ? pid : 0;
}

// Asks the holder of the lock on fd to end, and waits until the lock is ours; it is then
// held on fd. False when it stays held.
bool EndHolderAndTake(int fd, const Services& services) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK) return false;
    const pid_t holder = Holder(fd);
    if (holder > 0 && holder != ::getpid()) ::kill(holder, SIGTERM);
    for (int waited = 0; waited < kEndWaitMs; waited += kLookEveryMs) {
        services.sleeper->Sleep(kLookEveryMs);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    }
    return false;
}

}  // namespace

std::string PollerLockPath() {
    const std::string hive = registry::HivePath();
    return hive.empty() ? std::string() : hive + "-ussd-every.pid";
}

bool BecomeThePoller(const Services& services, std::string& why) {
    const std::string path = PollerLockPath();
    // Without a hive (no home folder) there is no other poller of it to agree with.
    if (path.empty()) return true;
    if (!MakeFolders(ParentOf(path))) {
        why = "cannot make the folder of " + path;
        return false;
    }
    // Kept open, and so locked, until the process ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!EndHolderAndTake(fd, services)) {
        why = "another ledgerix-ussd --every holds " + path + " and does not end";
        ::close(fd);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) != 0 || !WriteAll(fd, pid)) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

bool EndThePoller(const Services& services, std::string& why) {
    const std::string path = PollerLockPath();
    if (path.empty()) return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;  // none ever ran
    const bool ended = EndHolderAndTake(fd, services);
    ::close(fd);
    if (!ended) why = "the running ledgerix-ussd --every does not end";
    return ended;
}

}  // namespace ledgerix::ussd
