#include "platform/linux/inotify_log_watch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ledgerix {

namespace {

// On the log's folder: anything that changes what the log's name holds, and the folder itself
// going. Only what a writer's data brings: every write, truncation included, gives IN_MODIFY,
// so IN_CLOSE_WRITE would add nothing but the close of a descriptor opened for writing, and
// the service's own look opens and closes the log that way: each look would wake the next.
// IN_ATTRIB stays for a log made readable again (or touched); opening, locking, reading and
// closing never give it.
constexpr std::uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR;
// On an ancestor while the folder is missing: the next name appearing or becoming reachable,
// and the ancestor itself going or changing its permissions.
constexpr std::uint32_t kAncestorEvents =
    IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// About the watched folder itself: it went, was unmounted or changed its permissions.
constexpr std::uint32_t kSelfEvents =
    IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

constexpr int kPollTicksPerLook =
    static_cast<int>(LogWatch::kBackstopInterval / LogWatch::kPollInterval);

// The reasons why a path gives no folder to watch here, so that one further up is watched.
bool NotThere(int error) {
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool InotifyMissesWrites(long fileSystemType) {
    switch (static_cast<std::uint32_t>(fileSystemType)) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC:
        case FUSE_SUPER_MAGIC:
        case V9FS_MAGIC:
        case CEPH_SUPER_MAGIC:
        case AFS_SUPER_MAGIC:
        case AFS_FS_MAGIC:
        case CODA_SUPER_MAGIC:
        case OCFS2_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

bool PollForced(const char* watchSetting) {
    return watchSetting != nullptr && std::strcmp(watchSetting, "poll") == 0;
}

std::unique_ptr<LogWatch> LogWatch::Create(const std::string& logPath) {
    return std::make_unique<InotifyLogWatch>(logPath, PollForced(std::getenv("LEDGERIX_WATCH")));
}

InotifyLogWatch::InotifyLogWatch(const std::string& logPath, bool pollForced)
    : pollForced_(pollForced) {
    Retarget(logPath);
}

InotifyLogWatch::~InotifyLogWatch() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::chrono::milliseconds InotifyLogWatch::Interval() const {
    return mode_ == WatchMode::Kernel ? kBackstopInterval : kPollInterval;
}

void InotifyLogWatch::Retarget(const std::string& logPath) {
    path_ = logPath;
    folders_.clear();
    absolute_ = !path_.empty() && path_.front() == '/';
    const std::size_t slash = path_.rfind('/');
    name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash);
    std::size_t start = 0;
    while (start < folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        if (end > start) folders_.push_back(folder.substr(start, end - start));
        start = end + 1;
    }
    pollTicks_ = 0;
    Arm();
}

void InotifyLogWatch::Rearm() {
    if (mode_ == WatchMode::Poll) {
        if (pollForced_ || ++pollTicks_ < kPollTicksPerLook) return;
        pollTicks_ = 0;
    }
    Arm();
}

std::string InotifyLogWatch::Ancestor(std::size_t depth) const {
    if (depth == 0) return absolute_ ? "/" : ".";
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) {
        if (absolute_ || i > 0) path += '/';
        path += folders_[i];
    }
    return path;
}

void InotifyLogWatch::Unwatch() {
    if (watch_ >= 0) ::inotify_rm_watch(descriptor_, watch_);
    watch_ = -1;
}

void InotifyLogWatch::Arm() {
    if (pollForced_) {
        mode_ = WatchMode::Poll;
        return;
    }
    if (descriptor_ < 0) descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0) {
        mode_ = WatchMode::Poll;
        return;
    }
    if (path_.empty()) {  // no log to look at: nothing to wake for
        Unwatch();
        mode_ = WatchMode::Kernel;
        return;
    }
    for (std::size_t depth = folders_.size() + 1; depth-- > 0;) {
        const std::string folder = Ancestor(depth);
        const std::uint32_t events = depth == folders_.size() ? kFolderEvents : kAncestorEvents;
        const int watch = ::inotify_add_watch(descriptor_, folder.c_str(), events);
        if (watch < 0) {
            const int error = errno;
            if (NotThere(error) && !(error == EACCES && IsFolder(folder))) continue;
            // The watch limit, a name too long for one call, a folder that may be searched but
            // not read (inotify needs read permission), ...
            break;
        }
        // The same folder gives the same watch back, with the events replaced.
        if (watch != watch_) Unwatch();
        watch_ = watch;
        depth_ = depth;
        struct statfs where {};
        if (::statfs(folder.c_str(), &where) != 0 || InotifyMissesWrites(where.f_type)) break;
        struct stat log {};
        if (depth == folders_.size() && ::lstat(path_.c_str(), &log) == 0 && S_ISLNK(log.st_mode)) {
            break;
        }
        mode_ = WatchMode::Kernel;
        return;
    }
    Unwatch();
    mode_ = WatchMode::Poll;
}

void InotifyLogWatch::Consider(int watch, std::uint32_t mask, const std::string& name,
                               bool& changed, bool& rearm) {
    if ((mask & IN_Q_OVERFLOW) != 0) {  // events were lost
        changed = rearm = true;
        return;
    }
    if (watch != watch_) return;                // a watch given up before
    if ((mask & IN_IGNORED) != 0) watch_ = -1;  // the kernel dropped it
    if (name.empty()) {
        if ((mask & kSelfEvents) != 0) changed = rearm = true;
        return;
    }
    if (depth_ == folders_.size()) {
        if (name == name_) {
            changed = true;
            // A new entry under the log's name may be a link: see whether the poll is due.
            if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) rearm = true;
        }
    } else if (name == folders_[depth_]) {
        changed = rearm = true;
    }
}

bool InotifyLogWatch::Drain() {
    if (descriptor_ < 0) return false;
    bool changed = false;
    bool rearm = false;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof(buffer));
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;  // EAGAIN: all read
        const auto size = static_cast<std::size_t>(length);
        for (std::size_t offset = 0; offset + sizeof(inotify_event) <= size;) {
            inotify_event event{};
            std::memcpy(&event, buffer + offset, sizeof(event));
            const char* name = buffer + offset + sizeof(event);
            const std::size_t room =
                std::min<std::size_t>(event.len, size - offset - sizeof(event));
            Consider(event.wd, event.mask, std::string(name, strnlen(name, room)), changed, rearm);
            offset += sizeof(event) + event.len;
        }
    }
    if (rearm) Arm();
    return changed;
}

}  // namespace ledgerix
