#!/usr/bin/env bash
# Checks the packages as a user gets them: their contents and lintian; then installs the .deb,
# saves through the installed /usr/bin/morvane with real X input, does the same with morvane.exe
# from the win64 zip and from the win32 zip under Wine, and removes the .deb again, leaving
# nothing of it behind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/package.sh >/dev/null
version=$(sed -n 's/^project(morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages="$root/build/packages"
deb="$packages/morvane_${version}_amd64.deb"
failures=0
check() {
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: got [$2] want [$3]"; failures=$((failures + 1)); fi
}

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort | tr '\n' ' ')
check "deb contents" "$contents" "./usr/bin/morvane ./usr/share/doc/morvane/README ./usr/share/doc/morvane/changelog.gz ./usr/share/doc/morvane/copyright ./usr/share/man/man1/morvane.1.gz "
check "deb depends on runtime packages only" "$(dpkg-deb -f "$deb" Depends | grep -c -- '-dev' || true)" 0
# Pedantic and informational tags too: hardening-no-bindnow and hardening-no-fortify-functions
# among them.
check "lintian --pedantic: no tags" \
  "$(lintian --pedantic -I --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EWIPXO]: ' || true)" ""
for arch in win64 win32; do
  # The resource directory holds an icon group (type 14) and its images (type 3).
  resources=$(unzip -p "$packages/morvane-$version-$arch.zip" morvane.exe >"$packages/morvane.exe" &&
    x86_64-w64-mingw32-objdump -p "$packages/morvane.exe" |
    grep -c -E '^[0-9a-f]{3}   Entry: ID: 0x0000(03|0e),' || true)
  check "$arch morvane.exe carries its icon" "$((resources >= 2))" 1
  rm -f "$packages/morvane.exe"
done
for arch in win64 win32; do
  check "$arch zip contents" "$(unzip -Z1 "$packages/morvane-$version-$arch.zip" | sort | tr '\n' ' ')" \
    "LICENSE.txt README.txt morvane.exe "
done
# A size, not a timing: what a static Win32 dialog program needs, and no more. The marks of a
# field (the judgement on the screens, the tool tip, the annotation service) took the 32-bit exe
# from 253 to 265 KiB.
exe_limit=$((288 * 1024))
for arch in win64 win32; do
  exe_size=$(unzip -p "$packages/morvane-$version-$arch.zip" morvane.exe | wc -c)
  check "$arch morvane.exe of $exe_size bytes is at most $exe_limit" "$((exe_size <= exe_limit))" 1
done
check "README.txt says that Program Files needs administrator rights" \
  "$(unzip -p "$packages/morvane-$version-win64.zip" README.txt | grep -c 'administrator rights' || true)" 1
check "README.txt has CRLF line endings" \
  "$(unzip -p "$packages/morvane-$version-win64.zip" README.txt | grep -c $'[^\r]$' || true)" 0

DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "$deb" >/dev/null
installed=$(dpkg -L morvane)
if bash tests/e2e/x11_end_to_end.sh /usr/bin/morvane; then check "installed morvane saves" ok ok; else check "installed morvane saves" failed ok; fi

for arch in win64 win32; do
  unpacked="$(mktemp -d)"
  unzip -q "$packages/morvane-$version-$arch.zip" -d "$unpacked"
  if bash tests/e2e/x11_end_to_end.sh "$unpacked/morvane.exe" wine; then check "morvane.exe from the $arch zip saves" ok ok
  else check "morvane.exe from the $arch zip saves" failed ok; fi
  rm -rf "$unpacked"
done

DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -q morvane >/dev/null
left=""
while read -r path; do
  [ -e "$path" ] && [ ! -d "$path" ] && left="$left $path"
done <<<"$installed"
check "nothing of the package is left after removal" "$left" ""

echo "$((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[ "$failures" -eq 0 ]
