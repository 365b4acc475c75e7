/*
 * Checks how a hive's tree of keys is created, looked up, listed, deleted and changed in
 * transactions. Each test starts from a fresh hive that holds only the root, acts through the Hive
 * calls, and often counts rows in the file with raw SQL to catch keys or values that those calls
 * would not show. The root is a row too, so an untouched hive counts as 1.
 */
#include <gtest/gtest.h>

#include "hive_fixture.h"
#include "raw_sqlite.h"

namespace ledgerix::registry {
namespace {

using Strings = std::vector<std::string>;

class HiveKeys : public testing::HiveTest {};

TEST_F(HiveKeys, CreateKeyMakesEveryMissingLevelOnce) {
    ASSERT_TRUE(hive->CreateKey("software\\tornvale\\ledgerix"));
    const auto software = hive->OpenKey("software");
    const auto tornvale = hive->OpenKey("software\\tornvale");
    const auto ledgerix = hive->OpenKey("software\\tornvale\\ledgerix");
    ASSERT_TRUE(software && tornvale && ledgerix);
    EXPECT_EQ(hive->SubKeys(root), Strings{"software"});
    EXPECT_EQ(hive->SubKeys(*software), Strings{"tornvale"});
    EXPECT_EQ(hive->SubKeys(*tornvale), Strings{"ledgerix"});
    EXPECT_EQ(hive->KeyName(*ledgerix), "ledgerix");

    // Again, and through a longer path: the levels that are there are reused.
    EXPECT_TRUE(hive->CreateKey("software\\tornvale\\ledgerix"));
    EXPECT_TRUE(hive->CreateKey("software\\tornvale\\ledgerix\\more"));
    // The same id as before, so the key was reused and not replaced.
    EXPECT_EQ(hive->OpenKey("software\\tornvale\\ledgerix"), ledgerix);
    // The root, software, tornvale, ledgerix and more: two repeated creations added just the one
    // new level.
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM keys"), 5);
}

TEST_F(HiveKeys, NamesCompareWithoutAsciiLetterCase) {
    const KeyId key = Key("Software\\TornVale");
    EXPECT_EQ(hive->OpenKey("SOFTWARE\\tornvale"), key);
    // Only x is new; the two levels above it match in spite of their case and keep their first
    // spelling.
    EXPECT_TRUE(hive->CreateKey("software\\TORNVALE\\x"));
    EXPECT_EQ(hive->SubKeys(root), Strings{"Software"});  // as first stored
    EXPECT_EQ(hive->SubKeys(key), Strings{"x"});
    // Only ASCII letters fold, as in the registry's comparison here.
    Key("Ключ");
    EXPECT_FALSE(hive->OpenKey("КЛЮЧ"));
}

TEST_F(HiveKeys, EmptyPathIsTheRoot) {
    EXPECT_EQ(hive->KeyName(root), "HKEY_LOCAL_MACHINE");
    EXPECT_TRUE(hive->CreateKey(""));
    EXPECT_EQ(hive->OpenKey(""), root);
    EXPECT_TRUE(hive->SubKeys(root).empty());
}

// A path with an empty level names no key: it is neither opened nor created.
TEST_F(HiveKeys, PathsWithEmptyLevelsAreRefused) {
    Key("a");
    // After C++ escaping these are paths with a separator at the start, at the end, or twice in a
    // row; each has at least one level with no name.
    for (const char* path : {"\\", "\\a", "a\\", "a\\\\b", "\\\\", "a\\b\\"}) {
        EXPECT_FALSE(hive->CreateKey(path)) << path;
        EXPECT_FALSE(hive->OpenKey(path)) << path;
    }
    // The length is given because a plain C string would end at the zero byte and name "a", which
    // exists, and the call would succeed.
    EXPECT_FALSE(hive->CreateKey(std::string_view("a\0b", 3)));
    // The root and a. Had "a\b\" been created level by level before the refusal, b would be here
    // as well.
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM keys"), 2);
}

TEST_F(HiveKeys, OpenKeyNeverCreates) {
    EXPECT_FALSE(hive->OpenKey("software\\tornvale"));
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM keys"), 1);
}

TEST_F(HiveKeys, SubKeysAreSortedWithoutRegardToCase) {
    for (const char* name : {"b", "A", "c", "B2"}) Key(name);
    // Plain byte order would give A, B2, b, c, with capitals first; here b comes before B2 because
    // the case is ignored.
    EXPECT_EQ(hive->SubKeys(root), (Strings{"A", "b", "B2", "c"}));
}

TEST_F(HiveKeys, DeleteKeyTakesTheWholeSubtreeWithItsValues) {
    const KeyId a = Key("a");
    const KeyId deep = Key("a\\b\\c");
    const KeyId sibling = Key("s");
    ASSERT_TRUE(hive->SetValue(a, "v", ValueType::Dword, EncodeDword(1)));
    ASSERT_TRUE(hive->SetValue(deep, "v", ValueType::Dword, EncodeDword(2)));
    ASSERT_TRUE(hive->SetValue(sibling, "v", ValueType::Dword, EncodeDword(3)));

    EXPECT_TRUE(hive->DeleteKey(a));
    EXPECT_FALSE(hive->OpenKey("a"));
    // The id is used directly, since the path can no longer be opened: the value two levels down
    // must be gone, not merely out of reach.
    EXPECT_FALSE(hive->QueryValue(deep, "v"));
    // Five keys existed: the root, a, b, c and s. Deleting a takes three of them, and two of the
    // three values.
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM keys"), 2);  // the root and s
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM vals"), 1);
    EXPECT_TRUE(hive->QueryValue(sibling, "v"));

    EXPECT_FALSE(hive->DeleteKey(a));  // gone already
    EXPECT_FALSE(hive->DeleteKey(root));
    EXPECT_TRUE(hive->OpenKey(""));
}

TEST_F(HiveKeys, DeleteKeyEndsOnALoopOfParents) {
    const KeyId b = Key("a\\b");
    const KeyId a = *hive->OpenKey("a");
    // A hand-edited hive where a and b are each other's parent.
    ASSERT_TRUE(testing::RawExec(path, "UPDATE keys SET parent = " + std::to_string(b) +
                                           " WHERE id = " + std::to_string(a)));
    // Going down from b leads to a and then to b again, so the deletion must not follow a key
    // twice. Both go, and only the root is left.
    EXPECT_TRUE(hive->DeleteKey(b));
    EXPECT_EQ(testing::RawInt(path, "SELECT count(*) FROM keys"), 1);
}

TEST_F(HiveKeys, BeginCommitAndRollbackMakeSeveralChangesOne) {
    ASSERT_TRUE(hive->Begin());
    EXPECT_TRUE(hive->CreateKey("a\\b"));
    ASSERT_TRUE(hive->SetValue(*hive->OpenKey("a\\b"), "v", ValueType::Dword, EncodeDword(1)));
    hive->Rollback();
    // Rollback undoes the created levels along with the value, not just the last change.
    EXPECT_FALSE(hive->OpenKey("a"));

    ASSERT_TRUE(hive->Begin());
    EXPECT_TRUE(hive->CreateKey("a\\b"));
    EXPECT_FALSE(hive->CreateKey("a\\\\c"));  // a failed step keeps what came before it
    ASSERT_TRUE(hive->SetValue(*hive->OpenKey("a\\b"), "v", ValueType::Dword, EncodeDword(1)));
    {
        // Others see none of it before the commit.
        auto other = Hive::Open(path, Hive::Mode::Read);
        // A reader can open the hive while the transaction is pending, and finds the last
        // committed state.
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->OpenKey("a"));
    }
    EXPECT_TRUE(hive->Commit());
    auto other = Hive::Open(path, Hive::Mode::Read);
    ASSERT_NE(other, nullptr);
    const auto key = other->OpenKey("a\\b");
    ASSERT_TRUE(key);
    EXPECT_TRUE(other->QueryValue(*key, "v"));

    EXPECT_FALSE(hive->Commit());  // nothing begun
}

}  // namespace
}  // namespace ledgerix::registry
