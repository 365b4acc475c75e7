// ledgerix-reg: looks at and mends the Ledgerix hive from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "platform/services.h"

int main(int argc, char** argv) {
    const ledgerix::LinuxPlatform platform;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ledgerix::regtool::RunTool(args, std::cin, std::cout, std::cerr, platform.services());
}
