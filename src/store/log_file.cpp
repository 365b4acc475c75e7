#include "store/log_file.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "core/content_hash.h"
#include "store/log_cut_record.h"

namespace ledgerix {

bool LogFile::Open(const std::string& path, Access access) {
    // Non-blocking, so that a FIFO put in the log's place cannot stall the open or the reads.
    const bool opened = file_.OpenExisting(
        path, access == Access::Write ? FileHandle::Access::ReadWrite : FileHandle::Access::Read);
    openError_ = opened ? 0 : errno;
    if (!opened) return false;
    const std::optional<FileInfo> info = file_.Info();
    if (!info || info->kind != FileInfo::Kind::Regular) {
        openError_ = info && info->kind == FileInfo::Kind::Folder ? EISDIR : EINVAL;
        Close();
        return false;
    }
    return true;
}

bool LogFile::Identify(Identity& identity) const {
    const std::optional<FileInfo> info = file_.Info();
    if (!info) return false;
    identity = {info->device, info->inode, info->size};
    return true;
}

std::optional<std::uint64_t> LogFile::PartHash(std::int64_t length) const {
    constexpr std::int64_t kSpan = 4 * 1024;
    char bytes[2 * kSpan];
    const std::int64_t head = std::min(length, kSpan);
    const std::int64_t seam = std::max(head, length - kSpan);
    const long first = ReadAt(0, bytes, static_cast<std::size_t>(head));
    const long last = ReadAt(seam, bytes + head, static_cast<std::size_t>(length - seam));
    if (first < 0 || last < 0) return std::nullopt;
    return ContentHash(std::string_view(bytes, static_cast<std::size_t>(first)),
                       ContentHash(std::string_view(bytes + head, static_cast<std::size_t>(last))));
}

LogFile::Removal LogFile::RemoveFront(std::int64_t count, const std::string& recordPath) {
    if (!file_.IsOpen() || count <= 0) return Removal::NotDone;
    Identity identity;
    if (!Identify(identity) || identity.size < count) return Removal::NotDone;
    // Nothing after the bytes read: one cut, which a crash either made or did not.
    if (identity.size == count) {
        return file_.Truncate(0) ? Removal::Done : Removal::NotDone;
    }
    if (recordPath.empty()) return Removal::NotDone;
    // The move is written down first, with the bytes it keeps: until the record goes, a
    // start finishes it from there, whatever the log's front holds by then.
    const LogCutRecord record{identity.device, identity.inode, count, identity.size};
    FileHandle written;
    switch (WriteLogCutRecord(recordPath, record, file_, written)) {
        case RecordWrite::NotWritten:
            return Removal::NotDone;
        case RecordWrite::PlacedUnsure:
            return Removal::LeftHalfDone;
        case RecordWrite::Written:
            break;
    }
    if (!ApplyLogCut(file_, written, record)) return Removal::LeftHalfDone;
    if (!DropLogCutRecord(recordPath)) return Removal::LeftHalfDone;
    // From here on the log reads right as it is: the kept bytes, then a run of 0x1A. The file
    // is cut short only when nothing came after (a writer that does not lock).
    CutShortWhenUnchanged(file_, record);
    return Removal::Done;
}

}  // namespace ledgerix
