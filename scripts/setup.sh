#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on a Debian 12
# machine, then makes sure an SDL3 is available. Safe to run again: packages
# that are present are not touched and a built SDL3 is reused from the cache.
# Prints the SDL3 prefix to use (empty when the system's own SDL3 is found)
# as the last line of its output.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ca-certificates xz-utils
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libharfbuzz-dev libfreetype-dev libfontconfig1-dev libfribidi-dev libunistring-dev
  libicu-dev libpoppler-glib-dev libbtparse-dev ccache enscript ghostscript
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev
  libxss-dev libxkbcommon-dev libdbus-1-dev libgl-dev libegl-dev
  libwayland-dev wayland-protocols libdecor-0-dev libdecor-0-plugin-1-cairo weston
  fonts-dejavu-core fonts-noto-core fonts-inter-variable libharfbuzz-bin
  fonts-wqy-microhei fonts-noto-color-emoji
  zip unzip qpdf poppler-utils mupdf-tools pngcheck xvfb xdotool python3 zenity
  desktop-file-utils libxml2-utils shared-mime-info xdg-utils libglib2.0-bin
  libfile-mimeinfo-perl man-db librsvg2-bin
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}" >&2
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

cache_dir="${VELKU_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velku-mapper}"
sdl_prefix="$cache_dir/sdl3"
# Video backends built in: X11 and Wayland (SDL picks Wayland where
# WAYLAND_DISPLAY is set; SDL_VIDEO_DRIVER overrides).
sdl_flavour="x11+wayland"

system_sdl3() {
  pkg-config --exists sdl3 2>/dev/null && return 0
  local d
  for d in /usr/lib/x86_64-linux-gnu/cmake/SDL3 /usr/lib/cmake/SDL3 /usr/local/lib/cmake/SDL3; do
    [ -f "$d/SDL3Config.cmake" ] && return 0
  done
  return 1
}

# The Debian archive this machine's apt already uses: the URI of a suite that
# is not the security one, from the deb822 sources or the one-line list.
debian_mirror() {
  local f uri
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk '
      /^[[:space:]]*$/ { if (u != "" && s !~ /-security/) { print u; exit } u = ""; s = ""; next }
      /^URIs:/ { u = $2 }
      /^Suites:/ { s = $0 }
      END { if (u != "" && s !~ /-security/) print u }' "$f" | head -n 1)
    [ -n "$uri" ] && { echo "$uri"; return 0; }
  done
  if [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /-security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list)
    [ -n "$uri" ] && { echo "$uri"; return 0; }
  fi
  return 1
}

fetch_sdl3_source() {
  local work="$1" mirror
  mirror=$(debian_mirror) || { echo "setup: no Debian mirror found in the apt sources" >&2; exit 1; }
  mkdir -p "$work/lists/partial" "$work/none"
  echo "deb-src $mirror trixie main" > "$work/src.list"
  local opts=(-o "Dir::Etc::SourceList=$work/src.list" -o "Dir::Etc::SourceParts=$work/none"
              -o "Dir::State::Lists=$work/lists" -o "Debug::NoLocking=1")
  chown -R _apt "$work" 2>/dev/null || true
  apt-get "${opts[@]}" update -qq >&2
  (cd "$work" && apt-get "${opts[@]}" source --download-only libsdl3 >&2)
}

build_sdl3() {
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  echo "setup: building SDL3 from Debian's source package into $sdl_prefix" >&2
  fetch_sdl3_source "$work"
  local tarball
  tarball=$(ls "$work"/libsdl3_*.orig.tar.* | head -n 1)
  mkdir -p "$work/src"
  tar -xf "$tarball" -C "$work/src" --strip-components=1
  cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    -DSDL_AUDIO=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_CAMERA=OFF \
    -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_LIBDECOR=ON \
    -DSDL_VULKAN=OFF -DSDL_GPU=OFF >&2
  cmake --build "$work/build" -j"$(nproc)" >&2
  rm -rf "$sdl_prefix"
  cmake --install "$work/build" >&2
  # The cache only counts once the install is complete: an interrupted build
  # leaves no marker and is redone on the next run. The marker names the
  # build's flavour, so a cache from an older set-up is built again.
  echo "$sdl_flavour" > "$sdl_prefix/.complete"
}

install_missing_packages
if system_sdl3; then
  echo ""
else
  [ "$(cat "$sdl_prefix/.complete" 2>/dev/null)" = "$sdl_flavour" ] || build_sdl3
  echo "$sdl_prefix"
fi
