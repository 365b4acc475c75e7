#include "core/shared_state.h"
#include "ui/application.h"
#include "ui/program.h"

#if __has_include("ui/SetupUnit.h")
#include "ui/SetupUnit.h"
#define LEDGERIX_HAS_SETUP_FORM 1
#endif

namespace ledgerix {

void RunSetupMode() {
#ifdef LEDGERIX_HAS_SETUP_FORM
    Application::CreateForm(SetupForm);  // U1
    Application::Run();                  // U2: the window's handlers end the process
#endif
    // U3: the loop returned; the program ends normally.
}

}  // namespace ledgerix
