// Which files are taken for a hive, what opening one creates, and what it leaves alone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "raw_sqlite.h"
#include "registry/hive.h"
#include "test_files.h"

namespace ledgerix::registry {
namespace {

using testing::Exists;
using testing::Mode;
using testing::RawExec;
using testing::RawInt;
using testing::RawText;
using testing::ReadBytes;
using testing::RunInChild;
using testing::TempFolder;

// Looking for the outermost folder "a" is enough, since "a/b" could not have been made without it.
// An empty name is refused in both modes; SQLite itself would open a private temporary database
// for it.
TEST(HiveFile, ReadingNeverCreatesTheFileOrItsFolders) {
    TempFolder temp;
    EXPECT_EQ(Hive::Open(temp / "a/b/registry.db", Hive::Mode::Read), nullptr);
    EXPECT_FALSE(Exists(temp / "a"));
    EXPECT_EQ(Hive::Open(temp / "registry.db", Hive::Mode::Read), nullptr);
    EXPECT_FALSE(Exists(temp / "registry.db"));
    EXPECT_EQ(Hive::Open("", Hive::Mode::Read), nullptr);
    EXPECT_EQ(Hive::Open("", Hive::Mode::Write), nullptr);
}

TEST(HiveFile, FirstWriteMakesPrivateFoldersAndFileInTheFixedFormat) {
    TempFolder temp;
    const std::string path = temp / "a/b/registry.db";
    // The returned hive is dropped at the end of this statement, so the file is already closed
    // when the checks below look at it.
    ASSERT_NE(Hive::Open(path, Hive::Mode::Write), nullptr);

    // Both levels of the path are checked, because each folder made on the way must be open to its
    // owner alone, not just the last one.
    EXPECT_EQ(Mode(temp / "a"), 0700u);
    EXPECT_EQ(Mode(temp / "a/b"), 0700u);
    EXPECT_EQ(Mode(path), 0600u);
    // The two marks by which a hive is known: the application id and the format number. The same
    // id is written in decimal, 1279543128, in the rows of OtherFilesAreNeverTakenOrTouched.
    EXPECT_EQ(RawInt(path, "PRAGMA application_id"), 0x4C444758);
    EXPECT_EQ(RawInt(path, "PRAGMA user_version"), 1);
    EXPECT_EQ(RawText(path, "SELECT group_concat(name, ',') FROM pragma_table_info('keys')"),
              "id,parent,name");
    EXPECT_EQ(RawText(path, "SELECT group_concat(name, ',') FROM pragma_table_info('vals')"),
              "key,name,type,data");
    // The root is the row whose parent is 0, and it is the only key in a new hive.
    EXPECT_EQ(RawText(path, "SELECT name FROM keys WHERE parent = 0"), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(RawInt(path, "SELECT count(*) FROM keys"), 1);
    // Letter case is ignored in key names by the table itself, for every tool that writes.
    EXPECT_FALSE(RawExec(path, "INSERT INTO keys (parent, name) VALUES (0, 'hkey_local_machine')"));

    // Opening again takes the hive as it is.
    ASSERT_NE(Hive::Open(path, Hive::Mode::Write), nullptr);
    // Still one row: a second open for writing must not add another root.
    EXPECT_EQ(RawInt(path, "SELECT count(*) FROM keys"), 1);
    EXPECT_NE(Hive::Open(path, Hive::Mode::Read), nullptr);
}

TEST(HiveFile, AnEmptyFileIsANewHiveForAWriterOnly) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    testing::WriteText(path, "");

    // To SQLite a file of no bytes is a valid empty database, so the reader has to turn it down by
    // itself, and must leave its size at 0.
    EXPECT_EQ(Hive::Open(path, Hive::Mode::Read), nullptr);
    EXPECT_EQ(ReadBytes(path)->size(), 0u);

    auto hive = Hive::Open(path, Hive::Mode::Write);
    ASSERT_NE(hive, nullptr);
    EXPECT_TRUE(hive->CreateKey("software"));
    // Closes the writer, so the reader below depends only on what is in the file.
    hive.reset();
    auto reader = Hive::Open(path, Hive::Mode::Read);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->OpenKey("software"));
}

// Files that are not a Ledgerix hive: neither mode takes them, and nothing is written.
TEST(HiveFile, OtherFilesAreNeverTakenOrTouched) {
    // Each row fails a different check, from files that are no database at all to databases whose
    // marks or tables do not fit. Table names alone are not enough: the row with keys and vals but
    // no application id is refused too.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"text", [](const std::string& p) { testing::WriteText(p, "logpath=/home/u/kam.log\n"); }},
        {"garbage the size of a page",
         [](const std::string& p) {
             testing::WriteBytes(p, std::vector<std::uint8_t>(4096, 0xA5));
         }},
        {"a damaged database",
         [](const std::string& p) {
             RawExec(p, "CREATE TABLE t (x)");
             auto bytes = *ReadBytes(p);
             // Breaks the first byte of the header string that every SQLite file starts with,
             // while the rest of the database stays intact.
             bytes[0] = 'X';
             testing::WriteBytes(p, bytes);
         }},
        {"another application's database",
         [](const std::string& p) { RawExec(p, "PRAGMA application_id = 7; CREATE TABLE t (x)"); }},
        {"another application's database without marks",
         [](const std::string& p) { RawExec(p, "CREATE TABLE keys (x); CREATE TABLE vals (y)"); }},
        {"a hive of a later format",
         [](const std::string& p) {
             // The id is right here, but the format is 2 where a hive made by this code has 1. A
             // writer must not treat a later format as its own, nor rewrite it.
             RawExec(p,
                     "PRAGMA application_id = 1279543128; PRAGMA user_version = 2;"
                     " CREATE TABLE keys (id INTEGER PRIMARY KEY)");
         }},
        {"marks of a hive, nothing else",
         [](const std::string& p) { RawExec(p, "PRAGMA application_id = 1279543128"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string path = temp / "registry.db";
        c.make(path);
        // Taken once and compared after both opens, so a change made in either mode is caught.
        const auto before = ReadBytes(path);
        ASSERT_TRUE(before);

        EXPECT_EQ(Hive::Open(path, Hive::Mode::Read), nullptr);
        EXPECT_EQ(Hive::Open(path, Hive::Mode::Write), nullptr);

        EXPECT_EQ(ReadBytes(path), before);
        // SQLite keeps its rollback journal under this name during a write; one left behind would
        // mean that a write had been started on a foreign file.
        EXPECT_FALSE(Exists(path + "-journal"));
    }
}

// A file SQLite finds corrupt, or no database at all, is named as damaged with SQLite's words;
// a page of the keys or values that cannot be read leaves the read without an answer and the
// hive saying why, so that nobody takes it for a value not there.
TEST(HiveFile, ADamagedFileIsNamedSo) {
    const auto hiveWithValue = [](const std::string& p) {
        const auto hive = Hive::Open(p, Hive::Mode::Write);
        const std::string text = "x";
        return hive && hive->CreateKey("software\\tornvale\\ledgerix") &&
               hive->SetValue(*hive->OpenKey("software\\tornvale\\ledgerix"), "logpath",
                              ValueType::Binary,
                              std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        Hive::OpenStatus status;  // of opening it to read
        const char* reason;       // from Open, or from the read that failed
    } cases[] = {
        {"garbage the size of a page",
         [](const std::string& p) {
             testing::WriteBytes(p, std::vector<std::uint8_t>(4096, 0xA5));
         },
         Hive::OpenStatus::Damaged, "file is not a database"},
        {"a file cut short",
         [&](const std::string& p) {
             ASSERT_TRUE(hiveWithValue(p));
             ASSERT_EQ(::truncate(p.c_str(), 4096), 0);
         },
         Hive::OpenStatus::Damaged, "database disk image is malformed"},
        {"a corrupt page of values",
         [&](const std::string& p) {
             ASSERT_TRUE(hiveWithValue(p));
             ASSERT_TRUE(testing::CorruptRootPage(p, "vals"));
         },
         Hive::OpenStatus::Ok, "database disk image is malformed"},
        {"another application's database",
         [](const std::string& p) { RawExec(p, "PRAGMA application_id = 7; CREATE TABLE t (x)"); },
         Hive::OpenStatus::Unusable, "the file is not a Ledgerix hive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const std::string path = temp / "registry.db";
        c.make(path);
        Hive::OpenStatus status = Hive::OpenStatus::Ok;
        std::string reason;
        const auto hive =
            Hive::Open(path, Hive::Mode::Read, &status, Hive::kDefaultBusyTimeoutMs, &reason);
        EXPECT_EQ(status, c.status);
        if (!hive) {
            EXPECT_EQ(reason, c.reason);
            continue;
        }
        const auto key = hive->OpenKey("software\\tornvale\\ledgerix");
        ASSERT_TRUE(key);
        EXPECT_EQ(hive->QueryValue(*key, "logpath"), std::nullopt);
        EXPECT_EQ(hive->ReadError(), c.reason);
    }
}

TEST(HiveFile, AFolderWhereTheHiveShouldBeIsLeftAlone) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    // 0755 differs from the 0700 given to folders that Hive::Open makes, so a changed mode would
    // be noticed below.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(Hive::Open(path, Hive::Mode::Read), nullptr);
    EXPECT_EQ(Hive::Open(path, Hive::Mode::Write), nullptr);
    EXPECT_EQ(Mode(path), 0755u);
    EXPECT_TRUE(std::filesystem::is_empty(path));

    // A file where a folder of the path should be.
    testing::WriteText(temp / "file", "x");
    EXPECT_EQ(Hive::Open(temp / "file/registry.db", Hive::Mode::Write), nullptr);
    EXPECT_EQ(ReadBytes(temp / "file"), (std::vector<std::uint8_t>{'x'}));
}

TEST(HiveFile, ARelativeNameIsAFileNameEvenWhenItLooksLikeAnAddress) {
    TempFolder temp;
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process. The result is therefore kept in a bool and
    // the old folder restored before anything is checked, so that a failure cannot leave later
    // tests in a folder that is removed.
    ASSERT_EQ(chdir(temp.path().c_str()), 0);
    const bool opened = Hive::Open("file:hive.db?mode=memory", Hive::Mode::Write) != nullptr;
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(opened);
    // Read as a URI, this name would mean a database in memory and no file would appear. The file
    // under the full literal name shows that it was taken as a plain name.
    EXPECT_TRUE(Exists(temp / "file:hive.db?mode=memory"));
}

TEST(HiveFile, AHiveOpenedForReadingWritesNothing) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    {
        auto writer = Hive::Open(path, Hive::Mode::Write);
        ASSERT_TRUE(writer && writer->CreateKey("k"));
    }
    const auto before = ReadBytes(path);
    auto hive = Hive::Open(path, Hive::Mode::Read);
    ASSERT_NE(hive, nullptr);
    const auto key = hive->OpenKey("k");
    // A valid key is needed here: the refusals below must come from the read mode and not from a
    // bad id.
    ASSERT_TRUE(key);
    EXPECT_FALSE(hive->CreateKey("k2"));
    EXPECT_FALSE(hive->SetValue(*key, "v", ValueType::Dword, EncodeDword(1)));
    EXPECT_FALSE(hive->DeleteKey(*key));
    // Closed before the bytes are compared, so that anything written on closing would count as
    // well.
    hive.reset();
    EXPECT_EQ(ReadBytes(path), before);
}

// A hive the user may read but not write (or in a folder they may not write): it is read as
// it is and never changed. Root ignores permission bits, so the checks run in a child that
// has given up root.
TEST(HiveFile, AReadOnlyHiveIsReadAndLeftAsItIs) {
    // The modes cover a file that is read-only, a folder that is read-only, and both. In the last
    // row the file's owner may write it, but SQLite cannot create the journal beside it, so a
    // write still has to fail.
    struct Case {
        mode_t file, folder;
    } cases[] = {{0444, 0755}, {0444, 0555}, {0644, 0555}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.file << " in " << c.folder);
        TempFolder temp;
        // Lets the child, which may run as another user, pass through the temp folder to reach the
        // hive.
        ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
        const std::string folder = temp / "ro";
        const std::string path = folder + "/registry.db";
        {
            auto hive = Hive::Open(path, Hive::Mode::Write);
            ASSERT_TRUE(hive && hive->CreateKey("k"));
            ASSERT_TRUE(hive->SetValue(*hive->OpenKey("k"), "v", ValueType::Dword, EncodeDword(7)));
        }
        const auto before = ReadBytes(path);
        // The bits are set only after the hive is made and its bytes are read, because nothing
        // could be created in a 0555 folder.
        ASSERT_EQ(chmod(path.c_str(), c.file), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);

        // Findings come back as text, since a failed EXPECT inside the child would not reach this
        // process's results.
        const auto report = RunInChild(
            [&]() -> std::string {
                std::string found;
                auto reader = Hive::Open(path, Hive::Mode::Read);
                const auto key = reader ? reader->OpenKey("k") : std::nullopt;
                const auto value = key ? reader->QueryValue(*key, "v") : std::nullopt;
                if (!value || value->data != EncodeDword(7)) found += "stored value not read; ";
                reader.reset();
                // The open may fail or succeed here; both are accepted. What must not happen is a
                // write that is reported as done.
                if (auto writer = Hive::Open(path, Hive::Mode::Write)) {
                    const auto k = writer->OpenKey("k");
                    if (!k) found += "key not found by the writer; ";
                    if (k && writer->SetValue(*k, "v", ValueType::Dword, EncodeDword(8))) {
                        found += "write reported as done; ";
                    }
                }
                return found;
            },
            /*unprivileged=*/true);
        if (report.skipped) GTEST_SKIP() << "cannot give up root here";
        EXPECT_TRUE(report.finished);
        EXPECT_EQ(report.text, "");
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_FALSE(Exists(path + "-journal"));
    }
}

// A writer that dies in the middle of a transaction leaves a journal behind. The next reader
// gets the last committed state, not a failure and not the half-done write.
TEST(HiveFile, AReaderAfterACrashedWriterSeesTheLastCommittedValue) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    {
        auto hive = Hive::Open(path, Hive::Mode::Write);
        ASSERT_TRUE(hive && hive->CreateKey("k"));
        ASSERT_TRUE(hive->SetValue(*hive->OpenKey("k"), "v", ValueType::Dword, EncodeDword(7)));
    }
    RunInChild([&]() -> std::string {
        // A tiny page cache makes SQLite write changed pages into the file before the
        // commit, as a big transaction does; then the process dies without committing.
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // 200 rows of 4000 bytes make about 800,000 bytes against a cache of two pages, so changed
        // pages spill into the file early. The value goes from 7 to 8 (08000000, lowest byte
        // first) and is never committed.
        sqlite3_exec(
            db,
            "PRAGMA cache_size = 2; BEGIN IMMEDIATE;"
            " UPDATE vals SET data = x'08000000'; CREATE TABLE big (x);"
            " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
            " INSERT INTO big SELECT randomblob(4000) FROM n;",
            nullptr, nullptr, nullptr);
        // Leaves without sqlite3_close, which would roll the transaction back and remove the
        // journal that the test needs.
        _exit(0);
    });
    ASSERT_TRUE(Exists(path + "-journal")) << "the crash left no journal; the test shows nothing";

    // Even in Read mode the journal has to be played back into the file before the value can be
    // trusted. The last check sees that it is gone afterwards.
    auto hive = Hive::Open(path, Hive::Mode::Read);
    ASSERT_NE(hive, nullptr);
    const auto key = hive->OpenKey("k");
    ASSERT_TRUE(key);
    const auto value = hive->QueryValue(*key, "v");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->data, EncodeDword(7));
    EXPECT_FALSE(Exists(path + "-journal"));
}

}  // namespace
}  // namespace ledgerix::registry
