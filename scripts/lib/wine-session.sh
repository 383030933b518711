# A fresh private Wine prefix for scripts, with Wine's own fonts where Windows programs find them.
# Sourced after x-session.sh; sets WINEPREFIX and the quiet Wine settings under $1.
start_wine_session() {
  local scratch="$1"
  export WINEPREFIX="$scratch/wineprefix" HOME="$scratch/home" WINEDEBUG=-all LC_ALL=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$HOME"
  # Wine's background server inherits the output: it goes to a file, never to a pipe.
  wineboot -i >"$scratch/wineboot.log" 2>&1
  wineserver -w
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
}

stop_wine_session() {
  wineserver -k >/dev/null 2>&1 || true
  # The server saves the registry as it ends: the prefix is not to be removed before that.
  wineserver -w >/dev/null 2>&1 || true
}
