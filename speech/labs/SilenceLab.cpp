/*
 * Measures how well pauses are cut, on a recording whose speech is known exactly. Sentences are
 * spoken by a synthesiser, kept as files for reuse, and joined with pauses, clicks and noise; the
 * clean speech is kept apart to derive the true spans. The mix is analysed with and without a
 * language, and the cuts of each preset are compared with those spans for touched speech and
 * missed pauses. The speaking and wave writing helpers serve the filler lab as well.
 */
#include "speech/labs/SilenceLab.h"

#include "platform/MediaClock.h"
#include "speech/whisper/FloatWave.h"
#include "support/Defaults.h"
#include "support/InputFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>

#include <cmath>
#include <limits>
#include <random>

namespace pellavo {

// The program to start and the seconds one run may take. Both are shared and can be changed; each
// run of the synthesiser reads them afresh.
QString SilenceLab::synthesiser = QStringLiteral("espeak-ng");
double SilenceLab::synthesiserLimit = 20;

namespace {

using Span = SilenceCut::Span;

// One run of the synthesiser into `file`; a run that outlives the limit is
// ended and leaves nothing behind.
void synthesiseSentence(const QString& sentence, const QString& voice, const QString& file) {
  // The tool writes to a file beside the real one, so a half-written result never stands under the
  // name that say() looks for.
  const QString raw = file + QStringLiteral(".espeak.wav");
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  // The output goes to the null device, as nobody reads it here.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Taken before the start, so that the limit also covers the start itself.
  const double started = MediaClock::now();
  // An argument list, never a shell: the sentence reaches the tool as one argument.
  process.start(SilenceLab::synthesiser, {QStringLiteral("-v"), voice, QStringLiteral("-w"), raw, sentence});
  if (!process.waitForStarted(5000)) return;
  // Waits in slices of 50 ms so that the limit is checked between them; one long wait would
  // overrun it.
  while (process.state() != QProcess::NotRunning && MediaClock::now() - started < SilenceLab::synthesiserLimit)
    process.waitForFinished(50);
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(2000);
    QFile::remove(raw);
    QFile::remove(file);
    return;
  }
  // A crash, an error code or an empty sound writes no sentence file, which say() then takes as a
  // failed attempt.
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
    // The tool speaks at its own rate; the sentence file holds 16 kHz floats.
    auto samples = SilenceCut::readMono16k(raw);
    if (samples && !samples->empty()) (void)writeFloatWave(file, *samples);
  }
  QFile::remove(raw);
}

}  // namespace

// The name comes from a hash of the text and the voice, so an edited sentence gets a new file
// instead of the old sound. The line break keeps text and voice apart in the hash.
QString SilenceLab::sentenceFile(const QString& sentence, const QString& folder, const QString& voice) {
  uint64_t key = SilenceCut::stableHash(SilenceCut::stableHashStart, sentence);
  // Turkish keeps the names its files always had.
  if (voice != QLatin1String("tr")) key = SilenceCut::stableHash(key, QLatin1Char('\n') + voice);
  return QDir(folder).filePath(QStringLiteral("cumle-%1.wav").arg(key, 0, 16));
}

// Gives the samples of the sentence, from its file when that can be reused. The synthesiser gets
// two chances: the second round does nothing if the first left a usable file. An empty list means
// failure, and the labs stop on it.
std::vector<float> SilenceLab::say(const QString& sentence, const QString& folder, const QString& voice) {
  const QString file = sentenceFile(sentence, folder, voice);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!reusableLabFile(file)) synthesiseSentence(sentence, voice, file);
  }
  auto samples = SilenceCut::readMono16k(file);
  if (!samples) return {};
  return std::move(*samples);
}

void SilenceLab::writeWave(const std::vector<float>& samples, const QString& path) { (void)writeFloatWave(path, samples); }

