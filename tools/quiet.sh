# Builds and test runs that print what a person reads: progress every tenth
# of the way, every warning, error and failure in full, and ctest's closing
# summary. Sourced by tarvo.sh and test.sh.

# Runs "$@" with its output through the awk program $1; returns the status of
# "$@", not of the filter.
tarvo_filtered() {
  filter=$1
  shift
  status_file=$(mktemp) || return 1
  {
    s=0
    "$@" 2>&1 || s=$?
    echo "$s" >"$status_file"
  } | awk "$filter"
  s=$(cat "$status_file")
  rm -f "$status_file"
  return "${s:-1}"
}

# Make's "[ 40%] Building CXX object dir/CMakeFiles/lib.dir/file.cpp.o" and
# Ninja's "[12/300] Building ..." become "  [ 40%] dir/file.cpp" lines.
TARVO_BUILD_FILTER='
function step(pct, what) {
  if (pct < next_pct) return
  if (what ~ /^Building /) {
    sub(/^Building [A-Za-z+]* object /, "", what)
    sub(/CMakeFiles\/[^\/]*\.dir\//, "", what)
    sub(/\.o(bj)?$/, "", what)
  }
  printf "  [%3d%%] %s\n", pct, what
  fflush()
  next_pct = pct - pct % 10 + 10
}
/^\[ *[0-9]+%\] (Building|Linking)/ {
  pct = $0; sub(/^\[ */, "", pct); sub(/%.*/, "", pct)
  what = $0; sub(/^\[[^]]*\] /, "", what)
  step(pct + 0, what); next
}
/^\[[0-9]+\/[0-9]+\] / {
  n = $0; sub(/^\[/, "", n); split(n, a, /[\/\]]/)
  what = $0; sub(/^\[[^]]*\] /, "", what)
  if (what ~ /^(Building|Linking)/) step(int(a[1] * 100 / a[2]), what)
  next
}
/^\[ *[0-9]+%\] / || /^Scanning dependencies/ || /^Consolidate compiler generated/ { next }
/^ninja: no work to do/ { next }
{ print; fflush() }'

# Drops ctest'"'"'s line per passed or skipped test and its "Start" lines; says
# how far it got every tenth of the way.
TARVO_CTEST_FILTER='
/^ *Start +[0-9]+: / { next }
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*(Passed|Skipped) +[0-9.]+ sec$/ {
  split($1, a, "/")
  pct = int(a[1] * 100 / a[2])
  if (pct >= next_pct) {
    printf "  tests: %d of %d done\n", a[1], a[2]
    fflush()
    next_pct = pct - pct % 10 + 10
  }
  next
}
{ print; fflush() }'

# tarvo_build BUILD_DIR [cmake --build options]
tarvo_build() {
  dir=$1
  shift
  tarvo_filtered "$TARVO_BUILD_FILTER" cmake --build "$dir" "$@"
}

# tarvo_ctest BUILD_DIR [ctest options]: in BUILD_DIR, with failures' output.
tarvo_ctest() {
  dir=$1
  shift
  (cd "$dir" && tarvo_filtered "$TARVO_CTEST_FILTER" ctest --output-on-failure "$@")
}
