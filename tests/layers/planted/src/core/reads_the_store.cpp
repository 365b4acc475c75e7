// Planted: core reaching the hive, the store and a platform implementation (the platform's
// interfaces are fine).
#include "platform/clock.h"
#include "registry/hive.h"
#include "store/store_key.h"
#include "platform/linux/linux_clock.h"
