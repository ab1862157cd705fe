#include "terminal/terminal_signals.h"

namespace {

// What the handlers can reach: each only records that its signal came.
volatile sig_atomic_t suspendCame = 0;
volatile sig_atomic_t continueCame = 0;
volatile sig_atomic_t resizeCame = 0;
bool suspendTaken = false;

extern "C" void onSuspend(int) {
    suspendCame = 1;
}

extern "C" void onContinue(int) {
    continueCame = 1;
}

extern "C" void onResize(int) {
    resizeCame = 1;
}

sigset_t jobSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

void handle(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

bool taken(int number, void (*handler)(int)) {
    struct sigaction now {};
    ::sigaction(number, nullptr, &now);
    return now.sa_handler == handler;
}

// Whether a flag is set, clearing it.
bool took(volatile sig_atomic_t& flag) {
    if (flag == 0) return false;
    flag = 0;
    return true;
}

}  // namespace

void JobControl::hold() {
    const sigset_t held = jobSignals();
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
}

void JobControl::take() {
    handle(SIGCONT, onContinue);
    handle(SIGWINCH, onResize);
    struct sigaction was {};
    ::sigaction(SIGTSTP, nullptr, &was);
    suspendTaken = was.sa_handler != SIG_IGN;
    if (suspendTaken) handle(SIGTSTP, onSuspend);
}

bool JobControl::suspendAsked() {
    return took(suspendCame);
}

bool JobControl::continued() {
    return took(continueCame);
}

bool JobControl::resized() {
    return took(resizeCame);
}

void JobControl::stop() {
    // The default action, let through for this one signal: it stops the
    // process here, and the continue lets it go on.
    handle(SIGTSTP, SIG_DFL);
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGTSTP);
    sigaddset(&both, SIGCONT);
    ::sigprocmask(SIG_UNBLOCK, &both, nullptr);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &both, nullptr);
    if (suspendTaken) handle(SIGTSTP, onSuspend);
    // The continue that ended this stop is answered by the caller.
    continueCame = 0;
    suspendCame = 0;
}

void JobControl::giveBack() {
    if (taken(SIGTSTP, onSuspend)) handle(SIGTSTP, SIG_DFL);
    if (taken(SIGCONT, onContinue)) handle(SIGCONT, SIG_DFL);
    if (taken(SIGWINCH, onResize)) handle(SIGWINCH, SIG_DFL);
    suspendTaken = false;
}
