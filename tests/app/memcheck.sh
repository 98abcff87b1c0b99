#!/usr/bin/env bash
# Runs a program under valgrind's memcheck and fails unless memcheck finds no error, every heap
# block was freed, the program exited 0 and its standard output matches the expected file.
#   memcheck.sh VALGRIND EXPECTED_OUTPUT INPUT PROGRAM [ARGUMENT...]
# INPUT is empty (/dev/null), closed (no descriptor 0) or one-character ("x" on a pipe).
set -uo pipefail
valgrind=$1 expected=$2 input=$3
shift 3

log=$(mktemp)
out=$(mktemp)
trap 'rm -f "$log" "$out"' EXIT
memcheck=("$valgrind" --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all
  --error-exitcode=99 --log-file="$log")

case $input in
  empty) "${memcheck[@]}" "$@" </dev/null >"$out" ;;
  closed) "${memcheck[@]}" "$@" <&- >"$out" ;;
  one-character) printf 'x' | "${memcheck[@]}" "$@" >"$out" ;;
  *) echo "unknown input: $input" >&2; exit 2 ;;
esac
status=$?

failed=0
if [ "$status" -ne 0 ]; then
  echo "exit status $status (99: memcheck found errors)"
  failed=1
fi
if ! grep -q 'All heap blocks were freed' "$log"; then
  echo "heap blocks remain at exit"
  failed=1
fi
if [ "$expected" != - ] && ! diff -u "$expected" "$out"; then
  echo "standard output differs from $expected"
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  cat "$log"
  exit 1
fi
grep -E 'ERROR SUMMARY|total heap usage' "$log"
