// What every unit of the file layer shares: a descriptor that closes itself,
// the identity of a file, the names a folder holds, and the system's words
// for an error.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// A descriptor that closes itself.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

inline bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The names in the folder open as `folder` that `wanted` takes, read
// through a descriptor of their own so that the folder's own stays where it
// is; none where the folder cannot be read. Collected before any is acted
// on, as a folder read while its names are removed may skip some.
template <class Wanted>
std::vector<std::string> namesIn(int folder, Wanted wanted) {
    std::vector<std::string> names;
    const int listFd = ::dup(folder);
    if (listFd < 0) return names;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return names;
    }
    while (const dirent* e = ::readdir(dir))
        if (wanted(std::string(e->d_name))) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

inline std::string why(int error) {
    return std::strerror(error);
}

// The entry in /proc that reaches the file open as `fd` itself, whatever
// has become of its name.
inline std::string procSelfFd(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}
