#!/usr/bin/env bash
# Installs the build into a throwaway prefix and plays level 1 from the installed
# copy, far from the checkout: the resources, desktop files, icons and man page must
# all be where a desktop and a packager look for them.
set -euo pipefail
build=$1
source_dir=$2
app_id=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/inkguard share/inkguard/scenes/GamePlay.json share/inkguard/solutions/Level1.json \
         "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" share/man/man6/inkguard.6 \
         "share/icons/hicolor/64x64/apps/$app_id.png" "share/icons/hicolor/128x128/apps/$app_id.png" \
         "share/icons/hicolor/256x256/apps/$app_id.png" "share/icons/hicolor/scalable/apps/$app_id.svg"; do
    [[ -s $prefix/$f ]] || fail "missing $f"
done

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
        fail "metainfo does not validate"
fi

# The man page names every option and tool the program has.
help=$("$prefix/bin/inkguard" --help)
for word in $(grep -oE -- '--[a-z-]+' <<<"$help" | sort -u) \
            $(sed -n '/^Subcommands:/,/^$/p' <<<"$help" | awk '/^  [a-z]/ { print $1 }'); do
    grep -qF -- "${word//-/\\-}" "$prefix/share/man/man6/inkguard.6" || fail "the man page does not mention $word"
done

# Run from elsewhere, with nothing pointing back at the checkout or the build.
cd "$prefix"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
unset INKGUARD_RESOURCES
result=$(bin/inkguard play --level 1 --stroke share/inkguard/solutions/Level1.json 2>/dev/null) ||
    fail "play from the installed copy failed"
grep -q '"result":"win"' <<<"$result" || fail "level 1 is not won from the installed copy: $result"

# Without its installed resources, the program says where it looked instead of reading the checkout.
mv share/inkguard share/inkguard-gone
if bin/inkguard play --level 1 --stroke share/inkguard-gone/solutions/Level1.json >/dev/null 2>err.txt; then
    fail "an installed copy without its resources still played"
fi
grep -q "$prefix/share/inkguard" err.txt || fail "the error does not name the installed folder: $(cat err.txt)"
grep -q "$source_dir/resources" err.txt && fail "the installed copy looked in the checkout: $(cat err.txt)"
echo "install test: installed into $prefix and won level 1 there"
