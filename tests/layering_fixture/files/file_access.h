// The file layer's interface is in the portable core; its POSIX side is not.
#pragma once
#include <sys/stat.h>
