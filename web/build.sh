#!/usr/bin/env bash
# Builds the browser version into build/web/ (a plain static folder) with
# Debian's Emscripten. Run from anywhere; rebuilds only what changed.
#   web/build.sh [OUT]     (OUT defaults to build/web)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/build/web}")"
work="$root/build/web-game"
# Debian's acorn is in /usr/share/nodejs, where a node from elsewhere does
# not look: without it every link fails with "Cannot find module 'acorn'".
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
font=/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf
# The game's folders (art_folder, font_folder).
# shellcheck source=dist/app.conf
source "$root/dist/app.conf"

# The same CMake project as the desktop's, with the desktop's warnings as
# errors; it builds only the game there (web/Web.cmake links it). Once
# configured, the build configures again by itself when the project changes.
if [ ! -e "$work/CMakeCache.txt" ]; then
    emcmake cmake -S "$root" -B "$work" -DCMAKE_BUILD_TYPE=MinSizeRel -DTOLVANE_WERROR=ON \
        > /dev/null 2> >(grep -v "^configure: " >&2)
fi
cmake --build "$work" -j"$(nproc)" --target tolvane

# Each step below runs only when what it makes is missing or older than
# what it is made from (or than this script): zopfli, cwebp and the font's
# subset take most of a build's time, and a build with nothing changed
# skips them.
stale() {
    local made=$1 from
    shift
    [ -e "$made" ] || return 0
    for from in "$root/web/build.sh" "$@"; do
        [ "$made" -nt "$from" ] || return 0
    done
    return 1
}
# A PNG recompressed losslessly (the same pixels, a smaller download):
# zopfli's deflate takes a fifteenth off optipng's.
recompress() {
    if stale "$2" "$1"; then
        zopflipng -y "$1" "$2" >/dev/null
    fi
}
# A title as lossless WebP, every pixel as it is (-exact: those under
# transparency too): a sixth smaller than zopfli's PNG. Written whole or
# not at all, so that a build cut short leaves no half file to keep.
lossless_webp() {
    if stale "$2" "$1"; then
        cwebp -quiet -lossless -z 9 -exact "$1" -o "$2.part"
        mv "$2.part" "$2"
    fi
}

# What the game reads: its images and the font at the place that
# src/platform/font_lookup_web.cpp names, subset to printable ASCII (every
# character the game draws is among them).
stage="$work/stage"
# The title and its variants for kinds of device (data/web/title-*.png)
# stay out of the package, each as NAME.webp: each device fetches only its
# own, which the page hands the game as data/art/title.png.
titles="$work/titles"
mkdir -p "$stage/$art_folder" "$stage/$font_folder" "$titles"
# What the sources no longer have goes, and titles in another format.
for image in "$stage/$art_folder"/*.png "$titles"/*; do
    name=${image##*/}
    case $image in
    "$stage"/* | "$titles"/*.webp) ;;
    *)
        rm -f "$image"
        continue
        ;;
    esac
    [ -e "$root/$art_folder/${name%.*}.png" ] || [ -e "$root/data/web/${name%.*}.png" ] ||
        rm -f "$image"
done
for image in "$root/$art_folder"/*.png "$root"/data/web/title-*.png; do
    name=${image##*/}
    case $name in
    title.png | title-*.png) lossless_webp "$image" "$titles/${name%.png}.webp" ;;
    # The window manager's icon: a page has none to set (its own icons are
    # below), and the game goes on without the file.
    icon.png) rm -f "$stage/$art_folder/$name" ;;
    *) recompress "$image" "$stage/$art_folder/$name" ;;
    esac
done
# Hinting dropped: Chromium on Linux draws with FreeType's light hinting,
# which does not read it.
subset="$stage/$font_folder/LiberationMono-Bold.ttf"
if stale "$subset" "$font"; then
    pyftsubset "$font" --unicodes=U+0020-007E --layout-features= --no-hinting \
        --output-file="$subset" 2>/dev/null
