// A platform file that knows the editor's console layer and a header without a folder.
#include "console/console_io.h"
#include "loose.h"
