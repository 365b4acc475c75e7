#include "core/shared_state.h"
#include "ui/SetupUnit.h"
#include "ui/application.h"
#include "ui/program.h"

namespace ledgerix {

void RunSetupMode() {
    // The settings window is the first window and so the main one; its handlers end the
    // process. Should the loop return all the same, the program ends normally.
    Application::CreateForm(SetupForm);
    Application::Run();
}

}  // namespace ledgerix
