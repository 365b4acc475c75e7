#include "platform/linux/inotify_log_watch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "long_path_tree.h"

namespace ledgerix {
namespace {

namespace fs = std::filesystem;

// Waits at most `deadlineMs` for the descriptor to become readable. The deadline only keeps a
// broken watch from hanging the test; the kernel queues its events before the writing call
// returns, so a readable descriptor is there at once.
bool Readable(int descriptor, int deadlineMs) {
    if (descriptor < 0) return false;
    pollfd entry{descriptor, POLLIN, 0};
    return ::poll(&entry, 1, deadlineMs) == 1 && (entry.revents & POLLIN) != 0;
}

constexpr int kDeadlineMs = 5000;

class LogWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ledgerix-watch-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        if (const char* value = std::getenv("LEDGERIX_WATCH")) savedSetting_ = value;
        ::unsetenv("LEDGERIX_WATCH");
    }
    void TearDown() override {
        fs::remove_all(dir_);
        if (savedSetting_) ::setenv("LEDGERIX_WATCH", savedSetting_->c_str(), 1);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
    }
    void Append(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::app) << text;
    }
    void MakeFolder(const std::string& name) const { fs::create_directories(Path(name)); }
    void Rename(const std::string& from, const std::string& to) const {
        fs::rename(Path(from), Path(to));
    }
    void Remove(const std::string& name) const { fs::remove_all(Path(name)); }

    fs::path dir_;
    std::optional<std::string> savedSetting_;
};

// Whatever happens to the log or its folders, the watch reports it and still follows the log
// afterwards: an append to the log at its path wakes the descriptor and Drain() says so.
TEST_F(LogWatchTest, FollowsTheLogThroughWhatHappensToItAndItsFolders) {
    using Step = std::function<void()>;
    struct Case {
        const char* name;
        std::string log;          // under the scenario's own folder
        Step before;              // before the watch starts
        std::vector<Step> steps;  // each reported as a possible change
    };
    // Each case works in its own folder `<n>`; `F(...)` names a path in it.
    std::string root;
    const auto F = [&root](const std::string& name) { return root + "/" + name; };
    const std::vector<Case> cases = {
        {"append", "log", [&] { Write(F("log"), "1\n"); }, {[&] { Append(F("log"), "2\n"); }}},
        {"truncate", "log", [&] { Write(F("log"), "1\n"); }, {[&] {
             fs::resize_file(Path(F("log")), 0);
         }}},
        {"replaced by a rename", "log", [&] { Write(F("log"), "1\n"); }, {[&] {
             Write(F("log.new"), "2\n");
             Rename(F("log.new"), F("log"));
         }}},
        {"deleted, then made again",
         "log",
         [&] { Write(F("log"), "1\n"); },
         {[&] { Remove(F("log")); }, [&] { Write(F("log"), "2\n"); }}},
        {"deleted and made again at once", "log", [&] { Write(F("log"), "1\n"); }, {[&] {
             Remove(F("log"));
             Write(F("log"), "2\n");
         }}},
        {"renamed away", "log", [&] { Write(F("log"), "1\n"); }, {[&] {
             Rename(F("log"), F("log.old"));
         }}},
        {"folder missing at start",
         "logs/log",
         [] {},
         {[&] { MakeFolder(F("logs")); }, [&] { Write(F("logs/log"), "1\n"); }}},
        {"two folders missing at start, made one by one",
         "a/b/log",
         [] {},
         {[&] { MakeFolder(F("a")); }, [&] { MakeFolder(F("a/b")); },
          [&] { Write(F("a/b/log"), "1\n"); }}},
        {"two folders missing at start, made with the log at once", "a/b/log", [] {}, {[&] {
             MakeFolder(F("a/b"));
             Write(F("a/b/log"), "1\n");
         }}},
        {"folder renamed away, another put in its place",
         "logs/log",
         [&] {
             MakeFolder(F("logs"));
             Write(F("logs/log"), "1\n");
         },
         {[&] { Rename(F("logs"), F("logs.old")); },
          [&] {
              MakeFolder(F("other"));
              Write(F("other/log"), "2\n");
              Rename(F("other"), F("logs"));
          }}},
        {"folder replaced by a rename at once",
         "logs/log",
         [&] {
             MakeFolder(F("logs"));
             Write(F("logs/log"), "1\n");
             MakeFolder(F("other"));
         },
         {[&] {
             Rename(F("logs"), F("logs.old"));
             Rename(F("other"), F("logs"));
         }}},
        {"folder deleted, then made again",
         "logs/log",
         [&] {
             MakeFolder(F("logs"));
             Write(F("logs/log"), "1\n");
         },
         {[&] { Remove(F("logs")); }, [&] { MakeFolder(F("logs")); }}},
        {"folder above deleted, then made again",
         "a/b/log",
         [&] {
             MakeFolder(F("a/b"));
             Write(F("a/b/log"), "1\n");
         },
         {[&] { Remove(F("a")); }, [&] { MakeFolder(F("a")); }, [&] { MakeFolder(F("a/b")); }}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root = std::to_string(number++);
        MakeFolder(root);
        c.before();
        InotifyLogWatch watch(Path(F(c.log)), false);
        ASSERT_EQ(watch.Mode(), WatchMode::Kernel);
        EXPECT_EQ(watch.Interval(), LogWatch::kBackstopInterval);
        EXPECT_FALSE(Readable(watch.Descriptor(), 0)) << "a wakeup with nothing done";
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            c.steps[i]();
            EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs));
            EXPECT_TRUE(watch.Drain());
            EXPECT_EQ(watch.Mode(), WatchMode::Kernel);
        }
        watch.Drain();  // what giving up a watch left behind
        Append(F(c.log), "more\n");
        EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs)) << "the log is no longer followed";
        EXPECT_TRUE(watch.Drain());
        EXPECT_FALSE(Readable(watch.Descriptor(), 0)) << "Drain left events behind";
    }
}

