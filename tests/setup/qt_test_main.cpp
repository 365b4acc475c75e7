// Test entry for suites that need the toolkit: prepares it the way the program does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "ui/application.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const ledgerix::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
