#!/usr/bin/env bash
# Runs a build of the program on each case of SettingsBytesTest's table, to
# show that another build (an older one) writes the same bytes: each copy
# reads NAME.in.ini, is ended by --quit (which saves), and the file it wrote
# is compared with NAME.expected.ini.
#   HORALIA_SETTINGS_TABLE=/tmp/table build/tests/SettingsBytesTest
#   bench/settings/same_bytes.sh PROGRAM /tmp/table
set -uo pipefail
program=$1 table=$2
work=$(mktemp -d /tmp/horalia-bytes.XXXXXX)
same=0 differ=0
for input in "$table"/*.in.ini; do
  name=$(basename "$input" .in.ini)
  folder="$work/$name"; mkdir -p "$folder/config" "$folder/runtime"; chmod 700 "$folder/runtime"
  cp "$program" "$folder/horalia"
  cp "$input" "$folder/horalia.ini"
  case "$name" in alarm-1|alarm-3|alarm-5|events-100)
    mkdir -p "$folder/config/autostart"
    printf '[Desktop Entry]\nType=Application\nName=Horalia\nExec="/old/place/horalia"\n' > "$folder/config/autostart/Horalia.desktop";;
  esac
  env=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$folder/config" XDG_CONFIG_DIRS=/nonexistent
       XDG_RUNTIME_DIR="$folder/runtime" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent)
  "${env[@]}" "$folder/horalia" >"$folder/log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do ls "$folder/runtime"/*.socket >/dev/null 2>&1 && break; sleep 0.05; done
  sleep 0.3
  "${env[@]}" "$folder/horalia" --quit >>"$folder/log" 2>&1
  wait $pid
  if cmp -s "$folder/horalia.ini" "$table/$name.expected.ini"; then same=$((same + 1)); else differ=$((differ + 1)); echo "differs: $name"; fi
done
echo "$same the same, $differ differ"
rm -rf "$work"
