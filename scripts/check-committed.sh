#!/usr/bin/env bash
# Fails on an artefact in git: a tracked file that .gitignore would leave
# out (added before the rule, or by force), or a picture outside the folders
# that hold the product's resources, the tests' fixtures and the docs. A
# test's or a lab's picture saved in the checkout is otherwise one `git add .`
# away from the history.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
ignored=$(git -C "$root" ls-files -ci --exclude-standard)
if [ -n "$ignored" ]; then
  echo "== tracked files that .gitignore leaves out"
  printf '%s\n' "$ignored"
  status=1
fi
pictures=$(git -C "$root" ls-files | grep -iE '\.(png|jpe?g|gif|webp|bmp|tiff?|ppm|pgm|qoi|avif|heic)$' \
  | grep -vE '^(resources|docs)/|(^|/)(golden|fixtures|data|corpus)/' || true)
if [ -n "$pictures" ]; then
  echo "== pictures outside resources/, docs/ and the tests' golden, fixtures, data and corpus folders"
  printf '%s\n' "$pictures"
  status=1
fi
exit $status
