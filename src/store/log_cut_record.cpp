#include "store/log_cut_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace ledgerix {

namespace {

constexpr char kMagic[8] = {'L', 'X', 'L', 'O', 'G', 'C', 'U', 'T'};
constexpr std::int64_t kHeader = 8 + 4 * 8;
constexpr std::size_t kChunk = 64 * 1024;
constexpr char kEndOfText = '\x1A';

bool FullWriteAt(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool FullReadAt(int fd, char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// Copies `size` bytes from `in` at `from` to `out` at `to`, front first (so `to` below `from`
// in one file is safe).
bool CopyBytes(int in, std::int64_t from, int out, std::int64_t to, std::int64_t size) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(size, kChunk)));
    for (std::int64_t done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(size - done, static_cast<std::int64_t>(buffer.size())));
        if (!FullReadAt(in, buffer.data(), n, static_cast<off_t>(from + done))) return false;
        if (!FullWriteAt(out, buffer.data(), n, static_cast<off_t>(to + done))) return false;
        done += static_cast<std::int64_t>(n);
    }
    return true;
}

bool SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void PutNumber(char* at, std::uint64_t value) {
    std::memcpy(at, &value, sizeof value);
}

std::uint64_t GetNumber(const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

CutRecordFile::~CutRecordFile() {
    Adopt(-1);
}

void CutRecordFile::Adopt(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

RecordWrite WriteLogCutRecord(const std::string& path, const LogCutRecord& record, int logFd,
                              CutRecordFile& file) {
    const std::string fresh = path + ".new";
    ::unlink(fresh.c_str());  // what a crash left while writing one
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return RecordWrite::NotWritten;
    file.Adopt(fd);
    char header[kHeader];
    std::memcpy(header, kMagic, sizeof kMagic);
    PutNumber(header + 8, record.device);
    PutNumber(header + 16, record.inode);
    PutNumber(header + 24, static_cast<std::uint64_t>(record.from));
    PutNumber(header + 32, static_cast<std::uint64_t>(record.to));
    const bool written = FullWriteAt(fd, header, sizeof header, 0) &&
                         CopyBytes(logFd, record.from, fd, kHeader, record.Kept()) &&
                         ::fsync(fd) == 0;
    if (!written || ::rename(fresh.c_str(), path.c_str()) != 0) {
        file.Adopt(-1);
        ::unlink(fresh.c_str());
        return RecordWrite::NotWritten;
    }
    return SyncFolderOf(path) ? RecordWrite::Written : RecordWrite::PlacedUnsure;
}

RecordRead ReadLogCutRecord(const std::string& path, LogCutRecord& record, CutRecordFile& file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return RecordRead::None;
        return errno == ELOOP ? RecordRead::Garbled : RecordRead::Failed;
    }
    file.Adopt(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return RecordRead::Failed;
    char header[kHeader];
    if (!S_ISREG(info.st_mode) || info.st_size < kHeader ||
        !FullReadAt(fd, header, sizeof header, 0) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return RecordRead::Garbled;
    }
    record.device = GetNumber(header + 8);
    record.inode = GetNumber(header + 16);
    record.from = static_cast<std::int64_t>(GetNumber(header + 24));
    record.to = static_cast<std::int64_t>(GetNumber(header + 32));
    if (record.from <= 0 || record.to <= record.from ||
        record.Kept() != static_cast<std::int64_t>(info.st_size) - kHeader) {
        return RecordRead::Garbled;
    }
    return RecordRead::Found;
}

bool WriteKeptToFront(int logFd, int recordFd, const LogCutRecord& record) {
    return CopyBytes(recordFd, kHeader, logFd, 0, record.Kept());
}

bool EndTextBehindKept(int logFd, const LogCutRecord& record) {
    const std::vector<char> ends(
        static_cast<std::size_t>(std::min<std::int64_t>(record.from, kChunk)), kEndOfText);
    for (std::int64_t at = record.Kept(); at < record.to;) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(record.to - at, static_cast<std::int64_t>(ends.size())));
        if (!FullWriteAt(logFd, ends.data(), n, static_cast<off_t>(at))) return false;
        at += static_cast<std::int64_t>(n);
    }
    return true;
}

bool ApplyLogCut(int logFd, int recordFd, const LogCutRecord& record) {
    return WriteKeptToFront(logFd, recordFd, record) && EndTextBehindKept(logFd, record) &&
           ::fdatasync(logFd) == 0;
}

bool DropLogCutRecord(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return SyncFolderOf(path);
}

void CutShortWhenUnchanged(int logFd, const LogCutRecord& record) {
    struct stat info {};
    if (::fstat(logFd, &info) == 0 && info.st_size == record.to) {
        [[maybe_unused]] const int ignored = ::ftruncate(logFd, static_cast<off_t>(record.Kept()));
    }
}

}  // namespace ledgerix
