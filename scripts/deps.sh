#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Quick when nothing is missing: apt-get runs only for packages not installed.
#   scripts/deps.sh [run|test]
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libsndfile1-dev libpulse-dev libspeechd-dev libxcb1-dev libglib2.0-dev
  festival festvox-ru espeak-ng libespeak-ng-dev sox librsvg2-bin
  pulseaudio pulseaudio-utils fonts-dejavu-core qt6-translations-l10n
)
test_packages=(
  googletest libgtest-dev libx11-dev clang-14 libfuzzer-14-dev libclang-rt-14-dev
  xvfb xauth openbox x11-utils xdotool wmctrl imagemagick trayer dbus-daemon
  faketime desktop-file-utils appstream strace procps libglib2.0-bin
  pipewire pipewire-pulse wireplumber util-linux
  dbus-bin at-spi2-core python3-pyatspi fonts-noto-core fonts-liberation2 orca mutter
  weston qt6-wayland speech-dispatcher speech-dispatcher-espeak-ng
  gsettings-desktop-schemas dconf-service dconf-gsettings-backend xfce4-notifyd xfconf dunst mako-notifier sway
)

wanted=("${run_packages[@]}")
[ "${1:-run}" = test ] && wanted+=("${test_packages[@]}")

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# Another install running at the same time (an update at log-on) is waited for.
apt=(apt-get -o DPkg::Lock::Timeout=600)
$sudo "${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "${missing[@]}"
