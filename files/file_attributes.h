// What a file or folder has beyond its bytes and its mode bits: its access
// control list and extended attributes, which a replacement carries over as
// cp -a does; the inode flags that keep it from being replaced; and who may
// write a folder, by its mode and its access control list.
#pragma once

#include <sys/stat.h>

#include <string>

// Copies the access control list (through Debian's libacl) and the extended
// attributes (libattr) of the file open as `from` onto the file open as
// `to`: user.*, and trusted.* and security.* where this process may read
// them, all but what /etc/xattr.conf says to leave behind. Neither may be
// an O_PATH descriptor. An empty result is a go; otherwise what could not
// be carried over, in the libraries' words. The mode bits are the caller's
// to set afterwards: a copied list sets them as well.
std::string carryAttributes(int from, int to);

// What an inode's flags (chattr) say of replacing the file or folder.
enum class InodeFlags {
    None,        // nothing, or a file system without such flags
    AppendOnly,  // +a: a file only grows; a folder's names are never removed or renamed
    Immutable,   // +i: nothing changes
};

// The flags of the file or folder open as `fd` (not O_PATH). Flags that
// cannot be read count as none.
InodeFlags inodeFlags(int fd);

// Whether anyone but its owner may write the folder open as `fd` (O_PATH
// will do), whose status is `st`: its group or others may write it, or an
// entry of its access control list lets someone other than its owner write
// it (the group bits of a folder with such a list are its mask, which the
// entries are judged by).
bool othersMayWrite(int fd, const struct stat& st);
