/*
 * Checks LinuxFileSystem's regular-file test and its file stamps against real files. The fixture
 * gives each test a temporary folder of its own and removes it afterwards; the tests write files
 * there, pin modification times through SetMtime and compare stamps with each other or with what
 * stat reports. The last test repeats the questions on paths beyond PATH_MAX, which LongPathTree
 * builds under the same folder.
 */
#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "long_path_tree.h"

namespace ledgerix {
namespace {

class LinuxFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ledgerix-fs-XXXXXX");
        // mkdtemp replaces the six X's in place, so the pattern has to be a mutable string, and
        // dir_ can take its value only after the call has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // Sets the modification time exactly, so that tests need not wait for the clock to move.
    static void SetMtime(const std::string& path, time_t seconds, long nanoseconds) {
        timespec times[2];
        times[0].tv_sec = 0;
        // UTIME_OMIT leaves the access time as it is and makes the kernel ignore tv_sec in this
        // entry.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = seconds;
        times[1].tv_nsec = nanoseconds;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    LinuxFileSystem files_;
    std::filesystem::path dir_;
};

TEST_F(LinuxFilesTest, OnlyRegularFilesHaveAStamp) {
    const std::string file = Path("log.txt");
    Write(file, "line\n");
    const std::string link = Path("link");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const std::string dangling = Path("dangling");
    // symlink does not look at its target, so this succeeds although "nowhere" is never created.
    ASSERT_EQ(symlink(Path("nowhere").c_str(), dangling.c_str()), 0);

    struct Case {
        std::string path;
        bool regular;
    };
    // Links are followed, so a link counts as what it leads to. /dev/null exists but is a device,
    // and the last path uses a regular file as a folder, which must give a plain "no" like a
    // missing file.
    const Case cases[] = {
        {file, true},
        {link, true},
        {Path("missing"), false},
        {dir_.string(), false},
        {dangling, false},
        {"/dev/null", false},
        {"", false},
        {file + "/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files_.IsRegularFile(c.path), c.regular);
        EXPECT_EQ(files_.Stamp(c.path).has_value(), c.regular);
    }
    // The link has an inode and a size of its own, so equal stamps show that the target was looked
    // at.
    EXPECT_EQ(files_.Stamp(link), files_.Stamp(file));
}

TEST_F(LinuxFilesTest, StampDescribesTheFile) {
    const std::string file = Path("log.txt");
    Write(file, "12345");
    SetMtime(file, 1'700'000'000, 123'456'789);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    const auto stamp = files_.Stamp(file);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, 5);
    EXPECT_EQ(stamp->mtimeSeconds, 1'700'000'000);
    EXPECT_EQ(stamp->inode, static_cast<std::uint64_t>(info.st_ino));
    EXPECT_EQ(stamp->device, static_cast<std::uint64_t>(info.st_dev));
    // Whether the file system keeps nanoseconds (tmpfs and ext4 do) or not, it is what stat
    // reports.
    EXPECT_EQ(stamp->mtimeNanoseconds, info.st_mtim.tv_nsec);
    EXPECT_EQ(files_.Stamp(file), stamp) << "an untouched file keeps its stamp";
}

TEST_F(LinuxFilesTest, EveryKindOfChangeMovesTheStamp) {
    const std::string file = Path("log.txt");
    Write(file, "balance 1");
    SetMtime(file, 1'700'000'000, 0);
    const auto original = files_.Stamp(file);
    ASSERT_TRUE(original.has_value());

    // A write of the same length within the same second.
    Write(file, "balance 2");
    // Truncating and rewriting keeps the inode, and both texts are 9 bytes long, so the stamps
    // differ only in nanoseconds: 0 against 500,000,000.
    SetMtime(file, 1'700'000'000, 500'000'000);
    const auto sameSecond = files_.Stamp(file);
    ASSERT_TRUE(sameSecond.has_value());
    // (A file system without sub-second times cannot tell these two apart.)
    if (sameSecond->mtimeNanoseconds != 0) {
        EXPECT_NE(sameSecond, original);
    }

    // Replaced by an older copy of the same length: another file, an earlier time.
    const std::string copy = Path("copy.txt");
    // The copy is made while the log still exists, so the two cannot share an inode; the rename
    // then brings the copy's inode and its earlier time to the log's path.
    Write(copy, "balance 0");
    SetMtime(copy, 1'600'000'000, 0);
    ASSERT_EQ(std::rename(copy.c_str(), file.c_str()), 0);
    const auto replaced = files_.Stamp(file);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_NE(replaced, sameSecond);
    EXPECT_NE(replaced, original);
    // Time went backwards, from 1,700,000,000 to 1,600,000,000, so a caller has to compare stamps
    // for inequality; a "newer than" test would miss this replacement.
    EXPECT_LT(replaced->mtimeSeconds, original->mtimeSeconds);

    // Emptied, with the time put back: only the size tells.
    const FileStamp beforeEmpty = *replaced;
    ASSERT_EQ(truncate(file.c_str(), 0), 0);
    // truncate keeps the inode but sets the time to now. Undoing that leaves the size, 9 against
    // 0, as the one difference.
    SetMtime(file, beforeEmpty.mtimeSeconds, beforeEmpty.mtimeNanoseconds);
    const auto emptied = files_.Stamp(file);
    ASSERT_TRUE(emptied.has_value());
    EXPECT_EQ(emptied->size, 0);
    EXPECT_NE(emptied, replaced);
}

// A path longer than one system call takes is still looked at, from the folder that holds it.
TEST_F(LinuxFilesTest, PathsLongerThanPathMaxAreLookedAtWhole) {
    // Being a local, the tree is taken down before TearDown removes dir_, its root.
    testing::LongPathTree tree(dir_.string());
    tree.Write("kam.log", "12345");
    // The expected values come through the tree's folder descriptor, because a plain stat of the
    // full path would fail with ENAMETOOLONG.
    const struct stat info = tree.Stat("kam.log");

    const struct {
        std::string path;
        bool regular;
    } cases[] = {
        {tree.Path("kam.log"), true}, {tree.Path("missing"), false},   {tree.Folder(), false},
        {tree.Folder() + "/", false}, {tree.Path("kam.log/x"), false},
    };
    for (const auto& c : cases) {
        // The full path runs to thousands of characters, so the trace shows only its last part.
        SCOPED_TRACE(c.path.substr(c.path.rfind('/')));
        EXPECT_EQ(files_.IsRegularFile(c.path), c.regular);
        EXPECT_EQ(files_.Stamp(c.path).has_value(), c.regular);
    }
    const auto stamp = files_.Stamp(tree.Path("kam.log"));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, 5);
    EXPECT_EQ(stamp->inode, static_cast<std::uint64_t>(info.st_ino));
    EXPECT_EQ(stamp->mtimeNanoseconds, info.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace ledgerix
