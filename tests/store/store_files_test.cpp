// The store and the hive's file: what readers leave alone, what the first write makes,
// and hives that cannot be used.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/counter_store.h"
#include "store/settings_store.h"
#include "store_fixture.h"

namespace ledgerix {
namespace {

using testing::Exists;
using testing::Mode;
using testing::ReadBytes;

class StoreFiles : public testing::StoreTest {
  protected:
    // Every reader; their results as text, for comparing.
    std::string ReadAll() {
        return ::testing::PrintToString(std::tuple{
            GetLogPath(codePage(), store::AtHive(registry::HivePath())),
            GetRubDay(store::AtHive(registry::HivePath())),
            GetLastCountMinus(store::AtHive(registry::HivePath())),
            GetLastCountDate(LocalNow(platform.clock), store::AtHive(registry::HivePath()))});
    }
    std::string Defaults() {
        return ::testing::PrintToString(
            std::tuple{std::string(), std::int32_t{0}, 0.0, LocalNow(platform.clock)});
    }
    // Every writer, with values unlike the defaults.
    void WriteAll() {
        WriteLogPath("/home/u/kam.log", codePage(), store::AtHive(registry::HivePath()));
        WriteRubDay(150, store::AtHive(registry::HivePath()));
        StoreSpentOnCountingDay(42.5, store::AtHive(registry::HivePath()));
        StoreCountingDay(45001.75, store::AtHive(registry::HivePath()));
    }
};

TEST_F(StoreFiles, WithNoHiveReadersGiveDefaultsAndCreateNothing) {
    EXPECT_EQ(ReadAll(), Defaults());
    // Not even the outer folder may appear, so reading leaves no trace on disk.
    EXPECT_FALSE(Exists(temp / "config"));
}

TEST_F(StoreFiles, WithTheKeyButNoValuesReadersGiveDefaultsAndChangeNothing) {
    registry::KeyId key = -1;
    ASSERT_TRUE(OpenKey(key));
    // Taken after the key exists, so that any later difference in the file comes from the readers.
    const auto before = ReadBytes(hivePath);
    EXPECT_EQ(ReadAll(), Defaults());
    EXPECT_EQ(ReadBytes(hivePath), before);
}

TEST_F(StoreFiles, WithoutTheKeyReadersDoNotCreateIt) {
    // Opening for writing makes a hive file without the key, and the handle is dropped at once,
    // before the readers run.
    ASSERT_NE(registry::Hive::Open(hivePath, registry::Hive::Mode::Write), nullptr);
    EXPECT_EQ(ReadAll(), Defaults());
    auto hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Read);
    ASSERT_NE(hive, nullptr);
    EXPECT_FALSE(hive->OpenKey("software"));
}

TEST_F(StoreFiles, TheFirstWriteMakesTheFolderTheFileAndAllThreeLevels) {
    WriteLogPath("/a", codePage(), store::AtHive(registry::HivePath()));
    EXPECT_EQ(Mode(temp / "config"), 0700u);
    EXPECT_EQ(Mode(temp / "config/ledgerix"), 0700u);
    EXPECT_EQ(Mode(hivePath), 0600u);
    auto hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Read);
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(hive->SubKeys(*hive->OpenKey("")), std::vector<std::string>{"software"});
    EXPECT_EQ(hive->SubKeys(*hive->OpenKey("software")), std::vector<std::string>{"tornvale"});
    EXPECT_EQ(hive->SubKeys(*hive->OpenKey("software\\tornvale")),
              std::vector<std::string>{"ledgerix"});
    EXPECT_EQ(ReadAll(), ::testing::PrintToString(std::tuple{std::string("/a"), std::int32_t{0},
                                                             0.0, LocalNow(platform.clock)}));
}

TEST_F(StoreFiles, AllFourValuesSurviveAReopen) {
    WriteAll();
    EXPECT_EQ(ReadAll(), ::testing::PrintToString(std::tuple{std::string("/home/u/kam.log"),
                                                             std::int32_t{150}, 42.5, 45001.75}));
}

