#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program (sudo when not root).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-translations-l10n
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libzbar-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev libzxing-dev libqrencode-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-wqy-microhei
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
