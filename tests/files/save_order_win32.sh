#!/usr/bin/env bash
# The order of the Windows save's durable steps, read from the Win32 calls that one save really
# makes under Wine (its relay trace): a power cut, unlike a kill, loses what was not flushed.
# $1 is morvane_save_child.exe; run under the Wine session of scripts/test-windows.sh.
set -uo pipefail
child="$(realpath "$1")"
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
  /d 'CreateFileW;CloseHandle;WriteFile;FlushFileBuffers;SetFileInformationByHandle;DeleteFileW;SetSecurityInfo' \
  >/dev/null 2>&1
failed=0

# The steps of one run of the child in the current directory, one a line: "write", "flush" or
# "rename" with what the handle is ("temporary", "journal", "file", and the folders: "folder" the
# file's own, "state directory", "local" the state directory's parent), and "delete journal".
steps() {
  WINEDEBUG=+relay wine "$child" "$@" 2>"$work/relay.log" >/dev/null || true
  awk '
    function kind(name) {
      if (name ~ /morvane-writing/) return "temporary"
      if (name ~ /journal"?$/) return "journal"
      if (name ~ /\\c5ee\.ini"?$/) return "file"
      if (name ~ /\\dir"?$/) return "folder"
      if (name ~ /\\Morvane"?$/) return "state directory"
      if (name ~ /\\Local"?$/) return "local"
      return ""
    }
    match($0, /^[0-9a-f]+:/) { tid = substr($0, 1, RLENGTH - 1) }
    /:Call KERNEL32\.CreateFileW\(/ {
      name = $0; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name); opening[tid] = kind(name)
    }
    /:Ret  KERNEL32\.CreateFileW\(\)/ {
      h = $0; sub(/.*retval=/, "", h); sub(/ .*/, "", h); held[h] = opening[tid]
    }
    /:Call KERNEL32\.(WriteFile|FlushFileBuffers|SetFileInformationByHandle|CloseHandle)\(/ {
      call = $0; sub(/.*KERNEL32\./, "", call); sub(/\(.*/, "", call)
      args = $0; sub(/^[^(]*\(/, "", args); split(args, a, /[,)]/); h = a[1]
      if (call == "CloseHandle") { delete held[h]; next }
      if (held[h] == "") next
      if (call == "WriteFile") print "write " held[h]
      if (call == "FlushFileBuffers") print "flush " held[h]
      if (call == "SetFileInformationByHandle" && a[2] + 0 == 3) print "rename " held[h]
    }
    /:Call KERNEL32\.DeleteFileW\(.*journal"/ { print "delete journal" }
    /:Call [A-Za-z0-9]+\.SetSecurityInfo\(/ {
      args = $0; sub(/^[^(]*\(/, "", args); split(args, a, /[,)]/)
      if (held[a[1]] == "temporary") print (a[3] ~ /^8/ ? "protected list" : "inherited list") " temporary"
    }
  ' "$work/relay.log"
}

# The line number of the first (or, with "last", the last) step $2 in the steps $1; 0 for none.
at() {
  local found
  found="$(grep -nx -- "$2" <<<"$1" | cut -d: -f1)"
  [ -z "$found" ] && echo 0 && return
  if [ "${3:-first}" = last ]; then tail -1 <<<"$found"; else head -1 <<<"$found"; fi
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
rename="$(at "$s" "rename temporary")"
before "replacement: the temporary file flushed before it is renamed" \
  "$(at "$s" "flush temporary")" "$rename" "$s"
before "replacement: the folder flushed after the rename" "$rename" "$(at "$s" "flush folder" last)" "$s"
# (A list that inherits nothing cannot be had here: Wine keeps no such mark of a file's list.)
before "replacement: an inherited access control list given as inherited" \
  "$(at "$s" "inherited list temporary")" "$rename" "$s"

# The first save in place makes the state directory, when no other suite left anything there.
rmdir "$state" 2>/dev/null && made=1 || made=0
for save in ide ide-no-state-directory; do
  fresh
  ln c5ee.ini other.ini
  s="$(steps 0 "$save")"
  write="$(at "$s" "write file")"
  removed="$(at "$s" "delete journal")"
  flushedJournal="$(at "$s" "flush journal")"
  before "in place ($save): the journal flushed before the file is written" \
    "$flushedJournal" "$write" "$s"
  folder="state directory"
  [ "$save" = ide-no-state-directory ] && folder=folder
  entry="$(grep -nx "flush $folder" <<<"$s" | cut -d: -f1 | awk -v j="$flushedJournal" '$1 > j' | head -1)"
  before "in place ($save): the journal's folder flushed after the journal" \
    "$flushedJournal" "${entry:-0}" "$s"
  before "in place ($save): the journal's folder flushed before the file is written" \
    "${entry:-0}" "$write" "$s"
  if [ "$save" = ide ] && [ "$made" = 1 ]; then
    before "in place: the state directory made durable in its parent before the file is written" \
      "$(at "$s" "flush local")" "$write" "$s"
  fi
  last="$(at "$s" "write file" last)"
  flushed="$(grep -nx "flush file" <<<"$s" | cut -d: -f1 | awk -v w="$last" '$1 > w' | head -1)"
  before "in place ($save): the file written, then flushed" "$last" "${flushed:-0}" "$s"
  before "in place ($save): the file flushed before the journal goes" "${flushed:-0}" "$removed" "$s"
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
s="$(steps 0 ide)"
removed="$(at "$s" "delete journal")"
put="$(grep -nx "write file" <<<"$s" | cut -d: -f1 | awk -v r="$removed" '$1 < r' | tail -1)"
flushed="$(grep -nx "flush file" <<<"$s" | cut -d: -f1 | awk -v p="${put:-0}" '$1 > p' | head -1)"
before "recovery: the old bytes put back" "${put:-0}" "$removed" "$s"
before "recovery: the put-back flushed before the journal goes" "${flushed:-0}" "$removed" "$s"

exit "$failed"
