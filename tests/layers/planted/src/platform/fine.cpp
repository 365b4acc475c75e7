// Planted, and within the rule: the platform uses only itself and the system.
#include <string>
#include "platform/services.h"
#include <fcntl.h>
#include <sys/stat.h>
