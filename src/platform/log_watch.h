#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace ledgerix {

// How the service learns that the balance log may have changed.
enum class WatchMode {
    Kernel,  // the kernel reports changes in the log's folder; a backstop check every 10 s
    Poll,    // the log's stamp is checked every 100 ms
};

// Says when the service should look at the balance log again; the look itself stays the stamp
// check (FileSystem::Stamp), so a wakeup too many costs one stat and never a wrong reading.
//
// The caller waits for Descriptor() to become readable (when it is not -1) and calls Drain();
// it sets a timer to Interval() and calls Rearm() each time the timer runs out. After Drain()
// returns true (or, when its last look failed, at the end of the pause it keeps after one),
// and after every Rearm() and Retarget(), it checks the log's stamp. What wakes it is what
// may change what the log's name holds: the caller's own opening, locking, reading and
// closing of the log wakes nothing, so a look never brings on the next by itself. Mode(),
// Descriptor() and Interval() may change after Drain(), Rearm() and Retarget() (the log's folder
// moved onto a network file system, the kernel's watch limit freed, ...): read them again then.
// A descriptor other than -1 keeps its number for the object's life.
class LogWatch {
  public:
    static constexpr std::chrono::milliseconds kPollInterval{100};
    static constexpr std::chrono::milliseconds kBackstopInterval{10'000};

    // Watches `logPath` by the kernel where it can. LEDGERIX_WATCH=poll in the environment
    // forces the poll.
    static std::unique_ptr<LogWatch> Create(const std::string& logPath);

    virtual ~LogWatch() = default;

    virtual WatchMode Mode() const = 0;
    // The descriptor to wait on for reading; -1 in Poll mode. Non-blocking, close-on-exec.
    virtual int Descriptor() const = 0;
    // kPollInterval in Poll mode, kBackstopInterval in Kernel mode.
    virtual std::chrono::milliseconds Interval() const = 0;

    // Reads all pending events; true when the log may have changed. Follows the log's folder
    // when it appears, goes or is replaced. Never blocks.
    virtual bool Drain() = 0;
    // At each expiry of Interval(): watches the log's path afresh (a folder replaced or a mount
    // put over it, which the kernel does not report). In Poll mode it looks again only once in
    // a backstop period, so that the poll stays one stat per tick.
    virtual void Rearm() = 0;
    // Follows another log path from now on (the settings were read again).
    virtual void Retarget(const std::string& logPath) = 0;
};

}  // namespace ledgerix
