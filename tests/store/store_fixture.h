#pragma once

#include <gtest/gtest.h>

#include "platform/fakes/fake_platform.h"
#include "registry/hive.h"
#include "test_files.h"

namespace ledgerix::testing {

// The store pointed at a hive in a fresh temp folder (not there until something writes),
// with the fake clock.
class StoreTest : public ::testing::Test {
  protected:
    StoreTest() : env_("LEDGERIX_REGISTRY", hivePath) { platform.clock.Set(45000.25); }

    // The store's key as the hive holds it, for checking and for planting values.
    std::unique_ptr<registry::Hive> OpenKey(registry::KeyId& key) {
        auto hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Write);
        EXPECT_NE(hive, nullptr);
        if (!hive) return nullptr;
        EXPECT_TRUE(hive->CreateKey("software\\tornvale\\ledgerix"));
        key = hive->OpenKey("software\\tornvale\\ledgerix").value_or(-1);
        return hive;
    }

    void Plant(std::string_view name, registry::ValueType type, std::vector<std::uint8_t> data) {
        registry::KeyId key = -1;
        auto hive = OpenKey(key);
        ASSERT_TRUE(hive && hive->SetValue(key, name, type, data));
    }

    std::optional<registry::Value> Stored(std::string_view name) {
        auto hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Read);
        const auto key = hive ? hive->OpenKey("software\\tornvale\\ledgerix") : std::nullopt;
        return key ? hive->QueryValue(*key, name) : std::nullopt;
    }

    // The code page the settings' texts are converted with.
    const CodePage& codePage() const { return *platform.services.codePage; }

    TempFolder temp;
    std::string hivePath = temp / "config/ledgerix/registry.db";
    fakes::FakePlatform platform;

  private:
    ScopedEnv env_;
};

}  // namespace ledgerix::testing
