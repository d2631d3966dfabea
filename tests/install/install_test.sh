#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the program through
# its bin link, as a desktop would: it must find its voice library beside the
# real executable and read its settings where the location rule says, both for
# a folder the user may write and for one the user may not.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d /tmp/horalia-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix="$work/prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
lib="$prefix/lib/horalia"
[ -x "$lib/horalia" ] && [ -x "$lib/horalia-voicelib" ] && [ -d "$lib/voicelib" ] \
  && pass "executables and voicelib in lib/horalia" || fail "lib/horalia layout"
[ "$(readlink "$prefix/bin/horalia")" = ../lib/horalia/horalia ] && pass "bin link" || fail "bin link"
for size in 16 22 24 32 48 64 128 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/horalia.png" ] || fail "icon $size px"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/horalia.svg" ] || fail "scalable icon"

# Debian 12's validator predates the key SingleMainWindow (desktop entry 1.5) and rejects it.
grep -q '^SingleMainWindow=true$' "$prefix/share/applications/horalia.desktop" && pass "launcher: one main window" \
  || fail "launcher: SingleMainWindow"
grep -v '^SingleMainWindow=' "$prefix/share/applications/horalia.desktop" >"$work/launcher.desktop"
desktop-file-validate "$work/launcher.desktop" && pass "launcher validates" || fail "launcher"
grep -q '^Exec=horalia --say$' "$prefix/share/applications/horalia.desktop" && pass "launcher action says the time" \
  || fail "launcher action"
for meta in "$prefix"/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$meta" >"$work/appstream.log" 2>&1 && pass "metainfo validates" \
    || { cat "$work/appstream.log"; fail "metainfo"; }
done

# A probe sound of our own in the installed library: the welcome file names it
# in the program's own spelling, relative and upper-cased.
sox -n -r 16000 -c 1 -b 16 "$lib/voicelib/probe.wav" synth 0.05 sine 440
chmod 644 "$lib/voicelib/probe.wav"
ini() { printf '[settings]\r\nwelcome=voicelib\\PROBE.WAV\r\nstate=0\r\n\r\n' > "$1"; }

# Runs the program through the link (as USER when given) until it has asked
# for its welcome sound, the last step of its start, or for 20 seconds, and
# lists the files it looked at. Traced, a start on a busy machine takes seconds.
# The program works in its real folder and finds the probe there.
found_probe() {  # TRACE-FILE
  grep -q "chdir(\"$lib/\?\")" "$1" && grep -qE "\"voicelib/probe.wav\".* = 0\$" "$1"
}
run_program() {  # TRACE-FILE HOME [USER]
  local trace=$1 home=$2 user=${3:-}
  local as=()
  [ -n "$user" ] && as=(setpriv --reuid="$user" --regid="$user" --clear-groups)
  ( cd / && exec env HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
      strace -f -qq -e trace=%file -o "$trace" "${as[@]}" "$prefix/bin/horalia" ) >/dev/null 2>&1 &
  local tracer=$!
  for _ in $(seq 200); do
    grep -q '"voicelib/probe.wav"' "$trace" 2>/dev/null && break
    sleep 0.1
  done
  # The program, not the tracer: the tracer would let it run on.
  kill "$(pgrep -P $tracer)" 2>/dev/null || true
  wait $tracer 2>/dev/null || true
}

# 1. A folder the user may write: the settings file beside the executable.
home1="$work/home1"; mkdir -p "$home1"
ini "$lib/horalia.ini"
run_program "$work/trace1" "$home1"
grep -q "\"$lib/horalia.ini\"" "$work/trace1" && pass "writable install reads horalia.ini beside the executable" \
  || fail "writable install: settings beside the executable not read"
found_probe "$work/trace1" && pass "writable install finds its voice library through the link" \
  || fail "writable install: voice library not found"
rm "$lib/horalia.ini"

# 2. A folder the user may not write: the user's config folder.
user=65534
home2="$work/home2"; mkdir -p "$home2/.config/horalia"
ini "$home2/.config/horalia/horalia.ini"
chown -R "$user:$user" "$home2"
chmod -R a+rX "$prefix"
run_program "$work/trace2" "$home2" "$user"
grep -q "$home2/.config/horalia/horalia.ini" "$work/trace2" && pass "read-only install reads ~/.config/horalia/horalia.ini" \
  || fail "read-only install: settings in the config folder not read"
found_probe "$work/trace2" && pass "read-only install finds its voice library" \
  || fail "read-only install: voice library not found"
[ ! -e "$lib/horalia.ini" ] && pass "nothing written beside a read-only executable" || fail "file beside read-only executable"

# 3. The first start of a new user, from the starting settings the install provides.
if [ -n "${HORALIA_TEST_DISPLAY:-}" ]; then
  "$source/tests/install/first_start_test.sh" "$prefix/bin/horalia" "$prefix/etc/xdg" \
    && pass "a first start speaks" || fail "first start"
else
  echo "skipped: the first start needs a display (run under scripts/with-services.sh)"
fi

echo "install: $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[ $failures -eq 0 ]
