// Planted for the layer check's own test: core reaching up into the window layer.
#include "core/shared_state.h"
#include "ui/MainUnit.h"
