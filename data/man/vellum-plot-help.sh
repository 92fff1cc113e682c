#!/bin/sh
# The whole command-line help of vellum-plot as one text, for help2man: the program's own help,
# then the help of each command it lists under a heading of its own, indented so that help2man
# makes the heading a subsection and nothing in the command's help another one.
# Usage: vellum-plot-help.sh PROGRAM --help | --version
program=$1
shift
if [ "${1:-}" = --version ]; then exec "$program" --version; fi
"$program" --help || exit
for command in $("$program" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'); do
    printf '\nCommand %s:\n' "$command"
    "$program" "$command" --help | sed '1s/^Usage: //; s/^./  &/; 1G'
done
