#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when all are present.
# Usage: scripts/install-deps.sh [--ci]   (--ci adds clang and its sanitizer runtime)
set -euo pipefail

packages=(cmake ninja-build g++ pkgconf qt6-base-dev libhidapi-dev googletest libgtest-dev
          libgmock-dev libbenchmark-dev zlib1g-dev fonts-dejavu-core fonts-liberation qt6-charts-dev)
# The .deb (cpack, dpkg-shlibdeps) and the checks of the desktop files.
packages+=(dpkg-dev file desktop-file-utils appstream)
if [[ "${1:-}" == "--ci" ]]; then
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
