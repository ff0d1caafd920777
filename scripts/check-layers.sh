#!/usr/bin/env bash
# Keeps the engine layered: a folder of src/platform includes only folders below it,
# and the engine never includes the game. Exits 1 naming every include that breaks it.
set -euo pipefail
cd "$(dirname "$0")/.."

order=(core physics services audio render ui animation)
rank() {
    local i
    for i in "${!order[@]}"; do [[ ${order[$i]} == "$1" ]] && { echo "$i"; return; }; done
    echo "${#order[@]}"  # the registration files at src/platform itself sit above every folder
}

status=0
while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$text")
    if [[ $target != platform/* ]]; then
        # Only the engine's own folders, the C++ library and third-party headers are allowed.
        if [[ -e src/$target ]]; then
            echo "$file:$line: the engine includes game header $target"
            status=1
        fi
        continue
    fi
    rel=${file#src/platform/}
    from=$([[ $rel == */* ]] && echo "${rel%%/*}" || echo "")
    to_rel=${target#platform/}
    to=$([[ $to_rel == */* ]] && echo "${to_rel%%/*}" || echo "")
    from_rank=$([[ -z $from ]] && echo "${#order[@]}" || rank "$from")
    to_rank=$([[ -z $to ]] && echo "${#order[@]}" || rank "$to")
    if (( to_rank > from_rank )); then
        echo "$file:$line: ${from:-platform} includes $target from a folder above it"
        status=1
    fi
done < <(grep -rn '#include "' src/platform)

(( status == 0 )) && echo "check-layers: src/platform is layered (${order[*]})"
exit $status
