// Planted: core reaching for the display's Wayland client.
#include "platform/wayland/layer_band.h"
