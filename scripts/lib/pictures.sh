# The scenes of the pictures in README.md and docs/, drawn the same way on every machine: one
# font (DejaVu Sans, fonts-dejavu-core), a 1024x768 display, openbox's stock Clearlooks frame, one
# c5ee.ini, the pointer out of the way, a blinking caret always caught in the same look, and no
# setting of the user's.
# Sourced after x-session.sh and wine-session.sh; `draw_pictures linux|windows binary out` writes
# the pictures of one platform, named as picture_names says, into out.

# The fonts of every picture, of fonts-dejavu-core.
PICTURE_FONTS=(/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
               /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
# The values every picture shows but the marked field's, all where the IDE can show the toolbox.
PICTURE_INI=$'; Settings of the Clarion 5 IDE\r\n[Editor]\r\nFont=Courier New\r\n[Fieldbox]\r\nxpos=240\r\nypos=180\r\nwidth=120\r\nheight=480\r\nvisible=1\r\n'
# The toolbox stored while the IDE was minimized, which marks the ypos field.
MARKED_INI=$'[Fieldbox]\r\nxpos=100\r\nypos=-32000\r\nwidth=120\r\nheight=480\r\n'

# The pictures of one platform, as they are named in docs/.
picture_names() {
  local names="$1-window.png $1-written.png $1-not-written.png $1-no-values.png $1-marked.png"
  [ "$1" = windows ] && names+=" windows-window-192dpi.png"
  echo "$names"
}

# One font for everything drawn, Qt's widgets, openbox's captions and Wine's system fonts alike,
# rendered the one way, and openbox's stock theme whatever /etc/xdg says.
write_picture_settings() {
  local scratch="$1" font accepted=""
  mkdir -p "$scratch/config/openbox" "$scratch/data" "$scratch/fontconfig"
  for font in "${PICTURE_FONTS[@]}"; do accepted+="<glob>$font</glob>"; done
  cat >"$scratch/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <selectfont>
    <rejectfont><glob>/usr/share/fonts/truetype/dejavu/*</glob></rejectfont>
    <acceptfont>$accepted</acceptfont>
  </selectfont>
  <cachedir>$scratch/fontconfig</cachedir>
  <match target="pattern">
    <edit name="family" mode="prepend" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
EOF
  cat >"$scratch/config/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLIMC</titleLayout>
    <font place="ActiveWindow"><name>sans</name><size>8</size><weight>bold</weight></font>
    <font place="InactiveWindow"><name>sans</name><size>8</size><weight>bold</weight></font>
  </theme>
  <placement><policy>Smart</policy><center>yes</center></placement>
</openbox_config>
EOF
  export FONTCONFIG_FILE="$scratch/fonts.conf"
}

# X with openbox for both platforms. Wine is told to draw its windows' frames itself, as Windows
# does (openbox then leaves them alone), with a caret that stays on, at 96 DPI.
start_picture_session() {
  local platform="$1" scratch="$2"
  write_picture_settings "$scratch"
  export LC_ALL=C.UTF-8
  start_x_session "$scratch"
  xdotool mousemove 0 0
  if [ "$platform" = windows ]; then
    start_wine_session "$scratch"
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /t REG_SZ /d -1 /f >/dev/null 2>&1
    wineserver -w
  fi
}

stop_picture_session() {
  [ -n "${WINEPREFIX:-}" ] && stop_wine_session
  stop_x_session
}

# Starts the program in a directory of its own with nothing of the caller's environment but what
# it needs; sets `app` to its process.
start_in() {
  local dir="$1"
  local -a run=(env -i PATH="$PATH" HOME="$scratch/home" DISPLAY="$DISPLAY" LANG=C.UTF-8
                FONTCONFIG_FILE="$FONTCONFIG_FILE" XDG_CONFIG_HOME="$XDG_CONFIG_HOME"
                XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" XDG_STATE_HOME="$scratch/state"
                XDG_DATA_DIRS="$scratch/data")
  # A sanitizer's settings change nothing drawn. Wine's programs find their server through TMPDIR:
  # with another, the program would start a server of its own that knows nothing of the settings
  # made meanwhile, and outlive the session.
  local v
  for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS TMPDIR; do
    [ -n "${!v:-}" ] && run+=("$v=${!v}")
  done
  if [ "$platform" = windows ]; then
    run+=(WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="$WINEDLLOVERRIDES" wine)
  else
    run+=(QT_QPA_PLATFORM=xcb)
  fi
  mkdir -p "$scratch/home"
  (cd "$dir" && exec "${run[@]}" "$binary" >"$dir/out.log" 2>&1) &
  app=$!
}

# The window titled $1 into $out/$2 once it has the keyboard focus and is drawn, with openbox's frame
# on Linux (on Windows the window draws its own). Drawn means seen alike in three captures in a
# row; a window whose caret blinks ($3 = blinking) is drawn when both of its looks have been seen
# twice in a row, and the picture is the one with the caret, the darker; a caret that stays in one
# look for two seconds, longer than a blink, does not blink. With $4 = tip, the screen around the
# window, wide enough for a tool tip that reaches past it, once the tip shows.
shoot() {
  local title="$1" file="$out/$2" looks=1 window frame=() n=0 last="" run=0 kept=()
  local X Y WIDTH HEIGHT SCREEN
  [ "${3:-}" = blinking ] && looks=2
  [ "$platform" = linux ] && frame=(-frame)
  wait_for_keys "$title"
  window="$(wait_for_window "$title")"
  local source=("${frame[@]}" -window "$window")
  if [ "${4:-}" = tip ]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    source=(-window root -crop "$((WIDTH + 340))x$((HEIGHT + 90))+$((X - 10))+$((Y - 40))" +repage)
  fi
  local -A seen=()
  local deadline=$((SECONDS + 30))
  while [ "${#seen[@]}" -lt "$looks" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "gave up after 30 s waiting for the window \"$title\" to be drawn" >&2
      return 1
    fi
    n=$((n + 1))
    import "${source[@]}" "$scratch/capture-$n.png"
    local sum
    sum="$(identify -format '%#' "$scratch/capture-$n.png")"
    if [ "${4:-}" = tip ] && ! shows_tip "$scratch/capture-$n.png" "$WIDTH"; then
      sleep 0.1
      continue
    fi
    if [ "$sum" = "$last" ]; then run=$((run + 1)); else run=1 last="$sum"; fi
    if [ "$looks" = 2 ] && [ "$run" -ge 20 ]; then
      kept=("$scratch/capture-$n.png")
      break
    fi
    if [ "$run" -ge $((4 - looks)) ] && [ -z "${seen[$sum]:-}" ]; then
      seen[$sum]="$scratch/capture-$n.png"
      kept+=("$scratch/capture-$n.png")
    fi
    sleep 0.1
  done
  if [ "${#kept[@]}" = 2 ]; then
    local darker
    darker="$(for k in "${kept[@]}"; do echo "$(identify -format '%[fx:mean]' "$k") $k"; done |
      sort -g | head -1 | cut -d' ' -f2)"
    kept=("$darker")
  fi
  # Without the time stamps that would make a picture of the same pixels another file.
  convert "${kept[0]}" -strip "$file"
}

# Whether the picture $1 of the screen around a window $2 pixels wide shows a tool tip: the tip
# reaches past the window's right edge, where the screen is otherwise bare.
shows_tip() {
  [ "$(convert "$1" -crop "300x+$(($2 + 20))+0" +repage -format '%[max]' info:)" != 0 ]
}

# Whether the window $1 has the keyboard focus; if not, it is given it, as a click would (Wine
# gives it back to a window of its own that no window manager manages only on a click).
focused() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  xdotool windowfocus "$1" 2>/dev/null
  return 1
}

# Waits for the window titled $1 to have the keyboard focus, so that keys go to it.
wait_for_keys() {
  local window
  window="$(wait_for_window "$1")"
  wait_until 20 "the window \"$1\" to have the keyboard focus" focused "$window"
}

# Waits up to 20 s for the program to end.
wait_for_exit() {
  wait_until 20 "morvane to end" bash -c "! kill -0 $app"
  wait "$app" || true
}

take_pictures() {
  local platform="$1" binary="$2" out="$3" scratch="$4" app dir caret=blinking
  # Wine's caret is set not to blink; Qt's blinks whatever it is told.
  [ "$platform" = windows ] && caret=steady
  mkdir -p "$out"

  # The window as it opens, and the message of a save.
  dir="$scratch/written" && mkdir -p "$dir" && printf '%s' "$PICTURE_INI" >"$dir/c5ee.ini"
  start_in "$dir"
  shoot Morvane "$platform-window.png" "$caret"
  xdotool type --delay 40 -- "-12"
  xdotool key Tab Tab Tab Tab Tab space
  shoot "INI file updated" "$platform-written.png"
  xdotool key Return
  wait_for_exit

  # The message of a save that the file's read-only mode refuses (a save that changes nothing
  # leaves the file alone and succeeds).
  dir="$scratch/readonly" && mkdir -p "$dir" && printf '%s' "$PICTURE_INI" >"$dir/c5ee.ini"
  chmod 444 "$dir/c5ee.ini"
  start_in "$dir"
  wait_for_keys Morvane
  xdotool type --delay 40 -- "-12"
  xdotool key Tab Tab Tab Tab Tab space
  shoot "Morvane - INI file not updated" "$platform-not-written.png"
  xdotool key Return
  wait_until 20 "the message to close" bash -c "! xdotool search --onlyvisible --name '^Morvane - INI file not updated\$'"
  wait_for_keys Morvane
  xdotool key Escape
  wait_for_exit

  # The message of a directory without c5ee.ini.
  dir="$scratch/empty" && mkdir -p "$dir"
  start_in "$dir"
  shoot "Morvane - No values retrieved" "$platform-no-values.png"
  xdotool key Return
  wait_for_exit

  # A marked field with its tool tip: the pointer rests on the ypos field (dialog units x 91 to 151,
  # y 27 to 37: about 170, 52 at 96 DPI from the client area; Wine's window holds its frame too)
  # until the tip shows.
  local pointer=(170 52)
  [ "$platform" = windows ] && pointer=(176 73)
  dir="$scratch/marked" && mkdir -p "$dir" && printf '%s' "$MARKED_INI" >"$dir/c5ee.ini"
  start_in "$dir"
  wait_for_keys Morvane
  xdotool mousemove --window "$(wait_for_window Morvane)" "${pointer[@]}"
  shoot Morvane "$platform-marked.png" "$caret" tip
  xdotool mousemove 0 0
  xdotool key Escape
  wait_for_exit

  if [ "$platform" = windows ]; then
    # A screen of 192 DPI, twice the usual scale: Wine's DPI, which a program takes as it starts.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    dir="$scratch/dpi192" && mkdir -p "$dir" && printf '%s' "$PICTURE_INI" >"$dir/c5ee.ini"
    start_in "$dir"
    shoot Morvane windows-window-192dpi.png "$caret"
    xdotool key Escape
    wait_for_exit
  fi
}

# What the display showed and what morvane said, when a scene did not come about.
describe_scene_failure() {
  echo "windows on the display:" >&2
  xdotool search --name . 2>/dev/null | while read -r w; do
    echo "  \"$(xdotool getwindowname "$w" 2>/dev/null)\"" >&2
  done
  for log in "$1"/*/out.log; do
    [ -s "$log" ] && sed "s|^|  morvane in $(basename "$(dirname "$log")"): |" "$log" >&2
  done
  return 0
}

# The pictures of one platform in a session of their own, which ends with them.
draw_pictures() (
  platform="$1" binary="$2" out="$3"
  scratch="$(mktemp -d)"
  trap '[ $? -eq 0 ] || describe_scene_failure "$scratch"; stop_picture_session; rm -rf "$scratch"' EXIT
  start_picture_session "$platform" "$scratch"
  take_pictures "$platform" "$binary" "$out" "$scratch"
)
