/*
 * Gives each test its own hive: SetUp opens it and stores the root's id before the test body runs,
 * and -1 stands for no key.
 */
#pragma once

#include <gtest/gtest.h>

#include "registry/hive.h"
#include "test_files.h"

namespace ledgerix::testing {

// A new hive in a temp folder, open for writing.
class HiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hive = registry::Hive::Open(path, registry::Hive::Mode::Write);
        ASSERT_NE(hive, nullptr);
        root = hive->OpenKey("").value_or(-1);
        ASSERT_NE(root, -1);
    }

    registry::KeyId Key(std::string_view path) {
        EXPECT_TRUE(hive->CreateKey(path)) << path;
        return hive->OpenKey(path).value_or(-1);
    }

    // The order counts: path is built from temp, and hive, declared later, is closed before the
    // folder goes.
    TempFolder temp;
    std::string path = temp / "registry.db";
    std::unique_ptr<registry::Hive> hive;
    registry::KeyId root = -1;
};

}  // namespace ledgerix::testing
