// Planted, and within the rule: the Wayland client over the protocols' glue.
#include <wayland-client.h>
#include "platform/screen.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
