#!/bin/sh
# The catalogues are whole: the template is made from the sources as they
# stand, and each po/LANG.po compiles cleanly with every text of the
# template translated and none fuzzy.
set -u
root=${1:-$(dirname "$0")/..}
status=0
python3 "$root/tools/genpot.py" --check || status=1
for po in "$root"/po/*.po; do
  report=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1) || { echo "$po: $report" >&2; status=1; continue; }
  case "$report" in
    *untranslated* | *fuzzy*) echo "$po: $report" >&2; status=1 ;;
  esac
  msgcmp "$po" "$root/po/tarvo.pot" || status=1
done
exit $status
