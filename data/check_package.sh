#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from a configured and built build folder and checks what a
# user would get: the program, the desktop files where a desktop looks, icons
# of the sizes their folders claim, any udev rule where udev reads it, valid
# metadata, dependencies found, and nothing of the tests or benchmarks; the
# copyright file, the changelog and a manual page for every program, all of
# this version; and that lintian finds no error and no warning.
# Usage: data/check_package.sh <build folder> <scratch folder> <app id>
set -euo pipefail
build=$1 out=$2 id=$3
src=$(cd "$(dirname "$0")/.." && pwd)

rm -rf "$out"
mkdir -p "$out/root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/selvane_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "expected one selvane_*.deb in $out"; exit 1; }
deb=${debs[0]}
dpkg-deb -x "$deb" "$out/root"
(cd "$out/root" && find . -mindepth 1 ! -type d | sed 's|^\.||' | sort) >"$out/files"

fail=0
bad() { echo "FAIL: $*"; fail=1; }

required=(
  /usr/bin/selvane
  /usr/bin/selvane-sweep
  /usr/share/doc/selvane/copyright
  /usr/share/doc/selvane/changelog.gz
  "/usr/share/applications/$id.desktop"
  "/usr/share/metainfo/$id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$id.svg"
)
for size in 16 24 32 48 64 128 256; do
  required+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${required[@]}"; do
  grep -qxF "$f" "$out/files" || bad "missing $f"
done

# Each PNG is as large as the folder it sits in says.
while IFS= read -r f; do
  size=$(sed -n 's|.*/hicolor/\([0-9]*\)x\1/apps/.*|\1|p' <<<"$f")
  [[ -n $size ]] || continue
  file -b "$out/root$f" | grep -q "PNG image data, $size x $size," || bad "$f is not a $size x $size PNG"
done < <(grep '\.png$' "$out/files")

# Only the program and its sweep command are executables for users, and
# every program has its manual page.
while IFS= read -r f; do
  [[ $f == /usr/bin/selvane || $f == /usr/bin/selvane-sweep ]] || bad "unexpected program $f"
  grep -qxF "/usr/share/man/man1/$(basename "$f").1.gz" "$out/files" || bad "no manual page for $f"
done < <(grep '^/usr/bin/' "$out/files")
if grep -Ei 'test|bench|fuzz|/include/|\.a$|\.cmake$' "$out/files"; then
  bad "files of the tests, benchmarks or the build are packaged (listed above)"
fi

# A udev rule of the source tree takes effect only where udev reads rules.
rules=$(cd "$src" && { git ls-files '*.rules' ':!tests/' 2>/dev/null ||
  find . -name '*.rules' -not -path './build*' -not -path './tests/*'; })
for r in $rules; do
  name=$(basename "$r")
  grep -qE "^(/usr)?/lib/udev/rules\.d/$name\$" "$out/files" ||
    bad "udev rule $name is not in /usr/lib/udev/rules.d or /lib/udev/rules.d"
done
if grep '\.rules$' "$out/files" | grep -vE '^(/usr)?/lib/udev/rules\.d/'; then
  bad "a rules file lies where udev does not read it (listed above)"
fi

version=$(dpkg-deb -f "$deb" Version)
# Manual pages render without a warning of man or groff, and name this version.
while IFS= read -r page; do
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$out/root$page" \
    >/dev/null 2>"$out/man.log" || bad "$page does not render"
  [[ -s $out/man.log ]] && { cat "$out/man.log"; bad "$page renders with warnings (above)"; }
  zcat "$out/root$page" | grep -q "^\.TH .* \"Selvane $version\"" || bad "$page does not name version $version"
done < <(grep '^/usr/share/man/' "$out/files")
zcat "$out/root/usr/share/doc/selvane/changelog.gz" | head -1 | grep -qF "selvane ($version) " ||
  bad "the changelog's newest entry is not $version"
# AppStream lists the releases newest first; a software centre shows that one.
metainfo_version=$(grep -o '<release [^>]*version="[^"]*"' "$out/root/usr/share/metainfo/$id.metainfo.xml" |
  head -1 | sed 's/.*version="\([^"]*\)"/\1/')
[[ $metainfo_version == "$version" ]] ||
  bad "the metainfo's newest release is \"$metainfo_version\", the package is $version"
head -1 "$out/root/usr/share/doc/selvane/copyright" |
  grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  bad "the copyright file is not in the machine-readable format"
# The packaged program itself tells this version, without a display.
got=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$out/root/usr/bin/selvane" --version | head -1) ||
  bad "selvane --version failed"
[[ $got == "selvane $version" ]] || bad "selvane --version says \"$got\", the package is $version"
# The sweep command links no Qt (it runs where no display is) and measures
# on the virtual bench from the package alone.
if readelf -d "$out/root/usr/bin/selvane-sweep" | grep -q 'NEEDED.*Qt'; then
  bad "selvane-sweep links Qt"
fi
got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$out/root/usr/bin/selvane-sweep" --version | head -1) ||
  bad "selvane-sweep --version failed"
[[ $got == "selvane-sweep $version" ]] || bad "selvane-sweep --version says \"$got\", the package is $version"
"$out/root/usr/bin/selvane-sweep" --bench --time 1 --out "$out/bench.csv" >/dev/null ||
  bad "selvane-sweep --bench did not measure"

fields=$(dpkg-deb -f "$deb" Package Section Depends)
grep -qx 'Package: selvane' <<<"$fields" || bad "package name: $fields"
grep -qx 'Section: electronics' <<<"$fields" || bad "section: $fields"
for lib in libqt6widgets6 libhidapi-hidraw0 libc6; do
  grep -q "Depends:.*\b$lib\b" <<<"$fields" || bad "Depends lacks $lib (dpkg-shlibdeps): $fields"
done
# The maintainer scripts never fail an install or removal, even when udevadm
# itself fails, and call udevadm only when udev runs here.
dpkg-deb -e "$deb" "$out/control"
mkdir -p "$out/fakebin"
printf '#!/bin/sh\necho "$*" >>"%s"\nexit 1\n' "$out/udevadm.calls" >"$out/fakebin/udevadm"
chmod +x "$out/fakebin/udevadm"
for run in "postinst configure" "postinst abort-upgrade" "postrm remove" "postrm purge"; do
  read -r script arg <<<"$run"
  if [[ ! -x $out/control/$script ]]; then
    bad "no executable $script"
  elif ! PATH="$out/fakebin:$PATH" "$out/control/$script" "$arg"; then
    bad "$script $arg failed"
  fi
done
if [[ -S /run/udev/control ]]; then
  grep -q '^control --reload-rules' "$out/udevadm.calls" || bad "udev runs here but the rules were not reloaded"
elif [[ -s $out/udevadm.calls ]]; then
  bad "udevadm called without a running udev: $(cat "$out/udevadm.calls")"
fi

desktop-file-validate "$out/root/usr/share/applications/$id.desktop" || bad "desktop entry"
appstreamcli validate --no-net "$out/root/usr/share/metainfo/$id.metainfo.xml" >"$out/appstream.log" ||
  { cat "$out/appstream.log"; bad "metainfo"; }

# Debian's own check of the package: any error or warning fails (its notes
# and pedantic hints do not).
if ! lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1; then
  cat "$out/lintian.log"; bad "lintian"
fi

if ((fail)); then
  echo "package contents:"; cat "$out/files"
  exit 1
fi
echo "$(basename "$deb"): $(wc -l <"$out/files") files, the ${#required[@]} required ones among them"
