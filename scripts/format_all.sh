#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats every .h and .cpp file under src, sim, tests, bench and fuzz in
# place, as .clang-format says (the files scripts/check_format.sh checks).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/format_files.sh

format_files | xargs -0 -r "$clang_format" --style=file -i
