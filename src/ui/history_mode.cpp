#include "core/window_beside.h"
#include "ui/application.h"
#include "ui/history_window.h"
#include "ui/program.h"

namespace ledgerix {

void RunHistoryMode(Application& application, int argc, char** argv) {
    // The history window is the only window and so the main one: closing it ends the loop.
    HistoryWindow* window = nullptr;
    application.CreateForm(window);
    // Opened from the settings window: beside it, where the screen has room.
    for (int i = 2; i < argc; ++i) {
        if (const auto frame = ParseBesideOption(argv[i])) window->PlaceBeside(*frame);
    }
    application.Run();
}

}  // namespace ledgerix
