#!/bin/sh
# Fails when a source file includes a header of a layer above its own or of
# a sibling, or an outside library's header anywhere but the one folder that
# may include it. The layers, lowest first: base, platform, device, toolkit,
# utilities, saver, shell, host (the host core); above the core each front
# end that needs an outside library in a folder of its own (siblings); on
# top the front-end table, which links them all. The launcher stands apart
# and includes base/ and no layer. A folder that does not exist is skipped.
# Usage: checklayers.sh [source folder]
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

# Lowest first; folders of one level, joined by commas, are siblings.
levels="base platform device toolkit utilities saver shell host host/window,host/vnc,host/mqtt host/frontends"

# An outside library's headers (a pattern of the include) and the one folder
# that may include them.
outside='
SDL*.h host/window
SDL2/* host/window
X11/* host/window
rfb/* host/vnc
mosquitto.h host/mqtt
'

folders=$(echo "$levels" | tr ' ,' '\n\n')

# The deepest layer folder that holds `path` (a file or an include), or "".
folder_of() {
  best=
  for f in $folders; do
    case "$1" in "$f"/*) [ ${#f} -gt ${#best} ] && best=$f ;; esac
  done
  echo "$best"
}

rank() {
  n=0
  for level in $levels; do
    case ",$level," in *",$1,"*) echo $n; return ;; esac
    n=$((n + 1))
  done
  echo -1
}

# "FOLDER PATTERN" when `target` is an outside library's header (the pattern
# a glob, unquoted on purpose), else nothing.
outside_folder() {
  echo "$outside" | while read -r pattern allowed; do
    [ -n "$pattern" ] || continue
    case "$1" in $pattern) echo "$allowed $pattern"; break ;; esac
  done
}

includes=$(mktemp)
trap 'rm -f "$includes"' EXIT
status=0
tops=$(for f in $folders launcher; do echo "${f%%/*}"; done | sort -u)
for top in $tops; do
  [ -d "$top" ] || continue
  for file in $(find "$top" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort); do
    if [ "$top" = launcher ]; then dir=launcher; else dir=$(folder_of "$file"); fi
    own=$(rank "$dir")
    # Each include as "line:target".
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
      sed 's/^\([0-9]*\):[^"<]*["<]\([^">]*\)[">].*/\1:\2/' >"$includes" || true
    while IFS=: read -r line target; do
      library=$(outside_folder "$target")
      if [ -n "$library" ]; then
        allowed=${library%% *}
        if [ "$dir" != "$allowed" ]; then
          echo "$file:$line: includes $target; only $allowed/ includes ${library#* }" >&2
          status=1
        fi
        continue
      fi
      theirs=$(folder_of "${target#../}")
      [ -n "$theirs" ] || continue  # a system or same-folder header
      if [ "$dir" = launcher ]; then
        if [ "$theirs" != base ]; then
          echo "$file:$line: the launcher includes $target of the $theirs layer" >&2
          status=1
        fi
      elif [ "$theirs" != "$dir" ] && [ "$(rank "$theirs")" -ge "$own" ]; then
        if [ "$(rank "$theirs")" -eq "$own" ]; then
          echo "$file:$line: $dir includes $target of $theirs beside it" >&2
        else
          echo "$file:$line: the $dir layer includes $target of the $theirs layer above it" >&2
        fi
        status=1
      fi
    done <"$includes"
  done
done
[ "$status" = 0 ] && echo "layers: every include points down"
exit "$status"
