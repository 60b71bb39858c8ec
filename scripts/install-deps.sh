#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build needs; does nothing when all are present.
# Usage: scripts/install-deps.sh [--ci]   (--ci adds clang and its sanitizer runtime)
set -euo pipefail

# libudev-dev: the watch for instruments coming and going. libqt6opengl6-dev:
# Qt Charts' CMake package needs Qt's OpenGL one, or the render benchmark's
# comparison with Qt Charts is left out. qt6-svg-dev: "Save screen" as SVG.
packages=(cmake ninja-build g++ pkgconf qt6-base-dev libhidapi-dev libudev-dev googletest libgtest-dev
          libgmock-dev libbenchmark-dev zlib1g-dev fonts-dejavu-core fonts-liberation qt6-charts-dev
          libqt6opengl6-dev qt6-svg-dev)
# The .deb (cpack, dpkg-shlibdeps) and its checks: the desktop files,
# lintian, and the manual page rendered by man-db over groff.
packages+=(dpkg-dev file desktop-file-utils appstream lintian man-db groff-base)
# The format check of the sources (scripts/check_format.sh, clang-format 14).
packages+=(clang-format)
if [[ "${1:-}" == "--ci" ]]; then
  # clang-14 installs clang++-14 only (no plain clang++); the test command names it so.
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
