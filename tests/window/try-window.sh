#!/usr/bin/env bash
# Tries the Standalone program as a new user would, in a real X window under Xvfb: it first opens
# with nothing loaded, then again with a spoken word that it restores from its settings file. Each
# run leaves a screenshot in the output folder, and the checks read colours from the screenshots:
# the window is drawn in the editor's palette, and the loaded word shows up as a waveform in the
# source strip and as a rendered riser in the result strip.
#
# usage: try-window.sh STANDALONE WORD_SETTINGS_WRITER OUTPUT_FOLDER
# Needs xvfb-run, xauth, xdotool, ImageMagick, espeak-ng and sox; no display of its own.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" != "--on-display" ]; then
    [ $# -eq 3 ] || { echo "usage: $0 STANDALONE WORD_SETTINGS_WRITER OUTPUT_FOLDER" >&2; exit 2; }

    for tool in xvfb-run xauth xdotool import convert identify espeak-ng sox; do
        command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
    done

    mkdir -p "$3"
    rm -f "$3"/shot-*.png "$3"/*.log "$3"/*.wav
    exec xvfb-run -a -e "$3/xvfb.log" -s "-screen 0 1280x800x24" "$0" --on-display "$@"
fi

shift
standalone="$1"
settingsWriter="$2"
out="$(cd "$3" && pwd)"
failures=0

# Prints the outcome of a check (a command and its arguments) under its description.
check()
{
    local description="$1"
    shift

    if "$@"; then
        echo "ok      $description"
    else
        echo "FAIL    $description"
        failures=$((failures + 1))
    fi
}

atLeast()
{
    awk -v value="$1" -v limit="$2" 'BEGIN { exit !(value >= limit) }'
}

below()
{
    ! atLeast "$1" "$2"
}

# A colour of the editor's palette as #rrggbb, read from the header the editor is built with.
paletteColour()
{
    local hex
    hex="$(sed -n "s/.*juce::Colour $1 { 0xff\([0-9a-fA-F]\{6\}\) };.*/\1/p" "$here/../../editor/Palette.h")"
    [ -n "$hex" ] || { echo "no colour $1 in editor/Palette.h" >&2; exit 1; }
    echo "#$hex"
}

# The colour that a top colour drawn at an alpha over a base colour gives, as #rrggbb.
blend()
{
    local base="${1#\#}" top="${2#\#}" channel result="#"

    for channel in 0 2 4; do
        result+="$(awk -v b=$((16#${base:channel:2})) -v t=$((16#${top:channel:2})) -v alpha="$3" \
            'BEGIN { printf "%02x", int (b + alpha * (t - b) + 0.5) }')"
    done

    echo "$result"
}

background="$(paletteColour background)"
purpleLight="$(paletteColour purpleLight)"
# The source strip draws its waveform and its word region translucent over the well.
well="$(paletteColour well)"
sourceWave="$(blend "$well" "$(paletteColour muted)" 0.55)"
wordRegion="$(blend "$well" "$(paletteColour gold)" 0.28)"

# Anti-aliasing moves colours a little; this much fuzz allows for it without taking in a
# neighbouring palette colour.
fuzz="3%"

# The share (0 to 1) of an image area's pixels that lie within the fuzz of a colour.
shareOf()
{
    local image="$1" area="$2" colour="$3"
    # Everything else turns black first, then every pixel that is left turns white.
    convert "$image" -crop "$area" +repage -alpha off -fuzz "$fuzz" -fill black +opaque "$colour" \
        -fuzz 0 -fill white +opaque black -format "%[fx:mean]" info:
}

# The first index and the length of the run from the first to the last row or column of a mask's
# profile (ImageMagick's text form of a 1-pixel-wide or -high image) that is at least a tenth white.
profileRun()
{
    local field="$1"
    awk -F'[,:() ]+' -v field="$field" 'NR > 1 && $3 >= 6553.5 { if (first == "") first = $field; last = $field }
                                         END { if (first != "") print first, last - first + 1 }'
}

# The area of the editor in a screenshot, as WxH+X+Y, found from the background colour that fills
# its margins and the gaps between its panels; the screen, the shell's title bar and its
# notification bar around it have none of it. Empty when no row and column has enough of it.
editorArea()
{
    local image="$1" mask="$home/mask.png" width height rows columns top left
    convert "$image" -alpha off -fuzz "$fuzz" -fill white -opaque "$background" \
        -fuzz 0 -fill black +opaque white -colorspace gray "$mask"
    read -r width height < <(identify -format "%w %h\n" "$mask")

    rows="$(convert "$mask" -scale "1x$height!" -depth 16 txt:- | profileRun 2)"
    columns="$(convert "$mask" -scale "${width}x1!" -depth 16 txt:- | profileRun 1)"
    rm -f "$mask"

    if [ -n "$rows" ] && [ -n "$columns" ]; then
        read -r top height <<<"$rows"
        read -r left width <<<"$columns"
        echo "${width}x${height}+${left}+${top}"
    fi
}

