# Shared by scripts/demo and scripts/test: installs what the build needs.

# Debian packages the build and the tests use.
# libc++-dev, libc++abi-dev and googletest (GoogleTest's source) are for the
# build against LLVM's C++ library; locales (localedef's sources) for a
# Latin-1 locale that a test builds of its own; jq and git for the tests of
# the text modes in scripts and as git's diff and merge drivers. libacl1-dev
# and libattr1-dev copy a save file's access control list and extended
# attributes; acl, attr and e2fsprogs give the saving tests setfacl,
# setfattr and chattr; xvfb, xterm and x11-utils (xwininfo) an xterm on a
# virtual display of a test's own, whose window title the terminal tests
# read.
QUELM_PACKAGES=(cmake ninja-build g++ clang lld pkg-config libgtest-dev libncurses-dev tmux screen libbenchmark-dev
    nlohmann-json3-dev nettle-dev strace python3 python3-pyte python3-jsonschema
    libc++-dev libc++abi-dev googletest locales jq git libacl1-dev libattr1-dev acl attr e2fsprogs
    xvfb xterm x11-utils)

# What scripts/package needs on top: dpkg-shlibdeps (dpkg-dev) for the
# dependencies, lintian for the package's check.
QUELM_PACKAGING_PACKAGES=(dpkg-dev lintian)

# Installs the packages named, by default QUELM_PACKAGES, that are missing.
ensure_packages() {
    local missing=() wanted=("$@")
    [ ${#wanted[@]} -gt 0 ] || wanted=("${QUELM_PACKAGES[@]}")
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# QUELM_JOBS overrides the number of parallel jobs (default: every core).
build_jobs() { echo "${QUELM_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# The web page's build and its tests: a command each, and the Debian package
# that brings it. The machine may already have a nodejs of its own (one
# that brings npm and conflicts with Debian's npm package), so a package is
# installed only where its command is missing.
QUELM_WEB_COMMANDS=(em++:emscripten node:nodejs)
# What the page's tests and benchmark add: npm for puppeteer-core, and
# Debian's chromium (puppeteer never downloads a browser of its own).
QUELM_WEB_TEST_COMMANDS=(npm:npm chromium:chromium)

# Installs the package of each COMMAND:PACKAGE whose command is missing.
ensure_commands() {
    local missing=() pair
    for pair in "$@"; do
        command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
    done
    [ ${#missing[@]} -eq 0 ] || ensure_packages "${missing[@]}"
}

# What emscripten needs around it: Debian's build keeps its library cache
# frozen in /usr/share, so the page builds its own under build/ (once;
# later builds reuse it), and the optimiser's acorn comes from Debian's
# node modules, which a nodejs from elsewhere does not search.
web_environment() {
    export EM_CACHE=$PWD/build/emscripten-cache
    export EM_FROZEN_CACHE=
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    mkdir -p "$EM_CACHE"
}
