// Every program of the package but ledgerix itself answers --version and --help alike, on
// stdout with status 0, and neither makes a hive nor a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/version.h"
#include "tool_process.h"

namespace ledgerix::testing {
namespace {

namespace fs = std::filesystem;

// The path is what gets run; the name is what the program must call itself in its version line and
// its usage.
struct ProgramCase {
    const char* path;
    const char* name;
    std::vector<std::string> helpArgs;  // each prints the same usage
};

// A program is checked only if it has a row here.
const ProgramCase kPrograms[] = {
    {LEDGERIX_REG_EXE, "ledgerix-reg", {"--help", "-h", "/?"}},
    {LEDGERIX_STARTUP_EXE, "ledgerix-startup", {"--help", "-h"}},
    {LEDGERIX_USSD_EXE, "ledgerix-ussd", {"--help", "-h"}},
    {LEDGERIX_HISTORY_EXE, "ledgerix-history", {"--help", "-h"}},
    {DIALER_SIM_EXE, "dialer-sim", {"--help", "-h"}},
};

TEST(EveryProgram, AnswersVersionAndHelpOnStdout) {
    for (const ProgramCase& program : kPrograms) {
        SCOPED_TRACE(program.name);
        TempDir home;
        // Home, config, state and registry all point into the fresh folder, so whatever a program
        // makes at these places shows up in the emptiness check at the end.
        const std::map<std::string, std::string> env{
            {"HOME", home.path()},
            {"XDG_CONFIG_HOME", home / "config"},
            {"XDG_STATE_HOME", home / "state"},
            {"LEDGERIX_REGISTRY", home / "registry.db"},
            {"LSAN_OPTIONS", "suppressions=" LSAN_SUPPRESSIONS_FILE}};

        const ProcessResult version = RunProgram(program.path, {"--version"}, env);
        EXPECT_EQ(version.status, 0) << version.err;
        // The whole output is compared, so an extra line or a missing newline fails too.
        EXPECT_EQ(version.out, std::string(program.name) + " " + kVersion + "\n");
        EXPECT_EQ(version.err, "");

        std::string usage;
        for (const std::string& arg : program.helpArgs) {
            const ProcessResult help = RunProgram(program.path, {arg}, env);
            EXPECT_EQ(help.status, 0) << arg << ": " << help.err;
            // The space after the name matters: without it, a longer name that merely begins with
            // this one would pass.
            EXPECT_TRUE(help.out.starts_with(std::string("Usage: ") + program.name + " "))
                << arg << ": " << help.out;
            EXPECT_NE(help.out.find("--version"), std::string::npos) << arg << ": " << help.out;
            EXPECT_EQ(help.err, "") << arg;
            // The first spelling's output becomes the reference, and each later spelling must
            // match it byte for byte.
            if (usage.empty()) usage = help.out;
            EXPECT_EQ(help.out, usage) << arg;
        }
        // Checked after the last run, so one look covers the version call and every help spelling.
        EXPECT_TRUE(fs::is_empty(home.path())) << "--version or --help made something";
    }
}

}  // namespace
}  // namespace ledgerix::testing