// The pause is in seconds and follows its sentence. run() picks sentences by position, 10 to be
// made quiet and the pauses after 2, 5 and 9 for clicks, so new ones belong at the end unless
// those numbers move too.
const std::vector<SilenceLab::Sentence>& SilenceLab::sentences() {
  static const std::vector<Sentence> list = {
      {"Selam arkadaşlar, bugünkü yayına hoş geldiniz.", 0.25},
      {"Önce size yeni güncellemeden bahsetmek istiyorum.", 0.6},
      {"Video düzenleyiciye çok önemli bir özellik geldi.", 1.2},
      {"Konuşmadığım yerleri otomatik olarak kesebiliyor.", 0.4},
      {"Bunu denemek için birkaç cümle söyleyeceğim.", 2.5},
      {"Aralarda farklı uzunlukta duraklamalar olacak.", 0.8},
      {"Bakalım hangilerini kesecek, hangilerini bırakacak.", 0.3},
      {"Kısa nefesler kalmalı, uzun boşluklar gitmeli.", 1.6},
      {"Bir kelimenin ortasından asla kesmemesi gerekiyor.", 0.5},
      {"Sohbetten gelen soruları da birazdan cevaplayacağım.", 3.2},
      {"Şimdi biraz su içiyorum, bir saniye.", 0.9},
      {"Tamam, kaldığımız yerden devam edelim.", 0.7},
  };
  return list;
}

// The mean power in decibels of up to 160 samples, 10 ms, from position on. A steady 0.1 gives -20
// dB. Silence, or a position at or past the end, gives -120 dB, as the floor keeps the logarithm
// from minus infinity.
double SilenceLab::frameLevel(size_t position, const std::vector<float>& samples) {
  const size_t end = std::min(samples.size(), position + 160);
  double sum = 0;
  for (size_t i = position; i < end; ++i) sum += double(samples[i]) * double(samples[i]);
  const double mean = end > position ? sum / double(end - position) : 0.0;
  return 10 * std::log10(std::max(1e-12, mean));
}

// Must be given the clean speech: the limit of -75 dB is far below the added noise, which would
// count as speech throughout.
std::vector<Span> SilenceLab::truthSpans(const std::vector<float>& speech) {
  std::vector<double> levels;
  for (size_t p = 0; p < speech.size(); p += 160) levels.push_back(frameLevel(p, speech));
  std::vector<Span> out;
  for (const Span& s : SilenceCut::loudSpans(levels, 0.01, -75)) {
    // Breaks under 80 ms belong to the speech: a span ending at 1.00 and the next starting at 1.05
    // become one. Otherwise short closures within words would count as gaps.
    if (!out.empty() && s.start - out.back().end < 0.08) out.back().end = s.end;
    else out.push_back(s);
  }
  return out;
}

// Paints the true speech first, the cuts over it in a taller band, then the level lines, and the
// detected speech as thin bars at the bottom. A cut that runs into speech shows as red over green.
// Without levels no picture is made.
void SilenceLab::drawPicture(const SilenceCut::Analysis& analysis, const std::vector<double>& levels, double window,
                             const std::vector<Span>& truth, const std::vector<Span>& cuts, const QString& path) {
  if (levels.empty()) return;
  constexpr int W = 2400, H = 360;
  QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
  // An unknown duration would make every position a division by zero.
  const double duration = analysis.duration > 0 ? analysis.duration : 1.0;
  auto x = [&](double t) { return t / duration * W; };
  // The picture's y grows upwards from the bottom edge.
  auto band = [&](double x0, double x1, double y0, double y1) { return QRectF(x0, H - y1, x1 - x0, y1 - y0); };
  QPainter p(&image);
  p.fillRect(image.rect(), QColor::fromRgbF(0.08f, 0.08f, 0.09f, 1));
  for (const Span& s : truth) p.fillRect(band(x(s.start), x(s.end), 40, 320), QColor::fromRgbF(0.2f, 0.75f, 0.4f, 0.28f));
  for (const Span& s : cuts) p.fillRect(band(x(s.start), x(s.end), 20, 340), QColor::fromRgbF(0.95f, 0.25f, 0.25f, 0.45f));
  QPainterPath lines;
  for (size_t i = 0; i < levels.size(); ++i) {
    // The line reaches equally far up and down from the middle: nothing at -80 dB or below, 65
    // pixels each way at -40 dB and 130 at 0 dB.
    const double h = std::max(0.0, (levels[i] + 80) / 80) * 260 * 0.5;
    const double at = x(double(i) * window);
    lines.moveTo(at, H - (180 - h));
    lines.lineTo(at, H - (180 + h));
  }
  p.setPen(QPen(QColor::fromRgbF(0.85f, 0.85f, 0.85f, 1), 1));
  p.drawPath(lines);
  // At least one pixel wide, so that very short speech in a long recording doesn't vanish.
  for (const Span& s : analysis.speech)
    p.fillRect(band(x(s.start), x(s.start) + std::max(1.0, x(s.end) - x(s.start)), 8, 14),
               QColor::fromRgbF(0.35f, 0.6f, 1, 1));
  p.end();
  QImageWriter writer(path, "png");
  (void)writer.write(image);
}

