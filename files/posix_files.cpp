#include "files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/posix/ending_signals.h"
#include "platform/posix/write_all.h"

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

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string why(int error) {
    return std::strerror(error);
}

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

// Where a read takes its bytes: from the start of a file whatever its
// offset, or on from where a pipe stands.
enum class ReadAt { FileStart, Stream };

// Reads from `fd` until `capacity` bytes or the end; nothing on a read error.
std::optional<std::size_t> readFrom(int fd, std::uint8_t* into, std::size_t capacity,
                                    ReadAt at = ReadAt::FileStart) {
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

// The signals that end a run, held back for the length of a save so that
// none can stop it half-way; and SIGXFSZ, so that a file-size limit fails
// the write (which the save reports) instead of killing the program.
class SignalHold {
  public:
    SignalHold() {
        sigemptyset(&held_);
        // Every signal that ends a run waits until both files are in a known
        // state; SIGXFSZ among them stays a failed write of the save.
        for (const EndingSignal& signal : endingSignals()) sigaddset(&held_, signal.number);
        ::sigprocmask(SIG_BLOCK, &held_, &previous_);
    }
    ~SignalHold() { release(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    // Waits up to `span` for a held signal: returns at once with the first
    // one that ends a run (release() returns it as well), or 0 once the span
    // has passed without one.
    int waitFor(std::chrono::nanoseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        for (;;) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds::zero()) return 0;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            const timespec wait{static_cast<time_t>(seconds.count()),
                                static_cast<long>((left - seconds).count())};
            int number = ::sigtimedwait(&held_, nullptr, &wait);
            if (number < 0 && errno == EINTR) continue;
            if (number < 0) return 0;
            if (number == SIGXFSZ) continue;
            if (ending_ == 0) ending_ = number;
            return number;
        }
    }

    // Takes every held signal that arrived and puts the mask back; returns
    // the first that ends a run, or 0.
    int release() {
        if (released_) return ending_;
        released_ = true;
        const timespec now{0, 0};
        for (;;) {
            int number = ::sigtimedwait(&held_, nullptr, &now);
            if (number < 0 && errno == EINTR) continue;
            if (number < 0) break;
            if (number != SIGXFSZ && ending_ == 0) ending_ = number;
        }
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
        return ending_;
    }

  private:
    sigset_t held_;
    sigset_t previous_;
    int ending_ = 0;
    bool released_ = false;
};

constexpr char kTempMark[] = ".quelm-";
constexpr std::size_t kTempSuffix = 6;
// What a temporary name adds to its target's: the dot before, the mark and
// the random letters after.
constexpr std::size_t kTempExtra = 1 + (sizeof kTempMark - 1) + kTempSuffix;

// The part of the target's name that its temporary names carry: the whole
// name where ".NAME.quelm-XXXXXX" fits in the longest name the folder takes,
// else the name's start cut to fit, so that a long name can still be saved.
std::string tempStem(const std::string& target, std::size_t nameMax) {
    if (target.size() + kTempExtra <= nameMax) return target;
    return target.substr(0, nameMax > kTempExtra ? nameMax - kTempExtra : 0);
}

std::string tempNameFor(const std::string& entry, std::size_t nameMax) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kTempSuffix] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        auto tick =
            static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(tick ^ static_cast<unsigned long>(::getpid()));
            tick /= 61;
        }
    }
    // Appended, not joined with operator+: g++ 12 at -O3 warns falsely
    // (-Wrestrict) about a literal put before a temporary string.
    std::string name = ".";
    name.append(tempStem(entry, nameMax)).append(kTempMark);
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

