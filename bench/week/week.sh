#!/usr/bin/env bash
# A week in the background, fast: runs the real program hidden in the tray
# under libfaketime at RATE times the real speed, with the interval
# "15 мин", an alarm and 20 reminder events with popups on, speaking 50 ms
# tones into the test sink. Prints per simulated day the announcements
# expected and heard (from the WAV files it opens), the alarm's rings and the
# events fired (each once a day), how many announcements reached the sink
# whole (from a recording of it), and its resident memory, threads,
# open files and windows, and the windows left once "OK" is pressed on every
# popup. The baseline is the figures at the first simulated midnight.
#   scripts/with-services.sh bench/week/week.sh BIN_DIR [DAYS [RATE]]
# BIN_DIR is the build's bin folder (horalia and voicelib/). 7 days at rate
# 170 take just under an hour; a tone then lasts 8.5 simulated seconds.
set -euo pipefail

bin=$(realpath "$1")
days=${2:-7}
rate=${3:-170}
: "${HORALIA_TEST_SINK:?run under scripts/with-services.sh}"
here=$(dirname "$(realpath "$0")")

work=$(mktemp -d /tmp/horalia-week.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The program's folder: the executable, and a voice library of short tones
# under the real library's names, so each announcement is short enough for
# the rate.
mkdir -p "$work/prog/voicelib" "$work/prog/events"
cp "$bin/horalia" "$work/prog/"
tone() { sox -n -r 22050 -c 1 -b 16 "$1" synth 0.05 sine "$2" vol 0.5; }
for file in "$bin"/voicelib/*.wav; do tone "$work/prog/voicelib/$(basename "$file")" 600; done
tone "$work/prog/alarm.wav" 900
{
  printf '[settings]\r\nconstant=7\r\npopup=1\r\nalarm=1\r\ntime=07:00\r\nfile=alarm.wav\r\nwelcome=\r\n'
  printf 'ph0=2\r\nph1=7\r\nph2=8\r\nstate=0\r\n\r\n'
  for n in $(seq 1 20); do
    minute=$(( (n - 1) * 71 + 7 ))
    tone "$work/prog/events/e$n.wav" 800
    printf '[event%d]\r\ntime=%d:%02d:00\r\ndesc=Напоминание %d\r\nfile=events/e%d.wav\r\n\r\n' \
      "$n" $((minute / 60)) $((minute % 60)) "$n" "$n"
  done
} | iconv -f UTF-8 -t CP1251 >"$work/prog/horalia.ini"

trayer --edge bottom --widthtype pixel --width 200 --height 24 >"$work/trayer.log" 2>&1 &
pids+=($!)
sleep 0.5

parec -d "$HORALIA_TEST_SINK.monitor" --rate=22050 --channels=1 --format=s16le --latency-msec=10 \
  --file-format=wav "$work/sink.wav" &
recorder=$!
pids+=($recorder)
recording_start=$(date +%s.%N)
sleep 0.5

# The days start at the first midnight; the hour before it leaves start-up,
# which takes seconds under strace (minutes of the fast clock), out of them.
start="2026-12-20 23:00:00"
export TZ=UTC
real_start=$(date +%s.%N)
FAKETIME="@$start x$rate" LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
  strace -f -qq -ttt -e trace=openat -e signal=none -o "$work/opens.log" "$work/prog/horalia" \
  >"$work/horalia.log" 2>&1 &
tracer=$!
pids+=($tracer)
program=""
for _ in $(seq 100); do
  program=$(pgrep -P "$tracer" || true)
  [ -n "$program" ] && break
  sleep 0.05
done
[ -n "$program" ] || { echo "the program did not start"; cat "$work/horalia.log"; exit 1; }
echo "$recording_start $real_start" >"$work/clocks.txt"

sample() {
  local rss threads fds windows visible
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$program/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$program/status")
  fds=$(ls "/proc/$program/fd" | wc -l)
  windows=$(xdotool search --pid "$program" 2>/dev/null | wc -l || true)
  visible=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | wc -l || true)
  # Then "OK" on every popup, as the user would, and the windows left.
  local popup
  for popup in $(xdotool search --onlyvisible --pid "$program" --name '^Событие Horalia$' 2>/dev/null || true); do
    xdotool windowactivate --sync "$popup" key --window "$popup" space 2>/dev/null || true
  done
  sleep 0.2
  local after
  after=$(xdotool search --pid "$program" 2>/dev/null | wc -l || true)
  echo "$1 $rss $threads $fds $windows $visible $after" >>"$work/samples.txt"
}
# One sample at each simulated midnight.
day_real=$(echo "86400 / $rate" | bc -l)
for day in $(seq 0 "$days"); do
  due=$(echo "$real_start + 3600 / $rate + $day * $day_real" | bc -l)
  now=$(date +%s.%N)
  wait_for=$(echo "$due - $now" | bc -l)
  if (( $(echo "$wait_for > 0" | bc -l) )); then sleep "$wait_for"; fi
  kill -0 "$program" 2>/dev/null || { echo "the program ended on day $day"; cat "$work/horalia.log"; exit 1; }
  sample "$day"
done
kill "$program"
wait "$tracer" 2>/dev/null || true
kill -INT "$recorder"
wait "$recorder" 2>/dev/null || true

python3 "$here/week_report.py" "$work" "$start" "$days" "$rate"
echo "files: $work"
