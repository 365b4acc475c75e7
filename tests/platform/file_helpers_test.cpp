/*
 * Checks two helpers that report failure through a false result and errno: MakeFolders, which
 * creates a path with its missing parents, and WriteAll, which writes a whole buffer to a
 * descriptor. The folder tests work inside a temporary directory made for each test and removed
 * after it. The write tests use a pipe, a device that is always full and an invalid descriptor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/file_write.h"
#include "platform/paths.h"

namespace ledgerix {
namespace {

namespace fs = std::filesystem;

class FileHelpers : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and the string
        // holds the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "ledgerix-helpers-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// The cases run in order and build on one another: the second "a/b/c" finds the folders made by
// the first. A plain file in the way gives ENOTDIR, whether it is the last part or a parent.
TEST_F(FileHelpers, MakeFoldersMakesWhatIsMissing) {
    std::ofstream(Path("file")) << "x";
    ASSERT_TRUE(fs::create_directory(Path("there")));
    struct Case {
        std::string path;
        bool made;
        int error;
    } cases[] = {
        {"there", true, 0},           {"a/b/c", true, 0},
        {"a/b/c", true, 0},  // a second time: there already
        {"d//e/", true, 0},           {"file", false, ENOTDIR},
        {"file/sub", false, ENOTDIR},
    };
    for (const Case& c : cases) {
        const std::string path = Path(c.path);
        // Cleared first, so that an error left by an earlier call cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(MakeFolders(path), c.made) << c.path;
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(path)) << c.path;
        } else {
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    // Looks at "a/b", a parent made along the way, since its permissions matter as much as those
    // of the last folder.
    struct stat info {};
    ASSERT_EQ(::stat(Path("a/b").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "made folders are the user's alone";
    errno = 0;
    EXPECT_FALSE(MakeFolders(""));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileHelpers, MakeFoldersReportsWhyItCannot) {
    // Root is not held back by permission bits, so the 0500 folder would not refuse it.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    ASSERT_TRUE(MakeFolders(Path("locked")));
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0500), 0);
    errno = 0;
    EXPECT_FALSE(MakeFolders(Path("locked/inner/deeper")));
    EXPECT_EQ(errno, EACCES);
    ::chmod(Path("locked").c_str(), 0700);
}

TEST(WriteAll, WritesEverythingThroughShortWrites) {
    // More than a pipe holds at once, read on the other side while it is written.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string bytes(1 << 20, '\0');
    // Seven is odd, so 256 bytes in a row hold each value once, and a piece lost or out of place
    // is likely to show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
    });
    // The result is kept and checked later: leaving the test here would destroy a thread not yet
    // joined, which ends the process. Closing the write end must come before the join, because the
    // reader stops only at end of file.
    const bool ok = WriteAll(ends[1], bytes);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
}

TEST(WriteAll, FailsWithTheSystemsReason) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    errno = 0;
    EXPECT_FALSE(WriteAll(full, "balance"));
    EXPECT_EQ(errno, ENOSPC);
    ::close(full);
    errno = 0;
    EXPECT_FALSE(WriteAll(-1, "balance"));
    EXPECT_EQ(errno, EBADF);
    // A write to descriptor -1 would fail, so success shows that empty input does not depend on
    // the descriptor.
    EXPECT_TRUE(WriteAll(-1, "")) << "nothing to write is no failure";
}

}  // namespace
}  // namespace ledgerix
