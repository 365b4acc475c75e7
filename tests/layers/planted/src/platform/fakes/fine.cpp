// Planted, and within the rule: the test doubles use core's calendar arithmetic.
#include "core/datetime.h"
#include "platform/fakes/fake_platform.h"
