// Runs the built editor in a real terminal: a private tmux server per
// session, a pane of a given size, real keys through `send-keys`, and the
// pane read back as text and as coloured cells. Waits are for a visible
// state, never for a fixed time.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "save_builder.h"

namespace fixture {

// Runs a program and returns its standard output; standard error is dropped.
inline std::string commandOutput(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe(out) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) ::dup2(devNull, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// One cell of the pane as tmux shows it: the glyph and its colours, -1 for
// the terminal's default colour; bright colours are 8-15.
struct PaneCell {
    std::string glyph = " ";
    int foreground = -1;
    int background = -1;
};

using PaneCells = std::vector<std::vector<PaneCell>>;

// Reads `capture-pane -e` output: text with SGR sequences between the cells.
inline PaneCells parseColouredPane(const std::string& text) {
    PaneCells rows(1);
    int foreground = -1, background = -1;
    for (std::size_t at = 0; at < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\n') {
            rows.emplace_back();
            ++at;
            continue;
        }
        if (c == 0x1B && at + 1 < text.size() && text[at + 1] == '[') {
            std::size_t end = text.find_first_of("m", at);
            std::vector<int> params;
            std::string digits;
            for (std::size_t i = at + 2; i <= end; ++i) {
                if (text[i] == ';' || text[i] == 'm') {
                    params.push_back(digits.empty() ? 0 : std::stoi(digits));
                    digits.clear();
                } else {
                    digits += text[i];
                }
            }
            for (std::size_t i = 0; i < params.size(); ++i) {
                int p = params[i];
                if (p == 0)
                    foreground = background = -1;
                else if (p >= 30 && p <= 37)
                    foreground = p - 30;
                else if (p == 39)
                    foreground = -1;
                else if (p >= 40 && p <= 47)
                    background = p - 40;
                else if (p == 49)
                    background = -1;
                else if (p >= 90 && p <= 97)
                    foreground = p - 90 + 8;
                else if (p >= 100 && p <= 107)
                    background = p - 100 + 8;
                else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
                    (p == 38 ? foreground : background) = params[i + 2];
                    i += 2;
                }
            }
            at = end + 1;
            continue;
        }
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        rows.back().push_back({text.substr(at, length), foreground, background});
        at += length;
    }
    return rows;
}

class TmuxSession {
  public:
    // Starts `binary args` in `folder`, in a pane of columns x rows with the
    // given TERM and locale, from a shell that prints "exit=N" when the editor ends.
    TmuxSession(const std::filesystem::path& folder, const std::vector<std::string>& args,
                int columns = 80, int rows = 25, const std::string& term = "xterm-256color",
                const std::string& locale = "C.UTF-8", const char* binary = QUELM_BINARY) {
        static int sessions = 0;
        socket_ = "quelm-test-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
        std::string script = (scripts_ / "run.sh").string();
        std::ofstream out(script);
        // The shell outlives a Ctrl-C or Ctrl-\ meant for the editor, to
        // report its status.
        out << "trap : INT QUIT\nunset LC_ALL LC_CTYPE\nexport TERM=" << term << " LANG=" << locale
            << "\n"
            << "sh -c 'echo $$ >\"$0\"; exec \"$@\"' '" << (scripts_ / "pid").string() << "' '"
            << binary << "'";
        for (const std::string& a : args) out << " '" << a << "'";
        out << "\necho \"exit=$?\"\nexec cat >/dev/null\n";
        out.close();
        tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c",
              folder.string(), "sh " + script});
    }
    ~TmuxSession() { tmux({"kill-server"}); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    std::string tmux(std::vector<std::string> words) const {
        words.insert(words.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return commandOutput(words);
    }
    // Sends keys by their tmux names (Down, F10, Escape, C-c, ...).
    void keys(const std::vector<std::string>& names) const {
        std::vector<std::string> words{"send-keys"};
        words.insert(words.end(), names.begin(), names.end());
        tmux(words);
    }
    // The visible pane, as text and as coloured cells.
    std::string text() const { return tmux({"capture-pane", "-p"}); }
    PaneCells cells() const { return parseColouredPane(tmux({"capture-pane", "-p", "-e"})); }
    // Everything the pane has shown, including what scrolled off the top.
    std::string history() const { return tmux({"capture-pane", "-p", "-S", "-"}); }
    // The same with each line that the pane's width wrapped joined again.
    std::string joinedHistory() const { return tmux({"capture-pane", "-p", "-J", "-S", "-"}); }
    PaneCells historyCells() const {
        return parseColouredPane(tmux({"capture-pane", "-p", "-e", "-S", "-"}));
    }

    // Waits until the pane's text passes `ready`; false after the timeout.
    bool waitFor(const std::function<bool(const std::string&)>& ready,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (ready(text())) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Waits until `ready` holds for the pane's coloured cells.
    bool waitForCells(const std::function<bool(const PaneCells&)>& ready) const {
        return waitFor([&](const std::string&) { return ready(cells()); });
    }
    bool waitForText(const std::string& part) const {
        return waitFor([&](const std::string& t) { return t.find(part) != std::string::npos; });
    }
    // The editor's exit status, once the shell has printed it (after a "^C"
    // echoed by the terminal, when the editor had not taken it over); -1 on timeout.
    int exitStatus() const {
        std::smatch match;
        const std::regex line("exit=([0-9]+)\n");
        std::string seen;
        if (!waitFor([&](const std::string&) {
                return std::regex_search(seen = history(), match, line);
            }))
            return -1;
        std::regex_search(seen, match, line);
        return std::stoi(match[1]);
    }
    // The editor's process id, once it has started.
    std::optional<pid_t> editorPid() const {
        std::optional<pid_t> pid;
        waitFor([&](const std::string&) {
            std::ifstream in(scripts_ / "pid");
            long value = 0;
            if (in >> value && value > 0) pid = static_cast<pid_t>(value);
            return pid.has_value();
        });
        return pid;
    }

  private:
    TempDir scripts_;
    std::string socket_;
};

}  // namespace fixture
