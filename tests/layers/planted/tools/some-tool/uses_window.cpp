// Planted: a tool using the window layer, the test doubles and a climb out of its folder.
#include "core/shared_state.h"
#include "local.h"
#include "ui/application.h"
#include "platform/fakes/fake_platform.h"
#include "../../src/ui/MainUnit.h"
