#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "e2e_hive.h"

namespace ledgerix::testing {
namespace {

using namespace std::chrono_literals;

// Any first argument but exactly "/service" opens the settings window, which never reads the
// log: the file stays as it was, and (where strace is there) the program never names it in a
// file operation.
TEST(SetupModeE2eTest, OtherArgumentsOpenTheSettingsAndLeaveTheLogAlone) {
    const std::vector<std::vector<std::string>> argumentLists = {
        {}, {"/SERVICE"}, {"/service "}, {"service"}};
    E2eFolder folder;
    folder.StoreSettings(folder.Log().string(), 50);
    { std::ofstream(folder.Log()) << "12:00:00 s1 100.00 25.12.2099\n12:01:00 s1 90 25.12.2099\n"; }
    const std::string content = ReadFile(folder.Log());
    const std::string strace = STRACE_BINARY;

    std::vector<std::unique_ptr<ChildProcess>> apps;
    std::vector<std::filesystem::path> traces;
    for (std::size_t i = 0; i < argumentLists.size(); ++i) {
        std::vector<std::string> argv;
        traces.push_back(folder.path() / ("trace" + std::to_string(i)));
        if (!strace.empty()) {
            argv = {strace, "-f", "-qq", "-e", "trace=%file", "-o", traces.back().string()};
        }
        argv.push_back(LEDGERIX_BINARY);
        argv.insert(argv.end(), argumentLists[i].begin(), argumentLists[i].end());
        apps.push_back(std::make_unique<ChildProcess>(argv, std::vector<std::string>{},
                                                      folder.path() / ("out" + std::to_string(i))));
    }

    // Long enough for service mode, had it been chosen, to be past its splash and polling.
    std::this_thread::sleep_for(8s);

    for (std::size_t i = 0; i < apps.size(); ++i) {
        SCOPED_TRACE(argumentLists[i].empty() ? "(no argument)" : argumentLists[i][0]);
        EXPECT_TRUE(apps[i]->Running()) << "the settings window keeps the program running\n"
                                        << ReadFile(folder.path() / ("out" + std::to_string(i)));
        apps[i]->Stop();
        if (!strace.empty()) {
            const std::string trace = ReadFile(traces[i]);
            EXPECT_NE(trace.find("registry.db"), std::string::npos) << "the hive was read";
            EXPECT_EQ(trace.find(folder.Log().string()), std::string::npos)
                << "the log was named in a file operation";
        }
    }
    EXPECT_EQ(ReadFile(folder.Log()), content);
}

}  // namespace
}  // namespace ledgerix::testing
