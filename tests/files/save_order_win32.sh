#!/usr/bin/env bash
# The order of the Windows save's durable steps, read from the Win32 calls that one save really
# makes under Wine (its relay trace) and checked against the protocol's one expected order
# (durable_order.txt): a power cut, unlike a kill, loses what was not flushed.
# $1 is morvane_save_child.exe; run under the Wine session of scripts/test-windows.sh.
set -uo pipefail
child="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
key='HKCU\Software\Wine\Debug'
# The saves killed below leave journals in Morvane's state directory, whose files then go with
# $work: those are removed at the end, so that the suites after this one find none.
state="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Morvane"
mkdir -p "$state"
ls "$state" >"$work/journals-before"
cleanup() {
  wine reg delete "$key" /v RelayInclude /f >/dev/null 2>&1 || true
  ls "$state" | grep -vxF -f "$work/journals-before" | while read -r name; do
    rm -f "$state/$name"
  done
  rm -rf "$work"
}
trap cleanup EXIT
wine reg add "$key" /v RelayInclude /t REG_SZ /f \
  /d 'CreateFileW;CloseHandle;WriteFile;FlushFileBuffers;SetFileInformationByHandle;SetEndOfFile;DeleteFileW;SetSecurityInfo;FindFirstFileW;FindFirstFileExW;FindFirstStreamW' \
  >/dev/null 2>&1
failed=0

