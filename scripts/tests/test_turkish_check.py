#!/usr/bin/python3
"""Tests of scripts/turkish-check.py: the suffix after the studio's name by
vowel harmony, English words found against the string table's vocabulary and
not in names, command lines and addresses passed over, other languages' lines
left alone."""

import importlib.util
import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("turkish_check", os.path.join(HERE, "..", "turkish-check.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


def found(text, vocab=frozenset({"settings", "camera"}), language="tr"):
    return check.findings([f"{language} · «{text}» · QLabel#x · resim\n"], vocab)


class SuffixTest(unittest.TestCase):
    def test_suffixes_after_the_final_o(self):
        cases = [
            ("Pellavo'nun", True), ("Pellavo'yu", True), ("Pellavo'da", True), ("Pellavo'dan", True),
            ("Pellavo'ya", True), ("Pellavo'yla", True), ("Pellavo'yu", True), ("Pellavo’nun", True),
            ("Pellavo'nın", False), ("Pellavo'nin", False), ("Pellavo'yı", False), ("Pellavo'yi", False),
            ("Pellavo'ye", False), ("Pellavo'de", False), ("Pellavo'ta", False), ("Pellavo'tan", False),
            ("Pellavo'nün", False), ("Pellavo's", False),
            # A quoted name takes its suffix after the closing quote.
            ('"Pellavo"yu', True), ("“Pellavo”nun", True), ('"Pellavo"yı', False), ("“Pellavo”’nın", False),
        ]
        for word, right in cases:
            with self.subTest(word=word):
                lines = found(f"{word} ayarları")
                self.assertEqual(lines == [], right, lines)
                if not right:
                    named = word.lstrip('"“')
                    self.assertTrue(lines[0].startswith(f"turkish · suffix «{named}»"), lines)


class EnglishTest(unittest.TestCase):
    def test_words_of_the_vocabulary_are_named_once_each(self):
        lines = found("Camera Settings, camera")
        self.assertEqual([line.split(" · ")[1] for line in lines], ["english «Camera»", "english «Settings»"])
        self.assertTrue(lines[0].endswith(" · QLabel#x · resim"), lines)

    def test_what_is_not_prose_or_not_turkish_is_passed_over(self):
        for text, language in [
            ("Kamera ayarları", "tr"),
            ("npm install camera -g", "tr"),
            ("rtmps://settings.example/live", "tr"),
            ("Camera Settings", "en"),
        ]:
            with self.subTest(text=text):
                self.assertEqual(found(text, language=language), [])

    def test_the_vocabulary_leaves_out_turkish_words_and_names(self):
        root = os.path.join(HERE, "..", "..")
        vocab = check.vocabulary(__import__("pathlib").Path(root))
        self.assertIn("settings", vocab)
        self.assertNotIn("twitch", vocab)  # a name
        self.assertNotIn("pellavo", vocab)
        self.assertFalse(any(not w.isascii() for w in vocab))


if __name__ == "__main__":
    unittest.main()
