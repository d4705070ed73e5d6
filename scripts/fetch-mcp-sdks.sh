#!/usr/bin/env bash
# Installs the Model Context Protocol's reference SDKs, the Python `mcp` from
# PyPI and the TypeScript `@modelcontextprotocol/sdk` from npm, at pinned
# versions into a cache that outlives the test runs, for the test that has
# them read the tool server's replies. The product never uses them.
#   ${PELLAVO_TEST_SDKS:-$HOME/.cache/pellavo/test-sdks}/mcp-py<V>-ts<V>/{py,ts}
# Prints the folder on success.
# Exit status: 0 ready, 2 a registry cannot be reached or an install failed.
set -euo pipefail
py_version=2.4.1
ts_version=1.32.3
cache=${PELLAVO_TEST_SDKS:-$HOME/.cache/pellavo/test-sdks}/mcp-py$py_version-ts$ts_version
mkdir -p "$cache"
# Tests that start at once share the cache: one installs, the others wait.
exec 9> "$cache/.lock"
flock 9
if [ -f "$cache/ready" ]; then
  echo "$cache"
  exit 0
fi
rm -rf "$cache/py" "$cache/ts"
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
  echo "fetch-mcp-sdks: node and npm are not installed" >&2
  exit 2
fi
if ! timeout 240 python3 -m pip install --quiet --disable-pip-version-check --no-warn-conflicts \
    --target "$cache/py" "mcp==$py_version" > "$cache/pip.log" 2>&1; then
  echo "fetch-mcp-sdks: pip could not install mcp $py_version (see $cache/pip.log)" >&2
  exit 2
fi
if ! timeout 240 npm install --prefix "$cache/ts" --no-audit --no-fund --silent \
    "@modelcontextprotocol/sdk@$ts_version" > "$cache/npm.log" 2>&1; then
  echo "fetch-mcp-sdks: npm could not install @modelcontextprotocol/sdk $ts_version (see $cache/npm.log)" >&2
  exit 2
fi
touch "$cache/ready"
echo "$cache"
