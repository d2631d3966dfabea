#!/bin/sh
# Synthesises the ten chimes bell0.wav .. bell9.wav of the voice library.
#
#   bells.sh RATE OUT_DIR WORK_DIR
#
# A chime is a sum of sine partials, each with its own strength and decay
# (higher partials die sooner, as on a struck bell), struck once or several
# times. They differ in pitch, in the spacing of their partials and in length.
set -eu

die() {
    echo "voicelib: $*" >&2
    exit 1
}

[ $# -eq 3 ] || die "usage: bells.sh RATE OUT_DIR WORK_DIR"
rate=$1 out=$2 work=$3

rm -rf "$work"
mkdir -p "$work" "$out"

# mix OUT FILE...: the sum of the files; -m divides by their number, so it cannot clip.
mix() {
    mix_out=$1
    shift
    if [ $# -eq 1 ]; then
        mv "$1" "$mix_out"
    else
        sox -m "$@" "$mix_out"
    fi
}

# strike FILE LENGTH AT FUNDAMENTAL "RATIO:AMPLITUDE:DECAY ..."
# One strike of FUNDAMENTAL Hz AT seconds into a LENGTH-second file; each
# partial dies away over DECAY seconds.
strike() {
    st_file=$1 st_length=$2 st_at=$3 st_fundamental=$4 st_partials=$5
    st_parts=
    st_n=0
    for st_partial in $st_partials; do
        st_n=$((st_n + 1))
        st_ratio=${st_partial%%:*} st_decay=${st_partial##*:}
        st_amplitude=${st_partial#*:} st_amplitude=${st_amplitude%:*}
        st_rest=$(awk -v at="$st_at" -v d="$st_decay" -v len="$st_length" 'BEGIN { r = len - at - d; if (r < -0.0001) exit 1; printf "%.4f", r < 0 ? 0 : r }') \
            || die "$st_file: a partial outlasts the chime"
        # A logarithmic fade over twice the decay, cut off halfway, falls
        # evenly in dB to about -50 dB: no long inaudible tail.
        st_ring=$(awk -v d="$st_decay" 'BEGIN { print 2 * d }')
        sox -n -r "$rate" -c 1 -e floating-point -b 32 "$st_file.$st_n.wav" \
            synth "$st_ring" sine "$(awk -v f="$st_fundamental" -v r="$st_ratio" 'BEGIN { print f * r }')" \
            vol "$st_amplitude" fade l 0.004 "$st_ring" "$st_ring" trim 0 "$st_decay" fade t 0 "$st_decay" 0.05 \
            pad "$st_at" "$st_rest"
        st_parts="$st_parts $st_file.$st_n.wav"
    done
    mix "$st_file" $st_parts
}

# chime NAME LENGTH "AT:FUNDAMENTAL ..." "RATIO:AMPLITUDE:DECAY ..."
chime() {
    ch_name=$1 ch_length=$2 ch_strikes=$3 ch_partials=$4
    ch_parts=
    ch_n=0
    for ch_strike in $ch_strikes; do
        ch_n=$((ch_n + 1))
        strike "$work/$ch_name.s$ch_n.wav" "$ch_length" "${ch_strike%%:*}" "${ch_strike#*:}" "$ch_partials"
        ch_parts="$ch_parts $work/$ch_name.s$ch_n.wav"
    done
    mix "$work/$ch_name.mix.wav" $ch_parts
    # Peaks about as high as the spoken words', in their sample format.
    sox "$work/$ch_name.mix.wav" -e signed-integer -b 16 "$work/$ch_name.wav" gain -n -6
}

# Each chime is made in the background; all are waited for below.
pids=
start_chime() {
    chime "$@" &
    pids="$pids $!"
}

# Church bell: hum an octave below, minor third, fifth and octave above.
start_chime bell0 2.8 "0:440" "0.5:0.5:2.8 1:1:2.5 1.2:0.6:2 1.5:0.4:1.5 2:0.5:1.2 2.5:0.3:0.8 3:0.2:0.6"
# Glass: high and thin, the inharmonic partials of a free bar.
start_chime bell1 1.3 "0:1760" "1:1:1.2 2.76:0.4:0.6 5.4:0.2:0.3"
# Gong: low, two close partials beating against each other.
start_chime bell2 3.0 "0:220" "1:1:2.9 1.01:0.8:2.9 2:0.4:2 2.9:0.3:1.5 4.1:0.2:1"
# Door chime: ding-dong, a major third down.
start_chime bell3 1.9 "0:659.25 0.6:523.25" "1:1:1.2 3:0.2:0.4"
# Rising major chord, struck note after note.
start_chime bell4 1.6 "0:523.25 0.15:659.25 0.3:783.99 0.45:1046.5" "1:1:1.1 2:0.3:0.5"
# Tubular bell.
start_chime bell5 2.2 "0:392" "1:1:2 2.76:0.5:1.2 5.4:0.25:0.7 8.93:0.1:0.4"
# Wooden bar: short, dull, marimba-like.
start_chime bell6 0.6 "0:784" "1:1:0.35 4:0.3:0.1 10:0.1:0.04"
# Triangle: very high with a shimmer.
start_chime bell7 1.5 "0:2637" "1:1:1.4 1.005:0.7:1.4 2.3:0.3:0.8"
# Clock tower: four low strikes.
start_chime bell8 2.9 "0:329.63 0.6:415.3 1.2:369.99 1.8:246.94" "1:1:1.1 2:0.4:0.6 3:0.2:0.4"
# Singing bowl: soft, with slowly beating partials.
start_chime bell9 2.0 "0:587.33" "1:1:2 1.003:0.6:2 2.71:0.3:1.2"

failed=0
for pid in $pids; do
    wait "$pid" || failed=1
done
[ "$failed" -eq 0 ] || die "some chimes could not be synthesised (see above)"

for i in 0 1 2 3 4 5 6 7 8 9; do
    mv -f "$work/bell$i.wav" "$out/bell$i.wav"
done
rm -rf "$work"
