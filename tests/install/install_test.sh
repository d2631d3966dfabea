#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the program through
# its bin link, as a desktop would: it must find its voice library beside the
# real executable and keep its settings in the user's config folder, whoever
# runs it and whatever lies beside the executable; a copy of the folder that
# is not installed keeps them beside itself.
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
id=org.horalia.Horalia
for size in 16 22 24 32 48 64 128 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "icon $size px"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "scalable icon"

launcher="$prefix/share/applications/$id.desktop"
# Debian 12's validator predates the key SingleMainWindow (desktop entry 1.5) and rejects it.
grep -q '^SingleMainWindow=true$' "$launcher" && pass "launcher: one main window" || fail "launcher: SingleMainWindow"
grep -v '^SingleMainWindow=' "$launcher" >"$work/launcher.desktop"
desktop-file-validate "$work/launcher.desktop" && pass "launcher validates" || fail "launcher"
grep -q '^Exec=horalia --say$' "$launcher" && pass "launcher action says the time" || fail "launcher action"
grep -q "^Icon=$id\$" "$launcher" && pass "launcher names the icon by the id" || fail "launcher icon"
meta="$prefix/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$meta" >"$work/appstream.log" 2>&1 && pass "metainfo validates" \
  || { cat "$work/appstream.log"; fail "metainfo"; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" \
  && grep -q '<project_license>GPL-3.0-or-later</project_license>' "$meta" && pass "metainfo names the launcher and licence" \
  || fail "metainfo launcher or licence"
doc="$prefix/share/doc/horalia"
[ -s "$doc/README.md" ] && cmp -s "$doc/LICENSE" "$source/LICENSE" && grep -q '^License: GPL-3.0-or-later$' "$doc/copyright" \
  && pass "README, licence and copyright in the doc folder" || fail "doc folder"
if grep -rIil 'example\.\(com\|org\)\|your company' "$prefix"; then fail "placeholders in the install"; else
  pass "no placeholder in the install"; fi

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

# 1. Run by someone who may write to the install (root), with a stale
# horalia.ini left beside the executable: the user's config folder all the same.
home1="$work/home1"; mkdir -p "$home1/.config/horalia"
ini "$home1/.config/horalia/horalia.ini"
printf '[settings]\r\nwelcome=stale.wav\r\nstate=0\r\n\r\n' > "$lib/horalia.ini"
run_program "$work/trace1" "$home1"
grep -q "$home1/.config/horalia/horalia.ini" "$work/trace1" && ! grep -q "\"$lib/horalia.ini\"" "$work/trace1" \
  && pass "writable install reads ~/.config/horalia/horalia.ini, not the file beside it" \
  || fail "writable install: settings read beside the executable"
found_probe "$work/trace1" && pass "writable install finds its voice library through the link" \
  || fail "writable install: voice library not found"
rm "$lib/horalia.ini"

# 1b. A copy of the installed folder that is not installed (no marker) is portable.
portable="$work/portable"
cp -r "$lib" "$portable" && rm "$portable/horalia.installed"
printf '[settings]\r\nwelcome=voicelib\\PROBE.WAV\r\nstate=0\r\n\r\n' > "$portable/horalia.ini"
( cd / && exec env HOME="$home1" XDG_CONFIG_HOME="$home1/.config" QT_QPA_PLATFORM=offscreen \
    strace -f -qq -e trace=%file -o "$work/trace1b" "$portable/horalia" ) >/dev/null 2>&1 &
tracer=$!
for _ in $(seq 200); do grep -q '"voicelib/probe.wav"' "$work/trace1b" 2>/dev/null && break; sleep 0.1; done
kill "$(pgrep -P $tracer)" 2>/dev/null || true; wait $tracer 2>/dev/null || true
grep -q "\"$portable/horalia.ini\"" "$work/trace1b" && pass "a copy that is not installed reads horalia.ini beside itself" \
  || fail "portable copy: settings beside the executable not read"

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
