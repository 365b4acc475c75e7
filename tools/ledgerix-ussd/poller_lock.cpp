#include "poller_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_write.h"
#include "platform/paths.h"
#include "registry/hive.h"

namespace ledgerix::ussd {

namespace {

constexpr int kEndWaitMs = 5000;
constexpr int kLookEveryMs = 50;

struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool TakeLock(int fd) {
    struct flock lock = WholeFile(F_WRLCK);
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// The process that holds the lock on fd, as the kernel tells: 0 for none, -1 for one that
// cannot be named (in another pid namespace) or when the kernel cannot be asked.
pid_t LockHolder(int fd) {
    struct flock probe = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &probe) != 0) return -1;
    if (probe.l_type == F_UNLCK) return 0;
    return probe.l_pid > 0 ? probe.l_pid : -1;
}

// A short file of /proc, its line end taken off; empty when it cannot be read.
std::string ProcText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char text[64];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got <= 0) return {};
    std::string line(text, static_cast<std::size_t>(got));
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

enum class Asked { Signalled, Gone, Refused };

// Asks the holder of the lock on fd, the process `holder`, to end (SIGTERM, marked as a take
// over when `takeOver`), once it is known for this user's ledgerix-ussd. The process is held
// by a pidfd while it is looked at, and the lock asked again after: a process that holds
// the lock still is the one looked at, so no other process that has come to the same id is
// ever signalled.
Asked AskToEnd(int fd, pid_t holder, bool takeOver, const std::string& path, std::string& why) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, holder, 0));
    if (pidfd < 0 && errno == ESRCH) return Asked::Gone;
    const auto done = [&](Asked asked) {
        if (pidfd >= 0) ::close(pidfd);
        return asked;
    };
    const std::string proc = "/proc/" + std::to_string(holder);
    struct stat owner {};
    if (::stat(proc.c_str(), &owner) != 0) {
        if (pidfd < 0) return done(Asked::Gone);
        why = "the lock on " + path + " is held by process " + std::to_string(holder) +
              ", which cannot be looked at in /proc: " + std::strerror(errno) +
              "; it is left alone";
        return done(Asked::Refused);
    }
    const std::string name = ProcText(proc + "/comm");
    if (owner.st_uid != ::geteuid() || name.empty() || name != ProcText("/proc/self/comm")) {
        why = "the lock on " + path + " is held by process " + std::to_string(holder) + " (" +
              (name.empty() ? std::string("unnamed") : name) + ", uid " +
              std::to_string(owner.st_uid) +
              "), which is no ledgerix-ussd of this user; it is left alone";
        return done(Asked::Refused);
    }
    if (LockHolder(fd) != holder) return done(Asked::Gone);
    siginfo_t info{};
    info.si_signo = SIGTERM;
    info.si_code = SI_QUEUE;
    info.si_pid = ::getpid();
    info.si_uid = ::getuid();
    info.si_value.sival_int = takeOver ? kTakeOverValue : 0;
    long sent = -1;
    if (pidfd >= 0) {
        sent = ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, &info, 0);
    } else {
        // No pidfds (a kernel before 5.3): the lock asked again just now is the best check.
        sent = ::sigqueue(holder, SIGTERM, info.si_value);
    }
    if (sent != 0) {
        const int error = errno;
        if (error == ESRCH) return done(Asked::Gone);
        why = "cannot signal process " + std::to_string(holder) + ", which holds " + path + ": " +
              std::strerror(error);
        return done(Asked::Refused);
    }
    return done(Asked::Signalled);
}

// Until the lock on fd is free (and taken on it, when `take`): each holder in turn is asked
// to end and waited for, a few seconds at most. False, with the reason, when the lock stays
// held or its holder is not to be asked.
bool EndHolders(int fd, bool take, const std::string& path, Sleeper& sleeper, std::string& why) {
    pid_t asked = 0;
    int waited = 0;
    for (;;) {
        if (take && TakeLock(fd)) return true;
        if (take && errno != EAGAIN && errno != EACCES) {
            why = "cannot lock " + path + ": " + std::strerror(errno);
            return false;
        }
        const pid_t holder = LockHolder(fd);
        if (holder == 0 && !take) return true;
        if (holder < 0) {
            why = "the lock on " + path + " is held by a process out of this one's sight; it is " +
                  "left alone";
            return false;
        }
        // A holder gone meanwhile is looked for again after a step, as one asked already.
        if (holder > 0 && holder != asked) {
            switch (AskToEnd(fd, holder, take, path, why)) {
                case Asked::Refused:
                    return false;
                case Asked::Gone:
                    break;
                case Asked::Signalled:
                    asked = holder;
                    waited = 0;
                    break;
            }
        }
        if (waited >= kEndWaitMs) {
            why = "another ledgerix-ussd --every (process " + std::to_string(holder) + ") holds " +
                  path + " and does not end";
            return false;
        }
        sleeper.Sleep(kLookEveryMs);
        waited += kLookEveryMs;
    }
}

}  // namespace

std::string PollerLockPath(const std::string& hive) {
    return hive.empty() ? std::string() : hive + "-ussd-every.pid";
}

bool BecomeThePoller(const std::string& hive, Sleeper& sleeper, std::string& why) {
    const std::string path = PollerLockPath(hive);
    // Without a hive (no home folder) there is no other poller of it to agree with.
    if (path.empty()) return true;
    if (!MakeFolders(ParentOf(path))) {
        why = "cannot make the folder of " + path;
        return false;
    }
    // Kept open, and so locked, until the process ends. No other descriptor of this file is
    // ever opened in this process: closing one would let go of the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!EndHolders(fd, true, path, sleeper, why)) {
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

bool EndThePoller(const std::string& hive, Sleeper& sleeper, std::string& why) {
    const std::string path = PollerLockPath(hive);
    if (path.empty()) return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;  // none ever ran
    const bool ended = EndHolders(fd, false, path, sleeper, why);
    ::close(fd);
    return ended;
}

}  // namespace ledgerix::ussd