// What a reader does to the log (the service's own look opens it for reading and writing,
// locks it, reads it and closes it) wakes nobody: were it to, every look would bring on the
// next at once. What a writer does to what the log holds is reported.
TEST_F(LogWatchTest, ReadersWakeNothingWritersAreReported) {
    const auto OpenClose = [&](int flags, const std::function<void(int)>& use) {
        const int fd = ::open(Path("log").c_str(), flags | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        use(fd);
        ::close(fd);
    };
    const auto Nothing = [](int) {};
    struct Case {
        const char* name;
        bool logBefore;  // the log is there when the watch starts
        std::function<void()> act;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"opened for reading, closed", true, [&] { OpenClose(O_RDONLY, Nothing); }, false},
        {"opened for reading and writing, closed", true, [&] { OpenClose(O_RDWR, Nothing); },
         false},
        {"opened for writing, closed", true, [&] { OpenClose(O_WRONLY | O_APPEND, Nothing); },
         false},
        {"locked, read to its end, unlocked", true,
         [&] {
             OpenClose(O_RDWR, [](int fd) {
                 ASSERT_EQ(::flock(fd, LOCK_EX), 0);
                 char buffer[64];
                 while (::read(fd, buffer, sizeof buffer) > 0) {
                 }
                 ::flock(fd, LOCK_UN);
             });
         },
         false},
        {"appended to", true, [&] { Append("log", "2\n"); }, true},
        {"cut", true, [&] { fs::resize_file(Path("log"), 1); }, true},
        {"emptied by an open that truncates", true, [&] { OpenClose(O_WRONLY | O_TRUNC, Nothing); },
         true},
        {"replaced by a rename", true,
         [&] {
             Write("log.new", "3\n");
             Rename("log.new", "log");
         },
         true},
        {"deleted", true, [&] { Remove("log"); }, true},
        {"made", false, [&] { OpenClose(O_WRONLY | O_CREAT, Nothing); }, true},
        {"its permissions changed", true,
         [&] { fs::permissions(Path("log"), fs::perms::owner_read); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remove("log");
        if (c.logBefore) Write("log", "1\n");
        InotifyLogWatch watch(Path("log"), false);
        ASSERT_EQ(watch.Mode(), WatchMode::Kernel);
        c.act();
        if (c.reported) {
            EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs));
            EXPECT_TRUE(watch.Drain());
        } else {
            EXPECT_FALSE(Readable(watch.Descriptor(), 0)) << "the loop is woken";
            EXPECT_FALSE(watch.Drain());
        }
    }
}

