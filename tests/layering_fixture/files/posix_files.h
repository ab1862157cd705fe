// The file layer's POSIX side may see the system.
#pragma once
#include <sys/stat.h>

#include "platform/posix/write_all.h"
