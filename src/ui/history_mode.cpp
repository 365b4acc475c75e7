#include "ui/application.h"
#include "ui/history_window.h"
#include "ui/program.h"

namespace ledgerix {

void RunHistoryMode(Application& application) {
    // The history window is the only window and so the main one: closing it ends the loop.
    HistoryWindow* window = nullptr;
    application.CreateForm(window);
    application.Run();
}

}  // namespace ledgerix
