// How a name of the command line is found on a POSIX file system: by the
// DOS rule or the POSIX one, each component that does not exist as given
// matched in its folder without regard to case.
#pragma once

#include <string>

// Maps a DOS-style path onto the file system as a case-insensitive DOS disk
// would: '\' counts as '/', and each component that does not exist exactly is
// matched case-insensitively in its folder (an exact match wins; among several
// others the first in byte order). Components with no match are kept as given.
std::string resolveDosPath(const std::string& dosPath);

// Finds a POSIX path on the file system: as given when it exists so, else
// each component that does not exist exactly is matched in its folder as
// resolveDosPath matches it. '\' is an ordinary character here.
std::string resolvePosixPath(const std::string& path);
