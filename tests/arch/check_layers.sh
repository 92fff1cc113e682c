#!/usr/bin/env bash
# Checks that each layer of src/ uses only the layers below it, twice: by what its files include,
# and by what its compiled objects need from other objects.
# Usage: check_layers.sh SOURCE OBJECT...   (the objects of vellum_core, vellum_store, vellum_station,
# vellum_service and vellum_ui)
set -euo pipefail
root=$1
src=$root/src
shift
objects=("$@")
failed=0

# The folders each layer may include from (besides its own, the standard library and the system).
declare -A allowed=(
  [model]="model"
  [readers]="model readers"
  [output]="model readers output"
  [preview]="model preview"
  [plotlist]="model readers output plotlist"
  [store]="model readers output store"
  [station]="model readers output store station"
  [service]="model readers output store station service"
  [cli]="model readers output store station service cli"
  [ui]="model readers output preview plotlist store station ui"
  [app]="model readers output preview plotlist store station ui app"
)
# Layers that make up the core, which links no wxWidgets and no OpenGL.
core_layers="model readers output preview plotlist"

for layer in "${!allowed[@]}"; do
  [ -d "$src/$layer" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "layer check: ${file#$root/} includes from $target/, which $layer/ may not use" >&2
      failed=1
    fi
  done < <(grep -rHE '^\s*#\s*include "[a-z_]+/' "$src/$layer" || true)
done
for layer in $core_layers; do
  [ -d "$src/$layer" ] || continue
  if grep -rHE '^\s*#\s*include <(wx|GL)/' "$src/$layer"; then
    echo "layer check: the core ($layer/) includes wxWidgets or OpenGL headers" >&2
    failed=1
  fi
done

# Symbols: what the objects of a layer need that objects of a higher layer define. Objects are
# told apart by the source folder in their path (.../src/LAYER/...).
in_layers() { local o l; for o in "${objects[@]}"; do for l in "$@"; do
  if [[ $o == */src/$l/* ]]; then echo "$o"; fi; done; done; }
defined_by() { in_layers "$@" | xargs -r nm --defined-only -C 2>/dev/null |
  awk 'NF >= 3 && $2 ~ /[TWVBDR]/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' | sort -u; }
needed_by() { in_layers "$@" | xargs -r nm --undefined-only -C 2>/dev/null |
  awk 'NF >= 2 && $1 == "U" { $1 = ""; sub(/^ /, ""); print }' | sort -u; }
check_symbols() { # name, the layers that must not need, the layers whose definitions they may not use
  local name=$1 low=$2 high=$3 hits
  hits=$(comm -12 <(needed_by $low) <(defined_by $high) | head -n 5)
  if [ -n "$hits" ]; then
    echo "layer check: $name needs symbols defined above it, such as:" >&2
    echo "$hits" >&2
    failed=1
  fi
}
above_model="readers output preview plotlist store station service ui app"
check_symbols "the model" "model" "$above_model"
check_symbols "the core" "$core_layers" "store station service ui app"
check_symbols "the store" "store" "station service ui app"
check_symbols "the station" "station" "service ui app"
check_symbols "the service" "service" "ui app"
check_symbols "the windows" "ui" "app"
# Members of the model's classes are defined in the model, not by the layers that use them.
model_classes=$(defined_by model | grep -oE '^(vellum::)?[A-Z][A-Za-z0-9_]*::' | sort -u)
if [ -n "$model_classes" ]; then
  hits=$(defined_by $above_model |
    grep -F -f <(echo "$model_classes") | grep -E "^($(echo $model_classes | tr ' ' '|'))" | head -n 5 || true)
  if [ -n "$hits" ]; then
    echo "layer check: members of the model's classes are defined above it, such as:" >&2
    echo "$hits" >&2
    failed=1
  fi
fi
if needed_by $core_layers | grep -qE '^(wx|gl[A-Z]|glu[A-Z])'; then
  echo "layer check: the core's objects call wxWidgets or OpenGL" >&2
  failed=1
fi

# The command writer's header, which every caller of a plot includes, pulls in no device layer:
# the serial line and the port bus belong to the channel factory.
if deps=$("${CXX:-c++}" -x c++ -std=c++17 -MM -I"$src" "$src/output/plotter.h" 2>&1); then
  for device in serial_line serial_port port_bus lpt_port; do
    if grep -q "output/$device\.h" <<<"$deps"; then
      echo "layer check: output/plotter.h pulls in output/$device.h, which only the channel factory needs" >&2
      failed=1
    fi
  done
else
  echo "layer check: output/plotter.h does not compile alone: $deps" >&2
  failed=1
fi
# A plotter language is told by its row of the dialect table, never by its stored number.
if grep -rnE 'plotterLanguage *(==|!=) *[0-9]' "$src"; then
  echo "layer check: a plotter language is compared by number; ask model/plotter_dialect.h instead" >&2
  failed=1
fi

[ "$failed" = 0 ] && echo "layer check: every layer uses only the layers below it"
exit "$failed"
