/*
 * A fixed table pairs signal numbers with display names, handed out whole or searched by number.
 */
#include "platform/ending_signals.h"

#include <signal.h>

namespace {

constexpr EndingSignal kEndingSignals[] = {
    {SIGINT, "Ctrl-C"},
    {SIGQUIT, "Ctrl-\\"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
};

}  // namespace

std::span<const EndingSignal> endingSignals() {
    return kEndingSignals;
}

const char* endingSignalName(int number) {
    for (const EndingSignal& known : kEndingSignals)
        if (known.number == number) return known.name;
    // Null means the number is not in the table.
    return nullptr;
}
