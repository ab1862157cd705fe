// The reads of the file layer: the save file and the documents of the text
// modes, by name, and standard input; and why a read gave nothing.
#include "files/file_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "files/descriptor.h"
#include "files/posix_files.h"

namespace {

// Why a file could not be read, in the words the line after a run uses.
std::string readReason(int error) {
    switch (error) {
        case ENOENT:
            return "no such file";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return "a folder";
        case EINVAL:
            return "not a regular file";
        case ENOTDIR:
            return "a part of its path is not a folder";
        default: {
            std::string text = why(error);
            if (!text.empty()) text[0] = static_cast<char>(std::tolower(text[0]));
            return text;
        }
    }
}

// Opens `path` with `flags` (O_RDONLY or O_WRONLY) only when, its links
// followed by the kernel, it is a regular file: a FIFO or a device is never
// opened, so neither can block the editor or act on being opened. -1 with
// errno set otherwise (EISDIR for a folder, EINVAL for another file that is
// not regular).
int openRegular(const std::string& path, int flags, struct stat& st) {
    int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0) return -1;
    struct stat seen;
    bool regular = ::fstat(probe, &seen) == 0 && S_ISREG(seen.st_mode);
    ::close(probe);
    if (!regular) {
        errno = S_ISDIR(seen.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // O_NONBLOCK: should the name have become a FIFO since, the open still
    // returns at once, and the check below refuses it.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !sameFile(st, seen)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::size_t> readFrom(int fd, std::uint8_t* into, std::size_t capacity, ReadAt at) {
    std::size_t have = 0;
    while (have < capacity) {
        ssize_t got = at == ReadAt::FileStart
                          ? ::pread(fd, into + have, capacity - have, static_cast<off_t>(have))
                          : ::read(fd, into + have, capacity - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return have;
}

void PosixFileAccess::readFailed(const std::string& path, int error) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        std::vector<char> here(PATH_MAX + 1);
        if (::getcwd(here.data(), here.size()) == nullptr) {
            lastReadFailure_ = {readReason(error), ""};
            return;
        }
        absolute = std::string(here.data()) + "/" + absolute;
    }
    std::string folder = std::filesystem::path(absolute).parent_path().lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    lastReadFailure_ = {readReason(error), folder};
}

std::optional<std::size_t> PosixFileAccess::readFile(const std::string& path, std::uint8_t* into,
                                                     std::size_t capacity) {
    struct stat st;
    int fd = openRegular(path, O_RDONLY, st);
    if (fd < 0) {
        readFailed(path, errno);
        return std::nullopt;
    }
    // A read error part-way would pass a damaged copy off as a short file.
    std::optional<std::size_t> have = readFrom(fd, into, capacity);
    if (have)
        readModes_[path] = st;
    else
        readFailed(path, errno);
    ::close(fd);
    return have;
}

std::optional<std::size_t> PosixFileAccess::readDocument(const std::string& path,
                                                         std::uint8_t* into, std::size_t capacity) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        readFailed(path, errno);
        return std::nullopt;
    }
    std::optional<std::size_t> have = readFrom(fd, into, capacity, ReadAt::Stream);
    if (!have) readFailed(path, errno);
    ::close(fd);
    return have;
}

std::optional<std::size_t> PosixFileAccess::readFileOrStream(const std::string& path,
                                                             std::uint8_t* into,
                                                             std::size_t capacity) {
    // Opened as cat opens a file (a FIFO's open waits for its writer), then
    // judged on the descriptor: what was opened is what is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        readFailed(path, errno);
        return std::nullopt;
    }
    struct stat st;
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        // A descriptor that cannot be looked at says why; st holds nothing.
        const int error = !looked ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        readFailed(path, error);
        return std::nullopt;
    }
    std::optional<std::size_t> have =
        readFrom(fd, into, capacity, S_ISREG(st.st_mode) ? ReadAt::FileStart : ReadAt::Stream);
    if (!have) readFailed(path, errno);
    ::close(fd);
    return have;
}

std::optional<std::size_t> PosixFileAccess::readStandardInput(std::uint8_t* into,
                                                              std::size_t capacity) {
    return readFrom(STDIN_FILENO, into, capacity, ReadAt::Stream);
}
