#include "files/replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "files/file_attributes.h"
#include "platform/posix/write_all.h"

// The system's own source of random bytes where its headers have one; else
// the temporary names take theirs from the clock and the process, as when
// the call fails.
#if __has_include(<sys/random.h>)
#include <sys/random.h>
#define QUELM_HAVE_GETRANDOM 1
#endif

namespace {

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

bool randomBytes(unsigned char* into, std::size_t size) {
#ifdef QUELM_HAVE_GETRANDOM
    return ::getrandom(into, size, 0) == static_cast<ssize_t>(size);
#else
    (void)into;
    (void)size;
    return false;
#endif
}

std::string tempNameFor(const std::string& entry, std::size_t nameMax) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kTempSuffix] = {};
    if (!randomBytes(random, sizeof random)) {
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

// Permission bits as chmod takes them: "2670".
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Links the unnamed file open as `fd` into `dirFd` as `name`.
bool linkUnnamed(int fd, int dirFd, const std::string& name) {
#ifdef AT_EMPTY_PATH
    if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
#endif
    // Without the capability AT_EMPTY_PATH asks for, the file's entry in
    // /proc links it all the same.
    return ::linkat(AT_FDCWD, procSelfFd(fd).c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Every file a save has made or taken out of a target's place is locked
// (flock) from the moment it has it until the save ends; a killed save's
// locks die with it. So a save that finds a file under a temporary name
// tells a live save's file from a leftover, and one that opens the save
// file once a live save has put its new file there waits for that save to
// end, as it waits for the old file's lock. Never waited for: false when
// another holds the lock. A file system without locks has no such mark,
// and every file counts as free, as the save file does (SaveLock).
bool lockForThisSave(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Whether `name` in the folder `dirFd` still gives the file open as `fd`.
bool stillNames(int dirFd, const std::string& name, int fd) {
    struct stat named, open;
    return ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && sameFile(named, open);
}

// Creates the unnamed file that `stage` writes in the folder `dirFd`, where
// the file system makes one (O_TMPFILE) and it can be linked into place
// later; else -1, and the caller names its file itself.
int openUnnamed(int dirFd) {
#ifdef O_TMPFILE
    int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Without /proc, it could not be linked into place later.
    if (fd >= 0 && ::access(procSelfFd(fd).c_str(), F_OK) != 0 && ::geteuid() != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)dirFd;
    return -1;
#endif
}

// Puts the named temporary file `from` in place of `to`, a name that must
// still be free, in one step.
bool renameNoReplace(int dirFd, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
#endif
    // A file system (or a system) without that flag: the link does the same.
    if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) return false;
    ::unlinkat(dirFd, from.c_str(), 0);
    return true;
}

// Trades the places of the names `a` and `b` of the folder `dirFd` in one
// step; false with errno set where the system or the file system cannot.
bool exchangeNames(int dirFd, const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(dirFd, a.c_str(), dirFd, b.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)dirFd;
    (void)a;
    (void)b;
    errno = EINVAL;
    return false;
#endif
}

}  // namespace

std::string temporaryNameFor(const std::string& entry, std::size_t nameMax) {
    return tempNameFor(entry, nameMax);
}

bool isLeftoverTempName(const std::string& entry, const std::string& target, std::size_t nameMax) {
    std::string start = ".";
    start.append(tempStem(target, nameMax)).append(kTempMark);
    if (entry.size() != start.size() + kTempSuffix || entry.compare(0, start.size(), start) != 0)
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(start.size()), entry.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

Replacement::~Replacement() {
    if (!tempName_.empty()) ::unlinkat(target_.folder(), tempName_.c_str(), 0);
}

void Replacement::removeLeftovers() const {
    if (!target_.syncable()) return;
    const int folder = target_.folder();
    const std::vector<std::string> found = namesIn(folder, [this](const std::string& name) {
        return isLeftoverTempName(name, target_.entry(), target_.nameMax());
    });
    for (const std::string& name : found) {
        struct stat st;
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // Only a file whose lock can be had: a live save holds its own
        // (lockForThisSave). One that cannot be opened is left alone too.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Fd file(::openat(folder, name.c_str(), O_RDONLY | flags));
        if (!file.valid()) file.reset(::openat(folder, name.c_str(), O_WRONLY | flags));
        struct stat opened;
        if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !sameFile(opened, st) ||
            !lockForThisSave(file.get()))
            continue;
        // The name must still give the file whose lock was had.
        if (stillNames(folder, name, file.get())) ::unlinkat(folder, name.c_str(), 0);
    }
}

std::string Replacement::stage(std::span<const std::uint8_t> data, const Permissions& perms,
                               const StepFails& fails) {
    const int folder = target_.folder();
    if (fails(FileStep::CreateTemp)) return target_.failure("cannot create a temporary file");
    // Locked before it has a name, where it can be made unnamed: no other
    // save can have it first.
    temp_.reset(openUnnamed(folder));
    if (temp_.valid()) lockForThisSave(temp_.get());
    for (int tries = 0; !temp_.valid() && tries < 100; ++tries) {
        std::string name = tempNameFor(target_.entry(), target_.nameMax());
        Fd made(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0600));
        if (!made.valid()) {
            if (errno != EEXIST) break;
            continue;
        }
        // Named before it is locked: another save may have taken it for a
        // leftover in that instant, and removed it. A new name then.
        if (!lockForThisSave(made.get()) || !stillNames(folder, name, made.get())) {
            errno = EEXIST;
            continue;
        }
        temp_ = std::move(made);
        tempName_ = name;
    }
    if (!temp_.valid()) return target_.failure(why(errno));

    // The owner first: changing it can clear the set-ID bits.
    struct stat made;
    if (::fstat(temp_.get(), &made) != 0) return target_.failure(why(errno));
    mode_t mode = perms.mode;
    if (perms.owner && (made.st_uid != perms.owner->first || made.st_gid != perms.owner->second)) {
        if (fails(FileStep::SetOwner) ||
            ::fchown(temp_.get(), perms.owner->first, perms.owner->second) != 0)
            return target_.failure("cannot keep the owner and group of the file it replaces");
    } else if (perms.ownerIfAllowed) {
        const auto [user, group] = *perms.ownerIfAllowed;
        bool userSet = made.st_uid == user, groupSet = made.st_gid == group;
        if ((!userSet || !groupSet) && !fails(FileStep::SetOwner)) {
            if (::fchown(temp_.get(), user, group) == 0)
                userSet = groupSet = true;
            else if (!groupSet)
                groupSet = ::fchown(temp_.get(), static_cast<uid_t>(-1), group) == 0;
        }
        // A set-ID bit means the user or group it was given with, or nothing.
        if (!userSet) mode &= ~static_cast<mode_t>(S_ISUID);
        if (!groupSet) mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID | S_ISUID);
    }

    if (fails(FileStep::ShortWrite)) {
        writeAll(temp_.get(), data.data(), data.size() / 2);
        return target_.failure(why(ENOSPC));
    }
    if (fails(FileStep::WriteError)) return target_.failure(why(EIO));
    if (!writeAll(temp_.get(), data.data(), data.size())) return target_.failure(why(errno));

    if (perms.carryFrom >= 0) {
        std::string refused =
            fails(FileStep::Carry) ? why(ENOTSUP) : carryAttributes(perms.carryFrom, temp_.get());
        if (!refused.empty())
            return target_.failure(
                "cannot carry over the access control list and extended "
                "attributes of the file as read (" +
                refused + ")");
    }
    // After the last write and the list, either of which may change them.
    if (fails(FileStep::SetMode) || ::fchmod(temp_.get(), mode) != 0)
        return target_.failure("cannot set its permissions");
    struct stat given;
    if (::fstat(temp_.get(), &given) != 0) return target_.failure(why(errno));
    if ((given.st_mode & 07777) != mode)
        return target_.failure("cannot keep its permissions " + octal(mode) + " (it got " +
                               octal(given.st_mode & 07777) + ")");
    if (fails(FileStep::Sync) || ::fsync(temp_.get()) != 0)
        return target_.failure(why(errno ? errno : EIO));

    for (int tries = 0; replaces_ && tempName_.empty() && tries < 100; ++tries) {
        std::string name = tempNameFor(target_.entry(), target_.nameMax());
        if (linkUnnamed(temp_.get(), folder, name))
            tempName_ = name;
        else if (errno != EEXIST)
            break;
    }
    if (replaces_ && tempName_.empty()) return target_.failure(why(errno));
    return {};
}

