#!/usr/bin/env bash
# Installs the Debian packages that building and testing Morvane need, when the machine lacks them.
set -euo pipefail

packages=(cmake ninja-build g++ clang clang-format libgtest-dev googletest libbenchmark-dev qt6-base-dev
          g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64 wine32:i386 fonts-wine xvfb openbox xdotool
          x11-utils imagemagick fonts-dejavu-core lintian unzip dpkg-dev libclang-rt-14-dev python3 acl attr libcap2-bin strace util-linux
          qt6-base-private-dev dbus at-spi2-core gir1.2-atspi-2.0 python3-pyatspi)
[ "${1:-}" = "--run-only" ] && packages=(cmake ninja-build g++ qt6-base-dev)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# The 32-bit half of Wine, which runs the 32-bit morvane.exe, comes from Debian's i386 architecture.
needs_i386=false
for p in "${packages[@]}"; do [[ "$p" == *:i386 ]] && needs_i386=true; done
if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -q
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
