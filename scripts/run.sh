#!/usr/bin/env bash
# Installs what is needed, builds, and starts pellavo with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${PELLAVO_BUILD_DIR:-$root/build}/bin/pellavo" "$@"
