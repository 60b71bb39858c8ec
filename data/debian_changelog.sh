#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the Debian changelog of the package from CHANGELOG.md: every
# "## <version> (<YYYY-MM-DD>)" heading becomes an entry, every "- " item
# (with its indented continuation lines) a "  * " line wrapped to 76 columns.
# Fails when the first heading does not name <version>, or on a line it does
# not understand, so the package never carries a changelog that lies.
# Usage: data/debian_changelog.sh <CHANGELOG.md> <output> <package> <version> <maintainer>
set -euo pipefail
in=$1 out=$2 package=$3 version=$4 maintainer=$5
trap 'rm -f "$out.tmp"' EXIT

awk -v package="$package" -v version="$version" -v maintainer="$maintainer" '
function fail(msg) { printf "%s:%d: %s\n", FILENAME, FNR, msg > "/dev/stderr"; failed = 1; exit 1 }
# The date as a Debian changelog writes it, or "" when there is no such day:
# date(1) reads 2026-02-30 as an error, and the round trip catches any day it
# might read as another.
function changelog_date(ymd,    cmd, line) {
  cmd = "LC_ALL=C date -u -d " ymd " \"+%F %a, %d %b %Y\" 2>/dev/null"
  line = ""
  cmd | getline line
  close(cmd)
  if (substr(line, 1, 11) != ymd " ") return ""
  return substr(line, 12) " 12:00:00 +0000"
}
function flush_item(    n, words, i, line) {
  if (item == "") return
  gsub(/`/, "", item)
  n = split(item, words, " ")
  line = "  *"
  for (i = 1; i <= n; ++i) {
    if (length(line) + 1 + length(words[i]) > 76 && line != "  *" && line != "   ") {
      body = body line "\n"
      line = "   "
    }
    line = line " " words[i]
  }
  body = body line "\n"
  item = ""
}
function flush_entry() {
  flush_item()
  if (head == "") return
  if (body == "") fail("release " head " lists no changes")
  printf "%s%s\n\n%s\n -- %s  %s\n", (entries++ ? "\n" : ""), head, body, maintainer, date
  head = ""; body = ""
}
/^## / {
  flush_entry()
  if (!match($0, /^## [0-9][0-9A-Za-z.+~-]* \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/))
    fail("a release heading is \"## <version> (<YYYY-MM-DD>)\"")
  v = $2; ymd = substr($3, 2, 10)
  date = changelog_date(ymd)
  if (date == "") fail("no such date " ymd)
  if (entries == 0 && v != version) fail("the newest release is " v ", the build is " version)
  head = package " (" v ") unstable; urgency=medium"
  next
}
head == "" { next }  # the text above the first release
/^- / { flush_item(); item = substr($0, 3); next }
/^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
/^[ \t]*$/ { flush_item(); next }
{ fail("not a \"- \" item of the release above") }
END {
  if (failed) exit 1
  flush_entry()
  if (entries == 0) { printf "%s: no release heading\n", FILENAME > "/dev/stderr"; exit 1 }
}' "$in" >"$out.tmp"
mv "$out.tmp" "$out"
