#include "registry/service_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/paths.h"
#include "registry/hive_impl.h"

namespace ledgerix::registry {

namespace {

pid_t ReadHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(text, text + n, pid);
    return ec == std::errc() && pid > 0 ? pid : 0;
}

void WriteHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    // The id is only for another run's message: a short write leaves it unknown there.
    (void)!::pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

std::string ServiceLock::PathFor(const std::string& hivePath) {
    return hivePath + "-service.lock";
}

ServiceLock::Outcome ServiceLock::Take(const std::string& hivePath, pid_t* holder) {
    if (holder != nullptr) *holder = 0;
    if (hivePath.empty() || hivePath.find('\0') != std::string::npos) return Outcome::Unavailable;
    const std::string path = PathFor(hivePath);
    if (!MakeFolders(ParentOf(path))) return Outcome::Unavailable;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Outcome::Unavailable;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool other = errno == EWOULDBLOCK;
        if (other && holder != nullptr) *holder = ReadHolder(fd);
        ::close(fd);
        return other ? Outcome::HeldByOther : Outcome::Unavailable;
    }
    WriteHolder(fd);
    // The descriptor stays open, and the lock held, for the rest of the process's life.
    return Outcome::Held;
}

}  // namespace ledgerix::registry
