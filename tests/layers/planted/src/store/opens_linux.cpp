// Planted: the store reaching past the platform's interface into its Linux implementation,
// and up into the window layer.
#include "platform/linux/long_path.h"
#include "ui/program.h"