FileState Replacement::place(const StepFails& fails, std::string& reason) {
    if (!put(false, fails, reason)) return FileState::AsBefore;
    return synced(fails, reason);
}

bool Replacement::put(bool exchange, const StepFails& fails, std::string& reason) {
    const int folder = target_.folder();
    const std::string& entry = target_.entry();
    if (fails(FileStep::Place)) {
        reason = target_.failure("cannot be replaced");
        return false;
    }
    // Why the exchange did not happen: ENOENT, the name is free now and is
    // taken as a missing file's; anything else (EINVAL, a file system that
    // cannot exchange; ENOSYS, an older kernel), a rename puts it in place.
    int refused = 0;
    if (replaces_ && exchange) {
        holdReplaced();
        if (fails(FileStep::Exchange)) {
            refused = EINVAL;
        } else if (exchangeNames(folder, tempName_, entry)) {
            placed_ = exchanged_ = true;
            return true;
        } else {
            refused = errno;
        }
    }
    bool placed = false;
    if (replaces_ && refused != ENOENT)
        placed = ::renameat(folder, tempName_.c_str(), folder, entry.c_str()) == 0;
    else if (tempName_.empty())
        placed = tookFreeName_ = linkUnnamed(temp_.get(), folder, entry);
    else
        placed = tookFreeName_ = renameNoReplace(folder, tempName_, entry);
    if (!placed) {
        reason = target_.failure(errno == EEXIST ? "changed while it was checked" : why(errno));
        return false;
    }
    tempName_.clear();
    placed_ = true;
    return true;
}

