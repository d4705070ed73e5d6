#!/usr/bin/python3
"""Tests of scripts/turkish-check.py: the suffix after the studio's name by
vowel harmony, a suffix after an apostrophe on a label, the particles de/da
and mi against the word before them, the per cent sign's side, English words
found against the string table's vocabulary and not in names, command lines
and addresses passed over, other languages' lines left alone."""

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


COMMON = frozenset({"kullan", "al", "yazılımı", "kapalı", "geç"})
NAMES = frozenset({"youtube", "twitch", "önizleme"})


def kinds(text):
    lines = check.findings([f"tr · «{text}» · QLabel#x · resim\n"], frozenset(), COMMON, NAMES)
    return [" · ".join(line.split(" · ")[1:2]) for line in lines]


class WritingTest(unittest.TestCase):
    def test_each_fault_is_named_and_its_right_form_passes(self):
        cases = [
            # A label takes its suffix after its closing quote, a name after an apostrophe.
            ("Facebook'ta Yayın yazılımı'nı seç", ["label suffix «yazılımı'nı»"]),
            ("Kalıcı yayın anahtarı kullan'ı işaretle", ["label suffix «kullan'ı»"]),
            ("Anahtar al'a bas", ["label suffix «al'a»"]),
            ("kart Kapalı'ya döner", ["label suffix «Kapalı'ya»"]),
            ('"Anahtar al"a bas, "Kapalı"ya döner', []),
            ("YouTube'da, Twitch'te, OBS'e, 30 sn'ye kadar, %135'i, Önizleme'de, pellavo.example'de", []),
            ("Mağaza › Arka Planlar'dan ekle", []),
            ("Pellavo'yu aç", []),
            # The particles follow the last vowel of the word before them.
            ("Sesi bu bilgisayardan de çalar", ["harmony «bilgisayardan de»"]),
            ("Sesi bu bilgisayardan da çalar; sen de, ya da, saat de, bu da", []),
            ("Kaydedilsin mi? Açık mı? Olur mu? Güzel mi? Gördün mü?", []),
            ("Açık mi? Olur mü? Kaydedilsin misin", ["harmony «Açık mi»", "harmony «Olur mü»"]),
            ("Hazır mısınız, silinsin midir, doğru muydu", []),
            ("Twitch de, MP4 de, 3 de, bitti. De ki", []),
            # Turkish writes the sign before the number.
            ("Büyüklük 30%", ["percent «30%»"]),
            ("Büyüklük 12,5 %", ["percent «12,5 %»"]),
            ("Büyüklük %30, yüzde %1,5", []),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(kinds(text), expected)

    def test_the_vocabularies_take_lower_case_turkish_and_the_names_list(self):
        root = __import__("pathlib").Path(os.path.join(HERE, "..", ".."))
        _, common, names = check.vocabularies(root)
        self.assertIn("kapalı", common)
        self.assertIn("youtube", names)
        self.assertNotIn("youtube", common)


class TableTest(unittest.TestCase):
    def test_every_source_text_is_read_shown_or_not(self):
        import json
        import pathlib
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "resources" / "en.lproj").mkdir(parents=True)
            (root / "scripts").mkdir()
            (root / "scripts" / "ui-turkish-names.txt").write_text("Twitch\n", encoding="utf-8")
            (root / "resources" / "en.lproj" / "ornek.json").write_text(json.dumps({
                "Büyüklük %%%lld": "Size %lld%%", "Büyüklük %.0f%%": "Size %.0f%%",
                "Twitch'te aç ya da kullan'ı işaretle": "Open it on Twitch", "kullan": "use",
            }), encoding="utf-8")
            _, common, names = check.vocabularies(root)
            lines = list(check.table_findings(root, common, names))
        self.assertEqual([line.split(" · ")[:2] for line in lines],
                         [["texts/ornek\tturkish", "percent «30%»"], ["texts/ornek\tturkish", "label suffix «kullan'ı»"]])


class SourceTest(unittest.TestCase):
    def test_a_figure_formatted_with_the_sign_after_it_is_named(self):
        cases = [
            ('size_->setValueText(QString::asprintf("%.0f%%", w * 100));', True),
            ('QString::asprintf("+%.0f%%", s)', True),
            ('QString::asprintf("%lld%%", n)', True),
            ('return QString::number(p) + QLatin1Char(\'%\');', True),
            ('size_->setValueText(localized("%%%.0f", w * 100));', False),
            ('QString::asprintf("%.0f px", v)', False),
            ('QStringLiteral("%") + QString::number(p)', False),
        ]
        for line, named in cases:
            with self.subTest(line=line):
                self.assertEqual(bool(check.FORMATTED_PERCENT.search(line)), named)

    def test_tests_and_labs_show_no_user_anything(self):
        for name, shown in [("studio/x/View.cpp", True), ("studio/x/tests/ViewTest.cpp", False),
                            ("engine/compositor/lab/Parity.cpp", False), ("speech/labs/X.cpp", False)]:
            with self.subTest(name=name):
                self.assertEqual(not check.NOT_SHOWN.search(name), shown)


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
