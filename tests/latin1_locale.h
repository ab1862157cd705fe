// A Latin-1 locale of a test's own, for the runs that must see a character
// set other than UTF-8 where every byte from 0x80 up is a character.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>

extern char** environ;

namespace fixture {

// Built with localedef into `folder` (the system's locales stay as they
// are): its name for LC_ALL with LOCPATH=folder, or nothing when it cannot be
// built here.
inline std::optional<std::string> latin1Locale(const std::filesystem::path& folder) {
    const std::string name = "en_US.ISO-8859-1";
    const std::string out = (folder / name).string();
    const char* argv[] = {"localedef", "-i", "en_US", "-f", "ISO-8859-1", out.c_str(), nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1 || !std::filesystem::exists(out))
        return std::nullopt;
    return name;
}

}  // namespace fixture
