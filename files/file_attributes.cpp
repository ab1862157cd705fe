#include "files/file_attributes.h"

#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <linux/fs.h>
#include <sys/acl.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "files/descriptor.h"

namespace {

// How libacl and libattr report what failed: through an error context,
// here one that keeps the first message and what the system said.
struct Reports {
    error_context context;  // first, so that the libraries' pointer is to the whole
    int from;               // the file copied from, which the attribute check reads
    std::string first;
};

Reports& reportsOf(error_context* context) {
    return *reinterpret_cast<Reports*>(context);
}

void keepFirst(error_context* context, const char* format, ...) {
    const int error = errno;
    Reports& reports = reportsOf(context);
    if (!reports.first.empty()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    reports.first = std::string(text) + ": " + why(error);
}

// Which of the source's attributes go along: the access control lists are
// libacl's to copy, /etc/xattr.conf names what stays behind (security.evm,
// which only the kernel writes), and only the namespaces a file of data
// carries, and only where this process may read the attribute (trusted.*
// needs privileges, and an unprivileged user is not shown those anyway).
int carried(const char* name, error_context* context) {
    const int action = attr_copy_action(name, context);
    if (action == ATTR_ACTION_SKIP || action == ATTR_ACTION_PERMISSIONS) return 0;
    bool data = false;
    for (const char* space : {"user.", "trusted.", "security."})
        data = data || std::strncmp(name, space, std::strlen(space)) == 0;
    return data && ::fgetxattr(reportsOf(context).from, name, nullptr, 0) >= 0 ? 1 : 0;
}

}  // namespace

std::string carryAttributes(int from, int to) {
    Reports reports{{keepFirst, nullptr, nullptr}, from, {}};
    // The names stand in the libraries' messages.
    if (attr_copy_fd("the file as read", from, "the new file", to, carried, &reports.context) !=
            0 ||
        perm_copy_fd("the file as read", from, "the new file", to, &reports.context) != 0)
        return reports.first.empty() ? why(errno) : reports.first;
    return {};
}

InodeFlags inodeFlags(int fd) {
    int flags = 0;
    // ENOTTY: a file system without such flags.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return InodeFlags::None;
    if ((flags & FS_IMMUTABLE_FL) != 0) return InodeFlags::Immutable;
    if ((flags & FS_APPEND_FL) != 0) return InodeFlags::AppendOnly;
    return InodeFlags::None;
}

bool othersMayWrite(int fd, const struct stat& st) {
    // Through /proc, since libacl reads an O_PATH descriptor no more than
    // the system does; without a list (or /proc), the mode decides.
    acl_t acl = acl_get_file(procSelfFd(fd).c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    bool others = false, grants = false, maskLets = true;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t perms;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &perms) != 0) continue;
        const bool writes = acl_get_perm(perms, ACL_WRITE) == 1;
        switch (tag) {
            case ACL_USER: {
                // An entry that names the owner gives the owner nothing more.
                auto* user = static_cast<uid_t*>(acl_get_qualifier(entry));
                if (writes && user != nullptr && *user != st.st_uid) grants = true;
                acl_free(user);
                break;
            }
            case ACL_GROUP_OBJ:
            case ACL_GROUP:
                grants = grants || writes;
                break;
            case ACL_MASK:
                maskLets = writes;
                break;
            case ACL_OTHER:
                others = writes;
                break;
            default:
                break;
        }
    }
    acl_free(acl);
    return others || (grants && maskLets);
}
