// The terminal reaching across into the file layer, and a system header it may see.
#pragma once
#include "files/file_access.h"
#include <termios.h>
