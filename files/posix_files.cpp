#include "files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>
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

std::string baseOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

// Opens `path` with `flags` (O_RDONLY or O_WRONLY) only when, its links
// followed by the kernel, it is a regular file: a FIFO or a device is never
// opened, so neither can block the editor or act on being opened. -1 with
// errno set otherwise (EINVAL for a file that is not regular).
int openRegular(const std::string& path, int flags, struct stat& st) {
    int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0) return -1;
    struct stat seen;
    bool regular = ::fstat(probe, &seen) == 0 && S_ISREG(seen.st_mode);
    ::close(probe);
    if (!regular) {
        errno = EINVAL;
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

// The signals that end a run, held back for the length of a save so that
// none can stop it half-way; and SIGXFSZ, so that a file-size limit fails
// the write (which the save reports) instead of killing the program.
class SignalHold {
  public:
    SignalHold() {
        sigemptyset(&held_);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) sigaddset(&held_, number);
        ::sigprocmask(SIG_BLOCK, &held_, &previous_);
    }
    ~SignalHold() { release(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    // Takes every held signal that arrived and puts the mask back; returns
    // the first that ends a run, or 0.
    int release() {
        if (released_) return 0;
        released_ = true;
        int ending = 0;
        const timespec now{0, 0};
        for (;;) {
            int number = ::sigtimedwait(&held_, nullptr, &now);
            if (number < 0 && errno == EINTR) continue;
            if (number < 0) break;
            if (number != SIGXFSZ && ending == 0) ending = number;
        }
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
        return ending;
    }

  private:
    sigset_t held_;
    sigset_t previous_;
    bool released_ = false;
};

constexpr char kTempMark[] = ".quelm-";
constexpr std::size_t kTempSuffix = 6;

std::string tempNameFor(const std::string& entry) {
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
    std::string name = "." + entry + kTempMark;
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

// Permission bits and owner that a replacement takes.
struct Permissions {
    mode_t mode = 0;
    std::optional<std::pair<uid_t, gid_t>> owner;  // exactly these, or the save is refused
    std::optional<gid_t> groupIfAllowed;           // this group, or no group bits
};

// One file of a save, checked and then replaced.
class Target {
  public:
    Target(std::string named, std::string path)
        : named_(std::move(named)), asked_(std::move(path)) {}
    ~Target() {
        if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
        if (tempFd_ >= 0) ::close(tempFd_);
        if (dirFd_ >= 0) ::close(dirFd_);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    const std::string& named() const { return named_; }
    const std::string& landing() const { return landing_; }
    bool existed() const { return exists_; }
    const struct stat& old() const { return old_; }
    std::string failure(const std::string& what) const { return named_ + ": " + what; }

    // Finds where a write to the path lands and whether the kernel would let
    // it be opened for writing there, as "wb" opens it: links are followed
    // only as the kernel follows them (fs.protected_symlinks), an existing
    // file must be regular and writable (permissions, fs.protected_regular),
    // and a missing one is created in a folder that must exist. Nothing is
    // created or changed. An empty result is a go; otherwise the reason.
    std::string check() {
        int probe = ::open(asked_.c_str(), O_PATH | O_CLOEXEC);
        if (probe >= 0) {
            bool ok = ::fstat(probe, &old_) == 0;
            ::close(probe);
            if (!ok) return failure(why(errno));
            if (!S_ISREG(old_.st_mode)) return failure("not a regular file");
            exists_ = true;
            int writable = ::open(asked_.c_str(),
                                  O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
            if (writable < 0) return failure(why(errno));
            struct stat opened;
            ok = ::fstat(writable, &opened) == 0 && sameFile(opened, old_);
            ::close(writable);
            if (!ok) return failure("changed while it was checked");
        } else if (errno != ENOENT) {
            return failure(why(errno));
        }
        // The name of the file the kernel reached: the data goes there, and
        // any link on the way stays a link.
        landing_ = asked_;
        for (int hops = 0;; ++hops) {
            struct stat st;
            if (::lstat(landing_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
            if (hops == 40) return failure(why(ELOOP));
            std::vector<char> link(PATH_MAX + 1);
            ssize_t n = ::readlink(landing_.c_str(), link.data(), PATH_MAX);
            if (n <= 0) return failure(why(errno));
            std::string to(link.data(), static_cast<std::size_t>(n));
            landing_ = to[0] == '/' ? to : folderOf(landing_) + "/" + to;
        }
        struct stat now;
        bool present = ::lstat(landing_.c_str(), &now) == 0;
        if (present != exists_ || (exists_ && !sameFile(now, old_)))
            return failure("changed while it was checked");
        entry_ = baseOf(landing_);
        const std::string folder = folderOf(landing_);
        dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        syncable_ = dirFd_ >= 0;
        // A folder that may be written but not listed can still take the file.
        if (dirFd_ < 0) dirFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd_ < 0) return failure(why(errno));
        return {};
    }

    // Removes the temporary files that an earlier save of this target left
    // behind when it was killed: ours by name and owner, never a user's file.
    void removeLeftovers() const {
        if (!syncable_) return;
        int listFd = ::dup(dirFd_);
        if (listFd < 0) return;
        DIR* dir = ::fdopendir(listFd);
        if (dir == nullptr) {
            ::close(listFd);
            return;
        }
        std::vector<std::string> found;
        while (dirent* e = ::readdir(dir))
            if (isLeftoverTempName(e->d_name, entry_)) found.emplace_back(e->d_name);
        ::closedir(dir);
        for (const std::string& name : found) {
            struct stat st;
            if (::fstatat(dirFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                ::unlinkat(dirFd_, name.c_str(), 0);
        }
    }

    // Writes the data into a temporary file in the target's folder, with the
    // owner and permission bits it is to have, and flushes it to disk. The
    // file has no name where the file system allows (a crash leaves
    // nothing); elsewhere a name that the next save removes.
    std::string stage(std::span<const std::uint8_t> data, const Permissions& perms,
                      const std::function<bool(FileStep)>& fails) {
        if (fails(FileStep::CreateTemp)) return failure("cannot create a temporary file");
        tempFd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (tempFd_ >= 0 &&
            ::access(("/proc/self/fd/" + std::to_string(tempFd_)).c_str(), F_OK) != 0 &&
            ::geteuid() != 0) {
            // It could not be linked into place later.
            ::close(tempFd_);
            tempFd_ = -1;
        }
        for (int tries = 0; tempFd_ < 0 && tries < 100; ++tries) {
            std::string name = tempNameFor(entry_);
            tempFd_ = ::openat(dirFd_, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (tempFd_ >= 0)
                tempName_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (tempFd_ < 0) return failure(why(errno));

        // The owner first: changing it can clear the set-id bits.
        struct stat made;
        if (::fstat(tempFd_, &made) != 0) return failure(why(errno));
        mode_t mode = perms.mode;
        if (perms.owner &&
            (made.st_uid != perms.owner->first || made.st_gid != perms.owner->second)) {
            if (fails(FileStep::SetOwner) ||
                ::fchown(tempFd_, perms.owner->first, perms.owner->second) != 0)
                return failure("cannot keep the owner and group of the file it replaces");
        } else if (perms.groupIfAllowed && made.st_gid != *perms.groupIfAllowed) {
            if (fails(FileStep::SetOwner) ||
                ::fchown(tempFd_, static_cast<uid_t>(-1), *perms.groupIfAllowed) != 0)
                mode &= ~static_cast<mode_t>(S_IRWXG);
        }
        if (fails(FileStep::SetMode) || ::fchmod(tempFd_, mode) != 0)
            return failure("cannot set its permissions");

        if (fails(FileStep::ShortWrite)) {
            writeAll(tempFd_, data.data(), data.size() / 2);
            return failure(why(ENOSPC));
        }
        if (fails(FileStep::WriteError)) return failure(why(EIO));
        if (!writeAll(tempFd_, data.data(), data.size())) return failure(why(errno));
        if (fails(FileStep::Sync) || ::fsync(tempFd_) != 0)
            return failure(why(errno ? errno : EIO));
        return {};
    }

    // Puts the staged file in the target's place in one step, then makes
    // that durable. Returns the state the target is left in.
    FileState place(const std::function<bool(FileStep)>& fails, std::string& reason) {
        if (fails(FileStep::Place)) {
            reason = failure("cannot be replaced");
            return FileState::AsBefore;
        }
        if (tempName_.empty()) {
            // A missing target takes the file at once; an existing one is
            // replaced by a rename, which needs a name to rename from.
            if (!exists_ && linkUnnamed(tempFd_, dirFd_, entry_)) return synced(fails, reason);
            for (int tries = 0; tempName_.empty() && tries < 100; ++tries) {
                std::string name = tempNameFor(entry_);
                if (linkUnnamed(tempFd_, dirFd_, name))
                    tempName_ = name;
                else if (errno != EEXIST)
                    break;
            }
            if (tempName_.empty()) {
                reason = failure(why(errno));
                return FileState::AsBefore;
            }
        }
        if (::renameat(dirFd_, tempName_.c_str(), dirFd_, entry_.c_str()) != 0) {
            reason = failure(why(errno));
            return FileState::AsBefore;
        }
        tempName_.clear();
        return synced(fails, reason);
    }

  private:
    FileState synced(const std::function<bool(FileStep)>& fails, std::string& reason) {
        // File systems that cannot sync a folder say EINVAL; the data is in
        // place all the same.
        if (fails(FileStep::SyncFolder) ||
            (syncable_ && ::fsync(dirFd_) != 0 && errno != EINVAL && errno != EROFS)) {
            reason = failure("its folder could not be synced");
            return FileState::NotDurable;
        }
        return FileState::Replaced;
    }

    std::string named_;    // as the editor names it, for the report
    std::string asked_;    // as resolved on the disk
    std::string landing_;  // where the data goes: links followed
    std::string entry_;    // its name in its folder
    int dirFd_ = -1;
    bool syncable_ = false;
    bool exists_ = false;
    struct stat old_ {};
    int tempFd_ = -1;
    std::string tempName_;  // a temporary file of ours that has a name
};

// The save file, open and locked (flock) for the length of a save, so that
// two editors cannot interleave their saves.
class SaveLock {
  public:
    ~SaveLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Opens and locks the file at `path`, waiting a while for another holder
    // to let go. An empty result is a go (also when the file is missing);
    // otherwise the reason.
    std::string take(const std::string& named, const std::string& path, bool fail) {
        if (fail) return named + ": locked by another program";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            fd_ = openRegular(path, O_RDONLY, st_);
            if (fd_ < 0) {
                if (errno == ENOENT) return {};
                return named + ": " + (errno == EINVAL ? "not a regular file" : why(errno));
            }
            int locked = ::flock(fd_, LOCK_EX | LOCK_NB);
            if (locked != 0 && errno != EWOULDBLOCK && errno != EINTR) {
                // A file system without locks: the comparison still guards it.
                return {};
            }
            if (locked == 0) {
                // The holder may have replaced the file meanwhile: the lock
                // must be on the file now at the path.
                struct stat now;
                if (::stat(path.c_str(), &now) == 0 && sameFile(now, st_)) return {};
            }
            ::close(fd_);
            fd_ = -1;
            if (std::chrono::steady_clock::now() > deadline)
                return named + ": locked by another program";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    bool present() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const struct stat& stat() const { return st_; }

  private:
    int fd_ = -1;
    struct stat st_ {};
};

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

bool isLeftoverTempName(const std::string& entry, const std::string& target) {
    const std::string start = "." + target + kTempMark;
    if (entry.size() != start.size() + kTempSuffix || entry.compare(0, start.size(), start) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(start.size()), entry.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::optional<std::size_t> PosixFileAccess::readFile(const std::string& path, std::uint8_t* into,
                                                     std::size_t capacity) {
    struct stat st;
    int fd = openRegular(resolveDosPath(path), O_RDONLY, st);
    if (fd < 0) return std::nullopt;
    // A read error part-way would pass a damaged copy off as a short file.
    std::optional<std::size_t> have = readFrom(fd, into, capacity);
    ::close(fd);
    return have;
}

std::optional<std::size_t> PosixFileAccess::readDocument(const std::string& path,
                                                         std::uint8_t* into, std::size_t capacity) {
    int fd = ::open(resolveDosPath(path).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::size_t> have = readFrom(fd, into, capacity, ReadAt::Stream);
    ::close(fd);
    return have;
}

SaveReport PosixFileAccess::saveFiles(const SaveRequest& request) {
    SignalHold hold;
    SaveReport report;
    auto finish = [&](SaveOutcome outcome) {
        report.outcome = outcome;
        report.heldSignal = hold.release();
        return report;
    };

    const std::string savePath = resolveDosPath(request.savePath);
    SaveLock lock;
    report.reason = lock.take(request.savePath, savePath, fails(FileStep::Lock, savePath));
    if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);

    // Someone else (the game, another editor) may have written the file
    // since it was read: then nothing is written here, and the caller asks.
    if (lock.present()) {
        std::vector<std::uint8_t> now(request.readCapacity);
        std::optional<std::size_t> got = readFrom(lock.fd(), now.data(), now.size());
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
    Target backup(request.backupPath, resolveDosPath(request.backupPath));
    Target save(request.savePath, savePath);
    for (Target* t : {&backup, &save}) {
        report.reason = t->check();
        if (!report.reason.empty()) return finish(SaveOutcome::NotSaved);
    }
    backup.removeLeftovers();
    save.removeLeftovers();

    // A replaced file keeps its owner and bits. A new backup takes the save
    // file's bits and group, and the backup is never readable by more than
    // the save file it copies.
    const mode_t fresh = 0666 & ~currentUmask();
    Permissions savePerms, backupPerms;
    if (save.existed()) {
        savePerms.mode = save.old().st_mode & 07777;
        savePerms.owner = std::pair(save.old().st_uid, save.old().st_gid);
    } else {
        savePerms.mode = fresh;
    }
    const mode_t saveBits = save.existed() ? save.old().st_mode & 0777 : fresh;
    if (backup.existed()) {
        backupPerms.mode = backup.old().st_mode & saveBits;
        backupPerms.owner = std::pair(backup.old().st_uid, backup.old().st_gid);
    } else {
        backupPerms.mode = saveBits;
        if (save.existed()) backupPerms.groupIfAllowed = save.old().st_gid;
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
