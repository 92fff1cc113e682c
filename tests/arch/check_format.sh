#!/usr/bin/env bash
# Checks that every C++ source of the tree is laid out as .clang-format says; names each file that
# is not. Fix one with: clang-format -i FILE. Usage: check_format.sh SOURCE
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench tools fuzz -name '*.cpp' -o -name '*.h')
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ "${#bad[@]}" -ne 0 ]; then
  printf 'format check: not laid out as .clang-format says (clang-format -i FILE): %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format check: ${#files[@]} files laid out as .clang-format says"
