#include "ui/application.h"
#include "ui/program.h"
#include "ui/settings_window.h"

namespace ledgerix {

void RunSetupMode(Application& application) {
    // The settings window is the first window and so the main one; its handlers end the
    // process. Should the loop return all the same, the program ends normally.
    SettingsWindow* window = nullptr;
    application.CreateForm(window);
    application.Run();
}

}  // namespace ledgerix
