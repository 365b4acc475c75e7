// Planted: a window looking at a file with stat(2) itself (stdio is fine).
#include <cstdio>
#include <sys/stat.h>
