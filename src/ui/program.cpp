#include "ui/program.h"

#include "core/mode_selection.h"
#include "core/shared_state.h"
#include "platform/qt/qt_screen.h"
#include "platform/services.h"
#include "ui/application.h"

namespace ledgerix {

int ProgramMain(int argc, char** argv) {
    Application::Initialize(argc, argv);
    InstallLinuxServices();
    InstallQtScreen();
    CaptureStartupFormat();

    VersionString = "0.0.2";
    if (SelectMode(argc, argv) == Mode::Service) RunServiceMode();
    RunSetupMode();
    return 0;
}

}  // namespace ledgerix
