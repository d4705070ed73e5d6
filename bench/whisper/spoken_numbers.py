"""Numbers read as numbers when the bench compares words: a transcript's
"on yedi" and a model's "17" are the same thing to a reader, so both texts
have their spelled-out numbers turned into digits before the words are
compared. Both sides pass through the same rules, so a word the rules read
wrongly as a number ("bir" the article is "1") is read so on both sides and
costs nothing."""

import re

TR_UNITS = {"sıfır": 0, "bir": 1, "iki": 2, "üç": 3, "dört": 4, "beş": 5, "altı": 6, "yedi": 7, "sekiz": 8, "dokuz": 9}
TR_TENS = {"on": 10, "yirmi": 20, "otuz": 30, "kırk": 40, "elli": 50, "altmış": 60, "yetmiş": 70, "seksen": 80, "doksan": 90}
TR_SCALES = {"bin": 1000, "milyon": 10**6, "milyar": 10**9}

EN_UNITS = {
    "zero": 0, "one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7, "eight": 8, "nine": 9,
    "ten": 10, "eleven": 11, "twelve": 12, "thirteen": 13, "fourteen": 14, "fifteen": 15,
    "sixteen": 16, "seventeen": 17, "eighteen": 18, "nineteen": 19,
}
EN_TENS = {"twenty": 20, "thirty": 30, "forty": 40, "fifty": 50, "sixty": 60, "seventy": 70, "eighty": 80, "ninety": 90}
EN_SCALES = {"thousand": 1000, "million": 10**6, "billion": 10**9}
EN_ORDINALS = {
    "first": (1, "st"), "second": (2, "nd"), "third": (3, "rd"), "fourth": (4, "th"), "fifth": (5, "th"),
    "sixth": (6, "th"), "seventh": (7, "th"), "eighth": (8, "th"), "ninth": (9, "th"), "tenth": (10, "th"),
    "eleventh": (11, "th"), "twelfth": (12, "th"), "thirteenth": (13, "th"), "fourteenth": (14, "th"),
    "fifteenth": (15, "th"), "sixteenth": (16, "th"), "seventeenth": (17, "th"), "eighteenth": (18, "th"),
    "nineteenth": (19, "th"), "twentieth": (20, "th"), "thirtieth": (30, "th"), "fortieth": (40, "th"),
    "fiftieth": (50, "th"), "sixtieth": (60, "th"), "seventieth": (70, "th"), "eightieth": (80, "th"),
    "ninetieth": (90, "th"), "hundredth": (100, "th"), "thousandth": (1000, "th"),
}

# Digits grouped by thousands: "40.000" in Turkish, "40,000" in English.
GROUPED = {"tr": re.compile(r"(?<![\d.,])\d{1,3}(?:\.\d{3})+(?![\d,]|\.\d)"), "en": re.compile(r"(?<![\d.,])\d{1,3}(?:,\d{3})+(?![\d.]|,\d)")}
ORDINAL_DIGITS = re.compile(r"^(\d+)(st|nd|rd|th)$")


def before_splitting(text, language):
    """Marks that stand for words, and digit groups joined, while the text
    still has its punctuation (lower case already)."""
    if language in GROUPED:
        text = GROUPED[language].sub(lambda m: re.sub(r"[.,]", "", m.group(0)), text)
    if language == "tr":
        text = re.sub(r"%\s*(\d)", r"yüzde \1", text)
    elif language == "en":
        text = re.sub(r"(\d)\s*%", r"\1 percent", text)
        text = re.sub(r"\$\s*(\d+)", r"\1 dollars", text)
    return text


