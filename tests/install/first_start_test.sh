#!/usr/bin/env bash
# A user's first start of an installed Horalia, as an unprivileged user with
# a tray: with no settings file of their own, the clock starts from the
# starting settings in CONFIG_DIRS/horalia/horalia.ini and a tray click says
# "сейчас … часов … минут"; the first save writes the user's own file and
# leaves the starting settings alone. With CONFIG_DIRS an empty folder, the
# same starting settings built into the program. Runs under scripts/with-services.sh.
#   first_start_test.sh PROGRAM CONFIG_DIRS   (CONFIG_DIRS empty: XDG_CONFIG_DIRS unset, /etc/xdg)
set -euo pipefail
program=$1 config_dirs=$2
[ -n "${HORALIA_TEST_DISPLAY:-}" ] || { echo "needs a display: run under scripts/with-services.sh"; exit 1; }
work=$(mktemp -d /tmp/horalia-first-start.XXXXXX)
tray_pid=""
trap '[ -n "$tray_pid" ] && kill $tray_pid 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
user=65534
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

defaults="${config_dirs:-/etc/xdg}/horalia/horalia.ini"
[ -f "$defaults" ] && pass "starting settings installed at $defaults" || fail "no starting settings at $defaults"
defaults_before=$(md5sum < "$defaults")

screen_height=$(xdotool getdisplaygeometry | cut -d' ' -f2)
trayer --edge bottom --align left --widthtype pixel --width 200 --heighttype pixel --height 24 >/dev/null 2>&1 &
tray_pid=$!
# Its notification area up before the first program looks for one.
for _ in $(seq 100); do
  xdotool search --onlyvisible --pid "$tray_pid" >/dev/null 2>&1 && break
  sleep 0.05
done

# Starts the program as the user in a fresh home, minimises it into the tray
# (the first save), clicks the tray icon and lists the files it looked at:
# for up to ten seconds until the time is said, or two when it should not be.
first_start() {  # NAME XDG_CONFIG_DIRS SPEAKS(yes|no)
  local name=$1 dirs=$2 speaks=$3 home="$work/$1"
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime" && chown -R "$user:$user" "$home"
  # env takes -u only before the variables it sets.
  local dirs_env=(-u XDG_CONFIG_DIRS)
  [ -n "$dirs" ] && dirs_env=(XDG_CONFIG_DIRS="$dirs")
  # No session bus that the user could reach, and none the bus library starts
  # for the display (dbus-x11) when there is no address, which would outlive
  # the program and keep the tracer waiting.
  ( cd / && exec env "${dirs_env[@]}" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
      XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$HORALIA_TEST_DISPLAY" QT_QPA_PLATFORM=xcb \
      strace -f -qq -e trace=%file -o "$work/$name.trace" setpriv --reuid=$user --regid=$user --clear-groups "$program" ) \
      >"$work/$name.log" 2>&1 &
  local pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Horalia$' | head -1) || true
  if [ -z "$window" ]; then fail "$name: no window"; kill $pid; return; fi
  # A start slowed by the trace may not have the window managed yet: ask again.
  for _ in $(seq 100); do
    [ -f "$home/.config/horalia/horalia.ini" ] && break
    xdotool windowminimize "$window" 2>/dev/null || true
    sleep 0.1
  done
  # Hidden into the tray, its icon docked: the program's one visible window.
  local clock
  clock=$(pgrep -P $pid)
  for _ in $(seq 100); do
    xwininfo -id "$window" 2>/dev/null | grep -q IsUnMapped \
      && xdotool search --all --onlyvisible --pid "$clock" --name '' >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdotool mousemove 12 $((screen_height - 12)) click 1
  local polls=4
  [ "$speaks" = yes ] && polls=20
  for _ in $(seq $polls); do
    sleep 0.5
    grep -q '"voicelib/minut' "$work/$name.trace" && break
  done
  # The program, not the tracer: the tracer would let it run on.
  kill "$(pgrep -P $pid)"; wait $pid 2>/dev/null || true
}

# The voice files a tray click asked for, in order, as names in the library
# (each is looked at more than once on its way to the sound server).
# The files a word's lookup opens: a word said as before an hour or as a
# minute may open its own file, the plain one it stands in for, and its own
# again to play it.
spoken() {  # TRACE
  { grep -oE '"voicelib/[^"]+\.wav"' "$1" || true; } | tr -d '"' | sed 's|voicelib/||' | uniq | tr '\n' ' '
}

first_start defaults "$config_dirs" yes
saved="$work/defaults/.config/horalia/horalia.ini"
words=$(spoken "$work/defaults.trace")
echo "$words" | grep -qE '^(now[0-9]*\.wav )+(c[0-9]+[fm]?\.wav )+chas[a-z]*\.wav (c[0-9]+[fm]?\.wav )+minut[a-z]*\.wav $' \
  && pass "a tray click says the time: $words" || fail "a tray click said: '$words'"
[ -f "$saved" ] && grep -q $'^constant=10\r$' "$saved" && grep -q $'^ph0=2\r$' "$saved" && grep -q $'^ph2=8\r$' "$saved" \
  && pass "the first save writes the user's own file" || fail "user file after the first save: $(cat "$saved" 2>/dev/null)"
[ "$(md5sum < "$defaults")" = "$defaults_before" ] && pass "the starting settings are untouched" \
  || fail "the starting settings changed"

mkdir -p "$work/empty"
first_start none "$work/empty" yes
saved="$work/none/.config/horalia/horalia.ini"
words=$(spoken "$work/none.trace")
echo "$words" | grep -qE '^(now[0-9]*\.wav )+(c[0-9]+[fm]?\.wav )+chas[a-z]*\.wav (c[0-9]+[fm]?\.wav )+minut[a-z]*\.wav $' \
  && pass "without starting settings from the system, the built-in ones say the time: $words" \
  || fail "without starting settings from the system it said: '$words'"
[ -f "$saved" ] && grep -q $'^constant=10\r$' "$saved" && grep -q $'^ph0=2\r$' "$saved" \
  && pass "the built-in starting settings are saved as the user's" || fail "user file without starting settings: $(cat "$saved" 2>/dev/null)"

echo "first start: $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[ $failures -eq 0 ]
