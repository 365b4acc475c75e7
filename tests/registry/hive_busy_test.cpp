// A hive another process holds locked is told apart from one that is missing or not a hive:
// the first may be tried again later, the others give the defaults.

#include <gtest/gtest.h>

#include "hive_lock_holder.h"
#include "raw_sqlite.h"
#include "registry/hive.h"
#include "test_files.h"

namespace ledgerix::registry {
namespace {

using testing::LockHolder;
using testing::RawExec;
using testing::TempFolder;
using Status = Hive::OpenStatus;

// Passed to Open as its busy wait. A LockHolder keeps its lock until it is released or destroyed,
// so in the held cases waiting longer would only slow the tests.
constexpr int kShortWaitMs = 50;
constexpr std::string_view kKey = "software\\tornvale\\ledgerix";

// Returns void because ASSERT_TRUE leaves the function with a plain return. The local hive pointer
// is gone on return, so a LockHolder started afterwards does not compete with it.
void MakeHive(const std::string& path) {
    auto hive = Hive::Open(path, Hive::Mode::Write);
    ASSERT_TRUE(hive && hive->CreateKey(kKey));
    const auto key = hive->OpenKey(kKey);
    ASSERT_TRUE(key && hive->SetValue(*key, "Counter", ValueType::Dword, EncodeDword(50)));
}

// Each case is built anew for either mode. Only a missing or empty file gives different answers:
// Missing to a reader, Ok to a writer, which makes the hive there. A held file is Busy whatever it
// contains, so the foreign database changes from Unusable to Busy once locked.
TEST(HiveBusy, OpenSaysWhyThereIsNoHive) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool locked;
        Status read;
        Status write;
    } cases[] = {
        {"no file", [](const std::string&) {}, false, Status::Missing, Status::Ok},
        {"an empty file", [](const std::string& p) { testing::WriteText(p, ""); }, false,
         Status::Missing, Status::Ok},
        {"a hive", MakeHive, false, Status::Ok, Status::Ok},
        {"a hive another process holds", MakeHive, true, Status::Busy, Status::Busy},
        {"text: no database at all, which SQLite calls damage",
         [](const std::string& p) { testing::WriteText(p, "counter=50\n"); }, false,
         Status::Damaged, Status::Damaged},
        {"another application's database",
         [](const std::string& p) { RawExec(p, "PRAGMA application_id = 7; CREATE TABLE t (x)"); },
         false, Status::Unusable, Status::Unusable},
        {"another application's database, held",
         [](const std::string& p) { RawExec(p, "PRAGMA application_id = 7; CREATE TABLE t (x)"); },
         true, Status::Busy, Status::Busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto mode : {Hive::Mode::Read, Hive::Mode::Write}) {
            // A new folder for each mode, so that neither open sees what the other left behind.
            TempFolder temp;
            const std::string path = temp / "registry.db";
            c.make(path);
            // Declared after temp and so destroyed before it: the holding process has ended by the
            // time the folder object goes.
            std::optional<LockHolder> holder;
            if (c.locked) {
                holder.emplace(path);
                // Without the lock the open below would be judged against the wrong expectation.
                ASSERT_TRUE(holder->held());
            }
            Status status = Status::Ok;
            const auto hive = Hive::Open(path, mode, &status, kShortWaitMs);
            const Status expected = mode == Hive::Mode::Read ? c.read : c.write;
            EXPECT_EQ(status, expected) << (mode == Hive::Mode::Read ? "read" : "write");
            EXPECT_EQ(hive != nullptr, expected == Status::Ok);
        }
    }
}

