#!/bin/sh
# Renders the spoken recordings of the voice library: the words table plus the
# years that years.awk spells, synthesised, cut and levelled (postprocess.sh).
#
#   render.sh VOICE TABLE YEARS_AWK FIRST_YEAR LAST_YEAR RATE OUT_DIR WORK_DIR CUTTER
#
# VOICE is festival or espeak; Festival also reads the stress marks of
# festival-stress.tsv beside this script. Each word is said inside a sentence
# (carriers.awk) and cut out of it by CUTTER, horalia-voicecut, which also
# fades its edges. Everything is rendered into WORK_DIR first and moves into
# OUT_DIR only when every file has passed, so a failed render never leaves a
# half-made library behind.
set -eu

die() {
    echo "voicelib: $*" >&2
    exit 1
}

[ $# -eq 9 ] || die "usage: render.sh VOICE TABLE YEARS_AWK FIRST_YEAR LAST_YEAR RATE OUT_DIR WORK_DIR CUTTER"
voice=$1 table=$2 years=$3 first=$4 last=$5 rate=$6 out=$7 work=$8 cutter=$9
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Both paths go into Festival's scripts.
case $work$here in
    *[\"\\]*) die "the work folder's and the scripts' paths must not hold quotes or backslashes: $work, $here" ;;
esac

rm -rf "$work"
mkdir -p "$work/raw" "$work/trimmed" "$work/final" "$out"

phrases=$work/phrases.tsv
{
    sed -e 's/\r$//' -e '/^#/d' -e '/^[[:space:]]*$/d' "$table"
    awk -v first="$first" -v last="$last" -f "$years"
} >"$phrases"

# Festival reads other encodings without complaint and says nothing for them.
iconv -f UTF-8 -t UTF-8 "$phrases" >/dev/null 2>&1 || die "$table is not valid UTF-8"

awk -F '\t' '
    NF != 2 || $1 !~ /^[a-z0-9]+$/ || $2 == "" || $2 ~ /["\\]/ {
        print "voicelib: bad line, want NAME<tab>WORDS with a lower-case name and no quotes: " $0 > "/dev/stderr"
        bad = 1
    }
    seen[$1]++ == 1 {
        print "voicelib: " $1 " is listed twice" > "/dev/stderr"
        bad = 1
    }
    END { exit bad }
' "$phrases" || die "$table has errors"

case $voice in
festival)
    # Each word is said inside a sentence and cut out at the synthesiser's own
    # segment boundaries: said alone, Festival picks other units for it (a «п»
    # with no burst) and leaves a silence around it that no sentence has.
    awk -F '\t' -f "$here/carriers.awk" "$phrases" >"$work/carriers.tsv"
    # A few Festival processes, each loading the voice once: loading costs far
    # more than synthesising a sentence.
    awk -F '\t' -v dir="$work/raw" -v work="$work" -v here="$here" -v jobs="$jobs" '
        FILENAME != ARGV[ARGC - 1] { if ($0 !~ /^#/ && NF == 2) stressed[$1] = $2; next }
        {
            n = split($2, words, " ")
            text = ""
            for (i = 1; i <= n; i++)
                text = text (i > 1 ? " " : "") (words[i] in stressed ? stressed[words[i]] : words[i])
            part = FNR % jobs
            script = work "/synth" part ".scm"
            if (!(script in started)) {
                started[script] = 1
                print "(voice_msu_ru_nsh_clunits)" > script
                print "(load \"" here "/festival-cut.scm\")" > script
                print "(set! cuts (fopen \"" work "/cuts" part ".tsv\" \"w\"))" > script
            }
            printf "(horalia-cut cuts \"%s\" \"%s\" %d %d \"%s/%s.wav\")\n", $1, text, $3, $4, dir, $1 > script
        }
        END { for (script in started) print "(fclose cuts)" > script }
    ' "$here/festival-stress.tsv" "$work/carriers.tsv"
    pids=
    for script in "$work"/synth*.scm; do
        festival -b "$script" >"$script.log" 2>&1 &
        pids="$pids $!"
    done
    failed=
    for pid in $pids; do
        wait "$pid" || failed=1
    done
    [ -z "$failed" ] || { cat "$work"/synth*.scm.log >&2; die "festival failed on one of $work/synth*.scm"; }
    # Festival splits no word of ours in two: a sentence of another length was misread.
    cat "$work"/cuts*.tsv | awk '
        FILENAME == ARGV[1] { split($0, f, "\t"); words[f[1]] = split(f[2], w, " "); next }
        $2 != words[$1] { print "voicelib: " $1 ": Festival read " $2 " words, not " words[$1] > "/dev/stderr"; bad = 1 }
        { print $1 "\t" $3 "\t" $4 }
        END { exit bad }
    ' "$work/carriers.tsv" - >"$work/cuts.tsv" || die "could not place the words in their sentences"
    ;;
espeak)
    # As for Festival, each word is cut out of a sentence, where espeak-ng's
    # word events put its boundaries.
    awk -F '\t' -f "$here/carriers.awk" "$phrases" >"$work/carriers.tsv"
    "$cutter" espeak "$work/carriers.tsv" "$work/raw" >"$work/cuts.tsv" \
        || die "espeak-ng could not say every sentence (see above)"
    ;;
*)
    die "unknown voice '$voice': use festival or espeak"
    ;;
esac

xargs -P "$jobs" -n 3 sh "$here/postprocess.sh" trim "$work" "$rate" "$cutter" <"$work/cuts.tsv" \
    || die "some recordings could not be trimmed (see above)"

# One common level for all: as loud as the file with the highest crest allows
# without clipping, and never louder than -20 dBFS RMS.
cut -f1 "$phrases" | awk -v work="$work" '
    {
        file = work "/trimmed/" $1 ".level"
        if ((getline line < file) <= 0) { print "voicelib: no level for " $1 > "/dev/stderr"; exit 1 }
        close(file)
        split(line, f, " ")
        name[NR] = $1; rms[NR] = f[1]; headroom = -1 - f[2]
        ceiling = (NR == 1 || f[1] + headroom < ceiling) ? f[1] + headroom : ceiling
    }
    END {
        target = ceiling < -20 ? ceiling : -20
        for (i = 1; i <= NR; i++) printf "%s %.2f\n", name[i], target - rms[i]
    }
' >"$work/gains" || die "could not level the recordings"

xargs -P "$jobs" -n 2 sh "$here/postprocess.sh" level "$work" "$cutter" <"$work/gains" \
    || die "some recordings could not be levelled (see above)"

# Only now, with every file made, replace the library's recordings; files that
# a previous table named and this one does not are removed.
manifest=$work.names
if [ -f "$manifest" ]; then
    cut -f1 "$phrases" | sort >"$work/names"
    sort "$manifest" | comm -23 - "$work/names" | while read -r gone; do
        rm -f "$out/$gone.wav"
    done
fi
cut -f1 "$phrases" | while read -r name; do
    mv -f "$work/final/$name.wav" "$out/$name.wav"
done
cut -f1 "$phrases" >"$manifest"
rm -rf "$work"
