// Planted: core reaching for the descriptors' calls.
#include <unistd.h>
