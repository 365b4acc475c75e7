#include "store/log_cut.h"

#include <cerrno>

#include "platform/file_names.h"
#include "store/log_cut_record.h"

namespace ledgerix {

namespace {

bool EndsALine(char byte) {
    return byte == '\n' || byte == '\r' || byte == '\x1A';
}

bool NotAllowed(int error) {
    return error == EACCES || error == EROFS || error == EPERM || error == ETXTBSY;
}

}  // namespace

LogCut CutLogFront(const std::string& logPath, const std::string& recordPath,
                   const LogFile::Identity& read, const LogReadMark& kept) {
    // Looked at through a read-only descriptor, which holds the lock; opened for writing only
    // to cut, for a close after writing wakes a watch on the log's folder.
    LogFile file;
    if (!file.Open(logPath, LogFile::Access::Read)) return LogCut::Changed;
    if (file.TryLock() == LogFile::Lock::Busy) return LogCut::Busy;
    LogFile::Identity now;
    if (!file.Identify(now)) return LogCut::Failed;
    const auto same = [&](const LogFile::Identity& other) {
        return other.device == read.device && other.inode == read.inode;
    };
    if (!same(now) || now.size < kept.offset) return LogCut::Changed;
    const std::optional<std::uint64_t> hash = file.PartHash(kept.offset);
    if (!hash) return LogCut::Failed;
    if (*hash != kept.readHash) return LogCut::Changed;
    if (now.size > kept.offset) {
        // A crash after the move leaves the moved bytes followed by 0x1A: a last line they
        // hold without its end would be ended by it, and what the dialer adds to that line
        // later would be a line of its own.
        char last = 0;
        if (file.ReadAt(now.size - 1, &last, 1) != 1) return LogCut::Failed;
        if (!EndsALine(last) || recordPath.empty()) return LogCut::Waits;
    }
    LogFile writer;
    if (!writer.Open(logPath, LogFile::Access::Write)) {
        return NotAllowed(writer.OpenError()) ? LogCut::NotWritable : LogCut::Changed;
    }
    LogFile::Identity written;
    if (!writer.Identify(written)) return LogCut::Failed;
    if (!same(written)) return LogCut::Changed;
    switch (writer.RemoveFront(kept.offset, recordPath)) {
        case LogFile::Removal::Done:
            return LogCut::Cut;
        case LogFile::Removal::NotDone:
            return LogCut::Failed;
        case LogFile::Removal::LeftHalfDone:
            return LogCut::HalfDone;
    }
    return LogCut::Failed;
}

LogCutFinish FinishLogCut(const std::string& recordPath, const std::string& logPath) {
    if (recordPath.empty()) return LogCutFinish::None;
    LogCutRecord record;
    FileHandle recordFile;
    switch (ReadLogCutRecord(recordPath, record, recordFile)) {
        case RecordRead::None:
            return LogCutFinish::None;
        case RecordRead::Failed:
            return LogCutFinish::Failed;
        case RecordRead::Garbled:
            return DropLogCutRecord(recordPath) ? LogCutFinish::Dropped : LogCutFinish::Failed;
        case RecordRead::Found:
            break;
    }
    const auto drop = [&](LogCutFinish outcome) {
        return DropLogCutRecord(recordPath) ? outcome : LogCutFinish::Failed;
    };
    LogFile log;
    if (!log.Open(logPath, LogFile::Access::Write)) {
        // The file the record names may still be there, only not to be written now.
        const std::optional<FileInfo> info = PathInfo(logPath);
        const bool named = info && info->device == record.device && info->inode == record.inode;
        return named ? LogCutFinish::Failed : drop(LogCutFinish::Dropped);
    }
    if (log.TryLock() == LogFile::Lock::Busy) return LogCutFinish::Busy;
    LogFile::Identity identity;
    if (!log.Identify(identity)) return LogCutFinish::Failed;
    if (identity.device != record.device || identity.inode != record.inode) {
        return drop(LogCutFinish::Dropped);
    }
    // Shorter than when the move began: someone else cut it since, and it holds other bytes.
    if (identity.size < record.to) return drop(LogCutFinish::Finished);
    if (!ApplyLogCut(log.Handle(), recordFile, record)) {
        return LogCutFinish::Failed;
    }
    if (!DropLogCutRecord(recordPath)) return LogCutFinish::Failed;
    CutShortWhenUnchanged(log.Handle(), record);
    return LogCutFinish::Finished;
}

}  // namespace ledgerix
