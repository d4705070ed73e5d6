#!/usr/bin/env python3
"""Reads the texts a Turkish view showed and names what a Turkish reader
would stop at: an English word, a suffix after the studio's name that
breaks vowel harmony, a suffix put after an apostrophe on a label (a word
that is no name: "kullan'ı işaretle" for '"Kullan"ı işaretle'), the
particles "de/da" and "mi/mı/mu/mü" against the harmony of the word before
them, and a per cent sign after its number ("30%" for "%30").

Input, one text a line as the snapshot run logs it (its "[yazı] " taken off):
    <language> · «<text>» · <widget> · <picture>
Lines of another language than "tr" are passed over. Output, one finding a
line in the look check's form:
    turkish · english «<word>» · «<text>» · <widget> · <picture>
    turkish · suffix «<name'suffix>» · «<text>» · <widget> · <picture>
    turkish · label suffix «<word'suffix>» · «<text>» · <widget> · <picture>
    turkish · harmony «<word> <particle>» · «<text>» · <widget> · <picture>
    turkish · percent «<number>%» · «<text>» · <widget> · <picture>

An English word is one the English string table uses that no Turkish source
text uses, and that is not in scripts/ui-turkish-names.txt (names of
platforms, products, formats, which Turkish writes as they are).

Usage: turkish-check.py ROOT < texts
       turkish-check.py --table ROOT

With --table it reads every Turkish source text of the string table instead,
shown or not, and prints "texts/<table>\t<finding>" a line, the finding
without its picture; English words are left to the views (a source text may
name a product). It also names each figure the sources format with a per
cent sign after it outside the table ("sources/<file>\t<finding>"), which
the views draw a glyph at a time, out of the reach of their texts.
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
# A word, unquoted, with a suffix after its apostrophe; the last part of an
# address ("pellavo.example'de") is a name.
APOSTROPHE_SUFFIX = re.compile(
    r"(?<![\"“”'’«\w%@./:-])([A-Za-zÇĞİÖŞÜçğıöşüÂâÎîÛû][A-Za-z0-9ÇĞİÖŞÜçğıöşüÂâÎîÛû]*)['’]([a-zçğıöşü]+)")
# The text before a word that is a step of a menu path.
MENU_STEP = re.compile(r"›[^›.;:,!?]*$")
# The question particle as written on its own, with the endings it takes
# ("mi", "mısın", "musunuz", "midir", "miydi").
PARTICLE = re.compile(r"^m([iıuü])(?:y?[iıuü]m|y[iıuü]z|s[iıuü]n(?:[iıuü]z)?|d[iıuü]r|yd[iıuü](?:m|n|k|n[iıuü]z)?)?$")
BACK = set("aıou")
# The vowel of a four-form suffix after each last vowel.
HIGH_VOWEL = {"a": "ı", "ı": "ı", "e": "i", "i": "i", "o": "u", "u": "u", "ö": "ü", "ü": "ü"}
# Loanwords whose suffixes are front though their last vowel is back.
FRONT_LOANS = {
    "saat", "kalp", "rol", "gol", "hal", "alkol", "kontrol", "protokol", "sembol", "petrol",
    "normal", "ideal", "global", "dijital", "final", "sinyal", "sosyal", "metal", "lokal",
    "total", "termal", "hayal", "ihtimal", "kabul", "usul", "dikkat", "hakikat", "sadakat",
}
# A number followed by its per cent sign, as English writes it.
PERCENT_AFTER = re.compile(r"(?<![\w%.,])\d+(?:[.,]\d+)?\s?%(?![\w@])")


def lower_tr(word):
    return word.replace("I", "ı").replace("İ", "i").lower()


def words(text):
    return {lower_tr(w) for w in WORD.findall(text)}


def vocabulary(root):
    return vocabularies(root)[0]


def vocabularies(root):
    """The English words, the words the Turkish texts write in lower case
    somewhere, and the words of the names list."""
    english, turkish, common = set(), set(), set()
    for table in sorted((root / "resources" / "en.lproj").glob("*.json")):
        entries = json.loads(table.read_text(encoding="utf-8"))
        for source, target in entries.items():
            turkish |= words(source)
            common |= {w for w in WORD.findall(source) if w[:1].islower()}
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
    return {w for w in english - turkish - names if len(w) >= 3 and w.isascii()}, common - names, names


def wrong_suffix(suffix):
    """After the final "o" of the name, a suffix's vowel is back ("a", or "u"
    where the suffix has four forms), and its consonant is voiced after a
    vowel ("da", not "ta"); the English "'s" is no Turkish suffix."""
    if suffix.lower() == "s" or suffix[:1].lower() == "t":
        return True
    first = next((c for c in suffix if c in VOWELS), None)
    return first is not None and first in FRONT_OR_UNROUNDED


def last_vowel(word):
    return next((c for c in reversed(lower_tr(word)) if c in VOWELS), None)


def is_name(word, common):
    """A word that may take its suffix after an apostrophe."""
    if any(c.isdigit() for c in word) or not any(c in VOWELS for c in word):
        return True
    if len(word) > 1 and word.upper() == word:
        return True
    if word[:1].islower():
        return False
    return word not in common and lower_tr(word) not in common


def label_suffixes(text, common, names):
    for match in APOSTROPHE_SUFFIX.finditer(text):
        word = match.group(1)
        if word == "Pellavo" or lower_tr(word) in names or is_name(word, common):
            continue
        # A step of a menu path ("Ayarlar › Yayın'daki") names a place.
        if MENU_STEP.search(text[: match.start()]):
            continue
        yield match.group(0)


def harmony_faults(text, names):
    """A particle after a word whose last vowel asks for another one."""
    tokens = text.split()
    for before, token in zip(tokens, tokens[1:]):
        particle = token.rstrip(".,;:!?…»\"”)")
        said = lower_tr(particle)
        # A clause ended before it: the particle is not the word's.
        if not said.isalpha() or before[-1:] in ".,;:!?…(«\"“":
            continue
        word = before.strip("«»\"“”'’()")
        bare = re.split(r"['’]", word)[0]
        # A name, an abbreviation or a number is said as it is spelled out,
        # which its letters do not tell.
        if not bare.isalpha() or lower_tr(bare) in names or (len(bare) > 1 and bare.upper() == bare):
            continue
        vowel = last_vowel(word)
        if vowel is None or (word == bare and lower_tr(bare) in FRONT_LOANS):
            continue
        if said in ("de", "da"):
            wrong = said != ("da" if vowel in BACK else "de")
        else:
            match = PARTICLE.match(said)
            wrong = bool(match) and match.group(1) != HIGH_VOWEL[vowel]
        if wrong:
            yield f"{word} {particle}"


def findings(lines, vocab, common=frozenset(), names=frozenset()):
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
        for fault in label_suffixes(shown, common, names):
            if fault not in said:
                said.add(fault)
                out.append(f"turkish · label suffix «{fault}» · {text} · {widget} · {picture}")
        for fault in harmony_faults(shown, names):
            if fault not in said:
                said.add(fault)
                out.append(f"turkish · harmony «{fault}» · {text} · {widget} · {picture}")
        for match in PERCENT_AFTER.finditer(shown):
            if match.group(0) not in said:
                said.add(match.group(0))
                out.append(f"turkish · percent «{match.group(0)}» · {text} · {widget} · {picture}")
        if FLAG.search(shown):
            continue
        prose = " ".join(t for t in shown.split() if not MACHINE_TOKEN.search(t))
        for word in WORD.findall(prose):
            key = lower_tr(word)
            if key in vocab and key not in said:
                said.add(key)
                out.append(f"turkish · english «{word}» · {text} · {widget} · {picture}")
    return out


# A source text's placeholder for a number or a word, and its escaped per cent sign.
PLACEHOLDER = re.compile(r"%(?:[0-9]+|@|l{0,2}[du]|[0-9]*\.[0-9]+f|f)")


def as_shown(source):
    """The source text with a figure in each placeholder, as a view shows it
    ("Büyüklük %lld%%" reads "Büyüklük 30%")."""
    return PLACEHOLDER.sub("30", source.replace("%%", "\0")).replace("\0", "%")


def table_findings(root, common, names):
    for table in sorted((root / "resources" / "en.lproj").glob("*.json")):
        picture = f"texts/{table.stem}"
        lines = [f"tr · «{' '.join(as_shown(source).split())}» · string table · {picture}"
                 for source in json.loads(table.read_text(encoding="utf-8"))]
        for finding in findings(lines, frozenset(), common, names):
            yield f"{picture}\t{finding.rsplit(' · ', 1)[0]}"


# A figure formatted with its per cent sign after it, outside the string
# table: every language shows "30%" then ("Büyüklük 30%"), where Turkish
# writes "%30" (the table's "%%%.0f" / "%.0f%%" pair says it in each).
FORMATTED_PERCENT = re.compile(
    r"""asprintf\(\s*"[^"]*%[-+ 0#]*[0-9]*(?:\.[0-9]+)?(?:l{0,2}[dui]|f)%%|"""
    r"""(?:number|toString)\([^;]*\)\s*\+\s*(?:QLatin1Char\('%'\)|QStringLiteral\("%"\)|u"%"_s)""")
