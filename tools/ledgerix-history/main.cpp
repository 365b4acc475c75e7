// ledgerix-history: the history of balance readings on the command line.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "history_tool.h"
#include "platform/file_write.h"
#include "platform/services.h"

int main(int argc, char** argv) {
    // A reader that goes away (`| head`) is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    const ledgerix::LinuxPlatform platform;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ledgerix::historytool::RunHistoryTool(
        args, [](std::string_view bytes) { return ledgerix::WriteAll(1, bytes); }, std::cerr,
        platform.services());
}