void Replacement::holdReplaced() {
    // A link at the target's name is never opened, nor is anything but a
    // regular file. One that cannot be read, or whose lock another holds
    // (this save's own lock on the save file among them), goes unlocked.
    if (!target_.existed() || !S_ISREG(target_.old().st_mode) || replacedHeld_.valid()) return;
    Fd file(target_.reopen(O_RDONLY));
    if (file.valid() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
        replacedHeld_ = std::move(file);
}

bool Replacement::displacedIs(const struct stat& file) const {
    struct stat st;
    return exchanged_ && !tempName_.empty() &&
           ::fstatat(target_.folder(), tempName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(st, file);
}

int Replacement::openDisplaced() const {
    if (!exchanged_ || tempName_.empty()) return -1;
    return ::openat(target_.folder(), tempName_.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool Replacement::putBack(std::string& reason) {
    if (!placed_) return true;
    const int folder = target_.folder();
    const std::string& entry = target_.entry();
    bool back = false;
    if (exchanged_) {
        back = exchangeNames(folder, tempName_, entry);
        if (!back) {
            reason = target_.failure("could not be put back: the file it replaced is " + tempName_ +
                                     " beside it");
            tempName_.clear();  // kept, not removed
        }
    } else if (tookFreeName_) {
        // Only the file put there: whoever took the name since keeps it.
        struct stat mine, there;
        back = ::fstat(temp_.get(), &mine) == 0 &&
               ::fstatat(folder, entry.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
               sameFile(mine, there) && ::unlinkat(folder, entry.c_str(), 0) == 0;
        if (!back) reason = target_.failure("could not be taken back");
    } else {
        reason = target_.failure("replaced by a rename, which cannot be taken back");
    }
    if (!back) return false;
    placed_ = exchanged_ = tookFreeName_ = false;
    if (target_.syncable()) ::fsync(folder);
    return true;
}

FileState Replacement::synced(const StepFails& fails, std::string& reason) {
    // File systems that cannot sync a folder say EINVAL; the data is in
    // place all the same.
    if (fails(FileStep::SyncFolder) || (target_.syncable() && ::fsync(target_.folder()) != 0 &&
                                        errno != EINVAL && errno != EROFS)) {
        reason = target_.failure("its folder could not be synced");
        return FileState::NotDurable;
    }
    return FileState::Replaced;
}
