#!/usr/bin/env bash
# Every text the sources mark for translation must have a translation in the Chinese catalogs,
# and every caption key (a class name such as "CMainFrame") one in the English catalog too, or the
# operator would see the bare key. Fails naming each text that is missing or untranslated.
#   check_catalogs.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# _() and wxTRANSLATE() mark texts; wxGetTranslation with one argument looks one up in our
# catalogs (with a second argument it names another domain, such as the toolkit's own).
find "$root/src" -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$work/sources"
xgettext --language=C++ --from-code=UTF-8 --force-po --omit-header \
  --keyword=_ --keyword=wxTRANSLATE --keyword=wxGetTranslation:1,1t \
  --files-from="$work/sources" --output="$work/all.pot"
msggrep --msgid --extended-regexp --regexp='^C[A-Z][A-Za-z]*$' --force-po \
  --output-file="$work/captions.pot" "$work/all.pot"

# The msgids of a catalog on standard input, one a line as written in the catalog (a text
# split over several lines joined again), without the header's empty one.
msgids() {
  awk '/^msgid "/ { id = substr($0, 7); inId = 1; next }
       inId && /^"/ { id = substr(id, 1, length(id) - 1) substr($0, 2); next }
       inId { if (id != "\"\"") print id; inId = 0 }'
}

status=0
# Prints the texts of template that catalog does not translate; returns 1 when there are some.
check() {
  local catalog=$1 template=$2
  if [ ! -f "$catalog" ]; then
    echo "missing catalog: $catalog"
    return 1
  fi
  msgmerge --quiet --no-fuzzy-matching --output-file="$work/merged.po" "$catalog" "$template"
  { msgattrib --untranslated --no-obsolete --force-po "$work/merged.po"
    msgattrib --only-fuzzy --no-obsolete --force-po "$work/merged.po"; } | msgids >"$work/untranslated"
  if [ -s "$work/untranslated" ]; then
    echo "${catalog#"$root"/} has no translation for:"
    sed 's/^/  /' "$work/untranslated"
    return 1
  fi
}

for lang in zh_CN zh_TW; do
  check "$root/data/po/$lang/Plotter.po" "$work/all.pot" || status=1
done
check "$root/data/po/en_GB/Plotter.po" "$work/captions.pot" || status=1

count=$(grep -c '^msgid "..*"$' "$work/all.pot" || true)
if [ "$status" -eq 0 ]; then
  echo "catalogs: all $count texts translated in zh_CN and zh_TW, caption titles in en_GB"
fi
exit "$status"
