#include "files/path_walk.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/file_attributes.h"

// openat2 and its resolve flags where the system's headers have them; else
// the walk opens each name with openat alone, which its runtime fallback
// does on an older kernel anyway.
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
#define QUELM_HAVE_OPENAT2 1
#endif
// statx's mount-root attribute where the headers know it; else /proc and the
// devices decide, as on an older kernel.
#if defined(STATX_MNT_ID) && defined(STATX_ATTR_MOUNT_ROOT)
#define QUELM_HAVE_STATX_MOUNT_ROOT 1
#endif
// faccessat2 on the descriptor itself where the headers have it; else an
// open for writing decides, as on an older kernel.
#if defined(SYS_faccessat2) && defined(AT_EMPTY_PATH)
#define QUELM_HAVE_FACCESSAT2 1
#endif

namespace {

// Opens the single name `name` in the folder `dir` as an O_PATH descriptor
// of whatever it is, a link included, following nothing: through openat2
// where the kernel has it, so that no link is resolved on the way at all,
// else through openat, which for one name with O_NOFOLLOW does the same.
int openHop(int dir, const std::string& name) {
#ifdef QUELM_HAVE_OPENAT2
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

// The kernel's rule for following a link in a sticky world-writable folder
// (fs.protected_symlinks), applied whatever that setting says, and in every
// folder that anyone but its owner may write (a group's shared folder too),
// root held to it as the kernel holds it: a link there is followed only by
// its owner, or when the folder's owner made it. In a folder only its owner
// may write, the owner or root made every link.
bool mayFollow(const struct stat& link, int folderFd, const struct stat& folder) {
    if (link.st_uid == ::geteuid() || link.st_uid == folder.st_uid) return true;
    return !othersMayWrite(folderFd, folder);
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
#ifdef QUELM_HAVE_STATX_MOUNT_ROOT
    struct statx fx {};
    if (::statx(file, "", AT_EMPTY_PATH, STATX_MNT_ID, &fx) == 0 &&
        (fx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (fx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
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

}  // namespace

std::string Target::resolve() {
    file_.reset();
    folder_.reset();
    entry_.clear();
    landing_.clear();
    old_ = {};
    syncable_ = false;
    if (path_.empty()) return failure(why(ENOENT));
    if (path_.back() == '/') return failure("not a regular file");
    const bool absolute = path_[0] == '/';
    Fd dir(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return failure(why(errno));
    std::string where = absolute ? "/" : "";
    std::vector<std::string> names;
    pushNames(names, path_);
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
        if (S_ISLNK(st.st_mode) && !(last && lastLink_ == LastLink::Replaced)) {
            struct stat folder;
            if (::fstat(dir.get(), &folder) != 0) return failure(why(errno));
            if (!mayFollow(st, dir.get(), folder))
                return failure("a link that another user made in a shared folder");
            if (++links > 40) return failure(why(ELOOP));
            std::string to;
            if (!readLink(at.get(), to)) return failure(why(errno));
            if (to.empty()) return failure(why(ENOENT));
            if (last && to.back() == '/') return failure("not a regular file");
            if (to[0] == '/') {
                dir.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!dir.valid()) return failure(why(errno));
                // Not `where = "/"`: g++ 12 at -O3 warns falsely (-Wrestrict)
                // about that assignment here.
                where.assign(1, '/');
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
    return {};
}

std::string Target::check() const {
    // A folder that cannot be read cannot be looked at either; a rename in
    // it fails before anything is replaced.
    if (syncable_) {
        if (InodeFlags flags = inodeFlags(folder_.get()); flags != InodeFlags::None)
            return failure(flags == InodeFlags::Immutable
                               ? "in an immutable folder (chattr +i), where nothing can be saved"
                               : "in an append-only folder (chattr +a), where no file can be "
                                 "replaced");
    }
    if (!file_.valid()) return {};
    const bool link = S_ISLNK(old_.st_mode);
    if (!link && !S_ISREG(old_.st_mode)) return failure("not a regular file");
    if (!link && isMountRoot(file_.get(), folder_.get()))
        return failure("a mount point, which a save cannot replace");
    if (strangerInStickyFolder(old_, folderStat_))
        return failure("another user's file in a sticky folder");
    if (link) return {};
    // A file this user may not read keeps its flags to itself; a rename
    // over an immutable or append-only one fails before it is replaced.
    Fd readable(reopen(O_RDONLY));
    if (readable.valid()) {
        if (InodeFlags flags = inodeFlags(readable.get()); flags != InodeFlags::None)
            return failure(flags == InodeFlags::Immutable
                               ? "immutable (chattr +i), so a save cannot replace it"
                               : "append-only (chattr +a), so a save cannot replace it");
    }
    if (int error = writeAccess(); error != 0) return failure(why(error));
    return {};
}

int Target::reopen(int flags) const {
    int fd = ::open(procSelfFd(file_.get()).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

bool Target::stillNamed() const {
    struct stat now;
    return ::fstatat(folder_.get(), entry_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(now, old_);
}

int Target::openByName() const {
    int fd = ::openat(folder_.get(), entry_.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool Target::sameLanding(const Target& other) const {
    return entry_ == other.entry_ && sameFile(folderStat_, other.folderStat_);
}

// 0 when this user may open the file the walk found for writing, as the
// kernel judges it, asked of the file itself and not of its name;
// otherwise why not.
int Target::writeAccess() const {
#ifdef QUELM_HAVE_FACCESSAT2
    if (::syscall(SYS_faccessat2, file_.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return 0;
    // ENOSYS and EINVAL: an older kernel; EPERM may also be a sandbox
    // that filters the call, so an open decides.
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM) return errno;
#endif
    Fd writable(reopen(O_WRONLY));
    if (!writable.valid()) return errno == ESTALE ? EAGAIN : errno;
    return 0;
}
