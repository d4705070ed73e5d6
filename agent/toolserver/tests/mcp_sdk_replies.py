#!/usr/bin/env python3
"""The tool server's error replies, read by the protocol's reference SDKs.

Bad requests go to `pellavo --mcp` one line at a time; each reply must be an
error that the Python SDK's message reader takes as a JSON-RPC error. The
TypeScript SDK's reader must take every reply that names its request; a reply
with "id": null (a line that named no usable request) is refused by it, as
docs/modes.md says, and the test holds that statement true.
usage: mcp_sdk_replies.py <pellavo binary> <fetch-mcp-sdks.sh>
Exit status 77 (skipped) when the SDKs cannot be installed.
"""
import json
import os
import subprocess
import sys
import tempfile

# (request line, expected code, expected id)
CASES = [
    ('{"jsonrpc":"2.0","id":{},"method":"ping"}', -32600, None),
    ('{"jsonrpc":"2.0","id":true,"method":"ping"}', -32600, None),
    ('{"jsonrpc":"2.0","id":1.5,"method":"tools/list"}', -32600, None),
    ('{"jsonrpc":"2.0","id":[1],"method":"ping"}', -32600, None),
    ('{"jsonrpc":"2.0","id":false}', -32600, None),
    ('not json', -32700, None),
    ('{"jsonrpc":"2.0","id":1,"method":', -32700, None),
    ('[{"jsonrpc":"2.0","id":1,"method":"ping"}]', -32600, None),
    ('[]', -32600, None),
    ('5', -32600, None),
    ('{"jsonrpc":"2.0","id":null,"method":"ping"}', -32600, None),
    ('{"jsonrpc":"1.0","id":7,"method":"ping"}', -32600, None),
    ('{"id":7,"method":"ping"}', -32600, None),
    ('{}', -32600, None),
    ('{"jsonrpc":"2.0","id":3}', -32600, 3),
    ('{"jsonrpc":"2.0","id":"s","method":5}', -32600, "s"),
    ('{"jsonrpc":"2.0","id":4,"method":"tools/remove"}', -32601, 4),
    ('{"jsonrpc":"2.0","id":"x","method":"tools/call","params":{"name":"nope"}}', -32602, "x"),
    ('{"jsonrpc":"2.0","id":6,"method":"resources/read","params":{"uri":"file:///etc/passwd"}}', -32002, 6),
]

TS_READER = r"""
const { JSONRPCMessageSchema, isJSONRPCErrorResponse } = require(process.argv[1]);
const replies = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const verdicts = replies.map((r) => {
  const parsed = JSONRPCMessageSchema.safeParse(r);
  return parsed.success && isJSONRPCErrorResponse(parsed.data);
});
process.stdout.write(JSON.stringify(verdicts));
"""


def main():
    binary, fetch = sys.argv[1], sys.argv[2]
    fetched = subprocess.run(["bash", fetch], capture_output=True, text=True)
    if fetched.returncode != 0:
        print("skipped: the reference SDKs could not be installed: " + fetched.stderr.strip())
        return 77
    sdks = fetched.stdout.strip().splitlines()[-1]
    sys.path.insert(0, os.path.join(sdks, "py"))
    from mcp.types.jsonrpc import JSONRPCError, jsonrpc_message_adapter

    with tempfile.TemporaryDirectory(prefix="mcp-sdk-") as root:
        return check(binary, sdks, root, JSONRPCError, jsonrpc_message_adapter)


def check(binary, sdks, root, JSONRPCError, jsonrpc_message_adapter):
    env = dict(os.environ, PELLAVO_KIT_ROOT=os.path.join(root, "Packages"), QT_QPA_PLATFORM="offscreen",
               XDG_CONFIG_HOME=os.path.join(root, "config"))
    server = subprocess.Popen([binary, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=env)
    replies = []
    try:
        for line, _, _ in CASES:
            server.stdin.write((line + "\n").encode())
            server.stdin.flush()
            replies.append(server.stdout.readline().decode())
    finally:
        server.stdin.close()
        server.wait(timeout=30)

    failures = []
    decoded = []
    for (line, code, rid), text in zip(CASES, replies):
        try:
            reply = json.loads(text)
        except ValueError:
            failures.append(f"{line}: no JSON reply: {text!r}")
            decoded.append(None)
            continue
        decoded.append(reply)
        error = reply.get("error") or {}
        if error.get("code") != code or reply.get("id", "absent") != rid:
            failures.append(f"{line}: wanted code {code} and id {rid!r}, got {text.strip()}")
        try:
            message = jsonrpc_message_adapter.validate_json(text)
            if not isinstance(message, JSONRPCError):
                failures.append(f"{line}: the Python SDK reads {type(message).__name__}, not an error")
        except Exception as e:  # the SDK's validation error
            failures.append(f"{line}: the Python SDK refuses {text.strip()}: {e}")

    with tempfile.NamedTemporaryFile("w", suffix=".json", dir=root, delete=False) as f:
        json.dump(decoded, f)
    module = os.path.join(sdks, "ts", "node_modules", "@modelcontextprotocol", "sdk", "dist", "cjs", "types.js")
    verdicts = json.loads(subprocess.run(["node", "-e", TS_READER, module, f.name], capture_output=True,
                                         text=True, check=True).stdout)
    for (line, _, rid), reply, accepted in zip(CASES, decoded, verdicts):
        if reply is None:
            continue
        if rid is not None and not accepted:
            failures.append(f"{line}: the TypeScript SDK refuses {json.dumps(reply)}")
        if rid is None and accepted:
            failures.append(f"{line}: the TypeScript SDK now reads \"id\": null; docs/modes.md says it does not")

    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(CASES)} bad requests, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
