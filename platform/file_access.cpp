#include "platform/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/write_all.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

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
    while (dirent* entry = ::readdir(dir))
        if (equalsIgnoringCase(component, entry->d_name)) matches.emplace_back(entry->d_name);
    ::closedir(dir);
    if (matches.empty()) return component;
    return *std::min_element(matches.begin(), matches.end());
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Where a write to `path` must land: a symbolic link is followed to its
// target (which may not exist yet), so the link itself stays.
std::string writeTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> link(PATH_MAX + 1);
        ssize_t n = ::readlink(path.c_str(), link.data(), PATH_MAX);
        if (n < 0) return path;
        std::string target(link.data(), static_cast<std::size_t>(n));
        if (target.empty() || target[0] != '/') target = folderOf(path) + "/" + target;
        path = target;
    }
    return path;
}

std::string baseOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

std::string resolveDosPath(const std::string& dosPath) {
    std::string path = dosPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string resolved;
    std::size_t at = 0;
    if (!path.empty() && path[0] == '/') {
        resolved.push_back('/');
        at = 1;
    }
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

std::optional<std::size_t> PosixFileAccess::readFile(const std::string& path, std::uint8_t* into,
                                                     std::size_t capacity) {
    int fd = ::open(resolveDosPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::size_t have = 0;
    while (have < capacity) {
        ssize_t got = ::read(fd, into + have, capacity - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // A folder opens but cannot be read, and a read error part-way
            // would pass a damaged copy off as a short file: either way the
            // file cannot be used.
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return have;
}

bool PosixFileAccess::replaceFile(const std::string& path, const std::uint8_t* data,
                                  std::size_t size) {
    const std::string target = writeTarget(resolveDosPath(path));
    const std::string folder = folderOf(target);

    struct stat old;
    bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) return false;
    // The rename needs only the folder's write permission, so on its own it
    // would replace a read-only file. Opening the file for writing, as the
    // editor always did, refuses that: keep the refusal.
    if (hadFile && ::access(target.c_str(), W_OK) != 0) return false;

    // The temporary file lives in the target's folder, so the rename that
    // puts it in place never crosses file systems and is atomic.
    std::string temp = folder + "/." + baseOf(target) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = fails(FileStep::CreateTemp, target) ? -1 : ::mkstemp(name.data());
    if (fd < 0) return false;
    temp = name.data();

    auto abandon = [&](bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };

    // Keep the permission bits (and, where allowed, the owner) of the file
    // being replaced; a new file gets what an ordinary create would give it.
    if (hadFile) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not permitted for an ordinary user; the file is then theirs.
        }
    } else {
        ::fchmod(fd, 0666 & ~currentUmask());
    }

    if (fails(FileStep::ShortWrite, target)) {
        writeAll(fd, data, size / 2);
        return abandon(true);
    }
    if (fails(FileStep::WriteError, target) || !writeAll(fd, data, size)) return abandon(true);
    if (fails(FileStep::Sync, target) || ::fsync(fd) != 0) return abandon(true);
    bool closeFailed = fails(FileStep::Close, target);
    if (::close(fd) != 0 || closeFailed) return abandon(false);
    if (fails(FileStep::Rename, target) || ::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(false);

    // Make the rename itself durable. File systems that cannot sync a folder
    // say EINVAL; the data is in place all the same.
    if (fails(FileStep::SyncFolder, target)) return false;
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        if (::fsync(dirFd) != 0 && errno != EINVAL && errno != EROFS) {
            ::close(dirFd);
            return false;
        }
        ::close(dirFd);
    }
    return true;
}
