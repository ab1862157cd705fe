// A text mode that stays inside its layers but leaves the portable core:
// the POSIX part of platform and a library's header, beside the standard
// headers and nlohmann-json it may include.
#include <nettle/sha2.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdint.h>

#include "platform/posix/ending_signals.h"
#include "platform/sha256.h"
