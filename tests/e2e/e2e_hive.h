#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "child_process.h"
#include "store/store_key.h"

namespace ledgerix::testing {

// A temporary folder with the hive of the test in it, reached through LEDGERIX_REGISTRY by
// this process and by the programs it starts.
class E2eFolder : public TempFolder {
  public:
    E2eFolder() { setenv("LEDGERIX_REGISTRY", (path() / "registry.db").c_str(), 1); }
    ~E2eFolder() { unsetenv("LEDGERIX_REGISTRY"); }

    std::filesystem::path Log() const { return path() / "kam.log"; }
    std::filesystem::path Output() const { return path() / "ledgerix.out"; }

    void StoreSettings(const std::string& logPath, std::int32_t rubDay) {
        auto key = store::StoreKey::CreateAndOpen(store::AtHive(registry::HivePath()));
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(
            key->WriteText(store::kLogPath, std::u16string(logPath.begin(), logPath.end())));
        ASSERT_TRUE(key->WriteInt32(store::kRubDay, rubDay));
    }

    static std::optional<double> StoredCountMinus() {
        auto key = store::StoreKey::OpenExisting(store::AtHive(registry::HivePath()));
        if (!key) return std::nullopt;
        return key->ReadDouble(store::kLastCountMinus);
    }
};

}  // namespace ledgerix::testing
