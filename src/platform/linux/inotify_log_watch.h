#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/log_watch.h"

namespace ledgerix {

// True for a file system (statfs's f_type) whose files other machines or user-space servers may
// write behind the kernel's back (network and shared file systems, FUSE): inotify sees only the
// writes made through this machine's kernel there, so the log is polled.
bool InotifyMissesWrites(long fileSystemType);

// True when the value of LEDGERIX_WATCH (null when unset) forces the poll: exactly "poll".
bool PollForced(const char* watchSetting);

// The log watched through one inotify descriptor with one watch at a time: on the log's folder
// (events for the log's name), or while the folder is missing on its nearest existing ancestor
// (events for the next name on the way down), moved down as folders appear and up as they go.
// Events for other names in the watched folder wake the caller but Drain() reports them as no
// change. Poll mode when forced, on a file system of InotifyMissesWrites, when the log is a
// symbolic link (writes to its target are made in another folder), or when the kernel refuses
// the descriptor or the watch (limits, a path too long for one call, a folder that may be
// searched but not read).
class InotifyLogWatch : public LogWatch {
  public:
    InotifyLogWatch(const std::string& logPath, bool pollForced);
    ~InotifyLogWatch() override;
    InotifyLogWatch(const InotifyLogWatch&) = delete;
    InotifyLogWatch& operator=(const InotifyLogWatch&) = delete;

    WatchMode Mode() const override { return mode_; }
    int Descriptor() const override { return mode_ == WatchMode::Kernel ? descriptor_ : -1; }
    std::chrono::milliseconds Interval() const override;
    bool Drain() override;
    void Rearm() override;
    void Retarget(const std::string& logPath) override;

  private:
    void Arm();
    void Unwatch();
    // The folder `depth` names down the log's folder: 0 is "/" or ".", folders_.size() the
    // log's folder itself.
    std::string Ancestor(std::size_t depth) const;
    // What one event means: the log may have changed, and the watch must be placed again.
    void Consider(int watch, std::uint32_t mask, const std::string& name, bool& changed,
                  bool& rearm);

    bool pollForced_;
    std::string path_;
    bool absolute_ = false;
    std::vector<std::string> folders_;  // the log's folder, name by name
    std::string name_;                  // the log's own name
    int descriptor_ = -1;
    int watch_ = -1;
    std::size_t depth_ = 0;  // where the watch is (see Ancestor)
    WatchMode mode_ = WatchMode::Poll;
    int pollTicks_ = 0;  // Rearm calls in Poll mode since the last look
};

}  // namespace ledgerix