// Other files in the log's folder, and other names where a missing folder is awaited, wake
// the caller (the kernel filters by folder, not by name) but are not reported as a change.
TEST_F(LogWatchTest, OtherNamesAreNotReported) {
    struct Case {
        const char* name;
        std::string log;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"another file in the folder", "log",
         [&] {
             Write("other.txt", "1\n");
             Append("other.txt", "2\n");
             Rename("other.txt", "other.old");
             Remove("other.old");
         }},
        {"a file named like the log in another folder", "log",
         [&] {
             MakeFolder("sub");
             Write("sub/log", "1\n");
         }},
        {"another folder where the log's folder is awaited", "a/b/log",
         [&] {
             MakeFolder("b");
             Write("log", "1\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remove("a");
        Write("log", "0\n");
        InotifyLogWatch watch(Path(c.log), false);
        ASSERT_EQ(watch.Mode(), WatchMode::Kernel);
        c.act();
        EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs));
        EXPECT_FALSE(watch.Drain());
        for (const std::string name : {"sub", "b", "log"}) Remove(name);
    }
}

// Once the log's folder has been replaced, writes to the folder that went are not reported.
TEST_F(LogWatchTest, LetsGoOfAFolderThatWasReplaced) {
    MakeFolder("logs");
    Write("logs/log", "1\n");
    InotifyLogWatch watch(Path("logs/log"), false);
    Rename("logs", "logs.old");
    MakeFolder("logs");
    EXPECT_TRUE(watch.Drain());
    watch.Drain();  // the kernel's word that the old watch is gone
    Append("logs.old/log", "2\n");
    EXPECT_FALSE(Readable(watch.Descriptor(), 0)) << "the old folder still wakes the caller";
    EXPECT_FALSE(watch.Drain());
    Write("logs/log", "3\n");
    EXPECT_TRUE(watch.Drain());
}

// A folder above the log's folder renamed away and made again is not reported by the kernel
// (the watched folder itself did not move); the backstop's Rearm finds the new one.
TEST_F(LogWatchTest, RearmFollowsAFolderReplacedHigherUp) {
    MakeFolder("p/logs");
    Write("p/logs/log", "1\n");
    InotifyLogWatch watch(Path("p/logs/log"), false);
    Rename("p", "p.old");
    MakeFolder("p/logs");
    Write("p/logs/log", "2\n");
    watch.Drain();
    watch.Rearm();
    EXPECT_EQ(watch.Mode(), WatchMode::Kernel);
    watch.Drain();
    Append("p/logs/log", "3\n");
    EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs));
    EXPECT_TRUE(watch.Drain());
}

TEST_F(LogWatchTest, RetargetFollowsTheNewPathOnly) {
    MakeFolder("one");
    MakeFolder("two");
    Write("one/log", "1\n");
    InotifyLogWatch watch(Path("one/log"), false);
    const int descriptor = watch.Descriptor();
    watch.Retarget(Path("two/log"));
    EXPECT_EQ(watch.Descriptor(), descriptor);
    watch.Drain();
    Append("one/log", "2\n");
    EXPECT_FALSE(watch.Drain());
    Write("two/log", "1\n");
    EXPECT_TRUE(watch.Drain());
}