# The steps of one run of the child in the current directory, one a line, named as in
# durable_order.txt; besides, "state directory's parent flushed" and, for the temporary file's
# access control list, "inherited list" or "protected list".
steps() {
  WINEDEBUG=+relay wine "$child" "$@" 2>"$work/relay.log" >/dev/null || true
  awk '
    function folder(name) { sub(/\\\\[^\\]*$/, "", name); return name }
    function kind(name) {
      if (name ~ /journal$/) return "journal"
      if (name ~ /\.morvane-/) return "temporary"
      if (name ~ /\\c5ee\.ini$/) { if (file == "") file = folder(name); return "file" }
      if (name == journalFolder) return "journal'"'"'s folder"
      if (name == file) return "folder"
      if (name ~ /\\Local$/) return "state directory'"'"'s parent"
      return ""
    }
    function step(text) { out[++steps] = text }
    match($0, /^[0-9a-f]+:/) { tid = substr($0, 1, RLENGTH - 1) }
    /:Call KERNEL32\.CreateFileW\(/ {
      name = $0; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name)
      args = $0; sub(/^[^(]*\(/, "", args); split(args, a, /[,)]/)
      how = substr(a[5], length(a[5]) - 7) + 0
      opening[tid] = kind(name); naming[tid] = name; creating[tid] = how == 1 || how == 2
    }
    /:Ret  KERNEL32\.CreateFileW\(\)/ {
      h = $0; sub(/.*retval=/, "", h); sub(/ .*/, "", h)
      if (h ~ /^f+$/) next
      held[h] = opening[tid]
      if (creating[tid] && (held[h] == "journal" || held[h] == "temporary")) {
        step(held[h] " created")
        if (held[h] == "journal") journalFolder = folder(naming[tid])
      }
    }
    /:Call KERNEL32\.(WriteFile|FlushFileBuffers|SetFileInformationByHandle|SetEndOfFile|CloseHandle)\(/ {
      call = $0; sub(/.*KERNEL32\./, "", call); sub(/\(.*/, "", call)
      args = $0; sub(/^[^(]*\(/, "", args); split(args, a, /[,)]/); h = a[1]
      if (call == "CloseHandle") { delete held[h]; next }
      if (held[h] == "") next
      class = substr(a[2], length(a[2]) - 7) + 0
      if (call == "WriteFile") step(held[h] " written")
      if (call == "FlushFileBuffers") step(held[h] " flushed")
      if (held[h] == "file" && (call == "SetEndOfFile" || (call == "SetFileInformationByHandle" && class == 6)))
        step("length set")
      if (call == "SetFileInformationByHandle" && class == 3 && held[h] == "temporary") {
        step("complete name"); renamed = steps
      }
      if (call == "SetFileInformationByHandle" && (class == 4 || class == 21) && held[h] == "journal")
        step("journal removed")
    }
    /:Call KERNEL32\.DeleteFileW\(.*journal"/ { step("journal removed") }
    /:Call [A-Za-z0-9]+\.SetSecurityInfo\(/ {
      args = $0; sub(/^[^(]*\(/, "", args); split(args, a, /[,)]/)
      if (held[a[1]] == "temporary") step(a[3] ~ /^8/ ? "protected list" : "inherited list")
    }
    # The last rename of the temporary file is the one over the file, after it got its complete name.
    END {
      if (renamed) out[renamed] = "renamed over the file"
      for (i = 1; i <= steps; i++) print out[i]
    }
  ' "$work/relay.log"
}

# Fails the test unless the steps $2 come in the order that durable_order.txt gives for way $1.
in_order() {
  local problems
  problems="$(awk -v way="$1" -f "$here/durable_order.awk" "$here/durable_order.txt" - <<<"$2")"
  if [ -n "$problems" ]; then
    echo "FAILED: $problems" >&2
    failed=1
  fi
}

# The line number of the first step $2 in the steps $1; 0 for none.
at() {
  local found
  found="$(grep -nx -- "$2" <<<"$1" | head -1 | cut -d: -f1)"
  echo "${found:-0}"
}

# Fails the test with $1 unless $2 < $3, both found; $4 is the steps.
before() {
  if [ "$2" -eq 0 ] || [ "$3" -eq 0 ] || [ "$2" -ge "$3" ]; then
    echo "FAILED: $1" >&2
    tr '\n' ';' <<<"$4" >&2
    echo >&2
    failed=1
  fi
}

# A way of saving set up in a fresh folder: $1 its name, $2 what the child is asked to save. The
# journals of the files before it go: under Wine a new file may get a gone file's index, which
# NTFS never gives again.
fresh() {
  ls "$state" 2>/dev/null | grep -vxF -f "$work/journals-before" | while read -r name; do
    rm -f "$state/$name"
  done
  rm -rf "$work/dir" && mkdir "$work/dir" && cd "$work/dir"
  printf '[Fieldbox]\r\nxpos=123456789\r\n[Other]\r\na=b\r\n' >c5ee.ini
}

fresh
s="$(steps 0 ide)"
in_order replacement "$s"
# (A list that inherits nothing cannot be had here: Wine keeps no such mark of a file's list.)
before "replacement: an inherited access control list given as inherited" \
  "$(at "$s" "inherited list")" "$(at "$s" "renamed over the file")" "$s"

# The first save in place makes the state directory, when no other suite left anything there.
# Each way of saving in place: a second hard link (the journal in the state directory), the same
# with a state directory that takes no journal (beside the file), and a folder that refuses new
# files (the state directory).
rmdir "$state" 2>/dev/null && made=1 || made=0
for save in ide ide-no-state-directory ide-refused; do
  fresh
  [ "$save" = ide-refused ] || ln c5ee.ini other.ini
  s="$(steps 0 "$save")"
  in_order "in place" "$s"
  if [ "$save" = ide ] && [ "$made" = 1 ]; then
    before "in place: the state directory made durable in its parent before the file is written" \
      "$(at "$s" "state directory's parent flushed")" "$(at "$s" "file written")" "$s"
  fi
done

# A save in place killed after its first write to the file, before the file is cut to the new,
# shorter length: the next start puts the old bytes back and flushes them before the journal goes.
for n in $(seq 1 40); do
  fresh
  ln c5ee.ini other.ini
  wine "$child" "$n" ide >/dev/null 2>&1 || true
  ls "$state/"*.journal >/dev/null 2>&1 &&
    ! grep -q '^xpos=123456789' c5ee.ini && break
done
in_order "put back" "$(steps 0 ide)"

# A run that is cancelled reads c5ee.ini and morvane.INI and writes the bookkeeping back, and lists
# no folder on the way: what a crash may have left is looked up by name. Also with leftovers and
# journals there to be found. (morvane.INI is there, as after a first run.)
own="$WINEPREFIX/drive_c/windows/morvane.INI"
[ -e "$own" ] && cp -p "$own" "$work/own-before"
printf '[__Dont_Touch_Me__]\r\nSectors=0\r\n' >"$own"
for leftovers in no yes; do
  fresh
  if [ "$leftovers" = yes ]; then
    # Past the file system's clock tick: an empty journal goes only beside a file changed before it.
    sleep 0.1
    printf left >.c5ee.ini.morvane-saved
    : >.c5ee.ini.morvane-journal
  fi
  WINEDEBUG=+relay wine "$child" 0 cancelled 2>"$work/relay.log" >/dev/null || true
  listings="$(grep -cE ':Call KERNEL32\.FindFirst(File|FileEx)W\(' "$work/relay.log")"
  left="$(ls -A | tr '\n' ' ')"
  if [ "$listings" = 0 ] && [ "$left" = "c5ee.ini " ]; then
    echo "ok: a cancelled run, leftovers $leftovers: no folder listed, nothing left"
  else
    echo "FAILED: a cancelled run, leftovers $leftovers: $listings listings, left: $left" >&2
    failed=1
  fi
done
if [ -e "$work/own-before" ]; then cp -p "$work/own-before" "$own"; else rm -f "$own"; fi

exit "$failed"
