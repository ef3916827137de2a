#!/usr/bin/env bash
# Installs every Debian 12 package Tavrel needs to build, run and test.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev
    cmake ninja-build ccache g++ pkg-config
    xvfb xauth fonts-noto-cjk fonts-droid-fallback fonts-dejavu-core
    postgresql postgresql-contrib postgresql-client
    libsqlite3-dev sqlite3 zip
    libsodium-dev libarchive-dev libgsf-1-dev libical-dev libphonenumber-dev
    poppler-utils python3-xlrd
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
