// The program entry may include what it needs.
#include <ext/stdio_sync_filebuf.h>

#include "files/posix_files.h"
#include "terminal/terminal_console.h"
