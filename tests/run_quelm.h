// Runs the built editor as a user would: in a folder, with arguments, keys
// on standard input; collects the final screen and the exit status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

struct ProgramRun {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // standard output
};

// The child's exit status when `inChild` refused to set up the run.
inline constexpr int kChildSetupFailed = 125;

// As runQuelm, with `inChild` run in the child just before the program
// starts (to lower limits or drop privileges); when it returns false the
// child ends with kChildSetupFailed.
inline ProgramRun runQuelmWith(const std::string& folder, const std::vector<std::string>& args,
                               const std::string& keys, const std::function<bool()>& inChild,
                               const char* binary = QUELM_BINARY) {
    // A run that ends before reading all its keys must not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        if (inChild && !inChild()) ::_exit(kChildSetupFailed);
        std::vector<char*> argv{const_cast<char*>(binary)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(binary, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Keys are few: the pipe holds them all, so write them before reading.
    std::size_t sent = 0;
    while (sent < keys.size()) {
        ssize_t n = ::write(in[1], keys.data() + sent, keys.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    ProgramRun result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

inline ProgramRun runQuelm(const std::string& folder, const std::vector<std::string>& args,
                           const std::string& keys, const char* binary = QUELM_BINARY) {
    return runQuelmWith(folder, args, keys, {}, binary);
}

}  // namespace fixture
