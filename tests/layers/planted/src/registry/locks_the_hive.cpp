// Planted: the hive's own code locking a file beside it itself (its types are fine).
#include <sys/file.h>
#include <sys/types.h>
