# Sourced by the scripts: `need PROGRAM...` checks, before any work is done, that
# every program a script calls is on PATH, and otherwise names all missing ones
# in one line (with the Debian package that has each) and ends the script.
need() {
    local program missing=()
    for program in "$@"; do
        command -v "$program" > /dev/null || missing+=("$program")
    done
    ((${#missing[@]} == 0)) && return 0
    local named=()
    for program in "${missing[@]}"; do
        named+=("$program ($(package_of "$program"))")
    done
    echo "$(basename "$0"): missing programs: ${named[*]}; install them (./scripts/install-deps.sh installs all the viewer's and the tests' packages) and run this again." >&2
    exit 1
}

# As root, `provide PROGRAM...` installs the packages of the missing ones first.
provide() {
    local program packages=()
    for program in "$@"; do
        command -v "$program" > /dev/null || packages+=("$(package_of "$program")")
    done
    if ((${#packages[@]} > 0)); then
        echo "Installing: ${packages[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
            --no-install-recommends "${packages[@]}" > /dev/null
    fi
    need "$@"
}

# The Debian package that installs a program.
package_of() {
    case "$1" in
    Xvfb) echo xvfb ;;
    import | convert | identify) echo imagemagick ;;
    glxinfo) echo mesa-utils ;;
    cmake | ctest) echo cmake ;;
    c++ | cc | make) echo build-essential ;;
    apt-get | apt-cache | apt-config) echo apt ;;
    dpkg-query) echo dpkg ;;
    setsid | flock | unshare | mount | umount) echo util-linux ;;
    chroot | nproc | md5sum | timeout | stat) echo coreutils ;;
    awk) echo mawk ;;
    *) echo "$1" ;;
    esac
}