// The status variable is reused, but each expected value differs from the one before (Ok,
// Unusable, Missing, Unusable), so a call that left it unset would fail the check.
TEST(HiveBusy, AFolderThatCannotBeMadeIsUnusableAndAMissingOneIsMissing) {
    TempFolder temp;
    testing::WriteText(temp / "file", "x");
    Status status = Status::Ok;
    EXPECT_EQ(Hive::Open(temp / "file/registry.db", Hive::Mode::Write, &status), nullptr);
    EXPECT_EQ(status, Status::Unusable);
    EXPECT_EQ(Hive::Open(temp / "a/b/registry.db", Hive::Mode::Read, &status), nullptr);
    EXPECT_EQ(status, Status::Missing);
    EXPECT_EQ(Hive::Open("", Hive::Mode::Read, &status), nullptr);
    EXPECT_EQ(status, Status::Unusable);
}

// A hive opened before another process took its lock: the reads and writes that gave up
// say so, so that a missing value is never mistaken for an absent one; once the lock is
// gone, the same hive is read and written again.
TEST(HiveBusy, CallsOnAnOpenHiveSayWhenTheyGaveUp) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    MakeHive(path);
    // Both hives must be open before the lock is taken, since Open itself gives no hive while
    // another process holds the file.
    auto reader = Hive::Open(path, Hive::Mode::Read, nullptr, kShortWaitMs);
    auto writer = Hive::Open(path, Hive::Mode::Write, nullptr, kShortWaitMs);
    ASSERT_TRUE(reader && writer);
    EXPECT_FALSE(reader->WasBusy());
    {
        // A value that is not there is absent, not busy.
        const auto key = reader->OpenKey(kKey);
        ASSERT_TRUE(key);
        EXPECT_FALSE(reader->QueryValue(*key, "Nothing"));
        EXPECT_FALSE(reader->WasBusy());
    }
    // The constructor returns only after the child has reported on its BEGIN EXCLUSIVE, so no
    // sleep is needed here.
    LockHolder holder(path);
    ASSERT_TRUE(holder.held());

    // An empty result alone could also mean an absent key; WasBusy tells the two apart.
    EXPECT_FALSE(reader->OpenKey(kKey));
    EXPECT_TRUE(reader->WasBusy());
    const auto key = writer->OpenKey(kKey);
    EXPECT_FALSE(key);
    EXPECT_TRUE(writer->WasBusy());

    // Waits for the child to exit, so the lock is gone before the next open. The destructor's
    // second Release then finds nothing to do.
    holder.Release();
    auto again = Hive::Open(path, Hive::Mode::Write, nullptr, kShortWaitMs);
    ASSERT_TRUE(again);
    const auto found = again->OpenKey(kKey);
    ASSERT_TRUE(found);
    EXPECT_TRUE(again->SetValue(*found, "Counter", ValueType::Dword, EncodeDword(60)));
    EXPECT_EQ(again->QueryValue(*found, "Counter")->data, EncodeDword(60));
    EXPECT_FALSE(again->WasBusy());
}

TEST(HiveBusy, AWriteThatGaveUpSaysSoAndChangesNothing) {
    TempFolder temp;
    const std::string path = temp / "registry.db";
    MakeHive(path);
    auto writer = Hive::Open(path, Hive::Mode::Write, nullptr, kShortWaitMs);
    ASSERT_TRUE(writer);
    // Looked up before the lock is taken, so that SetValue is the call that meets it.
    const auto key = writer->OpenKey(kKey);
    ASSERT_TRUE(key);
    {
        // The inner scope ends the lock before the file is inspected below.
        LockHolder holder(path);
        ASSERT_TRUE(holder.held());
        EXPECT_FALSE(writer->SetValue(*key, "Counter", ValueType::Dword, EncodeDword(60)));
        EXPECT_TRUE(writer->WasBusy());
    }
    // Looks at the table directly, not through Hive: 60 is 0x3c, stored low byte first as 3c 00 00
    // 00, and no row may hold it.
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM vals WHERE data = x'3c000000'"), 0);
    auto reader = Hive::Open(path, Hive::Mode::Read);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->QueryValue(*reader->OpenKey(kKey), "Counter")->data, EncodeDword(50));
}

}  // namespace
}  // namespace ledgerix::registry
