#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Selvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target selvane
exec build/src/selvane
