#!/usr/bin/env bash
# Runs a command with the services the tests need: a session bus, a private
# PulseAudio server with a null sink, a private PipeWire (with pipewire-pulse
# and WirePlumber, as Debian's GNOME runs it) with a null sink of its own, an
# Xvfb display with openbox, and the AT-SPI bus. All of them stop afterwards,
# however the command ends.
#   scripts/with-services.sh COMMAND [ARGS...]
# Exports PULSE_SERVER and HORALIA_TEST_SINK (PulseAudio's address and null
# sink, the default for everything), HORALIA_PULSEAUDIO_SERVER and
# HORALIA_PULSEAUDIO_SINK (the same again), HORALIA_PIPEWIRE_SERVER and
# HORALIA_PIPEWIRE_SINK (PipeWire's, when it is installed), DISPLAY and
# HORALIA_TEST_DISPLAY (the same display, for tests that need a real one), and
# DBUS_SESSION_BUS_ADDRESS.
set -euo pipefail

runtime=$(mktemp -d /tmp/horalia-services.XXXXXX)
chmod 700 "$runtime"
pids=()
command_pid=""
# shellcheck disable=SC2317  # run by the trap below
cleanup() {
  [ -z "$command_pid" ] || { kill "$command_pid" 2>/dev/null || true; wait "$command_pid" 2>/dev/null || true; }
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # A file system that a desktop service mounted in the runtime folder would
  # keep it from being removed.
  while read -r _ mountpoint _; do
    case "$mountpoint" in "$runtime"/*) fusermount -uz "$mountpoint" 2>/dev/null || umount -l "$mountpoint" 2>/dev/null || true ;; esac
  done </proc/self/mounts
  rm -rf "$runtime" || true
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Each service dies with this script even when it is killed without a chance to clean up.
spawn() {  # LOG COMMAND [ARGS...]
  local log=$1; shift
  setpriv --pdeathsig KILL -- "$@" >"$log" 2>&1 &
  pids+=($!)
}

wait_for_server() {  # ADDRESS LOG
  for _ in $(seq 100); do
    pactl --server="$1" info >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "The sound server at $1 did not start:"; cat "$2"; exit 1
}

export XDG_RUNTIME_DIR="$runtime"
# GLib programs (WirePlumber, Orca) would otherwise start the desktop's virtual
# file system on the run's bus, which outlives it and mounts in its folder.
export GIO_USE_VFS=local GVFS_DISABLE_FUSE=1
# A session bus of the run's own, first: a clock a test starts owns its name
# here, and the sound server its own, never those of the desktop the tests
# run on.
spawn "$runtime/dbus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$runtime/bus"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
for _ in $(seq 100); do
  dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
  sleep 0.05
done

export HORALIA_TEST_SINK=horalia_null
mkdir -p "$runtime/pulse"
spawn "$runtime/pulse.log" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L "module-native-protocol-unix socket=$runtime/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=$HORALIA_TEST_SINK norewinds=1" \
  -L "module-always-sink"
export PULSE_SERVER="unix:$runtime/pulse/native"
wait_for_server "$PULSE_SERVER" "$runtime/pulse.log"
pactl set-default-sink "$HORALIA_TEST_SINK" >/dev/null
export HORALIA_PULSEAUDIO_SERVER="$PULSE_SERVER" HORALIA_PULSEAUDIO_SINK="$HORALIA_TEST_SINK"

# PipeWire keeps its sockets, state and settings in folders of its own and
# talks to WirePlumber over a session bus of its own.
if command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null; then
  pw="$runtime/pipewire"
  mkdir -p "$pw/state" "$pw/config"
  chmod 700 "$pw"
  pw_env=(env -u PULSE_SERVER -u DISPLAY XDG_RUNTIME_DIR="$pw" XDG_STATE_HOME="$pw/state"
          XDG_CONFIG_HOME="$pw/config" DBUS_SESSION_BUS_ADDRESS="unix:path=$pw/bus")
  spawn "$pw/dbus.log" dbus-daemon --session --nofork --nopidfile --address="unix:path=$pw/bus"
  for _ in $(seq 100); do [ -S "$pw/bus" ] && break; sleep 0.02; done
  spawn "$pw/pipewire.log" "${pw_env[@]}" pipewire
  for _ in $(seq 100); do [ -S "$pw/pipewire-0" ] && break; sleep 0.02; done
  spawn "$pw/wireplumber.log" "${pw_env[@]}" wireplumber
  spawn "$pw/pipewire-pulse.log" "${pw_env[@]}" pipewire-pulse
  export HORALIA_PIPEWIRE_SERVER="unix:$pw/pulse/native" HORALIA_PIPEWIRE_SINK=horalia_pipewire
  wait_for_server "$HORALIA_PIPEWIRE_SERVER" "$pw/pipewire-pulse.log"
  # Just up, its pulse layer may still fail a module or the default sink
  # while WirePlumber starts: asked again until the sink is there and the default.
  pw_pactl() { pactl --server="$HORALIA_PIPEWIRE_SERVER" "$@"; }
  sink_listed() { pw_pactl list short sinks 2>/dev/null | grep -qw "$HORALIA_PIPEWIRE_SINK"; }
  sink_loaded=0 sink_ready=0
  for _ in $(seq 100); do
    if [ "$sink_loaded" = 0 ] && ! sink_listed; then
      pw_pactl load-module module-null-sink sink_name="$HORALIA_PIPEWIRE_SINK" channel_map=mono rate=22050 \
        >/dev/null 2>&1 && sink_loaded=1
    fi
    if sink_listed && pw_pactl set-default-sink "$HORALIA_PIPEWIRE_SINK" 2>/dev/null; then
      sink_ready=1
      break
    fi
    sleep 0.05
  done
  [ "$sink_ready" = 1 ] || { echo "PipeWire's test sink did not come up:"; cat "$pw/pipewire-pulse.log"; exit 1; }
else
  echo "PipeWire is not installed (scripts/deps.sh test installs it): its sound tests are skipped." >&2
fi

# Xvfb takes a free display itself and writes its number once it accepts
# clients. Without -noreset it would reset whenever its last client hangs up
# (the checks below, before openbox is there) and refuse who connects next.
exec 3>"$runtime/display"
spawn "$runtime/xvfb.log" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset
exec 3>&-
display=""
for _ in $(seq 200); do
  display=$(head -n1 "$runtime/display")
  [ -n "$display" ] && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.05
done
[ -n "$display" ] || { echo "Xvfb did not start:"; cat "$runtime/xvfb.log"; exit 1; }
display=":$display"
export DISPLAY="$display" HORALIA_TEST_DISPLAY="$display"
spawn "$runtime/openbox.log" openbox
# A window mapped before the window manager has taken the screen is never
# shown. openbox announces itself early in its start and keeps a window mapped
# before the start ends unshown until the next event reaches it: so wait until
# it has taken charge of a probe window, touching a root property at each look
# (that event), and start a probe again that has no window after 3 s.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.05
done
probe=""
for i in $(seq 200); do
  if [ -z "$probe" ] || [ $((i % 30)) -eq 0 ]; then
    [ -z "$probe" ] || kill "$probe" 2>/dev/null || true
    xmessage -title window-manager-probe probe >/dev/null 2>&1 &
    probe=$!
  fi
  xprop -root -f _WINDOW_MANAGER_PROBE 8s -set _WINDOW_MANAGER_PROBE 1 2>/dev/null || true
  xprop -name window-manager-probe WM_STATE 2>/dev/null | grep -q Normal && break
  sleep 0.1
done
kill "$probe" 2>/dev/null || true
wait "$probe" 2>/dev/null || true

# The screen readers' bus (AT-SPI) on the session bus, which a program joins
# when started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
spawn "$runtime/at-spi.log" /usr/libexec/at-spi-bus-launcher --launch-immediately

# In the background, so that a signal to this script is handled at once and ends the command too.
"$@" <&0 &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
exit $status
