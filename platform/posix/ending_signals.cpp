#include "platform/posix/ending_signals.h"

#include <signal.h>

namespace {

// Every signal whose default action ends the process, but for those that
// report a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGABRT), which cannot be held back, and the real-time
// signals, which mean nothing to an editor.
constexpr EndingSignal kEndingSignals[] = {
    {SIGINT, "Ctrl-C"},       {SIGQUIT, "Ctrl-\\"}, {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},
    {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},     {SIGPIPE, "SIGPIPE"},
    {SIGXCPU, "SIGXCPU"},     {SIGXFSZ, "SIGXFSZ"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
    {SIGPOLL, "SIGPOLL"},     {SIGPWR, "SIGPWR"},
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};

}  // namespace

std::span<const EndingSignal> endingSignals() {
    return kEndingSignals;
}

const char* endingSignalName(int number) {
    for (const EndingSignal& known : kEndingSignals)
        if (known.number == number) return known.name;
    return nullptr;
}
