#include "terminal/terminal_signals.h"

#include "platform/posix/ending_signals.h"

namespace {

// The one piece of state a signal handler can reach. It only records the
// signal; the key loop, which is the only place the signals are let through,
// turns it into the end of the run.
volatile sig_atomic_t caughtSignal = 0;

extern "C" void recordSignal(int number) {
    caughtSignal = number;
}

}  // namespace

void TerminalSignals::take() {
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    sigset_t ending;
    sigemptyset(&ending);
    for (const EndingSignal& each : endingSignals()) {
        const int number = each.number;
        // A signal the caller chose to ignore (nohup, a background job)
        // stays ignored.
        struct sigaction was {};
        ::sigaction(number, nullptr, &was);
        if (was.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
        sigaddset(&ending, number);
    }
    taken_ = ending;
    // Held back everywhere but in the wait for a key, so a signal can never
    // slip in between the check and the wait, nor cut a save in half.
    // Ctrl-Z and the continue after it, whose handlers curses and the output
    // layer install, wait for the key wait too: a suspend in the middle of
    // an update would leave half of it behind, and one just before the wait
    // would leave the terminal blank until the next key.
    sigset_t held = ending;
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &held, &waitMask_);
    for (const EndingSignal& each : endingSignals()) sigdelset(&waitMask_, each.number);
}

int TerminalSignals::caught() const {
    return caughtSignal;
}

int TerminalSignals::heldBack() const {
    sigset_t waiting;
    if (::sigpending(&waiting) != 0) return 0;
    for (const EndingSignal& each : endingSignals())
        if (sigismember(&taken_, each.number) == 1 && sigismember(&waiting, each.number) == 1)
            return each.number;
    return 0;
}