// Links the unnamed file open as `fd` into `dirFd` as `name`.
bool linkUnnamed(int fd, int dirFd, const std::string& name) {
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    // Without the capability AT_EMPTY_PATH asks for, the file's entry in
    // /proc links it all the same.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Opens the single name `name` in the folder `dir` as an O_PATH descriptor
// of whatever it is, a link included, following nothing: through openat2
// where the kernel has it, so that no link is resolved on the way at all,
// else through openat, which for one name with O_NOFOLLOW does the same.
int openHop(int dir, const std::string& name) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd = ::syscall(SYS_openat2, dir, name.c_str(), &how, sizeof how);
    // ENOSYS: an older kernel; EPERM: a sandbox that filters the call.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
#endif
    return ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

// The text of the link open as `fd` (an O_PATH descriptor of the link).
bool readLink(int fd, std::string& to) {
    std::vector<char> text(PATH_MAX);
    ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) == text.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    to.assign(text.data(), static_cast<std::size_t>(n));
    return true;
}

// The kernel's rule for following a link (fs.protected_symlinks), applied
// whatever that setting says: a link in a sticky world-writable folder (as
// /tmp) is followed only by its owner, or when the folder's owner made it.
bool mayFollow(const struct stat& link, const struct stat& folder) {
    if (link.st_uid == ::geteuid()) return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
    return folder.st_uid == link.st_uid;
}

// Whether `file` in the sticky `folder` is another user's that this one may
// not replace: a file that belongs to neither the user nor the folder's
// owner in a sticky world-writable folder is never opened for writing
// (fs.protected_regular, applied whatever that setting says, root included),
// and in any sticky folder only the file's owner, the folder's owner and
// root may rename over it.
bool strangerInStickyFolder(const struct stat& file, const struct stat& folder) {
    if ((folder.st_mode & S_ISVTX) == 0 || file.st_uid == ::geteuid()) return false;
    if ((folder.st_mode & S_IWOTH) != 0 && file.st_uid != folder.st_uid) return true;
    return folder.st_uid != ::geteuid() && ::geteuid() != 0;
}

