# Installs missing Debian packages (through sudo when not root). Sourced by
# ./play and ./test; `apt-get update` runs only when something is missing.

game_packages=(cmake make g++ pkg-config libsdl1.2-compat-dev libsdl-image1.2-dev
    libsdl-ttf2.0-dev libfontconfig-dev fonts-liberation2)

test_packages=(libpng-dev libgtest-dev libbenchmark-dev xvfb xdotool imagemagick openbox
    clang libclang-rt-dev clang-format x11-utils)

# Building the Debian package and checking it: ./test's package step.
package_packages=(dpkg-dev debhelper build-essential lintian desktop-file-utils appstream fakeroot)

# The browser build (web/build.sh, ./play --web): Debian's Emscripten (it
# works offline, with its built-in SDL 1.2), the font it ships subset by
# fonttools, zopfli for the images, node-terser for the script; python3
# stamps the build and serves the page. Its tests add
# chromium, and npm for puppeteer-core: npm comes with some builds of nodejs
# and is a package of its own with Debian's, so ./test installs it only when
# the command is missing.
web_packages=(emscripten nodejs fonts-liberation2 fonttools zopfli node-terser python3)
web_test_packages=(chromium)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
