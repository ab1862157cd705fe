// The main sequence is in the portable core; the rest of the driver is not.
#include <ext/stdio_sync_filebuf.h>

#include "driver/command_line.h"
#include "files/posix_files.h"
