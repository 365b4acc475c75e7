// Planted, and within the rule: the platform uses only itself.
#include <string>
#include "platform/services.h"
