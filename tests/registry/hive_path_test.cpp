/*
 * Checks how HivePath() picks the registry file from the environment. A non-empty
 * LEDGERIX_REGISTRY is taken as it stands, else an absolute XDG_CONFIG_HOME is used, else .config
 * under HOME, and without HOME the folder in the passwd entry. The tests set these variables
 * through ScopedEnv objects, which put the old values back when their scope ends.
 */
#include <gtest/gtest.h>
#include <pwd.h>

#include "registry/hive.h"
#include "test_files.h"

namespace ledgerix::registry {
namespace {

using testing::ScopedEnv;

TEST(HivePath, FollowsTheEnvironment) {
    struct Case {
        std::optional<std::string> registry, xdg, home;
        std::string path;
    } cases[] = {
        {"/srv/h.db", "/x", "/home/u", "/srv/h.db"},
        {"rel/h.db", std::nullopt, "/home/u", "rel/h.db"},
        {"", "/x", "/home/u", "/x/ledgerix/registry.db"},
        {std::nullopt, "/x", "/home/u", "/x/ledgerix/registry.db"},
        {std::nullopt, "", "/home/u", "/home/u/.config/ledgerix/registry.db"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/ledgerix/registry.db"},
        // A relative XDG_CONFIG_HOME is not valid and counts as unset.
        {std::nullopt, "cfg", "/home/u", "/home/u/.config/ledgerix/registry.db"},
    };
    for (const auto& c : cases) {
        // The three guards live for one turn of the loop. nullopt unsets a variable, while "" sets
        // it to an empty text.
        ScopedEnv registry("LEDGERIX_REGISTRY", c.registry);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(HivePath(), c.path) << c.registry.value_or("-") << " " << c.xdg.value_or("-");
    }
}

TEST(HivePath, WithoutHomeTakesTheUsersFolderFromTheSystem) {
    ScopedEnv registry("LEDGERIX_REGISTRY", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    const passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_dir == nullptr) GTEST_SKIP() << "no passwd entry";
    EXPECT_EQ(HivePath(), std::string(user->pw_dir) + "/.config/ledgerix/registry.db");
}

}  // namespace
}  // namespace ledgerix::registry
