#!/bin/sh
# The per-file steps of render.sh, run in parallel by it.
#
#   postprocess.sh trim WORK_DIR RATE CUTTER KEPT NAME SENTENCE START END LEAD GAIN_DB
#       WORK_DIR/raw/SENTENCE.wav -> WORK_DIR/trimmed/NAME.wav (mono, RATE Hz,
#       float): the word between START and END s cut out by CUTTER (END below
#       0: the whole recording), KEPT s of silence left at its ends, LEAD at
#       its start (below 0: KEPT); and NAME.level ("RMS peak GAIN_DB", dB),
#       GAIN_DB being what brings it to its level in the sentences
#   postprocess.sh level WORK_DIR CUTTER SHORTEST_FADE NAME GAIN_DB START_DB END_DB
#       WORK_DIR/trimmed/NAME.wav -> WORK_DIR/final/NAME.wav, 16-bit, GAIN_DB
#       louder (START_DB and END_DB more at its start and its end), its edges
#       faded at that level over SHORTEST_FADE s at least
set -eu

die() {
    echo "voicelib: $*" >&2
    exit 1
}

case ${1-} in
trim)
    [ $# -eq 11 ] || die "usage: postprocess.sh trim WORK_DIR RATE CUTTER KEPT NAME SENTENCE START END LEAD GAIN_DB"
    work=$2 rate=$3 cutter=$4 kept=$5 name=$6 sentence=$7 start=$8 end=$9 lead=${10} gain=${11}
    raw=$work/raw/$sentence.wav
    resampled=$work/trimmed/$name.full.wav
    trimmed=$work/trimmed/$name.wav

    awk -v a="$start" -v b="$end" 'BEGIN { exit !(b < 0 || b > a) }' \
        || die "$name: no word between $start and $end s ($raw)"
    sox "$raw" -e floating-point -b 32 "$resampled" remix - rate -v "$rate" 2>"$work/trimmed/$name.stats" \
        || { cat "$work/trimmed/$name.stats" >&2; die "$name: sox could not resample $raw"; }
    "$cutter" cut "$resampled" "$start" "$end" "$kept" "$lead" "$trimmed" || die "$name: could not cut the word out of $raw"
    rm -f "$resampled"
    sox "$trimmed" -n stats 2>"$work/trimmed/$name.stats" \
        || { cat "$work/trimmed/$name.stats" >&2; die "$name: sox could not measure $trimmed"; }
    # Normalising blows the noise of a silent file up to speech level: refuse it.
    awk '$1 == "Pk" && $2 == "lev" { loud = $4 != "-inf" && $4 + 0 > -40; exit } END { exit !loud }' \
        "$work/trimmed/$name.stats" || die "$name: the synthesiser wrote only silence ($raw)"

    seconds=$(soxi -V1 -D "$trimmed")
    awk -v s="$seconds" 'BEGIN { exit !(s >= 0.1) }' \
        || die "$name: only $seconds s are left after trimming the silence of $raw"

    awk -v gain="$gain" '
        $1 == "RMS" && $2 == "lev" { rms = $4 }
        $1 == "Pk" && $2 == "lev" { peak = $4 }
        END { if (rms == "" || peak == "") exit 1; print rms, peak, gain }
    ' "$work/trimmed/$name.stats" >"$work/trimmed/$name.level" \
        || die "$name: sox gave no level for $trimmed"
    ;;
level)
    [ $# -eq 8 ] || die "usage: postprocess.sh level WORK_DIR CUTTER SHORTEST_FADE NAME GAIN_DB START_DB END_DB"
    work=$2 cutter=$3 fade=$4 name=$5 gain=$6
    "$cutter" level "$work/trimmed/$name.wav" "$gain" "$work/final/$name.wav" "$fade" "$7" "$8" \
        || die "$name: could not level the recording"
    ;;
*)
    die "usage: postprocess.sh trim|level ..."
    ;;
esac
