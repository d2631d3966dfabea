#!/usr/bin/env bash
# A night of daylight saving on the real program: runs it hidden in the tray
# under libfaketime in Europe/Berlin from 00:50 to 04:10 local time of the
# night, at RATE times the real speed, with the interval "1 час", the alarm
# at 02:30 and one event in the hour that is doubled (autumn, 02:45) or
# skipped (spring, 02:15); with "plain", the interval alone. Prints each
# announcement with its local time and its real instant (UTC), from the WAV
# files it opens.
#   scripts/with-services.sh bench/week/night.sh BIN_DIR autumn|spring [RATE [plain]]
# BIN_DIR is a build's bin folder (horalia and voicelib/).
set -euo pipefail

bin=$(realpath "$1")
night=$2
rate=${3:-60}
alarm=1
[ "${4:-}" = plain ] && alarm=0
case "$night" in
  autumn) date=2026-10-25 event=2:45:00 ;;
  spring) date=2026-03-29 event=2:15:00 ;;
  *) echo "autumn or spring" >&2; exit 2 ;;
esac
: "${HORALIA_TEST_SINK:?run under scripts/with-services.sh}"

work=$(mktemp -d /tmp/horalia-night.XXXXXX)
mkdir -p "$work/prog/voicelib"
cp "$bin/horalia" "$work/prog/"
tone() { sox -n -r 22050 -c 1 -b 16 "$1" synth 0.05 sine "$2" vol 0.5; }
for file in "$bin"/voicelib/*.wav; do tone "$work/prog/voicelib/$(basename "$file")" 600; done
tone "$work/prog/alarm.wav" 900
tone "$work/prog/event.wav" 800
{
  printf '[settings]\r\nconstant=10\r\npopup=0\r\nalarm=%d\r\ntime=02:30\r\nfile=alarm.wav\r\nwelcome=\r\nph0=2\r\nstate=0\r\n\r\n' "$alarm"
  [ "$alarm" = 1 ] && printf '[event1]\r\ntime=%s\r\ndesc=E\r\nfile=event.wav\r\n' "$event"
} >"$work/prog/horalia.ini"

export TZ=Europe/Berlin
# 00:50 local is the same instant in both nights' zones: an hour before the change.
start="$date 00:50:00"
seconds=$(( (3 * 3600 + 20 * 60) ))
FAKETIME="@$start x$rate" LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
  strace -f -qq -ttt -e trace=openat -e signal=none -o "$work/opens.log" "$work/prog/horalia" \
  >"$work/horalia.log" 2>&1 &
tracer=$!
sleep "$(echo "$seconds / $rate" | bc -l)"
kill "$(pgrep -P "$tracer")" 2>/dev/null || true
wait "$tracer" 2>/dev/null || true

# One announcement per opened first file; an open in the last seconds of a
# minute, with the same file opened again a few seconds on, only made the
# sound ready.
python3 - "$work/opens.log" <<'PY'
import re, sys, time
line_re = re.compile(r'^\d+\s+(\d+\.\d+) openat\([^,]+, "([^"]+\.wav)", [^)]*\) = (\d+)')
opens = []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = line_re.match(line)
    if m:
        opens.append((float(m.group(1)), m.group(2).split("/")[-1]))
said = []
for at, (ts, name) in enumerate(opens):
    if ts % 60 >= 50 and any(n == name and 0 < t - ts < 10 for t, n in opens[at + 1:]):
        continue
    first = not said or ts - said[-1][0] > 5
    if first:
        said.append([ts, []])
    said[-1][1].append(name)
for ts, names in said:
    local = time.strftime("%H:%M:%S %Z", time.localtime(ts))
    utc = time.strftime("%H:%M:%S UTC", time.gmtime(ts))
    print(f"{local}  {utc}  {' '.join(n for n in names if n in ('alarm.wav', 'event.wav')) or 'time'}")
PY
echo "files: $work"
