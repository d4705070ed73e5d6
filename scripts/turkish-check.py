#!/usr/bin/env python3
"""Reads the texts a Turkish view showed and names what a Turkish reader
would stop at: an English word, and a suffix after the studio's name that
breaks vowel harmony.

Input, one text a line as the snapshot run logs it (its "[yazı] " taken off):
    <language> · «<text>» · <widget> · <picture>
Lines of another language than "tr" are passed over. Output, one finding a
line in the look check's form:
    turkish · english «<word>» · «<text>» · <widget> · <picture>
    turkish · suffix «<name'suffix>» · «<text>» · <widget> · <picture>

An English word is one the English string table uses that no Turkish source
text uses, and that is not in scripts/ui-turkish-names.txt (names of
platforms, products, formats, which Turkish writes as they are).

Usage: turkish-check.py ROOT < texts
"""

import json
import pathlib
import re
import sys

# A command line (a word that is a flag) is typed as it is, in no language.
FLAG = re.compile(r"(^|\s)--?[A-Za-z]")
# An address, a path or a package name: no prose either.
MACHINE_TOKEN = re.compile(r"://|[/@]|[A-Za-z0-9]\.[A-Za-z]")
WORD = re.compile(r"[A-Za-zÇĞİÖŞÜçğıöşüÂâÎîÛû]+")
# The studio's name and the suffix written after its apostrophe, or after the
# closing quote when the name is quoted.
NAME_SUFFIX = re.compile(r"\bPellavo(?:['’]|[\"”]['’]?)([A-Za-zçğıöşüÇĞİÖŞÜ]+)")
FRONT_OR_UNROUNDED = set("ıiüeöIİÜEÖ")
VOWELS = set("aeıioöuüAEIİOÖUÜ")


def lower_tr(word):
    return word.replace("I", "ı").replace("İ", "i").lower()


def words(text):
    return {lower_tr(w) for w in WORD.findall(text)}


def vocabulary(root):
    english, turkish = set(), set()
    for table in sorted((root / "resources" / "en.lproj").glob("*.json")):
        entries = json.loads(table.read_text(encoding="utf-8"))
        for source, target in entries.items():
            turkish |= words(source)
            if isinstance(target, str):
                english |= words(target)
            elif isinstance(target, dict):
                for form in target.values():
                    if isinstance(form, str):
                        english |= words(form)
    names = set()
    names_file = root / "scripts" / "ui-turkish-names.txt"
    for line in names_file.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            names |= words(line)
    # Words of three letters or more, ASCII only: a Turkish letter is never English.
    return {w for w in english - turkish - names if len(w) >= 3 and w.isascii()}


def wrong_suffix(suffix):
    """After the final "o" of the name, a suffix's vowel is back ("a", or "u"
    where the suffix has four forms), and its consonant is voiced after a
    vowel ("da", not "ta"); the English "'s" is no Turkish suffix."""
    if suffix.lower() == "s" or suffix[:1].lower() == "t":
        return True
    first = next((c for c in suffix if c in VOWELS), None)
    return first is not None and first in FRONT_OR_UNROUNDED


def findings(lines, vocab):
    out = []
    for line in lines:
        line = line.rstrip("\n")
        parts = line.split(" · ")
        if len(parts) < 4 or parts[0] != "tr":
            continue
        picture = parts[-1]
        widget = parts[-2]
        text = " · ".join(parts[1:-2])
        shown = text.strip("«»")
        text = "«" + shown[:60] + "»"
        said = set()
        for match in NAME_SUFFIX.finditer(shown):
            if wrong_suffix(match.group(1)) and match.group(0) not in said:
                said.add(match.group(0))
                out.append(f"turkish · suffix «{match.group(0)}» · {text} · {widget} · {picture}")
        if FLAG.search(shown):
            continue
        prose = " ".join(t for t in shown.split() if not MACHINE_TOKEN.search(t))
        for word in WORD.findall(prose):
            key = lower_tr(word)
            if key in vocab and key not in said:
                said.add(key)
                out.append(f"turkish · english «{word}» · {text} · {widget} · {picture}")
    return out


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    for finding in findings(sys.stdin, vocabulary(root)):
        print(finding)


if __name__ == "__main__":
    main()
