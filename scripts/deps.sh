# Sourced by scripts/run, scripts/test and CI: installs the Debian packages Kelvarion needs.
kelvarion_root="${kelvarion_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
kelvarion_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev
    libusb-1.0-0-dev libuvc-dev libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libx264-dev
    libplist-dev libfontconfig-dev
    libgtest-dev libgmock-dev libbenchmark-dev libyuv-dev
    ca-certificates openssl   # the update check's trusted certificates; the tests' own certificate
    desktop-file-utils librsvg2-bin
    poppler-utils   # the printing tests read their PDF pages with pdftoppm and pdfinfo
    locales
    python3
    xvfb openbox x11-utils    # the tests on a real X server with a window manager
    xdg-utils     # xdg-email: the mail hand-off where no desktop portal answers
    dbus-daemon   # the e-mail tests' private session bus
)

kelvarion_install_deps() {
    local missing=() p
    for p in "${kelvarion_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "Kelvarion needs these Debian packages. Install them with:" >&2
        echo "  sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
}

# The tests run once more under a decimal-comma locale: generate it when it is missing.
kelvarion_ensure_test_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && return 0
    if [ "$(id -u)" -eq 0 ]; then
        localedef -i de_DE -f UTF-8 de_DE.UTF-8
    else
        echo "The decimal-comma test run needs the de_DE.UTF-8 locale. Generate it with:" >&2
        echo "  sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8" >&2
    fi
}

# Parallel jobs for builds and tests: KELVARION_JOBS, or one per core.
kelvarion_jobs="${KELVARION_JOBS:-$(nproc)}"

# kelvarion_configure_and_build PRESET [CMAKE-ARGS...]: configures and builds one preset of
# CMakePresets.json (dev builds in build/, every other preset in build-PRESET/).
kelvarion_configure_and_build() {
    local preset="$1"; shift
    (cd "$kelvarion_root" && cmake --preset "$preset" "$@" >/dev/null &&
        cmake --build --preset "$preset" --parallel "$kelvarion_jobs")
}
