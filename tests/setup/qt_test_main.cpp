// Test entry for suites that need the toolkit: prepares it the way the program does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "ui/application.h"

// The application object lives as long as the process, as in the program; what fontconfig
// keeps for it is never given back, and that is not ours to report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ledgerix::Application::Initialize(argc, argv);
    return RUN_ALL_TESTS();
}
