#!/usr/bin/env bash
# Draws the same screens with two builds of the game and compares them pixel by
# pixel: every shipped level's opening and decisive frames and its result screen
# with its solution, the menu, and the level sheet. Prints each screen's worst
# channel difference (0-255) and how many pixels differ by more than the
# tolerance; fails when a screen has more such pixels than allowed.
#   scripts/screenshot-diff.sh BEFORE_BINARY AFTER_BINARY [FOLDER]
# TOLERANCE (channel levels, default 24) and ALLOWED (pixels per screen, default
# 0.05 % of the screen) tune the verdict; SKIP_BEFORE=1 keeps the before
# screens already in FOLDER. Needs ImageMagick's compare.
set -euo pipefail
before=${1:?before binary}
after=${2:?after binary}
folder=${3:-$(mktemp -d)}
tolerance=${TOLERANCE:-24}
resources=$(cd "$(dirname "$0")/../resources" && pwd)
export INKGUARD_RESOURCES=$resources  # a copied binary cannot find the checkout by itself
mkdir -p "$folder/before" "$folder/after"

shoot() {  # binary out-folder
    local bin=$1 out=$2 data
    for solution in "$resources"/solutions/Level*.json; do
        local n=${solution##*/Level}
        n=${n%.json}
        data=$(mktemp -d)
        "$bin" play --level "$n" --stroke "$solution" --data-dir "$data" --screenshot "$out/level$n-result.png" >/dev/null 2>&1
        "$bin" play --level "$n" --stroke "$solution" --data-dir "$data" --result-frame \
            --screenshot "$out/level$n-decisive.png" >/dev/null 2>&1
        rm -rf "$data"
    done
    data=$(mktemp -d)
    "$bin" --headless --scene Menu --seconds 2 --data-dir "$data" --screenshot "$out/menu.png" >/dev/null 2>&1
    "$bin" --headless --scene GamePlay --seconds 2 --data-dir "$data" --screenshot "$out/gameplay.png" >/dev/null 2>&1
    "$bin" level-sheet --out "$out/level-sheet.png" >/dev/null 2>&1
    rm -rf "$data"
}

[[ -n ${SKIP_BEFORE:-} ]] || shoot "$before" "$folder/before"
shoot "$after" "$folder/after"

fuzz=$(awk -v t="$tolerance" 'BEGIN { printf "%.4f%%", t * 100 / 255 }')
worst=0 failed=0
printf '%-24s %6s %10s\n' screen worst "over $tolerance"
for a in "$folder"/before/*.png; do
    name=${a##*/}
    b="$folder/after/$name"
    if [[ ! -f $b ]]; then
        echo "$name: missing after"; failed=1; continue
    fi
    # compare exits 1 when the pictures differ at all, which is what it is asked.
    peak=$( (compare -metric PAE "$a" "$b" null: 2>&1 || true) | sed -E 's/.*\(([0-9.e+-]+)\).*/\1/')
    peak=$(awk -v p="$peak" 'BEGIN { printf "%d", p * 255 + 0.5 }')
    over=$(compare -metric AE -fuzz "$fuzz" "$a" "$b" null: 2>&1 || true)
    size=$(identify -format '%w %h' "$a")
    allowed=${ALLOWED:-$(awk -v s="$size" 'BEGIN { split(s, d, " "); printf "%d", d[1] * d[2] * 0.0005 }')}
    printf '%-24s %6d %10s\n' "$name" "$peak" "$over"
    ((peak > worst)) && worst=$peak
    awk -v o="$over" -v a="$allowed" 'BEGIN { exit !(o + 0 > a + 0) }' && failed=1
done
echo "worst channel difference: $worst of 255 (screens in $folder)"
exit $failed
