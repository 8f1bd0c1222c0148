#!/bin/sh
# Sets up and starts Tarvo in a window: installs the Debian packages it needs
# (when run as root; otherwise names the command to run), builds into build/,
# prepares a working directory from data/ and starts the shell there.
# Options are passed on to tarvo (see `build/host/tarvo --help`).
set -eu
top=$(cd "$(dirname "$0")" && pwd)
. "$top/tools/packages.sh"
tarvo_install_packages

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs" --target tarvo >/dev/null

workdir=${TARVO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tarvo}
mkdir -p "$workdir"
if [ ! -e "$workdir/HMENUE.INI" ] && [ -n "$(ls -A "$top/data" 2>/dev/null)" ]; then
  cp -n "$top/data/"* "$workdir/"
fi

headless=no
for arg in "$@"; do [ "$arg" = "--headless" ] && headless=yes; done
if [ "$headless" = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tarvo.sh: no display to open a window on (DISPLAY is not set)." >&2
  echo "  Run it on a desktop, or headless with a script: ./tarvo.sh --headless --script FILE" >&2
  exit 2
fi
exec "$top/build/host/tarvo" --dir "$workdir" "$@"
