#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keeps src/ layered: a file may include only from its own folder or from a
# folder listed before it, and only qtgui/ may include Qt. Prints every
# offending include as file:line and exits 1 if there is one.
set -euo pipefail
cd "$(dirname "$0")/../src"

# Lowest layer first.
order=(values window_ports link controls graph engine fit config calibration form qtgui entry sweep_cmd)
qt_folder=qtgui

declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

bad=0
while IFS= read -r -d '' file; do
  folder=${file%%/*}
  if [[ -z "${rank[$folder]+x}" ]]; then
    echo "$file: folder '$folder' is not in the layer order of scripts/check_layout.sh"
    bad=1
    continue
  fi
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      tfolder=${target%%/*}
      if [[ $target != */* || -z "${rank[$tfolder]+x}" ]]; then
        echo "$file:$n: includes \"$target\", which is not under a known folder of src/"
        bad=1
      elif ((rank[$tfolder] > rank[$folder])); then
        echo "$file:$n: $folder/ includes \"$target\" from $tfolder/, a layer above it"
        bad=1
      fi
    elif [[ $folder != "$qt_folder" && $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*)\> ]]; then
      echo "$file:$n: includes Qt header <${BASH_REMATCH[1]}> outside $qt_folder/"
      bad=1
    fi
  done < "$file"
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z)

if ((bad)); then
  echo "layout check failed"
  exit 1
fi
echo "layout check: includes run only downward, Qt only in $qt_folder/"