fi
# TOLVANE_WEB_OMIT=data/art/title.png: a build without that file, for the
# test of the fatal message (the next build stages it again).
if [ -n "${TOLVANE_WEB_OMIT:-}" ]; then
    omitted=${TOLVANE_WEB_OMIT##*/}
    rm -f "$stage/$TOLVANE_WEB_OMIT" "$titles/${omitted%.png}.webp"
fi

mkdir -p "$out"
# The downloads' names, from web/stamp.py's list: the game and its
# WebAssembly (Emscripten names its own after the target), the data
# package's loader and the package.
read -r game_file wasm_file loader_file data_file < <(python3 "$root/web/stamp.py" --downloads)
# Emscripten's packager: one download, its files only (the game's IMG_Load
# has the browser decode each image as it loads it). Packed again when the
# staged files or the packager's options differ from those of this
# folder's last package.
pack_options=(--preload "$stage@/")
staged=$(
    echo "${pack_options[*]}"
    cd "$stage" && find . -type f -printf '%P %s %T@\n' | sort
)
packed="$work/packed-$(printf %s "$out" | cksum | cut -d' ' -f1)"
if [ ! -e "$out/$data_file" ] || [ ! -e "$packed.js" ] ||
    [ "$staged" != "$(cat "$packed" 2>/dev/null)" ]; then
    python3 /usr/share/emscripten/tools/file_packager.py "$out/$data_file" \
        "${pack_options[@]}" --js-output="$packed.js" \
        > /dev/null 2> >(grep -v "^Remember to build" >&2)
    printf '%s\n' "$staged" > "$packed"
fi
# Emscripten minifies only the white space of tolvane.js (no closure
# compiler in Debian's), the packager's loader and the page's own files not
# at all: web/minify.cjs shrinks each (the sources keep their comments).
minified() {
    if stale "$2" "$1" "$root/web/minify.cjs"; then
        node "$root/web/minify.cjs" "$1" "$2"
    fi
}
minified "$work/tolvane.js" "$out/$game_file"
minified "$packed.js" "$out/$loader_file"
cp "$work/tolvane.wasm" "$out/$wasm_file"
# The page's scripts, the page itself and its manifest with the facts of dist/app.conf,
# dist/keys.tsv, web_bits.h and web/stamp.py's downloads filled in
# (cmake/generate.py), then minified.
generator="$root/cmake/generate.py"
mkdir -p "$work/page"
for file in "$root"/web/page/*; do
    case $file in
    *.js | *.html | *.webmanifest)
        filled="$work/page/${file##*/}"
        if stale "$filled" "$file" "$generator" "$root/dist/keys.tsv" "$root/dist/app.conf" \
            "$root/src/platform/web_bits.h" "$root/web/stamp.py"; then
            python3 "$generator" page "$file" "$filled"
            touch "$filled"
        fi
        case $file in
        *.webmanifest) cp "$filled" "$out/" ;;
        *) minified "$filled" "$out/${file##*/}" ;;
        esac
        ;;
    *.css) minified "$file" "$out/${file##*/}" ;;
    *) cp "$file" "$out/" ;;
    esac
done
rm -f "$out"/title*.png "$out"/title*.webp
cp "$titles"/*.webp "$out/"
cp "$root/$art_folder/you.png" "$out/icon.png"
# The manifest's icons, which an install fetches, as lossless WebP too: a
# third smaller than zopfli's PNGs, room in the download's budget.
rm -f "$out"/web-*.png
for icon in "$root"/data/icons/web-*.png; do
    lossless_webp "$icon" "$out/$(basename "$icon" .png).webp"
done
cp /usr/share/doc/fonts-liberation2/copyright "$out/font-licence.txt"
# The build's version, in index.html and in sw.js with its files' hashes.
python3 "$root/web/stamp.py" "$out" >/dev/null
echo "Built $out"
