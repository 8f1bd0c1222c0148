#!/bin/sh
# Sets up and starts Tarvo in a window: installs the Debian packages it needs
# (when run as root; otherwise names the command to run), builds into build/,
# prepares a working directory from data/ and runs the menu there through
# the outer loop `launcher/hmenue`, which starts the programs chosen in the menu.
# Options are passed on to tarvo (see `build/host/tarvo --help`); JOBS=N
# limits the build to N parallel jobs (default: every core).
#
# The working directory is $TARVO_HOME, else ${XDG_DATA_HOME:-~/.local/share}/tarvo.
# It is filled from data/ only while it holds no HMENUE.INI, and no file in
# it is ever replaced.
#
# --dos (taken by this script, not passed on) sets up a working directory
# for DOS programs instead, $TARVO_HOME else .../tarvo-dos: the DOS sample
# menu of tools/data/dosmenus.txt and an HMENUE.CFG that has hmenue run the
# menu's commands in DOSBox.
set -eu
top=$(cd "$(dirname "$0")" && pwd)

dos=no
n=$#
while [ "$n" -gt 0 ]; do
  arg=$1
  shift
  n=$((n - 1))
  if [ "$arg" = --dos ]; then dos=yes; else set -- "$@" "$arg"; fi
done

. "$top/tools/packages.sh"
. "$top/tools/quiet.sh"

# Before the build, so that nobody waits for it only to be told.
window=yes
asks=run
front=
language=auto
previous=
for arg in "$@"; do
  # The language the shell is set to speak, for the sample menus.
  case $previous:$arg in
    --set:language=* | *:--set=language=*) language=${arg#*language=} ;;
  esac
  previous=$arg
  [ "$front" = next ] && { [ "$arg" = window ] || window=no; front=; continue; }
  case $arg in
    --headless) window=no ;;
    --front-end) front=next ;;
    --front-end=window) ;;
    --front-end=*) window=no ;;
    --help | --version) window=no asks=$arg ;;
  esac
done
if [ "$window" = yes ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tarvo.sh: no display to open a window on (DISPLAY is not set)." >&2
  echo "  Run it on a desktop, or headless with a script: ./tarvo.sh --headless --script FILE" >&2
  exit 2
fi

tarvo_install_packages
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case $jobs in
  '' | *[!0-9]* | 0) echo "tarvo.sh: JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  echo "Building tarvo in $top/build (the first time takes a minute or two)"
else
  echo "Building tarvo in $top/build"
fi
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
tarvo_build "$top/build" -j "$jobs" --target tarvo tarvo-run

# A question about the program sets nothing up.
if [ "$asks" = --help ]; then
  echo "Usage: ./tarvo.sh [--dos] [TARVO OPTIONS]"
  echo "Builds tarvo (JOBS=N: N parallel jobs), fills the working directory"
  echo "\$TARVO_HOME, else \${XDG_DATA_HOME:-~/.local/share}/tarvo, from data/ while it"
  echo "holds no HMENUE.INI, and runs the menu there through launcher/hmenue,"
  echo "which passes the options on to tarvo. --dos: a working directory"
  echo "\$TARVO_HOME, else \${XDG_DATA_HOME:-~/.local/share}/tarvo-dos, with a DOS"
  echo "sample menu whose commands DOSBox runs (hmenue(1), DOS mode)."
  echo
  exec "$top/build/host/tarvo" --help
fi
[ "$asks" = --version ] && exec "$top/build/host/tarvo" --version

workdir=${TARVO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tarvo}
[ "$dos" = yes ] && workdir=${TARVO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tarvo-dos}
mkdir -p "$workdir"
set +e
ls "$workdir"/[Hh][Mm][Ee][Nn][Uu][Ee].[Ii][Nn][Ii] >/dev/null 2>&1
has_menu=$?
set -e
if [ "$has_menu" -ne 0 ]; then
  echo "Setting up the working directory $workdir"
  for f in "$top/data/"*; do
    case $dos/${f##*/} in
      yes/HMENUE.INI | yes/UNTER*.INI) continue ;;
    esac
    [ -e "$workdir/${f##*/}" ] || cp "$f" "$workdir/"
  done
  if [ "$dos" = yes ]; then
    "$top/build/host/tarvo" --import-menus "$top/tools/data/dosmenus.txt" --dir "$workdir"
  else
    # English menus for an English shell: as the shell chooses its language,
    # the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set.
    if [ "$language" = auto ]; then
      for v in "${LANGUAGE:-}" "${LC_ALL:-}" "${LC_MESSAGES:-}" "${LANG:-}"; do
        [ -n "$v" ] && { language=${v%%:*}; break; }
      done
    fi
    case $language in
      en | en[_.@]*)
        "$top/build/host/tarvo" --import-menus "$top/tools/data/menus-en.txt" --dir "$workdir" ||
          echo "tarvo.sh: the English sample menus could not be set up; the German ones stay" >&2 ;;
    esac
  fi
fi
if [ "$dos" = yes ] && ! ls "$workdir"/[Hh][Mm][Ee][Nn][Uu][Ee].[Cc][Ff][Gg] >/dev/null 2>&1; then
  printf '# hmenue runs the menu'"'"'s commands in DOSBox (hmenue(1))\ndos = dosbox\n' >"$workdir/HMENUE.CFG"
fi

if [ "$window" = yes ]; then
  echo "Starting the shell in a window (working directory $workdir)"
  echo "  Ctrl+F10 switches the mouse between following the host pointer and being captured;"
  echo "  Alt+Enter switches full screen."
fi
TARVO=$top/build/host/tarvo exec "$top/launcher/hmenue" --dir "$workdir" "$@"
