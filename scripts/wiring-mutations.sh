#!/usr/bin/env bash
# Deletes each statement of app/wiring/*.cpp in turn (or N chosen at random,
# or those of the files, or at the lines, named),
# rebuilds the wiring tests (app_wiring_tests, editor_wiring_tests) with that
# deletion and runs them, and names every deletion that compiles and still
# passes both: a line of wiring the tests cannot see. Ends with the counts:
# statements, did not compile, caught, survived.
# Exits 1 when one survived, 2 when it could not run.
#
#   scripts/wiring-mutations.sh [N | FILE[:LINE]...]
#
# Reads the built tree ($PELLAVO_BUILD_DIR, default build/; its wiring tests
# must be up to date) and writes only below
# $PELLAVO_MUTATION_DIR (default build-mutations/): the checkout is never
# changed, so a stop at any moment leaves it as it was. PELLAVO_MUTATION_JOBS
# deletions are tried side by side (1 unless set). What a statement is:
# scripts/wiring-statements.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 "$root/scripts/wiring-mutations.py" "$@"
