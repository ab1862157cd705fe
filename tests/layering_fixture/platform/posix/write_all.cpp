// The POSIX part of platform may see the system.
#include <unistd.h>

#include "platform/posix/write_all.h"
