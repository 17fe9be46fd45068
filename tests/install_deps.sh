#!/usr/bin/env bash
# Installs the Debian packages that are missing (sudo when not root).
#   bash tests/install_deps.sh           what building, running and testing the program needs
#   bash tests/install_deps.sh runtime   only what building and running the program needs
set -euo pipefail

# Building and running the program.
runtime=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-translations-l10n qt6-image-formats-plugins qt6-wayland
  libqt6sql6-sqlite
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libzbar-dev libjpeg62-turbo-dev fonts-wqy-microhei
)
# Tests, benchmarks and packaging checks.
testing=(
  libgtest-dev libgmock-dev libbenchmark-dev libzxing-dev libqrencode-dev qrencode clang-format-14
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-x
  xvfb xauth x11-utils xdotool xclip imagemagick openbox zbar-tools dbus-daemon librsvg2-bin
  desktop-file-utils appstream dpkg-dev file debootstrap lintian
  sway xwayland pipewire grim xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  gnome-shell xdg-desktop-portal-gnome libglib2.0-bin procps sqlite3
  libwayland-dev libwayland-bin librust-wayland-protocols-dev
)

packages=("${runtime[@]}")
[ "${1:-}" = runtime ] || packages+=("${testing[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
