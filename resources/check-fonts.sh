#!/usr/bin/env bash
# Checks that every embedded font file is the family, style and version that the editor is drawn
# with, as fontconfig reads them from the file's own tables.
set -euo pipefail

cd "$(dirname "$0")"
command -v fc-query >/dev/null || { echo "fc-query is missing (Debian package fontconfig)"; exit 1; }
failures=0

expectFont()
{
    local file="$1" expected="$2" family style fixedVersion actual
    IFS='|' read -r family style fixedVersion < <(fc-query -f '%{family[0]}|%{style[0]}|%{fontversion}\n' "$file")

    # fontconfig gives the head table's revision as 16.16 fixed point.
    actual="$family|$style|$(awk -v v="$fixedVersion" 'BEGIN { printf "%.3f", v / 65536 }')"

    if [ "$actual" = "$expected" ]; then
        echo "ok      $file: $actual"
    else
        echo "WRONG   $file: $actual, expected $expected"
        failures=$((failures + 1))
    fi
}

expectFont AntonRegular.ttf          "Anton|Regular|2.116"
expectFont SpaceMonoRegular.ttf      "Space Mono|Regular|1.003"
expectFont SpaceMonoBold.ttf         "Space Mono|Bold|1.003"
expectFont BarlowCondensedItalic.ttf "Barlow Condensed|Italic|1.408"

[ "$failures" -eq 0 ]
