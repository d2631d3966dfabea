#!/bin/sh
# Renders the spoken recordings of the voice library: the words table plus the
# years that years.awk spells, synthesised, cut and levelled (postprocess.sh).
#
#   render.sh VOICE TABLE YEARS_AWK FIRST_YEAR LAST_YEAR RATE OUT_DIR WORK_DIR CUTTER
#
# VOICE is festival or espeak; Festival also reads the stress marks of
# festival-stress.tsv beside this script. Each word is said inside several
# sentences, and CUTTER, horalia-voicecut, chooses the best take, cuts it out
# and fades its edges. Everything is rendered into WORK_DIR first and moves into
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

# Every word is said in several sentences, whole announcements where it has
# a place in one (the cutter makes them with the clock's own rules), and the
# take that sounds most like all of them is kept.
"$cutter" sentences "$phrases" "$first" "$last" >"$work/carriers.tsv" \
    || die "could not make the sentences the words are said in"
# Each distinct sentence is said once, for all the words it holds.
awk -F '\t' -v sentences="$work/sentences.tsv" '
    !($2 in id) { id[$2] = "s" (++n); print id[$2] "\t" $2 > sentences }
    { print $1 "\t" id[$2] "\t" $3 "\t" $4 }
' "$work/carriers.tsv" >"$work/occurrences.tsv"

case $voice in
festival)
    # Cut out of sentences at the synthesiser's own segment boundaries: said
    # alone, Festival picks other units for a word (a «п» with no burst) and
    # leaves a silence around it that no sentence has.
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
                print "(set! words (fopen \"" work "/words" part ".txt\" \"w\"))" > script
            }
            printf "(horalia-say words \"%s\" \"%s\" \"%s/%s.wav\")\n", $1, text, dir, $1 > script
        }
        END { for (script in started) print "(fclose words)" > script }
    ' "$here/festival-stress.tsv" "$work/sentences.tsv"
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
    cat "$work"/words*.txt >"$work/words.txt"
    ;;
espeak)
    # As for Festival, where espeak-ng's word events put the boundaries.
    "$cutter" espeak "$work/sentences.tsv" "$work/raw" >"$work/words.txt" \
        || die "espeak-ng could not say every sentence (see above)"
    ;;
*)
    die "unknown voice '$voice': use festival or espeak"
    ;;
esac

# Where each take lies in its sentence, and the file that follows it there.
# The synthesiser splits no word of ours in two: a sentence of fewer words
# (for Festival, of another number) was misread.
# espeak-ng adds an event of its own after the last word.
[ "$voice" = espeak ] && lenient=1 || lenient=0
awk -v raw="$work/raw" -v lenient="$lenient" '
    FILENAME == ARGV[1] { split($0, f, "\t"); said[f[1]] = split(f[2], w, " "); next }
    FILENAME == ARGV[2] {
        words[$1] = $2
        for (i = 1; i <= $2; i++) { start[$1, i] = $(2 * i + 1); end[$1, i] = $(2 * i + 2) }
        next
    }
    {
        split($0, f, "\t")
        if (!(f[2] in words)) { print "voicelib: " f[1] ": the synthesiser said nothing for " f[2] > "/dev/stderr"; bad = 1; next }
        if (lenient ? words[f[2]] < said[f[2]] : words[f[2]] != said[f[2]]) {
            print "voicelib: " f[1] ": the synthesiser read " words[f[2]] " words, not " said[f[2]] > "/dev/stderr"
            bad = 1
            next
        }
        line[++n] = f[1] "\t" raw "/" f[2] ".wav\t" start[f[2], f[3]] "\t" end[f[2], f[3] + f[4] - 1]
        name[n] = f[1]; sentence[n] = f[2]
    }
    # The word after each take, the role it plays there.
    END {
        for (i = 1; i <= n; i++)
            print line[i] "\t" (i < n && sentence[i + 1] == sentence[i] ? name[i + 1] : "-")
        exit bad
    }
' "$work/sentences.tsv" "$work/words.txt" "$work/occurrences.tsv" >"$work/takes.tsv" \
    || die "could not place the words in their sentences"

# Festival answers text it cannot read with an empty file and success.
cut -f2 "$work/takes.tsv" | sort -u | while read -r wave; do
    seconds=$(soxi -V1 -D "$wave" 2>/dev/null) || die "the synthesiser wrote no sound file ($wave)"
    awk -v s="$seconds" 'BEGIN { exit !(s >= 0.15) }' || die "$(grep -m1 "$wave" "$work/takes.tsv" | cut -f1): the synthesiser wrote only $seconds s ($wave)"
done

case $voice in
    # espeak-ng pauses between words where a sentence of Festival's does not.
    espeak) kept=0.001 fade=0.010 ;;
    *) kept=0.008 fade=0 ;;
esac
"$cutter" choose "$phrases" "$work/takes.tsv" "$kept" "$work/choices.txt" >"$work/choices.tsv" \
    || die "could not choose the takes"

awk -F '\t' '{ sub(/.*\//, "", $2); sub(/\.wav$/, "", $2); print $1, $2, $3, $4, $5, $6 }' "$work/choices.tsv" \
    | xargs -P "$jobs" -n 6 sh "$here/postprocess.sh" trim "$work" "$rate" "$cutter" "$kept" \
    || die "some recordings could not be trimmed (see above)"

# The files made: a word said apart for one place may have been left out.
cut -f1 "$work/choices.tsv" >"$work/made"

# Each word at the level it has in the sentences, all together as loud as
# -20 dBFS RMS on average, and no louder than the file with the least
# headroom allows without clipping; its start and end levelled apart as the
# cutter chose, to step to its neighbours as the sentences do.
awk -v work="$work" '
    FILENAME == ARGV[1] {
        split($0, f, "\t")
        bends[f[1]] = f[7] " " f[8]
        boost[f[1]] = f[7] > f[8] ? f[7] : f[8]
        if (boost[f[1]] < 0) boost[f[1]] = 0
        next
    }
    {
        file = work "/trimmed/" $1 ".level"
        if ((getline line < file) <= 0) { print "voicelib: no level for " $1 > "/dev/stderr"; exit 1 }
        close(file)
        split(line, f, " ")
        name[++n] = $1; context[n] = f[3]; sum += f[1] + f[3]
        headroom = -1 - f[2] - f[3] - boost[$1]
        if (n == 1 || headroom < ceiling) ceiling = headroom
    }
    END {
        shift = -20 - sum / n
        if (shift > ceiling) shift = ceiling
        for (i = 1; i <= n; i++) printf "%s %.2f %s\n", name[i], context[i] + shift, bends[name[i]]
    }
' "$work/choices.tsv" "$work/made" >"$work/gains" || die "could not level the recordings"

xargs -P "$jobs" -n 4 sh "$here/postprocess.sh" level "$work" "$cutter" "$fade" <"$work/gains" \
    || die "some recordings could not be levelled (see above)"

# Only now, with every file made, replace the library's recordings; files that
# a previous table named and this one does not are removed.
manifest=$work.names
if [ -f "$manifest" ]; then
    sort "$work/made" >"$work/names"
    sort "$manifest" | comm -23 - "$work/names" | while read -r gone; do
        rm -f "$out/$gone.wav"
    done
fi
while read -r name; do
    mv -f "$work/final/$name.wav" "$out/$name.wav"
done <"$work/made"
cp "$work/made" "$manifest"
# Why each take was kept, for whoever wonders how a word came to sound as it does.
mv -f "$work/choices.txt" "$work.choices"
rm -rf "$work"
