#!/usr/bin/env python3
"""A scripted agent session against `pellavo --mcp`, then `--kitcheck`.

The agent lists the tools, starts a draft, checks, draws and saves a lower
third; the draft must then hold the scene and both previews. The guide's
worked examples must all check and compile.
usage: mcp_session.py <pellavo binary>
"""
import base64
import json
import os
import subprocess
import sys
import tempfile


def main():
    binary = sys.argv[1]
    root = tempfile.mkdtemp(prefix="mcp-session-")
    env = dict(os.environ, PELLAVO_KIT_ROOT=os.path.join(root, "Packages"), QT_QPA_PLATFORM="offscreen",
               XDG_CONFIG_HOME=os.path.join(root, "config"))
    server = subprocess.Popen([binary, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=env)
    ids = iter(range(1, 1000))

    def ask(method, params=None):
        message = {"jsonrpc": "2.0", "id": next(ids), "method": method}
        if params is not None:
            message["params"] = params
        server.stdin.write((json.dumps(message) + "\n").encode())
        server.stdin.flush()
        line = server.stdout.readline()
        if not line:
            sys.exit("the server closed its output")
        return json.loads(line)

    def tool(name, arguments):
        result = ask("tools/call", {"name": name, "arguments": arguments})["result"]
        text = result["content"][0]["text"]
        pictures = [base64.b64decode(c["data"]) for c in result["content"] if c["type"] == "image"]
        return text, result["isError"], pictures

    ask("initialize", {"protocolVersion": "2025-06-18", "clientInfo": {"name": "ci-agent", "version": "1"}})
    names = [t["name"] for t in ask("tools/list")["result"]["tools"]]
    for needed in ("get_guide", "validate_scene", "preview_scene", "save_scene", "add_shader", "get_draft"):
        if needed not in names:
            sys.exit(f"tools/list lacks {needed}")
    text, error, _ = tool("create_draft", {"title": {"tr": "Alt Bantlar", "en": "Lower Thirds"},
                                           "summary": {"tr": "Konuk adları için.", "en": "For guest names."},
                                           "tags": {"tr": ["bant"], "en": ["band"]}})
    if error:
        sys.exit("create_draft: " + text)
    draft = text.split("\n")[1].split(": ")[1]
    scene = {"kit": 1, "name": {"tr": "Konuk Bandı", "en": "Guest Band"}, "layers": [
        {"type": "camera", "slot": 1, "frame": {"x": 0, "y": 0, "w": 1, "h": 1}},
        {"type": "shape", "fill": "#1E2A44", "cornerRadius": 12, "frame": {"x": 0.05, "y": 0.76, "w": 0.45, "h": 0.14}},
        {"type": "text", "text": {"tr": "Konuğumuz: Ayşe Yılmaz", "en": "Our guest: Ayşe Yılmaz"},
         "frame": {"x": 0.07, "y": 0.78, "w": 0.41, "h": 0.1}}]}
    text, error, pictures = tool("preview_scene", {"scene": scene, "draft_id": draft})
    if error or len(pictures) != 3:
        sys.exit(f"preview_scene ({len(pictures)} pictures): {text}")
    text, error, pictures = tool("save_scene", {"scene": scene, "draft_id": draft})
    if error or len(pictures) != 2:
        sys.exit(f"save_scene ({len(pictures)} pictures): {text}")
    server.stdin.close()
    if server.wait(timeout=60) != 0:
        sys.exit("--mcp did not exit cleanly")
    folder = os.path.join(root, "Packages", "drafts", draft)
    for name in ("scenes/konuk-bandi.json", "previews/konuk-bandi.jpg", "previews/konuk-bandi-9x16.jpg"):
        if not os.path.isfile(os.path.join(folder, name)):
            sys.exit(f"the draft lacks {name}")

    check = subprocess.run([binary, "--kitcheck", os.path.join(root, "check")], env=env, capture_output=True,
                           text=True, timeout=120)
    lines = check.stdout.splitlines()
    if check.returncode != 0 or not any(line.startswith("kılavuzdaki örnek: VALID") for line in lines) or \
            any("HATA" in line for line in lines):
        sys.exit("--kitcheck:\n" + check.stdout)
    print("mcp session and kitcheck passed")


if __name__ == "__main__":
    main()
