# Shared by scripts/demo and scripts/test: installs what the build needs.

# Debian packages the build and the tests use.
# libc++-dev, libc++abi-dev and googletest (GoogleTest's source) are for the
# build against LLVM's C++ library; locales (localedef's sources) for a
# Latin-1 locale that a test builds of its own.
QUELM_PACKAGES=(cmake ninja-build g++ clang pkg-config libgtest-dev libncurses-dev tmux screen libbenchmark-dev
    nlohmann-json3-dev nettle-dev strace python3 python3-pyte python3-jsonschema
    libc++-dev libc++abi-dev googletest locales)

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
