#!/bin/sh
# Fails when a source file includes a header of a layer above its own. The
# layers, lowest first: platform, device, toolkit, utilities, saver, shell,
# host. The launcher stands apart and includes no layer; only the host
# includes SDL. Usage: checklayers.sh [source folder]
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"

layers="platform device toolkit utilities saver shell host"

rank() {
  n=0
  for l in $layers; do
    [ "$l" = "$1" ] && { echo $n; return; }
    n=$((n + 1))
  done
  echo -1
}

includes=$(mktemp)
trap 'rm -f "$includes"' EXIT
status=0
for dir in $layers launcher; do
  [ -d "$dir" ] || continue
  own=$(rank "$dir")
  for file in $(find "$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sort); do
    # Each include as "line:target", the target's folder taken from its path.
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
      sed 's/^\([0-9]*\):[^"<]*["<]\([^">]*\)[">].*/\1:\2/' >"$includes" || true
    while IFS=: read -r line target; do
      case "$target" in
        SDL*|*/SDL*)
          if [ "$dir" != host ]; then
            echo "$file:$line: includes $target; only host/ includes SDL" >&2
            status=1
          fi
          continue ;;
      esac
      first=${target%%/*}
      [ "$first" = "$target" ] && continue  # a system or same-folder header
      if [ "$first" = ".." ]; then
        rest=${target#../}
        first=${rest%%/*}
      fi
      theirs=$(rank "$first")
      [ "$theirs" -lt 0 ] && continue
      if [ "$dir" = launcher ]; then
        echo "$file:$line: the launcher includes $target of the $first layer" >&2
        status=1
      elif [ "$theirs" -gt "$own" ]; then
        echo "$file:$line: the $dir layer includes $target of the $first layer above it" >&2
        status=1
      fi
    done <"$includes"
  done
done
[ "$status" = 0 ] && echo "layers: every include points down"
exit "$status"
