#!/bin/sh
# The per-file steps of render.sh, run in parallel by it.
#
#   postprocess.sh trim WORK_DIR RATE NAME
#       WORK_DIR/raw/NAME.wav -> WORK_DIR/trimmed/NAME.wav (mono, RATE Hz, float),
#       cut to the speech with a short pad at each end, and NAME.level ("RMS peak", dBFS)
#   postprocess.sh level WORK_DIR NAME GAIN_DB
#       WORK_DIR/trimmed/NAME.wav -> WORK_DIR/final/NAME.wav, 16-bit, GAIN_DB louder
set -eu

die() {
    echo "voicelib: $*" >&2
    exit 1
}

# Silence is what lies this far below the recording's peak; the pad keeps the
# gap between two words of an announcement natural without sounding broken.
threshold=-45d
pad=0.02

case ${1-} in
trim)
    [ $# -eq 4 ] || die "usage: postprocess.sh trim WORK_DIR RATE NAME"
    work=$2 rate=$3 name=$4
    raw=$work/raw/$name.wav
    trimmed=$work/trimmed/$name.wav

    # Festival answers text it cannot read with an empty file and success.
    seconds=$(soxi -D "$raw" 2>/dev/null) || die "$name: the synthesiser wrote no sound file ($raw)"
    awk -v s="$seconds" 'BEGIN { exit !(s >= 0.15) }' \
        || die "$name: the synthesiser wrote only $seconds s ($raw)"
    # The first stats are the synthesiser's own level, the second the trimmed file's.
    sox "$raw" -e floating-point -b 32 "$trimmed" remix - stats rate -v "$rate" gain -n -6 \
        silence 1 0.005 "$threshold" reverse silence 1 0.005 "$threshold" reverse \
        pad "$pad" "$pad" stats 2>"$work/trimmed/$name.stats" \
        || { cat "$work/trimmed/$name.stats" >&2; die "$name: sox could not trim $raw"; }
    # Normalising blows the noise of a silent file up to speech level: refuse it.
    awk '$1 == "Pk" && $2 == "lev" { loud = $4 != "-inf" && $4 + 0 > -40; exit } END { exit !loud }' \
        "$work/trimmed/$name.stats" || die "$name: the synthesiser wrote only silence ($raw)"

    seconds=$(soxi -D "$trimmed")
    awk -v s="$seconds" 'BEGIN { exit !(s >= 0.15) }' \
        || die "$name: only $seconds s are left after trimming the silence of $raw"

    awk '
        $1 == "RMS" && $2 == "lev" { rms = $4 }
        $1 == "Pk" && $2 == "lev" { peak = $4 }
        END { if (rms == "" || peak == "") exit 1; print rms, peak }
    ' "$work/trimmed/$name.stats" >"$work/trimmed/$name.level" \
        || die "$name: sox gave no level for $trimmed"
    ;;
level)
    [ $# -eq 4 ] || die "usage: postprocess.sh level WORK_DIR NAME GAIN_DB"
    work=$2 name=$3 gain=$4
    log=$work/final/$name.log
    sox "$work/trimmed/$name.wav" -e signed-integer -b 16 "$work/final/$name.wav" gain "$gain" 2>"$log" \
        || { cat "$log" >&2; die "$name: sox could not level the recording"; }
    if grep -q clipped "$log"; then
        cat "$log" >&2
        die "$name: levelling by $gain dB clipped the recording"
    fi
    ;;
*)
    die "usage: postprocess.sh trim|level ..."
    ;;
esac