TEST_F(LogWatchTest, DescriptorIsNonBlockingAndClosedOnExec) {
    InotifyLogWatch watch(Path("log"), false);
    ASSERT_GE(watch.Descriptor(), 0);
    ASSERT_NE(::fcntl(watch.Descriptor(), F_GETFL) & O_NONBLOCK, 0) << "Drain would block";
    EXPECT_NE(::fcntl(watch.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_FALSE(watch.Drain());  // nothing pending: returns at once
}

// Far more events than one read takes: one Drain reads them all.
TEST_F(LogWatchTest, DrainReadsEverythingPending) {
    InotifyLogWatch watch(Path("log"), false);
    // The kernel folds an event into the one queued just before when they are alike, so
    // appends to the log alternate with appends to another file: a modify each.
    for (int i = 0; i < 2000; ++i) {
        Append("log", "line\n");
        Append("other", "line\n");
    }
    EXPECT_TRUE(watch.Drain());
    EXPECT_FALSE(Readable(watch.Descriptor(), 0));
}

// When the kernel's queue overflows, the events it dropped may have been the log's.
TEST_F(LogWatchTest, AnOverflowCountsAsAChange) {
    long limit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    if (limit <= 0 || limit > 1'000'000) GTEST_SKIP() << "queue limit unknown or too large";
    InotifyLogWatch watch(Path("log"), false);
    // Each append to the other files queues a modify, none of them the log's; the two take
    // turns, since the kernel folds an event into the one queued just before when they are
    // alike.
    for (long i = 0; i <= limit; ++i) Append(i % 2 == 0 ? "other" : "another", "line\n");
    Append("log", "1\n");  // dropped: the queue is full
    EXPECT_TRUE(watch.Drain());
    Append("log", "2\n");
    EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs));
    EXPECT_TRUE(watch.Drain());
}

TEST_F(LogWatchTest, LedgerixWatchPollForcesThePoll) {
    struct Case {
        const char* setting;  // null: unset
        WatchMode mode;
    };
    const Case cases[] = {
        {nullptr, WatchMode::Kernel}, {"poll", WatchMode::Poll},      {"kernel", WatchMode::Kernel},
        {"", WatchMode::Kernel},      {"polling", WatchMode::Kernel},
    };
    Write("log", "1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
        if (c.setting != nullptr) {
            ::setenv("LEDGERIX_WATCH", c.setting, 1);
        } else {
            ::unsetenv("LEDGERIX_WATCH");
        }
        const std::unique_ptr<LogWatch> watch = LogWatch::Create(Path("log"));
        EXPECT_EQ(watch->Mode(), c.mode);
        if (c.mode == WatchMode::Poll) {
            EXPECT_EQ(watch->Descriptor(), -1);
            EXPECT_EQ(watch->Interval(), LogWatch::kPollInterval);
            watch->Rearm();
            watch->Retarget(Path("other"));
            EXPECT_EQ(watch->Mode(), WatchMode::Poll) << "a forced poll stays";
        } else {
            EXPECT_GE(watch->Descriptor(), 0);
            EXPECT_EQ(watch->Interval(), LogWatch::kBackstopInterval);
        }
    }
}

TEST(InotifyMissesWrites, NetworkSharedAndUserSpaceFileSystems) {
    struct Case {
        const char* name;
        long type;
        bool misses;
    };
    constexpr long kExt4 = 0xEF53;
    constexpr long kXfs = 0x58465342;
    constexpr long kBtrfs = 0x9123683E;
    const Case cases[] = {
        {"nfs", NFS_SUPER_MAGIC, true},
        {"cifs", static_cast<long>(CIFS_SUPER_MAGIC), true},
        {"smb", SMB_SUPER_MAGIC, true},
        {"smb2", static_cast<long>(SMB2_SUPER_MAGIC), true},
        {"fuse", FUSE_SUPER_MAGIC, true},
        {"9p", V9FS_MAGIC, true},
        {"ceph", CEPH_SUPER_MAGIC, true},
        {"afs", AFS_SUPER_MAGIC, true},
        {"kafs", AFS_FS_MAGIC, true},
        {"coda", CODA_SUPER_MAGIC, true},
        {"ocfs2", OCFS2_SUPER_MAGIC, true},
        {"ext4", kExt4, false},
        {"xfs", kXfs, false},
        {"btrfs", kBtrfs, false},
        {"tmpfs", TMPFS_MAGIC, false},
        {"overlay", OVERLAYFS_SUPER_MAGIC, false},
        // f_type sign-extended from 32 bits, as some ABIs give it
        {"cifs, sign-extended", static_cast<long>(static_cast<std::int32_t>(CIFS_SUPER_MAGIC)),
         true},
    };
    for (const Case& c : cases) EXPECT_EQ(InotifyMissesWrites(c.type), c.misses) << c.name;
}