# An area given in the content's 900 by 560 units, in screenshot pixels of an editor area.
contentArea()
{
    awk -v editor="$1" -v x="$2" -v y="$3" -v w="$4" -v h="$5" 'BEGIN {
        split (editor, e, /[x+]/)
        scale = e[1] / 900
        printf "%dx%d+%d+%d\n", w * scale, h * scale, e[3] + x * scale, e[4] + y * scale
    }'
}

resultStripArea() { contentArea "$1" 28 484 844 48; }
sourceStripArea() { contentArea "$1" 190 100 590 66; }

standalonePid=""

startStandalone()
{
    "$standalone" >"$out/standalone-$1.log" 2>&1 &
    standalonePid=$!
}

# Ends the program, by force when it has not gone within 5 s.
stopStandalone()
{
    [ -n "$standalonePid" ] || return 0
    kill "$standalonePid" 2>/dev/null || true
    local deadline=$((SECONDS + 5))

    while kill -0 "$standalonePid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done

    kill -9 "$standalonePid" 2>/dev/null || true
    wait "$standalonePid" 2>/dev/null || true
    standalonePid=""
}

# A new user: nothing in ~/.config from an earlier run or from whoever runs the tests.
home="$(mktemp -d)"
trap 'stopStandalone; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"

# True once the program's window is mapped, within 30 s; false when it does not show or the
# program ends first.
windowShows()
{
    local deadline=$((SECONDS + 30))

    while [ $SECONDS -lt $deadline ] && kill -0 "$standalonePid" 2>/dev/null; do
        [ -n "$(xdotool search --onlyvisible --name '^Caldervane$' 2>/dev/null || true)" ] && return 0
        sleep 0.5
    done

    return 1
}

# Screenshots the whole screen until a test (a command given the image) accepts one, within 20 s;
# the last one taken stays.
shootUntil()
{
    local shot="$1" deadline=$((SECONDS + 20))
    shift

    while true; do
        import -window root "$shot"
        "$@" "$shot" && return 0
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.5
    done
}

editorShows()
{
    [ -n "$(editorArea "$1")" ]
}

riserShows()
{
    local editor
    editor="$(editorArea "$1")"
    [ -n "$editor" ] && atLeast "$(shareOf "$1" "$(resultStripArea "$editor")" "$purpleLight")" 0.01
}

# The checks that every screenshot of the window passes.
checkWindow()
{
    local shot="$1" editor colours share width height
    editor="$(editorArea "$shot")"
    colours="$(convert "$shot" -crop "$editor" +repage -format %k info:)"
    check "the editor is drawn in $colours colours, not blank" atLeast "$colours" 200

    share="$(shareOf "$shot" "$editor" "$background")"
    check "the background colour $background covers $share of the editor" atLeast "$share" 0.10

    # The screen is larger than the content, so the window opens at the content's full size.
    IFS='x+' read -r width height _ <<<"$editor"
    check "the editor is 900x560 (found at $editor)" [ "${width}x$height" = 900x560 ]
}

# Starts a run of the program (its log named after the run), waits for its window and takes
# screenshots until ready accepts one, then checks the window; false, with the failed check
# reported, when the window or what ready looks for does not come in time.
openAndShoot()
{
    local run="$1" shot="$2" ready="$3" readyText="$4"
    startStandalone "$run"

    if ! windowShows; then
        check "the window opens within 30 s (log: standalone-$run.log)" false
        return 1
    fi

    if ! shootUntil "$shot" "$ready"; then
        check "$readyText within 20 s ($(basename "$shot"))" false
        return 1
    fi

    check "$readyText" true
    checkWindow "$shot"
}

# 1. Nothing loaded yet.
if openAndShoot empty "$out/shot-1.png" editorShows "the editor shows"; then
    editor="$(editorArea "$out/shot-1.png")"

    share="$(shareOf "$out/shot-1.png" "$(sourceStripArea "$editor")" "$wordRegion")"
    check "the source strip shows no word ($share in $wordRegion)" below "$share" 0.002
    share="$(shareOf "$out/shot-1.png" "$(resultStripArea "$editor")" "$purpleLight")"
    check "the result strip shows no riser ($share in $purpleLight)" below "$share" 0.001
fi

stopStandalone

# 2. A spoken word with half a second of silence before it, as in a vocal take, at a common
# studio format, restored from the settings file where the program keeps its state.
word="hello"
espeak-ng -w "$home/spoken.wav" "$word"
sox "$home/spoken.wav" -r 44100 -c 2 "$out/$word.wav" pad 0.5 0.2
"$settingsWriter" "$out/$word.wav" >/dev/null

if openAndShoot word "$out/shot-2.png" riserShows "the result strip shows the rendered riser"; then
    editor="$(editorArea "$out/shot-2.png")"

    share="$(shareOf "$out/shot-2.png" "$(sourceStripArea "$editor")" "$sourceWave")"
    check "the source strip shows the waveform ($share in $sourceWave)" atLeast "$share" 0.01
    share="$(shareOf "$out/shot-2.png" "$(sourceStripArea "$editor")" "$wordRegion")"
    check "the source strip marks the word ($share in $wordRegion)" atLeast "$share" 0.02
fi

stopStandalone

echo "screenshots in $out"
[ "$failures" -eq 0 ]
