#!/usr/bin/python3
"""Tests of the Whisper bench's word errors: the normalisation both texts
pass through (Turkish casing above all) and the edit distance over words."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402


class NormalWords(unittest.TestCase):
    def test_cases(self):
        cases = [
            # Turkish: dotted and dotless i are different letters in both cases.
            ("tr", "IRMAK İSTANBUL'a ılık", ["ırmak", "istanbula", "ılık"]),
            ("tr", "Irmak istanbul", ["ırmak", "istanbul"]),
            ("tr", "Hâlâ Türkiye’de, değil mi?", ["hala", "türkiyede", "değil", "mi"]),
            # Decomposed letters are the same words as composed ones.
            ("tr", "s\u0327ey c\u0327ok", ["şey", "çok"]),
            # English: I is i; punctuation and quotes go, hyphens part words.
            ('en', 'I said "Hi," side-tap... OK!', ["i", "said", "hi", "side", "tap", "ok"]),
            ("en", "don't  Don’t", ["dont", "dont"]),
            ("en", "", []),
        ]
        for language, text, words in cases:
            with self.subTest(text=text):
                self.assertEqual(compare.normal_words(text, language), words)


class ModelSizes(unittest.TestCase):
    def test_cases(self):
        # A target that applies from small on applies to the larger models
        # by every name the hub gives them, and not to base.
        cases = [("base", False), ("small", True), ("medium", True), ("large-v3-turbo", True), ("large-v3", True)]
        for model, applies in cases:
            with self.subTest(model=model):
                self.assertEqual(compare.size_of(model) >= compare.size_of("small"), applies)


class WordErrors(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("a b c", "a b c", 0),
            ("a b c", "a c", 1),  # a deletion
            ("a b c", "a x b c", 1),  # an insertion
            ("a b c", "a x c", 1),  # a substitution
            ("a b c", "", 3),
            ("", "a b", 2),
            ("a b c d", "b c d a", 2),
        ]
        for ref, hyp, errors in cases:
            with self.subTest(ref=ref, hyp=hyp):
                self.assertEqual(compare.word_errors(ref.split(), hyp.split()), errors)


if __name__ == "__main__":
    unittest.main()
