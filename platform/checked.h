// Preconditions that a damaged file must never be able to break: a table
// lookup inside its table, a field inside its slot, a cell inside the screen.
// The callers check stored values before they ask; in checked builds (the
// sanitizer and fuzz builds) a broken precondition stops the program at
// once, so a missing check shows up as a crash and not as a quiet read of the
// wrong bytes.
#pragma once

#ifdef QUELM_CHECKED
#define QUELM_EXPECTS(condition)            \
    do {                                    \
        if (!(condition)) __builtin_trap(); \
    } while (false)
#else
#define QUELM_EXPECTS(condition) \
    do {                         \
    } while (false)
#endif
