#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Fast when everything is present already: apt is only called for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libcurl4-openssl-dev libssl-dev
  libunarr-dev libarchive-dev zlib1g-dev
  libasound2-dev alsa-utils
  libgtest-dev libgmock-dev
  libcpp-httplib-dev
  xvfb xauth dbus libglib2.0-bin trayer
  imagemagick python3
  sox libarchive-tools qstat iproute2 util-linux minisign time
  clang-format clang-tidy clang libclang-rt-14-dev
  dpkg-dev lintian desktop-file-utils appstream man-db
  fonts-liberation2 fontconfig xdg-utils
)

# Not installed here (about 1 GB, and CI has no use for it): measuring Wine's code page data
# again with scripts/winecp/measure.sh needs wine, wine64 and wine32:i386 (after
# dpkg --add-architecture i386), gcc-mingw-w64-i686 and locales.

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