// A hive that cannot be used: readers give their defaults, writers store nothing, nothing
// crashes, and the file keeps its bytes.
TEST_F(StoreFiles, AHiveThatCannotBeUsedGivesDefaultsAndIsNeverWritten) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"text", [](const std::string& p) { testing::WriteText(p, "rubday=100\n"); }},
        {"garbage",
         [](const std::string& p) {
             testing::WriteBytes(p, std::vector<std::uint8_t>(8192, 0x5A));
         }},
        {"another application's database",
         [](const std::string& p) {
             // The hive is closed before its bytes are read, so the copy is of a finished file.
             // Flipping one bit makes the id differ from the right one whatever that is, and
             // leaves the rest of the database intact.
             auto hive = registry::Hive::Open(p, registry::Hive::Mode::Write);
             hive.reset();
             auto bytes = *ReadBytes(p);
             bytes[68] ^= 0x01;  // the application id in the database header
             testing::WriteBytes(p, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(temp / "config/ledgerix");
        // Clears what the previous case left; otherwise the database case would try to open the
        // garbage file as a hive.
        std::filesystem::remove_all(hivePath);
        c.make(hivePath);
        const auto before = ReadBytes(hivePath);
        // Without this check a missing file before and after would compare as equal and the test
        // would pass for nothing.
        ASSERT_TRUE(before);

        EXPECT_EQ(ReadAll(), Defaults());
        WriteAll();
        // WriteAll uses values unlike the defaults, so a write that landed would show here.
        EXPECT_EQ(ReadAll(), Defaults());
        EXPECT_EQ(ReadBytes(hivePath), before);
    }
}

TEST_F(StoreFiles, AFolderInPlaceOfTheHiveOrOfItsFolderIsLeftAlone) {
    // First a folder stands where the hive file belongs. It must stay a folder and stay empty,
    // with nothing stored inside it.
    std::filesystem::create_directories(hivePath);
    WriteAll();
    EXPECT_EQ(ReadAll(), Defaults());
    EXPECT_TRUE(std::filesystem::is_directory(hivePath));
    EXPECT_TRUE(std::filesystem::is_empty(hivePath));

    std::filesystem::remove_all(temp / "config");
    // Now a plain file takes the place of the outer folder, so the path to the hive cannot be
    // created at all. Its text must survive the attempted writes.
    testing::WriteText(temp / "config", "not a folder");
    WriteAll();
    EXPECT_EQ(ReadAll(), Defaults());
    EXPECT_EQ(
        ReadBytes(temp / "config"),
        (std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'}));
}

// A hive the user may only read: its values are read, writes change nothing. Root ignores
// permission bits, so this runs in a child that has given up root.
TEST_F(StoreFiles, AReadOnlyHiveIsReadButNeverChanged) {
    WriteAll();
    const std::string stored = ReadAll();
    const auto before = ReadBytes(hivePath);
    ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((temp / "config").c_str(), 0755), 0);
    ASSERT_EQ(chmod((temp / "config/ledgerix").c_str(), 0755), 0);
    ASSERT_EQ(chmod(hivePath.c_str(), 0444), 0);

    const auto report = testing::RunInChild(
        [&]() -> std::string {
            std::string found;
            if (ReadAll() != stored) found += "stored values not read: " + ReadAll() + "; ";
            WriteLogPath("/other.log", codePage(), store::AtHive(registry::HivePath()));
            WriteRubDay(1, store::AtHive(registry::HivePath()));
            StoreSpentOnCountingDay(1, store::AtHive(registry::HivePath()));
            StoreCountingDay(1, store::AtHive(registry::HivePath()));
            if (ReadAll() != stored) found += "values changed: " + ReadAll() + "; ";
            return found;
        },
        /*unprivileged=*/true);
    if (report.skipped) GTEST_SKIP() << "cannot give up root here";
    EXPECT_TRUE(report.finished);
    EXPECT_EQ(report.text, "");
    EXPECT_EQ(ReadBytes(hivePath), before);
}

}  // namespace
}  // namespace ledgerix
