#include "platform/posix/ending_signals.h"

#include <cerrno>
#include <ctime>

namespace {

// Every signal whose default action ends the process, but for those that
// report a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGABRT), which cannot be held back, and the real-time
// signals, which mean nothing to an editor. SIGPOLL, SIGPWR and SIGSTKFLT
// are not on every system.
constexpr EndingSignal kEndingSignals[] = {
    {SIGINT, "Ctrl-C"},       {SIGQUIT, "Ctrl-\\"}, {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},
    {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},     {SIGPIPE, "SIGPIPE"},
    {SIGXCPU, "SIGXCPU"},     {SIGXFSZ, "SIGXFSZ"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
#ifdef SIGPOLL
    {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};

// The one piece of state the catch's handler can reach. It only records the
// signal; the wait that lets the signals through turns it into the end of
// the run.
volatile sig_atomic_t caughtSignal = 0;

extern "C" void recordSignal(int number) {
    caughtSignal = number;
}

}  // namespace

std::span<const EndingSignal> endingSignals() {
    return kEndingSignals;
}

const char* endingSignalName(int number) {
    for (const EndingSignal& known : kEndingSignals)
        if (known.number == number) return known.name;
    return nullptr;
}

void EndingSignalCatch::take() {
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    sigemptyset(&taken_);
    for (const EndingSignal& each : endingSignals()) {
        const int number = each.number;
        // A signal the caller chose to ignore stays ignored.
        struct sigaction was {};
        ::sigaction(number, nullptr, &was);
        if (was.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
        sigaddset(&taken_, number);
    }
    ::sigprocmask(SIG_BLOCK, &taken_, &waitMask_);
    for (const EndingSignal& each : endingSignals()) sigdelset(&waitMask_, each.number);
}

int EndingSignalCatch::caught() const {
    return caughtSignal;
}

int EndingSignalCatch::heldBack() const {
    sigset_t waiting;
    if (::sigpending(&waiting) != 0) return 0;
    for (const EndingSignal& each : endingSignals())
        if (sigismember(&taken_, each.number) == 1 && sigismember(&waiting, each.number) == 1)
            return each.number;
    return 0;
}

SignalHold::SignalHold() {
    sigemptyset(&held_);
    // Every signal that ends a run waits until both files are in a known
    // state; SIGXFSZ among them stays a failed write of the save.
    for (const EndingSignal& signal : endingSignals()) sigaddset(&held_, signal.number);
    ::sigprocmask(SIG_BLOCK, &held_, &previous_);
}

int SignalHold::waitFor(std::chrono::nanoseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    for (;;) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) return 0;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>((left - seconds).count())};
        int number = ::sigtimedwait(&held_, nullptr, &wait);
        if (number < 0 && errno == EINTR) continue;
        if (number < 0) return 0;
        if (number == SIGXFSZ) continue;
        if (ending_ == 0) ending_ = number;
        return number;
    }
}

int SignalHold::release() {
    if (released_) return ending_;
    released_ = true;
    const timespec now{0, 0};
    for (;;) {
        int number = ::sigtimedwait(&held_, nullptr, &now);
        if (number < 0 && errno == EINTR) continue;
        if (number < 0) break;
        if (number != SIGXFSZ && ending_ == 0) ending_ = number;
    }
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    return ending_;
}
