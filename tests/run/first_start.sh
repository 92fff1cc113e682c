#!/usr/bin/env bash
# ./scripts/run as a new user meets it: a home of their own with no settings, a display with a
# window manager and no window open, and a build folder whose catalogs are not compiled yet (as
# in a fresh clone). The
# main window must come up with its caption in the first start's language (Simplified Chinese)
# and nothing from GTK on standard error.
#   first_start.sh SOURCE_ROOT BUILD_DIR
set -euo pipefail
root=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

# Runs itself again on a virtual screen of its own, the size the operators' screens have.
if [ -z "${FIRST_START_INNER:-}" ]; then
  FIRST_START_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

scratch=$(mktemp -d)
pid=
wm=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir "$scratch/home"

# Operators run the program under a window manager, which changes how GTK first lays a window
# out; a small one runs on the display before the program starts.
command -v openbox >/dev/null || { echo "openbox is missing (scripts/deps installs it)"; exit 1; }
HOME="$scratch/home" openbox --sm-disable >"$scratch/wm" 2>&1 &
wm=$!
for _ in $(seq 1 100); do
  if python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import window_titles as w
x, display = w.open_display(); sys.exit(0 if w.has_window_manager(x, display) else 1)' "$root/tests/support" 2>/dev/null; then
    break
  fi
  sleep 0.1
done

# The caption a first start shows: the Simplified Chinese title of the main window's key.
# (awk reads to the end: leaving early would break the pipe under pipefail.)
expected=$(msgattrib --no-wrap "$root/data/po/zh_CN/Plotter.po" |
  awk '/^msgid "CMainFrame"$/ { found = 1; next }
       found && /^msgstr / { print substr($0, 9, length($0) - 9); found = 0 }')
[ -n "$expected" ] || { echo "no title for CMainFrame in the zh_CN catalog"; exit 1; }

rm -f "$build"/bin/Language/*/Plotter.mo

HOME="$scratch/home" XDG_CONFIG_HOME= VELLUM_BUILD_DIR="$build" \
  "$root/scripts/run" >"$scratch/out" 2>"$scratch/err" &
pid=$!

# The titles of the top-level windows on the display, one a line.
window_names() {
  python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import window_titles as w
x, display = w.open_display(); print("\n".join(w.titles(x, display)))' "$root/tests/support"
}

# Building what is missing and starting can take a while on a busy machine; once the program
# has a window of its own, its caption is set.
shown=
settled=0
for _ in $(seq 1 1200); do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  names=$(window_names 2>/dev/null || true)
  if [ -n "$names" ]; then shown=$names; settled=$((settled + 1)); fi
  if grep -qxF "$expected" <<<"$names" || [ "$settled" -gt 20 ]; then break; fi
  sleep 0.5
done
# Warnings of the first layouts arrive right after the window appears.
sleep 2

status=0
if ! grep -qxF "$expected" <<<"$shown"; then
  echo "no main window titled '$expected'; windows: ${shown:-none}"
  status=1
fi
if grep -E "Gtk-(WARNING|CRITICAL)|GLib-GObject-(WARNING|CRITICAL)" "$scratch/err"; then
  echo "GTK complained on standard error"
  status=1
fi
for lang in en_GB zh_CN zh_TW; do
  [ -f "$build/bin/Language/$lang/Plotter.mo" ] || { echo "catalog $lang was not built"; status=1; }
done
if [ "$status" -ne 0 ]; then
  echo "--- standard error of ./scripts/run"; tail -n 40 "$scratch/err"
fi
exit "$status"
