// Runs the built editor as a user would: in a folder, with arguments, keys
// on standard input; collects the final screen and the exit status.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/write_all.h"
#include "save_builder.h"

namespace fixture {

struct ProgramRun {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // standard output
    std::string errors;  // standard error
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
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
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
    ::close(err[1]);
    // Keys are few: the pipe holds them all, so write them before reading.
    writeAll(in[1], keys);
    ::close(in[1]);
    // Both outputs at once, so that neither can fill its pipe and stop the
    // program while the other is read.
    ProgramRun result;
    struct pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        if (::poll(streams, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = ::read(streams[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            }
        }
    }
    for (const struct pollfd& stream : streams)
        if (stream.fd >= 0) ::close(stream.fd);
    // Passed on as well, so that a sanitizer's report stays in the test's log.
    std::fwrite(result.errors.data(), 1, result.errors.size(), stderr);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

// The inner window's text, rows joined, from the headless dump, so that a
// report wrapped at the window's edge reads whole.
inline std::string dumpWindowText(const std::string& dump) {
    const std::string side = "│ ", right = " │";
    std::string text;
    std::size_t at = 0;
    while (at < dump.size()) {
        std::size_t nl = dump.find('\n', at);
        std::string line = dump.substr(at, nl - at);
        at = nl + 1;
        if (line.size() >= side.size() + right.size() && line.starts_with(side) &&
            line.ends_with(right))
            text += line.substr(side.size(), line.size() - side.size() - right.size());
    }
    return text;
}

// Whether a headless run ended on a save refused at ESC, its edits kept,
// with the keys run out at its message: "Unable to save changes" in the
// questions' place, then the end of the keys, and status 1.
inline bool endedOnRefusedSave(const ProgramRun& run) {
    const std::string window = dumpWindowText(run.output);
    const std::size_t refused = window.find("Unable to save changes");
    return run.status == 1 && refused != std::string::npos &&
           window.find("FATAL ERROR:  Keyboard input ended", refused) != std::string::npos &&
           window.find("FATAL ERROR:  Unable to save changes") == std::string::npos;
}

// The unprivileged user that tests run the editor as.
inline constexpr uid_t kNobody = 65534;

// For `inChild`: the run becomes `uid` (group the same number), a member of
// `groups` besides and of no other, as setpriv --reuid --regid --groups.
// Permission bits stop a write only for a user who is not root.
inline bool becomeUser(uid_t uid, const std::vector<gid_t>& groups = {}) {
    if (::geteuid() != 0) return ::geteuid() == uid && groups.empty();
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(uid) == 0 &&
           ::setuid(uid) == 0;
}

// A copy of the built editor in a fresh folder that every user may enter,
// for runs as another user: the build tree may lie inside a folder that
// only its owner can reach (a clone in a private temporary folder).
class ReachableBinary {
  public:
    explicit ReachableBinary(const char* binary = QUELM_BINARY) {
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
        path_ = (dir_ / "quelm").string();
        std::filesystem::copy_file(binary, path_);
        ::chmod(path_.c_str(), 0755);
    }
    const char* path() const { return path_.c_str(); }

  private:
    TempDir dir_;
    std::string path_;
};

inline ProgramRun runQuelm(const std::string& folder, const std::vector<std::string>& args,
                           const std::string& keys, const char* binary = QUELM_BINARY) {
    return runQuelmWith(folder, args, keys, {}, binary);
}

}  // namespace fixture
