/*
 * Turns a name as typed into the spelling the disk has. Both rules share one left-to-right walk
 * that looks each component up inside the prefix already resolved, so a corrected folder name is
 * where the next component is sought. A lookup that finds nothing is no error: the component stays
 * as typed, so a file yet to be made still gets a path.
 */
#include "files/name_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/descriptor.h"
#include "files/posix_files.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    // lstat, so a link whose target is gone still counts as an exact match.
    return ::lstat(path.c_str(), &st) == 0;
}

// Folds ASCII letters only, whatever the locale; other bytes must be equal.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    std::size_t n = a.size();
    if (std::strlen(b) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of `folder` that names `component` ignoring case, first in byte
// order, or the component itself when there is none.
std::string matchInFolder(const std::string& folder, const std::string& component) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return component;
    std::vector<std::string> matches;
    // readdir promises no order, so all matches are gathered and the smallest is taken.
    while (dirent* entry = ::readdir(dir))
        if (equalsIgnoringCase(component, entry->d_name)) matches.emplace_back(entry->d_name);
    ::closedir(dir);
    if (matches.empty()) return component;
    return *std::min_element(matches.begin(), matches.end());
}

// Walks `path` component by component: one that exists as given is kept, any
// other is matched in its folder without regard to case. ".", ".." and empty
// components are kept as they are.
std::string matchComponents(const std::string& path) {
    std::string resolved;
    std::size_t at = 0;
    if (!path.empty() && path[0] == '/') {
        resolved.push_back('/');
        at = 1;
    }
    // "<=" lets "a/" yield an empty last component, which keeps the trailing slash. With "Saves"
    // on disk, "SAVES/x" first resolves to "Saves", then "x" is sought in "Saves/".
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        std::string component = path.substr(at, end - at);
        std::string candidate = resolved + component;
        if (!component.empty() && component != "." && component != ".." && !exists(candidate))
            candidate = resolved + matchInFolder(resolved, component);
        resolved = candidate;
        if (slash == std::string::npos) break;
        resolved += '/';
        at = slash + 1;
    }
    return resolved;
}

}  // namespace

std::string resolveDosPath(const std::string& dosPath) {
    std::string path = dosPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return matchComponents(path);
}

std::string resolvePosixPath(const std::string& path) {
    if (exists(path)) return path;
    return matchComponents(path);
}

std::string PosixFileAccess::locate(const std::string& name, NameRule rule) {
    return rule == NameRule::Dos ? resolveDosPath(name) : resolvePosixPath(name);
}

bool PosixFileAccess::exists(const std::string& path) {
    // The "::" reaches the helper above; a plain call would find this method again and never end.
    return ::exists(path);
}

bool PosixFileAccess::sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    // stat follows links, so a link and its target count as the same file; a name that cannot be
    // looked at equals nothing.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           ::sameFile(first, second);
}