# Folders whose files show nothing to a user: tests, labs, benches.
NOT_SHOWN = re.compile(r"(^|/)(tests?|labs?|bench|diagnostics|third_party)(/|$)")


def source_findings(root):
    import subprocess
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "*.cpp", "*.h"],
                            capture_output=True, text=True).stdout.split()
    for name in listed:
        if NOT_SHOWN.search(name):
            continue
        path = root / name
        try:
            text = path.read_text(encoding="utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        for number, line in enumerate(text.splitlines(), 1):
            match = FORMATTED_PERCENT.search(line)
            if match:
                yield (f"sources/{name}\tturkish · percent «{match.group(0)[-24:]}» · "
                       f"«line {number}» · formatted outside the string table")


def main():
    args = sys.argv[1:]
    table = "--table" in args
    # A test's pictures show its fixtures' words (a short found in an English
    # talk, a platform's reply) beside the studio's texts: only the letters
    # are read there.
    english_words = "--no-english" not in args
    args = [a for a in args if a not in ("--table", "--no-english")]
    root = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent)
    english, common, names = vocabularies(root)
    if not english_words:
        english = frozenset()
    if table:
        found = list(table_findings(root, common, names)) + list(source_findings(root))
    else:
        found = findings(sys.stdin, english, common, names)
    for finding in found:
        print(finding)


if __name__ == "__main__":
    main()
