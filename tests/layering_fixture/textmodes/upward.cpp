// A text mode that reaches into the screens, the driver, the terminal, the
// file layer's internals, the console layer and the run state, and includes
// that are allowed (the file layer's interface among them).
#include <fcntl.h>

#include <string>

#include "console/console_io.h"
#include "driver/text_modes.h"
#include "files/file_access.h"
#include "files/posix_files.h"
#include "platform/cp437.h"
#include "runstate/run_state.h"
#include "savedata/field_catalogue.h"
#include "screens/pilot_fields.h"
#include "terminal/terminal_console.h"
