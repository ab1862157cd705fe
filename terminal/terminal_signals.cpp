#include "terminal/terminal_signals.h"

#include <unistd.h>

#include <cerrno>

namespace {

// What the handlers can reach: the suspend handler only writes the attribute
// reset and records, as the continue handler does, that the terminal will
// have to be painted again.
volatile sig_atomic_t suspendedSince = 0;
const char* suspendReset = nullptr;
std::size_t suspendResetLength = 0;
struct sigaction cursesSuspend {};

extern "C" void onContinue(int) {
    suspendedSince = 1;
}

// Ctrl-Z: the shell gets the terminal back in its own colours, then curses'
// own handler leaves full-screen mode, stops the program and, once it goes
// on, restores the mode with its own (blank) picture.
extern "C" void onSuspend(int number) {
    int saved = errno;
    if (suspendReset != nullptr) {
        ssize_t unused = ::write(STDOUT_FILENO, suspendReset, suspendResetLength);
        (void)unused;
    }
    suspendedSince = 1;
    errno = saved;
    if (cursesSuspend.sa_handler != SIG_DFL && cursesSuspend.sa_handler != SIG_IGN &&
        (cursesSuspend.sa_flags & SA_SIGINFO) == 0) {
        cursesSuspend.sa_handler(number);
        return;
    }
    // No handler of curses': stop the way the default does.
    struct sigaction mine {};
    ::sigaction(SIGTSTP, &cursesSuspend, &mine);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(SIGTSTP);
    ::sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace

void JobControl::hold() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
}

void JobControl::takeSuspend(std::string_view reset) {
    suspendReset = reset.data();
    suspendResetLength = reset.size();
    struct sigaction action {};
    action.sa_handler = onContinue;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCONT, &action, nullptr);
    struct sigaction was {};
    ::sigaction(SIGTSTP, nullptr, &was);
    if (was.sa_handler == SIG_IGN) return;  // no job control wanted
    cursesSuspend = was;
    action.sa_handler = onSuspend;
    ::sigaction(SIGTSTP, &action, nullptr);
}

bool JobControl::resumed() {
    if (suspendedSince == 0) return false;
    suspendedSince = 0;
    return true;
}

void JobControl::giveBack() {
    struct sigaction was {};
    ::sigaction(SIGTSTP, nullptr, &was);
    if (was.sa_handler == onSuspend) ::sigaction(SIGTSTP, &cursesSuspend, nullptr);
    signal(SIGCONT, SIG_DFL);
    suspendReset = nullptr;
}
