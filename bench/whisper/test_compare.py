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


class Numbers(unittest.TestCase):
    def test_cases(self):
        # A number reads the same spelled out or in digits, suffix and all;
        # a word that only starts like a number is read alike on both sides.
        cases = [
            ("tr", "on yedi kişinin", "17 kişinin"),
            ("tr", "bin dokuz yüz seksen dörtte", "1984'te"),
            ("tr", "iki bin on dokuzda", "2019'da"),
            ("tr", "yirmi beşinci yıl", "25inci yıl"),
            ("tr", "kırk bin kişi", "40.000 kişi"),
            ("tr", "yüzde kırk", "%40"),
            ("tr", "iki yüz bin", "200 bin"),
            ("tr", "üç milyon", "3 milyon"),
            ("tr", "biraz sonra", "biraz sonra"),
            ("en", "seventeen people", "17 people"),
            ("en", "one hundred and five", "105"),
            ("en", "two thousand and nineteen", "2019"),
            ("en", "the twenty first", "the 21st"),
            ("en", "forty thousand", "40,000"),
            ("en", "forty percent", "40%"),
            ("en", "five dollars", "$5"),
        ]
        for language, spoken, written in cases:
            with self.subTest(spoken=spoken):
                self.assertEqual(compare.normal_words(spoken, language), compare.normal_words(written, language))

    def test_what_stays_apart(self):
        # Numbers said one after another are not one number, and a decimal
        # point is not a thousands mark.
        cases = [
            ("tr", "bir iki üç", ["1", "2", "3"]),
            ("tr", "on yüz", ["10", "100"]),
            ("en", "three point five", ["3", "point", "5"]),
            ("en", "3.5", ["3", "5"]),
            ("en", "twenty ten", ["20", "10"]),
            ("tr", "3,5", ["3", "5"]),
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



class MusicWords(unittest.TestCase):
    def test_only_recordings_without_a_transcript_count(self):
        # A take's words, however wrong, are word errors only; a music-only
        # stretch's are words over music too.
        takes = [("take.wav", "bir iki", 30.0, 1), ("music.wav", "", 25.0, 1), ("quiet.wav", "", 20.0, 1)]
        result = {"recordings": [{"text": "bir üç dört"}, {"words": [{"word": " Altyazı"}, {"word": " M.K."}]}, {"text": ""}]}
        # "M.K." counts as the two words it is compared as.
        self.assertEqual(compare.music_words_of(result, takes, "tr"), (3, 2))


if __name__ == "__main__":
    unittest.main()
