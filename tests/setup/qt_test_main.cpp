// Test entry for suites that need the toolkit: prepares it the way the program does.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/services.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const ledgerix::Services none;
    const ledgerix::Application application(argc, argv, none);
    return RUN_ALL_TESTS();
}
