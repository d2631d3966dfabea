#!/bin/sh
# Renders the spoken recordings of the voice library: the words table plus the
# years that years.awk spells, synthesised, trimmed and levelled (postprocess.sh).
#
#   render.sh VOICE TABLE YEARS_AWK FIRST_YEAR LAST_YEAR RATE OUT_DIR WORK_DIR
#
# VOICE is festival or espeak; Festival also reads the stress marks of
# festival-stress.tsv beside this script. Everything is rendered into WORK_DIR
# first and moves into OUT_DIR only when every file has passed, so a failed
# render never leaves a half-made library behind.
set -eu

die() {
    echo "voicelib: $*" >&2
    exit 1
}

[ $# -eq 8 ] || die "usage: render.sh VOICE TABLE YEARS_AWK FIRST_YEAR LAST_YEAR RATE OUT_DIR WORK_DIR"
voice=$1 table=$2 years=$3 first=$4 last=$5 rate=$6 out=$7 work=$8
here=$(dirname "$0")
jobs=$(nproc 2>/dev/null || echo 2)

case $work in
    *[\"\\]*) die "the work folder's path must not hold quotes or backslashes: $work" ;;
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
    # One Festival process for every phrase: loading the voice costs far
    # more than synthesising a word.
    awk -F '\t' -v dir="$work/raw" '
        BEGIN { print "(voice_msu_ru_nsh_clunits)" }
        FILENAME != ARGV[ARGC - 1] { if ($0 !~ /^#/ && NF == 2) stressed[$1] = $2; next }
        {
            n = split($2, words, " ")
            text = ""
            for (i = 1; i <= n; i++)
                text = text (i > 1 ? " " : "") (words[i] in stressed ? stressed[words[i]] : words[i])
            printf "(utt.save.wave (utt.synth (Utterance Text \"%s\")) \"%s/%s.wav\" (quote riff))\n", text, dir, $1
        }
    ' "$here/festival-stress.tsv" "$phrases" >"$work/synth.scm"
    festival -b "$work/synth.scm" || die "festival failed on $work/synth.scm"
    ;;
espeak)
    while IFS="$(printf '\t')" read -r name words; do
        printf '%s\n' "$words" >"$work/raw/$name.txt"
    done <"$phrases"
    cut -f1 "$phrases" | xargs -P "$jobs" -n 1 sh -c \
        'espeak-ng -v ru -b 1 -z -f "$0/raw/$1.txt" -w "$0/raw/$1.wav"' "$work" \
        || die "espeak-ng failed"
    ;;
*)
    die "unknown voice '$voice': use festival or espeak"
    ;;
esac

cut -f1 "$phrases" | xargs -P "$jobs" -n 1 sh "$here/postprocess.sh" trim "$work" "$rate" \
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

xargs -P "$jobs" -n 2 sh "$here/postprocess.sh" level "$work" <"$work/gains" \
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
