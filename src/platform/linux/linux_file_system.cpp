#include "platform/linux/linux_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/linux/long_path.h"

namespace ledgerix {

namespace {

// stat, or for a path too long for one call, fstatat from the folder that holds the file.
bool StatPath(const std::string& path, struct stat& info) {
    if (::stat(path.c_str(), &info) == 0) return true;
    if (errno != ENAMETOOLONG) return false;
    const LongPathParent parent(path);
    return parent.Opened() && ::fstatat(parent.Folder(), parent.Name(), &info, 0) == 0;
}

}  // namespace

bool LinuxFileSystem::IsRegularFile(const std::string& path) const {
    struct stat info {};
    return StatPath(path, info) && S_ISREG(info.st_mode);
}

std::optional<FileStamp> LinuxFileSystem::Stamp(const std::string& path) const {
    struct stat info {};
    if (!StatPath(path, info) || !S_ISREG(info.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    stamp.mtimeSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.mtimeNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

std::string LinuxFileSystem::ExecutablePath() const {
    // readlink does not say when it cut the name short: grow until the name fits with room.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace ledgerix
