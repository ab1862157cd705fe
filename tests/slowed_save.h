// A save slowed down under strace, so that a test can act while it runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

// The strace that runs the editor with its save slowed down: the second
// renameat2, the exchange that puts the save file in place after the
// backup's (a backup must be there already), is delayed by two seconds;
// `failing` makes it fail then as if the name had gone (ENOENT), so that
// the save file keeps its place and the save fails. The history is off
// (env QUELM_HISTORY=0), so that its own files take no part in what is
// counted. Empty when there is no strace.
inline std::vector<std::string> slowedSave(bool failing = false) {
    if (!std::filesystem::exists("/usr/bin/strace")) return {};
    return {"/usr/bin/env",
            "QUELM_HISTORY=0",
            "/usr/bin/strace",
            "-qq",
            "-o",
            "/dev/null",
            "-e",
            "trace=renameat2",
            "-e",
            failing ? "inject=renameat2:error=ENOENT:delay_enter=2000000:when=2"
                    : "inject=renameat2:delay_enter=2000000:when=2"};
}

// LeakSanitizer cannot run under strace; leaks are checked everywhere else.
inline void noLeakCheckUnderStrace() {
    const char* was = std::getenv("ASAN_OPTIONS");
    std::string options = was ? std::string(was) + ":" : "";
    ::setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
}

}  // namespace fixture
