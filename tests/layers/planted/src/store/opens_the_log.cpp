// Planted: the store opening, locking and reading the log itself instead of through the
// platform's file handle (the errno values and the platform's header are fine).
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/file_handle.h"