// Builds the recording, derives truth and gaps from its clean half, then analyses and scores it
// twice. A positive minutes repeats the sentences to that length; otherwise they are spoken once
// and a picture is drawn.
void SilenceLab::run(const QString& folder, double minutes, const Defaults& defaults) {
  const QString pieces = QDir(folder).filePath(QStringLiteral("parcalar"));
  QDir().mkpath(pieces);
  std::vector<std::vector<float>> spoken;
  for (const Sentence& s : sentences()) {
    spoken.push_back(say(QString::fromUtf8(s.text), pieces));
    if (spoken.back().empty()) {
      labPrint(QStringLiteral("say çalışmadı (espeak-ng tr sesi yok mu?)"));
      return;
    }
  }
  // One sentence is made 20 dB quieter, to see whether soft speech survives the cuts.
  for (float& v : spoken[10]) v *= 0.1f;

  std::random_device seed;
  std::mt19937 random(seed());
  auto uniform = [&](float lo, float hi) {
    // 24-bit resolution over the closed range.
    const uint32_t r = random() & 0xffffff;
    return lo + (hi - lo) * float(r) / float(0xffffff);
  };
  // Two tracks that must grow by the same number of samples, since they are added index by index
  // later. Clicks go to the noise track, so the truth never takes them for speech.
  std::vector<float> speech, noise;
  const double target = minutes > 0 ? 60 * minutes : 0;
  // At least one round is always laid down, and rounds are never broken off, so the recording may
  // end up longer than asked.
  do {
    for (size_t i = 0; i < sentences().size(); ++i) {
      speech.insert(speech.end(), spoken[i].begin(), spoken[i].end());
      noise.insert(noise.end(), spoken[i].size(), 0.0f);
      const int64_t F = int64_t(sentences()[i].pause * 16000);
      std::vector<float> pause(size_t(F), 0.0f);
      // Three clicks of 15 ms, each fading out, go into these longer pauses; a good cut goes
      // through them. In the pause of 1.2 s they start at about 0.30, 0.54 and 0.78 s.
      if (i == 2 || i == 5 || i == 9) {
        for (int64_t k = 0; k < 3; ++k) {
          const int64_t s = F / 4 + (k * F) / 5;
          for (int64_t j = 0; j < 240; ++j)
            if (s + j < F) pause[size_t(s + j)] = uniform(-0.1f, 0.1f) * (1.0f - float(j) / 240.0f);
        }
      }
      speech.insert(speech.end(), size_t(F), 0.0f);
      noise.insert(noise.end(), pause.begin(), pause.end());
    }
  } while (target > double(speech.size()) / 16000.0);

  std::vector<float> out(speech.size());
  float u = 0;
  for (size_t n = 0; n < speech.size(); ++n) {
    // The background is smoothed noise, at most about 0.012 strong, and a 50 Hz hum as from the
    // mains.
    u = 0.92f * u + uniform(-0.08f, 0.08f);
    out[n] = speech[n] + noise[n] + 0.012f * u + 0.0015f * float(std::sin(2 * M_PI * 50 * double(n) / 16000));
  }
  const QString wave = QDir(folder).filePath(QStringLiteral("deneme.wav"));
  writeWave(out, wave);
  const double length = double(out.size()) / 16000.0;
  labPrint(QStringLiteral("deneme sesi: %1 sn, %2 cümle%3")
               .arg(QString::number(length, 'f', 1))
               .arg(sentences().size())
               .arg(minutes > 0 ? QStringLiteral(" (tekrarlı)") : QString()));

  // Taken from the clean track and not from the mix that is analysed; both have the same length,
  // so the times agree.
  const std::vector<Span> truth = truthSpans(speech);
  std::vector<Span> gaps;
  // Only what lies between two true spans is a gap; the silence after the last sentence isn't
  // checked for missed cuts.
  for (size_t i = 1; i < truth.size(); ++i) gaps.push_back({truth[i - 1].end, truth[i].start, {}, {}, {}});
  const auto overlap = [](const Span& a, const Span& b) { return std::min(a.end, b.end) - std::max(a.start, b.start); };
  const auto range = [](const std::vector<Span>& spans, const QString& join) {
    QStringList parts;
    for (const Span& s : spans) parts << QStringLiteral("%1–%2").arg(s.start, 0, 'f', 2).arg(s.end, 0, 'f', 2);
    return parts.join(join);
  };

  bool first = true;
  // The first pass has a language and may get words, the second goes by loudness alone. A pass
  // that fails is reported and the other still runs.
  for (const std::optional<QString>& locale : {std::optional<QString>(QStringLiteral("tr-TR")), std::optional<QString>()}) {
    const bool withLocale = first;
    first = false;
    QElapsedTimer timer;
    timer.start();
    auto analysed = SilenceCut::analyze(wave, locale);
    if (!analysed) {
      labPrint(QStringLiteral("çözümlenemedi"));
      continue;
    }
    SilenceCut::Analysis& a = *analysed;
    // Read before the Whisper words are added, so the printed speed is that of the analysis alone.
    const double took = double(timer.nsecsElapsed()) / 1e9;
    // With the speech model ready the words of the transcript pass are Whisper's too.
    if (const auto key = locale ? WhisperModel::textKey(defaults, WhisperModel::defaultSupportFolder(), *locale)
                                : std::nullopt)
      addWhisperWords(a, wave, *locale, *key, {}, studioTranscription(defaults));
    labPrint(QStringLiteral("\n%1: %2 sn'de (gerçek zamanın %3 katı hızlı) · %4 kelime · gürültü tabanı %5 dB, eşik %6 dB")
                 .arg(a.usedTranscript ? QStringLiteral("kelime zamanı + ses gücü") : QStringLiteral("yalnız ses gücü"))
                 .arg(took, 0, 'f', 2)
                 .arg(length / std::max(0.001, took), 0, 'f', 0)
                 .arg(transcriptWords(a, defaults).size())
                 .arg(a.noiseFloor, 0, 'f', 1)
                 .arg(a.threshold, 0, 'f', 1));
    for (SilenceCut::Preset preset : SilenceCut::allPresets()) {
      const std::vector<Span> cuts = SilenceCut::pauseCuts(a, preset, {});
      // touch adds up the seconds of speech that were cut. nearest is the smallest distance from a
      // cut to speech it doesn't overlap, and stays infinite when there is none, which is printed
      // as -1.
      double touch = 0, nearest = std::numeric_limits<double>::infinity();
      for (const Span& c : cuts) {
        for (const Span& t : truth) {
          const double o = overlap(c, t);
          if (o >= 0) touch += o;
          // The details are printed for one preset only, and only when words were used, as the
          // nearby words are what explains a cut into speech.
          if (o > 0 && preset == SilenceCut::Preset::balanced && a.usedTranscript) {
            std::vector<Span> near;
            for (const Span& w : transcriptWords(a, defaults))
              if (w.end > t.start - 0.5 && w.start < t.end + 0.5) near.push_back(w);
            labPrint(QStringLiteral("    değen: kesim %1–%2, konuşma %3–%4; yakındaki kelimeler %5")
                         .arg(c.start, 0, 'f', 2)
                         .arg(c.end, 0, 'f', 2)
                         .arg(t.start, 0, 'f', 2)
                         .arg(t.end, 0, 'f', 2)
                         .arg(range(near, QStringLiteral(" "))));
          }
          // A cut that overlaps this span enters neither branch; it is already counted in touch.
          if (c.start >= t.end) nearest = std::min(nearest, c.start - t.end);
          else if (c.end <= t.start) nearest = std::min(nearest, t.start - c.end);
        }
      }
      // A gap counts as missed only when it is 0.15 s longer than the preset's shortest pause,
      // since the edges of detected and true speech differ a little. A shortest pause of 0.5 s
      // gives a limit of 0.65 s.
      const double limit = SilenceCut::values(preset).minPause + 0.15;
      int missed = 0;
      std::vector<double> left;
      for (const Span& g : gaps) {
        bool cut = false;
        double cutPart = 0;
        for (const Span& c : cuts) {
          if (g.start < c.end && g.end > c.start) cut = true;
          // Several cuts may fall into one gap, so their shares are added.
          cutPart += std::max(0.0, overlap(c, g));
        }
        if (g.end - g.start >= limit && !cut) {
          ++missed;
          std::vector<Span> there;
          for (const Span& s : a.speech)
            if (s.end > g.start && s.start < g.end) there.push_back(s);
          labPrint(QStringLiteral("    kaçan: %1–%2 sn (%3 sn); algılanan konuşma orada: %4")
                       .arg(g.start, 0, 'f', 2)
                       .arg(g.end, 0, 'f', 2)
                       .arg(g.end - g.start, 0, 'f', 2)
                       .arg(range(there, QStringLiteral(", "))));
        }
        // What is left of a gap after its cuts: 1.2 s with 0.9 s cut leaves 0.3 s. Gaps that no
        // cut reached are kept out, or they would hide the range that the preset really leaves.
        if (cutPart > 0) left.push_back(g.end - g.start - cutPart);
      }
      // Sorted so that the first and last values are the shortest and longest remainders in the
      // summary.
      std::sort(left.begin(), left.end());
      double total = 0;
      for (const Span& c : cuts) total += c.end - c.start;
      labPrint(QStringLiteral("  %1: %2 kesim, %3 sn kısaldı (%4) · konuşmaya değen %5 ms · konuşmaya en yakın kesim %6 ms · "
                              "kaçan duraklama %7 · kalan boşluk %8–%9 sn")
                   .arg(SilenceCut::label(preset))
                   .arg(cuts.size())
                   .arg(total, 0, 'f', 1)
                   // The sign goes in with the number: a share of 0–4 written after a bare
                   // "%" would read as a place marker to the next arg().
                   .arg(QLatin1Char('%') + QString::number(total / std::max(length, 1e-9) * 100, 'f', 0))
                   .arg(touch * 1000, 0, 'f', 0)
                   .arg(std::isinf(nearest) ? -1.0 : nearest * 1000, 0, 'f', 0)
                   .arg(missed)
                   .arg(left.empty() ? 0.0 : left.front(), 0, 'f', 2)
                   .arg(left.empty() ? 0.0 : left.back(), 0, 'f', 2));
    }
    // The recogniser here has no Turkish model, so the first pass stands for
    // the pass with words: the picture is of it.
    if (withLocale && minutes <= 0) {
      // The levels are measured again from the file, since the picture needs one for each window.
      auto levels = SilenceCut::measureLevels(wave);
      if (levels)
        drawPicture(a, levels->levels, levels->window, truth, SilenceCut::pauseCuts(a, SilenceCut::Preset::balanced, {}),
                    QDir(folder).filePath(QStringLiteral("sessizlik.png")));
    }
  }
}

}  // namespace pellavo