// Writes to a link's target are made in the target's folder: a linked log is polled, and the
// watch comes back at the backstop once the log is a plain file.
TEST_F(LogWatchTest, ALinkedLogIsPolledUntilItIsAFile) {
    MakeFolder("elsewhere");
    Write("elsewhere/log", "1\n");
    ASSERT_EQ(::symlink(Path("elsewhere/log").c_str(), Path("log").c_str()), 0);
    InotifyLogWatch watch(Path("log"), false);
    EXPECT_EQ(watch.Mode(), WatchMode::Poll);
    EXPECT_EQ(watch.Descriptor(), -1);
    EXPECT_EQ(watch.Interval(), LogWatch::kPollInterval);

    Remove("log");
    Write("log", "1\n");
    for (long i = 0; i < LogWatch::kBackstopInterval / LogWatch::kPollInterval; ++i) {
        watch.Rearm();
    }
    EXPECT_EQ(watch.Mode(), WatchMode::Kernel);
    Append("log", "2\n");
    EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs));
    EXPECT_TRUE(watch.Drain());

    // Replaced by a link again: the poll at once, not only at the next backstop.
    ASSERT_EQ(::symlink(Path("elsewhere/log").c_str(), Path("log.new").c_str()), 0);
    Rename("log.new", "log");
    EXPECT_TRUE(watch.Drain());
    EXPECT_EQ(watch.Mode(), WatchMode::Poll);
}

// A relative log path is taken from the working folder, as the stamp check takes it.
TEST_F(LogWatchTest, FollowsARelativePath) {
    const fs::path saved = fs::current_path();
    fs::current_path(dir_);
    InotifyLogWatch watch("logs/log", false);
    const WatchMode mode = watch.Mode();
    MakeFolder("logs");
    const bool folderSeen = watch.Drain();
    Write("logs/log", "1\n");
    const bool logSeen = watch.Drain();
    fs::current_path(saved);
    EXPECT_EQ(mode, WatchMode::Kernel);
    EXPECT_TRUE(folderSeen);
    EXPECT_TRUE(logSeen);
}

// No descriptor to spare: the poll; with one free again, a new target is watched by the kernel.
TEST_F(LogWatchTest, PollsWhenTheKernelRefusesTheDescriptor) {
    Write("log", "1\n");
    // One watch made first: the sanitizers' first look at the class needs a descriptor.
    { const InotifyLogWatch warmUp(Path("log"), false); }
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    InotifyLogWatch watch(Path("log"), false);
    const WatchMode modeWithoutDescriptors = watch.Mode();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(modeWithoutDescriptors, WatchMode::Poll);
    watch.Retarget(Path("log"));
    EXPECT_EQ(watch.Mode(), WatchMode::Kernel);
    Append("log", "2\n");
    EXPECT_TRUE(Readable(watch.Descriptor(), kDeadlineMs));
    EXPECT_TRUE(watch.Drain());
}

// inotify needs read permission on the folder it watches; the stamp check only needs to search
// it. A folder that may be searched but not read is polled, not watched from above.
TEST_F(LogWatchTest, PollsAFolderThatMayBeSearchedButNotRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may read anything";
    MakeFolder("logs");
    Write("logs/log", "1\n");
    ASSERT_EQ(::chmod(Path("logs").c_str(), 0300), 0);
    InotifyLogWatch watch(Path("logs/log"), false);
    const WatchMode mode = watch.Mode();
    ::chmod(Path("logs").c_str(), 0700);
    EXPECT_EQ(mode, WatchMode::Poll);
}

// A log path too long for one system call cannot be watched by its path: the poll, which
// reaches such a log folder by folder.
TEST_F(LogWatchTest, PollsALogWhosePathIsTooLong) {
    testing::LongPathTree tree(dir_.string());
    tree.Write("log", "1\n");
    InotifyLogWatch watch(tree.Path("log"), false);
    EXPECT_EQ(watch.Mode(), WatchMode::Poll);
}

}  // namespace
}  // namespace ledgerix
