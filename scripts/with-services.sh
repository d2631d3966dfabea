#!/usr/bin/env bash
# Runs a command with the services the tests need: a private PulseAudio server
# with a null sink, an Xvfb display with openbox, and a session bus with the
# AT-SPI bus on it. All stop afterwards.
#   scripts/with-services.sh COMMAND [ARGS...]
# Exports PULSE_SERVER, HORALIA_TEST_SINK (the null sink's name), DISPLAY
# and HORALIA_TEST_DISPLAY (the same display, for tests that need a real one),
# and DBUS_SESSION_BUS_ADDRESS.
set -euo pipefail

runtime=$(mktemp -d /tmp/horalia-services.XXXXXX)
chmod 700 "$runtime"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$runtime"
# A session bus of the run's own, first: a clock a test starts owns its name
# here, and the sound server its own, never those of the desktop the tests
# run on.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus" >"$runtime/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
for _ in $(seq 100); do
  dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 0.05
done

export HORALIA_TEST_SINK=horalia_null
mkdir -p "$runtime/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L "module-native-protocol-unix socket=$runtime/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=$HORALIA_TEST_SINK norewinds=1" \
  -L "module-always-sink" >"$runtime/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$runtime/pulse/native"
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:"; cat "$runtime/pulse.log"; exit 1; }
pactl set-default-sink "$HORALIA_TEST_SINK" >/dev/null

display=""
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done
export DISPLAY="$display" HORALIA_TEST_DISPLAY="$display"
openbox >"$runtime/openbox.log" 2>&1 &
pids+=($!)
# A window mapped before the window manager has taken the screen is never shown.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done

# The screen readers' bus (AT-SPI) on the session bus, which a program joins
# when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$runtime/at-spi.log" 2>&1 &
pids+=($!)

status=0
"$@" || status=$?
exit $status