// The mount that the descriptor lies on, as /proc tells it; -1 when unknown.
long long mountFromProc(int fd) {
    Fd info(::open(("/proc/self/fdinfo/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
    if (!info.valid()) return -1;
    char text[1024];
    ssize_t n = ::read(info.get(), text, sizeof text - 1);
    if (n <= 0) return -1;
    text[n] = '\0';
    const char* at = std::strstr(text, "mnt_id:");
    return at == nullptr ? -1 : std::strtoll(at + 7, nullptr, 10);
}

// Whether the file open as `file`, reached through the folder `folder`, is
// the root of a mount: a mount point, or a file bound over another with
// mount --bind, as containers do. A rename cannot replace it (EBUSY).
bool isMountRoot(int file, int folder) {
    struct statx fx {};
    if (::statx(file, "", AT_EMPTY_PATH, STATX_MNT_ID, &fx) == 0 &&
        (fx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (fx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    long long mine = mountFromProc(file), folders = mountFromProc(folder);
    if (mine >= 0 && folders >= 0) return mine != folders;
    struct stat a, b;
    return ::fstat(file, &a) == 0 && ::fstat(folder, &b) == 0 && a.st_dev != b.st_dev;
}

// Splits a path into its names and puts them on `names`, a stack whose
// back is walked next.
void pushNames(std::vector<std::string>& names, const std::string& path) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at) found.push_back(path.substr(at, end - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    names.insert(names.end(), found.rbegin(), found.rend());
}

// Permission bits and owner that a replacement takes.
struct Permissions {
    mode_t mode = 0;
    std::optional<std::pair<uid_t, gid_t>> owner;  // exactly these, or the save is refused
    // These where the user may give them; else this group alone; else no
    // group bits.
    std::optional<std::pair<uid_t, gid_t>> ownerIfAllowed;
};

// One file of a save: found, checked and then replaced, always through the
// descriptors its walk ended on.
class Target {
  public:
    Target(std::string named, std::string path)
        : named_(std::move(named)), asked_(std::move(path)) {}
    ~Target() {
        if (!tempName_.empty()) ::unlinkat(folder_.get(), tempName_.c_str(), 0);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    const std::string& named() const { return named_; }
    const std::string& landing() const { return landing_; }
    bool existed() const { return file_.valid(); }
    const struct stat& old() const { return old_; }
    std::string failure(const std::string& what) const { return named_ + ": " + what; }

    // Walks the path one name at a time on descriptors, as the kernel walks
    // it for an open that may create the file: a link is read from its own
    // descriptor and followed only where the kernel's rule for links in
    // shared folders lets this user follow it, judged from the link and its
    // folder as they were opened; anything else is refused. What the walk
    // ends on is held: the folder that holds the last name, that name, and
    // the file there if there is one. Every later step works on these, so
    // that no name is looked up twice. Nothing is created or changed. An
    // empty result is a go; otherwise the reason.
    std::string resolve() {
        file_.reset();
        folder_.reset();
        entry_.clear();
        landing_.clear();
        old_ = {};
        syncable_ = false;
        replaces_ = false;
        if (asked_.empty()) return failure(why(ENOENT));
        if (asked_.back() == '/') return failure("not a regular file");
        const bool absolute = asked_[0] == '/';
        Fd dir(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!dir.valid()) return failure(why(errno));
        std::string where = absolute ? "/" : "";
        std::vector<std::string> names;
        pushNames(names, asked_);
        for (int links = 0; !names.empty();) {
            const std::string name = std::move(names.back());
            names.pop_back();
            const bool last = names.empty();
            Fd at(openHop(dir.get(), name));
            if (!at.valid()) {
                if (errno != ENOENT || !last) return failure(why(errno));
                entry_ = name;  // missing: it is made in this folder
                break;
            }
            struct stat st;
            if (::fstat(at.get(), &st) != 0) return failure(why(errno));
            if (S_ISLNK(st.st_mode)) {
                struct stat folder;
                if (::fstat(dir.get(), &folder) != 0) return failure(why(errno));
                if (!mayFollow(st, folder))
                    return failure("a link that another user made in a shared folder");
                if (++links > 40) return failure(why(ELOOP));
                std::string to;
                if (!readLink(at.get(), to)) return failure(why(errno));
                if (to.empty()) return failure(why(ENOENT));
                if (last && to.back() == '/') return failure("not a regular file");
                if (to[0] == '/') {
                    dir.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    if (!dir.valid()) return failure(why(errno));
                    where = "/";
                }
                pushNames(names, to);
                if (names.empty()) return failure("not a regular file");  // a link to "/"
                continue;
            }
            if (last) {
                file_ = std::move(at);
                old_ = st;
                entry_ = name;
                break;
            }
            if (!S_ISDIR(st.st_mode)) return failure(why(ENOTDIR));
            dir = std::move(at);
            where += name + "/";
        }
        landing_ = where + entry_;
        // The folder opened for listing and syncing where it may be read:
        // "." names the folder itself, not a name in it.
        Fd readable(::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        syncable_ = readable.valid();
        folder_ = syncable_ ? std::move(readable) : std::move(dir);
        if (::fstat(folder_.get(), &folderStat_) != 0) return failure(why(errno));
        long longest = ::fpathconf(folder_.get(), _PC_NAME_MAX);
        nameMax_ = longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
        replaces_ = file_.valid();
        return {};
    }

    // Whether the file the walk found may be replaced, as opening it for
    // writing ("wb") would allow and a rename can do: a regular file that
    // this user may write (permissions, a read-only mount, an immutable
    // file), no mount point, and not another user's file in a sticky folder.
    // A missing file is made in the folder found. An empty result is a go.
    std::string check() const {
        if (!file_.valid()) return {};
        if (!S_ISREG(old_.st_mode)) return failure("not a regular file");
        if (isMountRoot(file_.get(), folder_.get()))
            return failure("a mount point, which a save cannot replace");
        if (strangerInStickyFolder(old_, folderStat_))
            return failure("another user's file in a sticky folder");
        if (int error = writeAccess(); error != 0) return failure(why(error));
        return {};
    }

    // The file the walk found, opened anew with `flags` (O_RDONLY or
    // O_WRONLY): through its entry in /proc, which reaches the file itself;
    // where /proc is missing, by its name in its folder, then taken only if
    // it is still the same file. -1 with errno set otherwise (ESTALE: no
    // longer the same file).
    int reopen(int flags) const {
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        int fd = ::open(self.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            fd = ::openat(folder_.get(), entry_.c_str(),
                          flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !sameFile(st, old_)) {
            ::close(fd);
            errno = ESTALE;
            return -1;
        }
        return fd;
    }

    // Whether the name in its folder still gives the file the walk found.
    bool stillNamed() const {
        struct stat now;
        return ::fstatat(folder_.get(), entry_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
               sameFile(now, old_);
    }

    // Whether both walks ended on the same name in the same folder.
    bool sameLanding(const Target& other) const {
        return entry_ == other.entry_ && sameFile(folderStat_, other.folderStat_);
    }

    // The file is to replace one put in place earlier in this save (a save
    // file that is its own backup), even where the walk found none.
    void willReplace() { replaces_ = true; }

    // Removes the temporary files that an earlier save of this target left
    // behind when it was killed: ours by name and owner, never a user's file.
    void removeLeftovers() const {
        if (!syncable_) return;
        int listFd = ::dup(folder_.get());
        if (listFd < 0) return;
        DIR* dir = ::fdopendir(listFd);
        if (dir == nullptr) {
            ::close(listFd);
            return;
        }
        std::vector<std::string> found;
        while (dirent* e = ::readdir(dir))
            if (isLeftoverTempName(e->d_name, entry_, nameMax_)) found.emplace_back(e->d_name);
        ::closedir(dir);
        for (const std::string& name : found) {
            struct stat st;
            if (::fstatat(folder_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                ::unlinkat(folder_.get(), name.c_str(), 0);
        }
    }

    // Writes the data into a temporary file in the target's folder, with the
    // owner and permission bits it is to have, and flushes it to disk. The
    // file has no name while it is written where the file system allows (a
    // crash leaves nothing); one that is to replace a file gets its
    // temporary name here, so that once the first file of the save is in
    // place only the renames are left.
    std::string stage(std::span<const std::uint8_t> data, const Permissions& perms,
                      const std::function<bool(FileStep)>& fails) {
        if (fails(FileStep::CreateTemp)) return failure("cannot create a temporary file");
        temp_.reset(::openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (temp_.valid() &&
            ::access(("/proc/self/fd/" + std::to_string(temp_.get())).c_str(), F_OK) != 0 &&
            ::geteuid() != 0) {
            // It could not be linked into place later.
            temp_.reset();
        }
        for (int tries = 0; !temp_.valid() && tries < 100; ++tries) {
            std::string name = tempNameFor(entry_, nameMax_);
            temp_.reset(::openat(folder_.get(), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (temp_.valid())
                tempName_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (!temp_.valid()) return failure(why(errno));

        // The owner first: changing it can clear the set-id bits.
        struct stat made;
        if (::fstat(temp_.get(), &made) != 0) return failure(why(errno));
        mode_t mode = perms.mode;
        if (perms.owner &&
            (made.st_uid != perms.owner->first || made.st_gid != perms.owner->second)) {
            if (fails(FileStep::SetOwner) ||
                ::fchown(temp_.get(), perms.owner->first, perms.owner->second) != 0)
                return failure("cannot keep the owner and group of the file it replaces");
        } else if (perms.ownerIfAllowed) {
            const auto [user, group] = *perms.ownerIfAllowed;
            bool groupSet = made.st_gid == group;
            if ((made.st_uid != user || !groupSet) && !fails(FileStep::SetOwner)) {
                if (::fchown(temp_.get(), user, group) == 0)
                    groupSet = true;
                else if (!groupSet)
                    groupSet = ::fchown(temp_.get(), static_cast<uid_t>(-1), group) == 0;
            }
            if (!groupSet) mode &= ~static_cast<mode_t>(S_IRWXG);
        }
        if (fails(FileStep::SetMode) || ::fchmod(temp_.get(), mode) != 0)
            return failure("cannot set its permissions");

        if (fails(FileStep::ShortWrite)) {
            writeAll(temp_.get(), data.data(), data.size() / 2);
            return failure(why(ENOSPC));
        }
        if (fails(FileStep::WriteError)) return failure(why(EIO));
        if (!writeAll(temp_.get(), data.data(), data.size())) return failure(why(errno));
        if (fails(FileStep::Sync) || ::fsync(temp_.get()) != 0)
            return failure(why(errno ? errno : EIO));

        for (int tries = 0; replaces_ && tempName_.empty() && tries < 100; ++tries) {
            std::string name = tempNameFor(entry_, nameMax_);
            if (linkUnnamed(temp_.get(), folder_.get(), name))
                tempName_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (replaces_ && tempName_.empty()) return failure(why(errno));
        return {};
    }

    // Puts the staged file in the target's place in one step, then makes
    // that durable. A file that was missing takes its name only if nothing
    // has taken it since the check. Returns the state the target is left in.
    FileState place(const std::function<bool(FileStep)>& fails, std::string& reason) {
        if (fails(FileStep::Place)) {
            reason = failure("cannot be replaced");
            return FileState::AsBefore;
        }
        bool placed = false;
        if (replaces_) {
            placed =
                ::renameat(folder_.get(), tempName_.c_str(), folder_.get(), entry_.c_str()) == 0;
        } else if (tempName_.empty()) {
            placed = linkUnnamed(temp_.get(), folder_.get(), entry_);
        } else {
            placed = ::renameat2(folder_.get(), tempName_.c_str(), folder_.get(), entry_.c_str(),
                                 RENAME_NOREPLACE) == 0;
            // A file system without that flag: the link does the same.
            if (!placed && errno == EINVAL &&
                ::linkat(folder_.get(), tempName_.c_str(), folder_.get(), entry_.c_str(), 0) == 0) {
                ::unlinkat(folder_.get(), tempName_.c_str(), 0);
                placed = true;
            }
        }
        if (!placed) {
            reason = failure(errno == EEXIST ? "changed while it was checked" : why(errno));
            return FileState::AsBefore;
        }
        tempName_.clear();
        return synced(fails, reason);
    }

  private:
    // 0 when this user may open the file the walk found for writing, as the
    // kernel judges it, asked of the file itself and not of its name;
    // otherwise why not.
    int writeAccess() const {
#ifdef SYS_faccessat2
        if (::syscall(SYS_faccessat2, file_.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0)
            return 0;
        // ENOSYS and EINVAL: an older kernel; EPERM may also be a sandbox
        // that filters the call, so an open decides.
        if (errno != ENOSYS && errno != EINVAL && errno != EPERM) return errno;
#endif
        Fd writable(reopen(O_WRONLY));
        if (!writable.valid()) return errno == ESTALE ? EAGAIN : errno;
        return 0;
    }

    FileState synced(const std::function<bool(FileStep)>& fails, std::string& reason) {
        // File systems that cannot sync a folder say EINVAL; the data is in
        // place all the same.
        if (fails(FileStep::SyncFolder) ||
            (syncable_ && ::fsync(folder_.get()) != 0 && errno != EINVAL && errno != EROFS)) {
            reason = failure("its folder could not be synced");
            return FileState::NotDurable;
        }
        return FileState::Replaced;
    }

    std::string named_;    // as the editor names it, for the report
    std::string asked_;    // as resolved on the disk
    std::string landing_;  // where the data goes, links followed: for the test seam
    Fd folder_;            // the folder that holds the target
    struct stat folderStat_ {};
    std::string entry_;  // the target's name in that folder
    std::size_t nameMax_ = NAME_MAX;
    bool syncable_ = false;
    Fd file_;  // the file found there (O_PATH), if any
    struct stat old_ {};
    bool replaces_ = false;  // a rename puts it in place
    Fd temp_;
    std::string tempName_;  // a temporary file of ours that has a name
};

// The save file, open and locked (flock) for the length of a save, so that
// two editors cannot interleave their saves.
class SaveLock {
  public:
    // Finds the save file (`save`'s walk) and locks it, waiting up to ten
    // seconds for another holder to let go; a signal that ends a run ends
    // the wait at once. An empty result is a go (also when the file is
    // missing); otherwise the reason.
    std::string take(Target& save, SignalHold& hold, bool fail) {
        if (fail) return save.failure("locked by another program");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::string reason = save.resolve();
            if (!reason.empty() || !save.existed()) return reason;
            // A FIFO or a device is never opened: neither can block the
            // editor or act on being opened.
            if (!S_ISREG(save.old().st_mode)) return save.failure("not a regular file");
            fd_.reset(save.reopen(O_RDONLY));
            if (!fd_.valid())
                return save.failure(errno == ESTALE ? "changed while it was checked" : why(errno));
            int locked = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
            if (locked != 0 && errno != EWOULDBLOCK && errno != EINTR) {
                // A file system without locks: the comparison still guards it.
                return {};
            }
            // The holder may have replaced the file meanwhile: the lock must
            // be on the file its name gives now.
            if (locked == 0 && save.stillNamed()) return {};
            fd_.reset();
            if (std::chrono::steady_clock::now() > deadline)
                return save.failure("locked by another program");
            if (hold.waitFor(std::chrono::milliseconds(5)) != 0)
                return save.failure("ended while waiting for another program's lock");
        }
    }
    bool present() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }

  private:
    Fd fd_;
};

bool sameOwner(const struct stat& a, const struct stat& b) {
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid;
}

}  // namespace

namespace {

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

bool isLeftoverTempName(const std::string& entry, const std::string& target, std::size_t nameMax) {
    std::string start = ".";
    start.append(tempStem(target, nameMax)).append(kTempMark);
    if (entry.size() != start.size() + kTempSuffix || entry.compare(0, start.size(), start) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(start.size()), entry.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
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
    const std::string& resolved = path;
    int fd = openRegular(resolved, O_RDONLY, st);
    if (fd < 0) {
        readFailed(resolved, errno);
        return std::nullopt;
    }
    // A read error part-way would pass a damaged copy off as a short file.
    std::optional<std::size_t> have = readFrom(fd, into, capacity);
    if (!have) readFailed(resolved, errno);
    ::close(fd);
    return have;
}

std::optional<std::size_t> PosixFileAccess::readDocument(const std::string& path,
                                                         std::uint8_t* into, std::size_t capacity) {
    const std::string& resolved = path;
    int fd = ::open(resolved.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        readFailed(resolved, errno);
        return std::nullopt;
    }
    std::optional<std::size_t> have = readFrom(fd, into, capacity, ReadAt::Stream);
    if (!have) readFailed(resolved, errno);
    ::close(fd);
    return have;
}

std::optional<std::size_t> PosixFileAccess::readStandardInput(std::uint8_t* into,
                                                              std::size_t capacity) {
    return readFrom(STDIN_FILENO, into, capacity, ReadAt::Stream);
}

SaveReport PosixFileAccess::saveFiles(const SaveRequest& request) {
    SignalHold hold;
    SaveReport report;
    auto finish = [&](SaveOutcome outcome) {
        report.outcome = outcome;
        // Said after the run, so looked at as the run ends.
        if (outcome == SaveOutcome::NotSaved && report.backup == FileState::AsBefore) {
            struct stat st;
            report.backupMissing =
                ::lstat(resolveDosPath(request.backupPath).c_str(), &st) != 0 && errno == ENOENT;
        }
        report.heldSignal = hold.release();
        return report;
    };

    const std::string savePath = request.savePath;
    const std::string backupPath = request.backupPath;
    Target save(request.savePath, savePath);
    SaveLock lock;
    report.reason = lock.take(save, hold, fails(FileStep::Lock, savePath));
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);

    // Someone else (the game, another editor) may have written the file
    // since it was read: then nothing is written here, and the caller asks.
    if (lock.present()) {
        // One byte past the expected length tells a longer file; only such a
        // file is read again to the whole capacity, to be reported.
        std::vector<std::uint8_t> now(std::min(request.expected.size() + 1, request.readCapacity));
        std::optional<std::size_t> got = readFrom(lock.fd(), now.data(), now.size());
        if (got && *got == now.size() && now.size() < request.readCapacity) {
            now.resize(request.readCapacity);
            got = readFrom(lock.fd(), now.data(), now.size());
        }
        if (!got) {
            report.reason = request.savePath + ": " + why(errno);
            return finish(SaveOutcome::NotSaved);
        }
        now.resize(*got);
        if (!std::equal(now.begin(), now.end(), request.expected.begin(), request.expected.end())) {
            report.found = std::move(now);
            return finish(SaveOutcome::ChangedOnDisk);
        }
    }

    // Every check for both files before the first byte of either is written.
    Target backup(request.backupPath, backupPath);
    report.reason = backup.resolve();
    for (const Target* t : {&backup, &save})
        if (report.reason.empty()) report.reason = t->check();
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);
    // A backup that is the save file under another name, through a link,
    // would take the edits and lose the file it keeps. A save file named as
    // its own backup is written twice, as asked; a hard link is a file of
    // its own once the backup replaces it.
    if (backup.sameLanding(save)) {
        if (backupPath != savePath) {
            report.reason = backup.failure("the same file as " + request.savePath +
                                           " through a link, so it cannot keep it");
            return finish(SaveOutcome::NotSaved);
        }
        save.willReplace();
    }
    backup.removeLeftovers();
    save.removeLeftovers();

    // A replaced save file keeps its owner and bits. The backup is owned like
    // the save file and has its bits, whoever owned the file it replaces, so
    // that nobody reads or writes it who may not read or write the save
    // file; where its group cannot be given, it has no group bits. An old
    // backup of the save file's owner and group keeps any bits it lacked.
    const mode_t fresh = 0666 & ~currentUmask();
    Permissions savePerms, backupPerms;
    if (save.existed()) {
        const struct stat& old = save.old();
        savePerms.mode = old.st_mode & 07777;
        savePerms.owner = std::pair(old.st_uid, old.st_gid);
        backupPerms.mode = old.st_mode & 0777;
        backupPerms.ownerIfAllowed = std::pair(old.st_uid, old.st_gid);
        if (backup.existed() && sameOwner(backup.old(), old))
            backupPerms.mode &= backup.old().st_mode;
    } else {
        savePerms.mode = fresh;
        backupPerms.mode = fresh;
    }

    auto stepFails = [this](const Target& t) {
        return [this, &t](FileStep step) { return fails(step, t.landing()); };
    };
    report.reason = backup.stage(request.backupData, backupPerms, stepFails(backup));
    if (report.reason.empty())
        report.reason = save.stage(request.saveData, savePerms, stepFails(save));
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);

    report.backup = backup.place(stepFails(backup), report.reason);
    if (report.backup != FileState::Replaced) return finish(SaveOutcome::NotSaved);
    report.save = save.place(stepFails(save), report.reason);
    if (report.save != FileState::Replaced) return finish(SaveOutcome::NotSaved);
    return finish(SaveOutcome::Saved);
}
