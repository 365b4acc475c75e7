// Planted, and within the rule: the store over the hive, core and the platform's interfaces.
#include "core/datetime.h"
#include "platform/file_write.h"
#include "registry/hive.h"
#include "store/store_key.h"
