#!/usr/bin/env bash
# Builds the release packages into build/packages: the Debian package, and the win64 and win32 zips.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
out="$root/build/packages"
mkdir -p "$out"
# The Debian package's binary is built with Debian's hardening: fortified functions, the stack
# protector, full RELRO and immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset release \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset release
(cd build/release && cpack -B "$out" >/dev/null)
cmake --preset windows >/dev/null
cmake --build --preset windows --target morvane
(cd build/windows && cpack -B "$out" >/dev/null)
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 --target morvane
(cd build/windows-i686 && cpack -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -l "$out"
stat -c '%s bytes: %n' build/windows/src/morvane.exe build/windows-i686/src/morvane.exe
