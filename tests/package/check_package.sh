#!/usr/bin/env bash
# Checks the Debian package scripts/package made and the installed layout it comes from:
#   - the package holds the programs, the font with its notices, the catalogs, the desktop entry,
#     the AppStream data, the icons, the man pages, the plot service's systemd user unit and the
#     copyright file, and depends on the libraries the programs link;
#   - the desktop entry and the metainfo validate;
#   - installed under a temporary DESTDIR, vellum-plot strokes the label of a drawing with the
#     installed font from a folder that holds no font, and vellum opens its main window with the
#     Simplified Chinese caption from a folder that holds no catalogs.
#   check_package.sh DEB BUILD_DIR SOURCE_ROOT
set -euo pipefail
deb=$1
build=$(cd "$2" && pwd)
root=$(cd "$3" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "package check: $*" >&2; failures=$((failures + 1)); }
# Runs a command that must succeed, showing its output only when it does not.
check() { "$@" >"$scratch/output" 2>&1 || { cat "$scratch/output" >&2; fail "$* failed"; }; }

# Contents.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$scratch/contents"
expected=(
  /usr/bin/vellum /usr/bin/vellum-plot /usr/bin/vellum-virtualplotter
  /usr/share/vellum/Hztxt.shx /usr/share/vellum/ARPHICPL.TXT /usr/share/vellum/HERSHEY-NOTICE.txt
  /usr/share/applications/vellum.desktop /usr/share/metainfo/com.tandroth.vellum.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/vellum.svg
  /usr/share/man/man1/vellum.1.gz /usr/share/man/man1/vellum-plot.1.gz
  /usr/share/man/man1/vellum-virtualplotter.1.gz
  /usr/share/doc/vellum/copyright /usr/share/doc/vellum/changelog.gz
  /usr/lib/systemd/user/vellum-watch@.service
)
for po in "$root"/data/po/*/Plotter.po; do
  expected+=("/usr/share/locale/$(basename "$(dirname "$po")")/LC_MESSAGES/Plotter.mo")
done
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/vellum.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$scratch/contents" || fail "$path is missing from $(basename "$deb")"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libwxgtk3.2 libwxbase3.2 libpng16; do
  grep -q "\b$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# The installed layout, under a DESTDIR, checked by the Debian tools.
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" >/dev/null
check desktop-file-validate "$stage/usr/share/applications/vellum.desktop"
check appstreamcli validate --no-net "$stage/usr/share/metainfo/com.tandroth.vellum.metainfo.xml"
# The tree check also finds the desktop entry the metainfo names.
check appstreamcli validate-tree --no-net "$stage"
# The plot service's unit names the installed vellum-plot, and systemd reads it.
unit=$stage/usr/lib/systemd/user/vellum-watch@.service
grep -q '^ExecStart=/usr/bin/vellum-plot watch ' "$unit" || fail "vellum-watch@.service does not start /usr/bin/vellum-plot watch"
if command -v systemd-analyze >/dev/null; then
  cp "$unit" "$scratch/vellum-watch@srv-plots.service"
  sed -i "s|/usr/bin/vellum-plot|$stage/usr/bin/vellum-plot|" "$scratch/vellum-watch@srv-plots.service"
  mkdir -m 700 "$scratch/run"
  check env MANPATH="$stage/usr/share/man" XDG_RUNTIME_DIR="$scratch/run" \
    systemd-analyze --user verify "$scratch/vellum-watch@srv-plots.service"
fi
version=$(dpkg-deb -f "$deb" Version)
[ "$("$stage/usr/bin/vellum-plot" --version)" = "vellum-plot $version" ] ||
  fail "vellum-plot --version does not say $version"

# vellum-plot from an empty folder strokes the label with the installed font, as --font would.
mkdir "$scratch/empty" "$scratch/home"
label=$root/tests/fixtures/drawings/label.plt
info() { (cd "$scratch/empty" && HOME=$scratch/home "$stage/usr/bin/vellum-plot" info "$@" "$label"); }
installed=$(info)
named=$(info --font "$stage/usr/share/vellum/Hztxt.shx")
grep -q 'polylines=[1-9]' <<<"$installed" || fail "the label was not stroked: $installed"
[ "$installed" = "$named" ] || fail "the installed font was not the one used: '$installed' against '$named'"

# vellum from an empty folder, for a new user: the main window comes up in Simplified Chinese.
caption=$(msgattrib --no-wrap "$root/data/po/zh_CN/Plotter.po" |
  awk '/^msgid "CMainFrame"$/ { found = 1; next } found && /^msgstr / { print substr($0, 9, length($0) - 9); found = 0 }')
if ! (cd "$scratch/empty" && HOME=$scratch/home XDG_CONFIG_HOME= timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
      python3 "$root/tests/support/window_titles.py" --wait "$caption" -- "$stage/usr/bin/vellum") \
      >"$scratch/titles" 2>&1; then
  fail "vellum did not show its main window titled '$caption': $(tail -n 5 "$scratch/titles")"
fi

if ((failures)); then exit 1; fi
echo "package check: $(basename "$deb") passed"
