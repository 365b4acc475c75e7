/*
 * Checks which mode SelectMode picks from the command line. A table of argument lists is turned
 * into argc and argv as main would get them, and the result is compared with the expected mode.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/mode_selection.h"

namespace ledgerix {
namespace {

struct ModeCase {
    std::vector<const char*> args;  // after the program name
    Mode expected;
};

// The match is exact: another case, a space at either end, or one letter more or less falls back
// to Setup, as does a right word in second place.
TEST(ModeSelectionTest, OnlyTheWholeFirstArgumentSelectsServiceOrHistoryMode) {
    const ModeCase cases[] = {
        {{}, Mode::Setup},
        {{""}, Mode::Setup},
        {{"/service"}, Mode::Service},
        {{"/service", "extra", "--more"}, Mode::Service},
        {{"/SERVICE"}, Mode::Setup},
        {{"/Service"}, Mode::Setup},
        {{"/service "}, Mode::Setup},
        {{" /service"}, Mode::Setup},
        {{"service"}, Mode::Setup},
        {{"/servic"}, Mode::Setup},
        {{"/services"}, Mode::Setup},
        {{"-service"}, Mode::Setup},
        {{"x", "/service"}, Mode::Setup},  // only the first argument counts
        {{"/history"}, Mode::History},
        {{"/history", "/service"}, Mode::History},
        {{"/History"}, Mode::Setup},
        {{"/history "}, Mode::Setup},
        {{"history"}, Mode::Setup},
        {{"/histor"}, Mode::Setup},
        {{"x", "/history"}, Mode::Setup},
    };
    for (const ModeCase& c : cases) {
        std::vector<const char*> argv{"ledgerix"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        // The closing null is not counted: for "/service" argv holds three entries and argc is 2.
        EXPECT_EQ(SelectMode(static_cast<int>(argv.size()) - 1, argv.data()), c.expected)
            << "first argument: " << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

TEST(ModeSelectionTest, NoArgumentVectorAtAllIsSetupMode) {
    // With a count of 0 the vector may be null, so it must not be read before the count is
    // checked.
    EXPECT_EQ(SelectMode(0, nullptr), Mode::Setup);
}

}  // namespace
}  // namespace ledgerix
