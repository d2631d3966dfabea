#!/usr/bin/env python3
"""Figures of one week run: announcements expected and heard per simulated
day, the share of the sound opened that reached the sink, and the samples."""
import calendar
import re
import sys
import time
import wave
from array import array

work, start, days, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
TONE_MS = 50
first_midnight = calendar.timegm(time.strptime(start, "%Y-%m-%d %H:%M:%S")) + 3600
interval = set(range(0, 1440, 15))
events = {(n - 1) * 71 + 7 for n in range(1, 21)}
alarm = 7 * 60

# Opens of WAV files, with the program's own (fake) clock.
opens = []
line_re = re.compile(r'^\d+\s+(\d+\.\d+) openat\([^,]+, "([^"]+\.wav)", [^)]*\) = (\d+)')
with open(f"{work}/opens.log", encoding="utf-8", errors="replace") as log:
    for line in log:
        m = line_re.match(line)
        if m:
            opens.append((float(m.group(1)), m.group(2)))

def day_of(ts):
    return int((ts - first_midnight) // 86400)

def minute_of(ts):
    return int(((ts - first_midnight) % 86400) // 60)

said = [[] for _ in range(days)]
files = [0] * days
alarms = [0] * days
event_files = [0] * days
for ts, name in opens:
    day = day_of(ts)
    if not 0 <= day < days:
        continue
    files[day] += 1
    if name.endswith("/now.wav") or name == "voicelib/now.wav":
        said[day].append(minute_of(ts))
    elif name.endswith("alarm.wav"):
        alarms[day] += 1
    elif "events/" in name:
        event_files[day] += 1

# Loud milliseconds of the sink per simulated day.
recording_start, real_start = (float(v) for v in open(f"{work}/clocks.txt").read().split())
with wave.open(f"{work}/sink.wav") as sink:
    sink_rate = sink.getframerate()
    samples = array("h", sink.readframes(sink.getnframes()))
loud_ms = [0.0] * days
block = sink_rate // 100
for day in range(days):
    begin = real_start - recording_start + (3600 + day * 86400) / rate
    first = max(0, int(begin * sink_rate))
    last = min(len(samples), int((begin + 86400 / rate) * sink_rate))
    for at in range(first, last, block):
        if max(abs(v) for v in samples[at:at + block] or [0]) > 1000:
            loud_ms[day] += 10

print(f"rate x{rate:g}, {days} simulated days, 50 ms tones, interval 15 min, alarm 07:00, 20 events")
print(f"{'day':>3} {'expected':>8} {'heard':>5} {'missing':>7} {'extra':>5} {'twice':>5} "
      f"{'alarm':>5} {'events':>6} {'files':>5} {'sink/opened':>11}")
for day in range(days):
    # The events are dated the day before, and fire once, on the first day.
    expected = interval | events if day == 0 else interval
    heard = set(said[day])
    twice = len(said[day]) - len(heard)
    share = loud_ms[day] / (files[day] * TONE_MS) if files[day] else 0
    print(f"{day + 1:>3} {len(expected):>8} {len(heard & expected):>5} {len(expected - heard):>7} "
          f"{len(heard - expected):>5} {twice:>5} {alarms[day]:>5} {event_files[day]:>6} {files[day]:>5} {share:>11.2f}")

print()
print(f"{'day':>3} {'VmRSS kB':>9} {'threads':>7} {'fds':>4} {'windows':>7} {'visible':>7}")
for line in open(f"{work}/samples.txt"):
    day, rss, threads, fds, windows, visible = line.split()
    label = "start" if day == "0" else day
    print(f"{label:>5} {rss:>9} {threads:>7} {fds:>4} {windows:>7} {visible:>7}")
