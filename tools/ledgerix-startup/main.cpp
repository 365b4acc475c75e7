// ledgerix-startup: what the device shell does at start, for a Linux login. Runs the
// shortcuts of the StartUp folder that the hive names.
#include <iostream>

#include "platform/services.h"
#include "runner.h"

int main(int argc, char** argv) {
    const ledgerix::LinuxPlatform platform;
    const int status =
        ledgerix::startup::RunRunner(argc, argv, std::cout, std::cerr, platform.services());
    std::cout.flush();
    return status;
}
