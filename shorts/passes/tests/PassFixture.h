/*
 * Supplies repeatable input for the pass tests and a comparison with stored texts. The constructor
 * fills three parallel lists, so one index means the same sentence in `sentences`, `lines` and
 * `signalTexts`. The lines are built there once; a test that changes a sentence's times afterwards
 * does not change its line. `video()` and `map()` add a matching video description and a ready MAP
 * answer, and `expectGolden` checks a produced text against its file.
 */
#pragma once
// A transcript of forty sentences for the pass tests: sentence i (0-based)
// runs from 4 i to 4 i + 3.5 seconds; a few carry stream signals or a visual
// note, and sentence 21 continues sentence 20.

#include "shorts/passes/ShortPasses.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pellavo::shorts::test {

struct PassFixture {
  std::vector<ShortFinder::Sentence> sentences;
  QStringList lines, signalTexts;

  explicit PassFixture(int count = 40) {
    for (int i = 0; i < count; ++i) {
      ShortFinder::Sentence s;
      s.start = 4.0 * i;
      s.end = 4.0 * i + 3.5;
      s.text = QStringLiteral("Cümle %1 burada anlatılıyor.").arg(i + 1);
      s.words = 4;
      s.cont = i == 21;
      sentences.push_back(s);
      QString signal;
      if (i == 5) signal = QStringLiteral("⟨sohbet ×3.2 · 14 kişi · gülme %40⟩");
      if (i == 12) signal = QStringLiteral("⟨efekt: konfeti⟩");
      if (i == 30) signal = QStringLiteral("⟨yayıncı: klip dedi⟩");
      // The line starts with the 1-based id that answers use, while the lists are indexed from 0:
      // index 21 is written as 22.
      QString line = QString::number(i + 1) + QStringLiteral(" [") + formatShortTime(s.start) + QStringLiteral("–") +
                     formatShortTime(s.end) + QStringLiteral("] ") + (s.cont ? QStringLiteral("…") : QString()) + s.text;
      if (!signal.isEmpty()) line += QLatin1Char(' ') + signal;
      if (i == 8) line += QStringLiteral(" ⟦ekran · sahne değişti⟧");
      lines << line;
      // Sentences without a signal add an empty text, which keeps the three lists aligned.
      signalTexts << signal;
    }
  }

  ShortPasses::Video video(ShortGenre genre = ShortGenre::auto_) const {
    ShortPasses::Video v;
    v.title = QStringLiteral("Kod incelemesi canlı yayını");
    v.language = QStringLiteral("tr");
    v.genre = genre;
    // The default forty sentences end at 4 × 39 + 3.5 = 159.5 s, so the video runs on a little
    // after the last one.
    v.duration = 165;
    v.minLength = 20;
    v.maxLength = 60;
    return v;
  }

  // Ranges here are 1-based ids. The two chapters cover 1 to 40 and therefore fit the default
  // sentence count.
  static ShortPasses::MapAnswer map() {
    ShortPasses::MapAnswer m;
    m.contentType = QStringLiteral("tutorial");
    m.topic = QStringLiteral("Bir web sayfasını hızlandırmak.");
    m.chapters = {{1, 20, QStringLiteral("Sorun"), QStringLiteral("problem"), QStringLiteral("Sayfa yavaş açılıyor.")},
                  {21, 40, QStringLiteral("Çözüm"), QStringLiteral("demo"), QStringLiteral("Önbellek ekleniyor.")}};
    m.moments = {{6, 7, QStringLiteral("reaction"), QStringLiteral("Sohbet gülüyor.")}};
    m.threads = {{{3, 5}, {30, 32}, QStringLiteral("Yavaşlık ve çözümü.")}};
    m.fixes = {{QStringLiteral("cümle 3"), QStringLiteral("Cümle üç")}};
    return m;
  }
};

// Compares a text with a file beside the tests; PELLAVO_UPDATE_GOLDEN=1 writes the file instead.
inline void expectGolden(const QString& name, const QString& text) {
  const QString path = QStringLiteral(PELLAVO_PASSES_GOLDEN) + QLatin1Char('/') + name;
  if (!qEnvironmentVariableIsEmpty("PELLAVO_UPDATE_GOLDEN")) {
    QDir().mkpath(QStringLiteral(PELLAVO_PASSES_GOLDEN));
    QFile out(path);
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.toUtf8());
    return;
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), text.toStdString()) << name.toStdString();
}

}  // namespace pellavo::shorts::test
