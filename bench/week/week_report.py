#!/usr/bin/env python3
"""Figures of one week run: announcements expected and heard per simulated
day (from the files opened), the alarm's rings and the events fired each day,
how many announcements reached the sink whole (from the recording), and the
samples."""
import bisect
import calendar
import collections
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
event_count = len(events)
alarm = 7 * 60

# Opens of WAV files, with the program's own (fake) clock and the thread
# that opened them.
opens = []
line_re = re.compile(r'^(\d+)\s+(\d+\.\d+) openat\([^,]+, "([^"]+\.wav)", [^)]*\) = \d+')
with open(f"{work}/opens.log", encoding="utf-8", errors="replace") as log:
    for line in log:
        m = line_re.match(line)
        if m:
            opens.append((float(m.group(2)), m.group(3), m.group(1)))

def day_of(ts):
    return int((ts - first_midnight) // 86400)

def minute_of(ts):
    return int(((ts - first_midnight) % 86400) // 60)

def is_now(name):
    return name.endswith("/now.wav") or name == "voicelib/now.wav"

# Before a minute that speaks the program makes the sound ready for the
# first file it will play (the alarm's, an event's or the first word): it
# opens that file and plays nothing. Such an open is either late in a
# minute, with the next open of that file, the one played, in a later minute
# (nothing here is due late in a minute), or, when making ready took until
# the minute, followed at once by the open of the same file that plays it
# (a played file is followed by the next file of its announcement).
def made_ready(at):
    ts, name, _ = opens[at]
    if (ts - first_midnight) % 60 >= 50:
        played = next((t for t, n, _ in opens[at + 1:] if n == name), None)
        if played is not None and played - ts < 30 and \
                (played - first_midnight) // 60 != (ts - first_midnight) // 60:
            return True
    return at + 1 < len(opens) and opens[at + 1][1] == name and opens[at + 1][0] - ts < 10

opens = [opens[at][:2] for at in range(len(opens)) if not made_ready(at)]

said = [[] for _ in range(days)]
files = [0] * days
alarms = [0] * days
event_files = [collections.Counter() for _ in range(days)]
for ts, name in opens:
    day = day_of(ts)
    if not 0 <= day < days:
        continue
    files[day] += 1
    if is_now(name):
        said[day].append(minute_of(ts))
    elif name.endswith("alarm.wav"):
        alarms[day] += 1
    elif "events/" in name:
        event_files[day][name] += 1

# The recording, in 10 ms blocks: loud or not.
recording_start, real_start = (float(v) for v in open(f"{work}/clocks.txt").read().split())
with wave.open(f"{work}/sink.wav") as sink:
    sink_rate = sink.getframerate()
    samples = array("h", sink.readframes(sink.getnframes()))
block = sink_rate // 100
loud = [max(map(abs, samples[at:at + block])) > 1000 for at in range(0, len(samples) - block, block)]
fake_epoch = first_midnight - 3600
# Where each announcement's sound begins: a loud block after a quiet one.
# An announcement's files follow without a gap, and one simulated minute
# apart two announcements leave no more than 20 ms between them.
onsets = [at for at in range(1, len(loud)) if loud[at] and not loud[at - 1]]

def block_of(ts):  # a moment of the program's clock as a block of the recording, at the nominal rate
    return (real_start - recording_start + (ts - fake_epoch) / rate) * 100

# An announcement: files opened one after another, each within half a
# simulated minute of the one before. Its sound is the first onset within
# 0.3 s of where the nominal rate puts it; the offset found is carried to
# the next one, since libfaketime's clock drifts from the nominal rate by a
# fraction of a percent. It reached the sink whole when the unbroken sound
# from that onset on lasts as long as its tones (less a tenth, for the blocks
# a tone straddles); counting only the unbroken run keeps a neighbour that
# follows 20 ms later from making up for a cut-off one. strace, which
# records the opens, stops the program at every system call: about one
# announcement in a hundred then shows a 10-40 ms break between two files,
# which the same program run without strace did not show.
announcements = []
for ts, name in opens:
    if announcements and ts - announcements[-1][-1] < 30:
        announcements[-1].append(ts)
    else:
        announcements.append([ts])
whole = [0] * days
spoken = [0] * days
offset = 0.0
matched = []
for times in announcements:
    expected_at = block_of(times[0]) + offset
    at = bisect.bisect_left(onsets, expected_at - 30)
    onset = onsets[at] if at < len(onsets) and onsets[at] <= expected_at + 30 else None
    if onset is not None:
        offset = onset - block_of(times[0])
        matched.append((times[0], onset))
    day = day_of(times[0])
    if not 0 <= day < days:
        continue
    spoken[day] += 1
    if onset is None:
        continue
    wanted = len(times) * TONE_MS // 10
    run = next((n for n, is_loud in enumerate(loud[onset:]) if not is_loud), len(loud) - onset)
    whole[day] += run >= wanted * 0.9
effective = ((matched[-1][0] - matched[0][0]) / ((matched[-1][1] - matched[0][1]) / 100)
             if len(matched) > 1 else float("nan"))

print(f"rate x{rate:g} (x{effective:.2f} measured between the first and last sound), {days} simulated days, "
      f"50 ms tones, interval 15 min, alarm 07:00, 20 events")
# alarm: rings that day; events: distinct events fired, of all of them;
# again: fires of an event beyond its first that day. At x170 the event at
# 02:29 still speaks when the 02:30 announcement opens its first file, so the
# two count as one announcement: a day holds one fewer than it expects.
print(f"{'day':>3} {'expected':>8} {'heard':>5} {'missing':>7} {'extra':>5} {'twice':>5} "
      f"{'alarm':>5} {'events':>6} {'again':>5} {'files':>5} {'whole':>9}")
for day in range(days):
    # The alarm and every event act once on each day.
    expected = interval | events
    heard = set(said[day])
    twice = len(said[day]) - len(heard)
    fired = event_files[day]
    again = sum(fired.values()) - len(fired)
    print(f"{day + 1:>3} {len(expected):>8} {len(heard & expected):>5} {len(expected - heard):>7} "
          f"{len(heard - expected):>5} {twice:>5} {alarms[day]:>5} {len(fired):>3}/{event_count:<2} {again:>5} "
          f"{files[day]:>5} {whole[day]:>4}/{spoken[day]:<4}")

print()
print(f"{'day':>3} {'VmRSS kB':>9} {'threads':>7} {'fds':>4} {'windows':>7} {'visible':>7} {'after OK':>8}")
for line in open(f"{work}/samples.txt"):
    day, rss, threads, fds, windows, visible, after = line.split()
    label = "start" if day == "0" else day
    print(f"{label:>5} {rss:>9} {threads:>7} {fds:>4} {windows:>7} {visible:>7} {after:>8}")
