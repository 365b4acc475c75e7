// Planted: the window layer speaking the Wayland protocol itself, past platform/wayland.
#include <wayland-client.h>
#include "platform/wayland/connection.h"
#include "xdg-shell-client-protocol.h"
