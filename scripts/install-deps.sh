#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine (run as root).
set -euo pipefail
packages=(
    cmake ninja-build git googletest
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    clang-19 lld-19 llvm-19
    wine wine64 wine64-tools
    xvfb xauth imagemagick xdotool
    libarchive-tools python3 g++ procps
    nlohmann-json3-dev clang-format
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
