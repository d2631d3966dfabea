#!/usr/bin/env bash
# Takes the screenshots in docs/: the main window's three pages and the about
# window, as the built program shows them under Xvfb with openbox.
#   scripts/screenshots.sh [BUILD_DIR]      (default: build)
# Runs itself under scripts/with-services.sh unless a display is given in
# HORALIA_TEST_DISPLAY. The program runs from a temporary copy, so no
# settings file or autostart entry of the user's is read or written.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${HORALIA_TEST_DISPLAY:-}" ]; then
  exec "$root/scripts/with-services.sh" "$0" "$build"
fi
export DISPLAY="$HORALIA_TEST_DISPLAY"

# A window mapped while openbox is still starting up is never shown.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

program=$(mktemp -d /tmp/horalia-screenshots.XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$program"
}
trap cleanup EXIT
cp "$build/bin/horalia" "$build/bin/README.md" "$build/bin/LICENSE" "$program/"
cp -r "$build/bin/voicelib" "$program/" 2>/dev/null || mkdir "$program/voicelib"
export HOME="$program" XDG_CONFIG_HOME="$program/config"

"$program/horalia" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Horalia$' | head -1)

# Positions inside the window's client area: the page tabs and the "About"
# button, which stands at the same place on every page.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.5
}
shoot() {
  # Park the pointer outside the window so no hover highlight shows.
  xdotool mousemove 5 5
  sleep 0.3
  import -frame -window "$1" "$root/docs/$2"
  echo "docs/$2"
}

mkdir -p "$root/docs"
sleep 1
shoot "$window" page-base.png
click 128 12
shoot "$window" page-events.png
click 190 12
shoot "$window" page-others.png
click 30 12
click 326 150
about=$(timeout 10 xdotool search --sync --onlyvisible --name '^О программе$' | head -1)
shoot "$about" about.png
