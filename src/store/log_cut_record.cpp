/*
 * Makes moving a log's tail to its front survive a crash, by keeping a second copy of the tail in
 * a record file. The record is built under a temporary name, synced and renamed, and only then is
 * the log overwritten from it. The same steps serve a first attempt and a replay after a restart,
 * since they take their bytes from the record and not from the log. The order is write record,
 * apply, drop record, cut short; a caller that stops earlier leaves the record for the next start.
 */
#include "store/log_cut_record.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_names.h"

namespace ledgerix {

namespace {

constexpr char kMagic[8] = {'L', 'X', 'L', 'O', 'G', 'C', 'U', 'T'};
// The magic, then device, inode, from and to at 8 bytes each: 40 bytes, after which the kept bytes
// begin.
constexpr std::int64_t kHeader = 8 + 4 * 8;
constexpr std::size_t kChunk = 64 * 1024;
constexpr char kEndOfText = '\x1A';

// All `size` bytes, or false (a file that ends before them too).
bool FullReadAt(const FileHandle& file, char* data, std::size_t size, std::int64_t offset) {
    return file.ReadAt(offset, data, size) == static_cast<long>(size);
}

// Copies `size` bytes from `in` at `from` to `out` at `to`, front first (so `to` below `from`
// in one file is safe).
bool CopyBytes(const FileHandle& in, std::int64_t from, FileHandle& out, std::int64_t to,
               std::int64_t size) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(size, kChunk)));
    for (std::int64_t done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(size - done, static_cast<std::int64_t>(buffer.size())));
        if (!FullReadAt(in, buffer.data(), n, from + done)) return false;
        if (!out.WriteAt(to + done, buffer.data(), n)) return false;
        done += static_cast<std::int64_t>(n);
    }
    return true;
}

// A rename or removal outlives a crash only once the folder holding the name is synced. A bare
// name gives ".", and "/x" gives "/".
bool SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return SyncFolder(folder);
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

RecordWrite WriteLogCutRecord(const std::string& path, const LogCutRecord& record,
                              const FileHandle& log, FileHandle& file) {
    const std::string fresh = path + ".new";
    RemoveFile(fresh);  // what a crash left while writing one
    if (!file.CreateNew(fresh)) return RecordWrite::NotWritten;
    char header[kHeader];
    std::memcpy(header, kMagic, sizeof kMagic);
    PutNumber(header + 8, record.device);
    PutNumber(header + 16, record.inode);
    PutNumber(header + 24, static_cast<std::uint64_t>(record.from));
    PutNumber(header + 32, static_cast<std::uint64_t>(record.to));
    // Synced before the rename, so that the final name cannot come to stand for a half-written
    // record.
    const bool written = file.WriteAt(0, header, sizeof header) &&
                         CopyBytes(log, record.from, file, kHeader, record.Kept()) && file.Sync();
    if (!written || !RenameFile(fresh, path)) {
        file.Close();
        RemoveFile(fresh);
        return RecordWrite::NotWritten;
    }
    return SyncFolderOf(path) ? RecordWrite::Written : RecordWrite::PlacedUnsure;
}

RecordRead ReadLogCutRecord(const std::string& path, LogCutRecord& record, FileHandle& file) {
    if (!file.OpenNoLink(path)) {
        if (errno == ENOENT) return RecordRead::None;
        return errno == ELOOP ? RecordRead::Garbled : RecordRead::Failed;
    }
    const std::optional<FileInfo> info = file.Info();
    if (!info) return RecordRead::Failed;
    char header[kHeader];
    if (info->kind != FileInfo::Kind::Regular || info->size < kHeader ||
        !FullReadAt(file, header, sizeof header, 0) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return RecordRead::Garbled;
    }
    record.device = GetNumber(header + 8);
    record.inode = GetNumber(header + 16);
    record.from = static_cast<std::int64_t>(GetNumber(header + 24));
    record.to = static_cast<std::int64_t>(GetNumber(header + 32));
    // With from 100 and to 130 the file must be exactly 40 + 30 bytes long. An empty tail is
    // refused too, as RemoveFront truncates for that without a record.
    if (record.from <= 0 || record.to <= record.from || record.Kept() != info->size - kHeader) {
        return RecordRead::Garbled;
    }
    return RecordRead::Found;
}

bool WriteKeptToFront(FileHandle& log, const FileHandle& recordFile, const LogCutRecord& record) {
    // Read from the record because the ranges in the log may overlap: with from 10 and to 100,
    // writing [0, 90) destroys most of the source, and a replay could not copy it again.
    return CopyBytes(recordFile, kHeader, log, 0, record.Kept());
}

bool EndTextBehindKept(FileHandle& log, const LogCutRecord& record) {
    const std::vector<char> ends(
        static_cast<std::size_t>(std::min<std::int64_t>(record.from, kChunk)), kEndOfText);
    // The run is as long as the part removed: from 100 and to 130 keep 30 bytes and fill [30,
    // 130).
    for (std::int64_t at = record.Kept(); at < record.to;) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(record.to - at, static_cast<std::int64_t>(ends.size())));
        if (!log.WriteAt(at, ends.data(), n)) return false;
        at += static_cast<std::int64_t>(n);
    }
    return true;
}

bool ApplyLogCut(FileHandle& log, const FileHandle& recordFile, const LogCutRecord& record) {
    return WriteKeptToFront(log, recordFile, record) && EndTextBehindKept(log, record) &&
           log.SyncData();
}

bool DropLogCutRecord(const std::string& path) {
    // A record already gone still gets its folder synced, which makes an earlier removal lasting
    // if its sync had failed.
    if (!RemoveFile(path) && errno != ENOENT) return false;
    return SyncFolderOf(path);
}

void CutShortWhenUnchanged(FileHandle& log, const LogCutRecord& record) {
    const std::optional<FileInfo> info = log.Info();
    // Were the record still there, a log cut here and grown past `to` again would have its new
    // lines overwritten by a replay.
    if (info && info->size == record.to) log.Truncate(record.Kept());
}

}  // namespace ledgerix