def _tr_word(word):
    """(kind, value, suffix) of a Turkish number word, its last letters a
    suffix ("dokuzda", "yirmisinde"), or None."""
    for table, kind in ((TR_UNITS, "unit"), (TR_TENS, "ten"), ({"yüz": 100}, "hundred"), (TR_SCALES, "scale")):
        if word in table:
            return kind, table[word], ""
    best = None
    for table, kind in ((TR_UNITS, "unit"), (TR_TENS, "ten"), ({"yüz": 100}, "hundred"), (TR_SCALES, "scale")):
        for stem, value in table.items():
            rest = word[len(stem):]
            if word.startswith(stem) and 0 < len(rest) <= 6 and rest.isalpha() and (best is None or len(stem) > len(best[3])):
                best = (kind, value, rest, stem)
    return best[:3] if best else None


def _turkish(words):
    out, i = [], 0
    while i < len(words):
        # "200 bin", "3 milyonda": digits a scale word multiplies.
        scale = _tr_word(words[i + 1]) if words[i].isdigit() and i + 1 < len(words) else None
        if scale and scale[0] == "scale":
            out.append(str(int(words[i]) * scale[1]) + scale[2])
            i += 2
            continue
        total, group, last, j, suffix = 0, 0, None, i, ""
        while j < len(words) and not suffix:
            parsed = _tr_word(words[j])
            if parsed is None:
                break
            kind, value, rest = parsed
            # The order a Turkish number is said in: [unit] yüz, [ten], [unit], then a scale.
            if kind == "unit" and last in (None, "hundred", "ten", "scale"):
                group += value
            elif kind == "ten" and last in (None, "hundred", "scale"):
                group += value
            elif kind == "hundred" and last in (None, "unit", "scale") and group < 10:
                group = max(group, 1) * 100
            elif kind == "scale" and last != "scale" and (group or value == 1000) and not (group == 1 and value == 1000):
                total += max(group, 1) * value
                group = 0
            else:
                break
            last, suffix, j = kind, rest, j + 1
        if j == i:
            out.append(words[i])
            i += 1
        else:
            out.append(str(total + group) + suffix)
            i = j
    return out


def _english(words):
    out, i = [], 0
    while i < len(words):
        if words[i].isdigit() and i + 1 < len(words) and words[i + 1] in EN_SCALES:
            out.append(str(int(words[i]) * EN_SCALES[words[i + 1]]))
            i += 2
            continue
        total, group, last, j, suffix = 0, 0, None, i, ""
        while j < len(words) and not suffix:
            w = words[j]
            if w in EN_UNITS and last in (None, "hundred", "ten", "scale", "and") and not (last == "ten" and EN_UNITS[w] >= 10):
                group += EN_UNITS[w]
                last = "unit"
            elif w in EN_TENS and last in (None, "hundred", "scale", "and"):
                group += EN_TENS[w]
                last = "ten"
            elif w == "hundred" and last == "unit" and group < 100:
                group *= 100
                last = "hundred"
            elif w in EN_SCALES and last in ("unit", "ten", "hundred"):
                total += group * EN_SCALES[w]
                group = 0
                last = "scale"
            elif w == "and" and last in ("hundred", "scale") and j + 1 < len(words) and (
                words[j + 1] in EN_UNITS or words[j + 1] in EN_TENS
            ):
                last = "and"
            elif w in EN_ORDINALS and EN_ORDINALS[w][0] >= 100 and last in (None, "unit", "ten"):
                value, suffix = EN_ORDINALS[w]
                group = max(group, 1) * value
                last = "ordinal"
            elif w in EN_ORDINALS and EN_ORDINALS[w][0] < 100 and last in (None, "hundred", "ten", "scale", "and") and not (
                last == "ten" and EN_ORDINALS[w][0] >= 10
            ):
                value, suffix = EN_ORDINALS[w]
                group += value
                last = "ordinal"
            else:
                break
            j += 1
        if j == i or last == "and":
            out.append(words[i])
            i += 1
        else:
            out.append(str(total + group) + suffix)
            i = j
    return [ORDINAL_DIGITS.sub(r"\1\2", w) for w in out]


def as_digits(words, language):
    """`words` with every spelled-out number written in digits."""
    if language == "tr":
        return _turkish(words)
    if language == "en":
        return _english(words)
    return words
