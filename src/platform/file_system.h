#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ledgerix {

// What identifies one state of a file: any difference counts as a change, so a write within
// the same second, a file replaced by an older one, or a file emptied are all seen.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True when the path names an existing regular file (after following links).
    virtual bool IsRegularFile(const std::string& path) const = 0;
    // The stamp of a regular file; none for a missing path, a directory or anything else.
    // One stat-family call.
    virtual std::optional<FileStamp> Stamp(const std::string& path) const = 0;
    // The full path of the running executable.
    virtual std::string ExecutablePath() const = 0;
};

}  // namespace ledgerix
