// The filler lab: drawn-out vowels and hums planted in synthesised speech in
// three kinds of place, the classifier scored against them, then a control
// recording without fillers where every find is false.

#include "speech/labs/SilenceLab.h"

#include <QDir>
#include <QElapsedTimer>

#include <array>
#include <cmath>
#include <random>

namespace pellavo {

namespace {

using Span = SilenceCut::Span;

// The position of a sentence matters as much as its text: run() takes the kind of place from t % 4
// and the vowel from t % 6, so a sentence added in the middle shifts both for those after it. With
// 29 sentences, eight get no filler and each of the three kinds of place gets seven.
const std::array<const char*, 29>& fillerSentences() {
  static const std::array<const char*, 29> list = {
      "Selam arkadaşlar, bugünkü yayına hoş geldiniz.", "Önce size yeni güncellemeden bahsetmek istiyorum.",
      "Video düzenleyiciye çok önemli bir özellik geldi.", "Konuşmadığım yerleri otomatik olarak kesebiliyor.",
      "Bunu denemek için birkaç cümle söyleyeceğim.", "Aralarda farklı uzunlukta duraklamalar olacak.",
      "Bakalım hangilerini kesecek, hangilerini bırakacak.", "Kısa nefesler kalmalı, uzun boşluklar gitmeli.",
      "Bir kelimenin ortasından asla kesmemesi gerekiyor.", "Sohbetten gelen soruları da birazdan cevaplayacağım.",
      "Şimdi biraz su içiyorum, bir saniye.", "Tamam, kaldığımız yerden devam edelim.",
      "Herkese merhaba, yayına hoş geldiniz.", "Bugün biraz uzun bir yayın olacak, rahat olun.",
      "Önce geçen haftayı kısaca özetleyeyim.", "Birkaç küçük hata düzelttik, menüler biraz değişti.",
      "Ayarlar sayfası artık daha sade.", "Bunları tek tek göstermeyeceğim, notlarda var.",
      "Şimdi ekranı paylaşıyorum.", "Burada yeni düzenleyiciyi görüyorsunuz.",
      "Sol tarafta efektler, sağ tarafta ayarlar duruyor.", "Aşağıda da zaman çizelgesi var.",
      "Klipleri buradan sürükleyip bırakabiliyorsunuz.", "Bir sahneyi seçip ikiye bölebiliyorsunuz.",
      "Geçişleri de soldaki listeden ekliyoruz.", "Hepsi bu kadar basit aslında.",
      "Biraz su içeyim, bir saniye.", "Tamam, devam edelim.", "Şimdi sohbete bir göz atayım.",
  };
  return list;
}

// One resonance of the voice: frequency and bandwidth are in hertz, gain is the weight of this
// resonance in the sum of the three.
struct Formant {
  double frequency, bandwidth, gain;
};

// A vowel not named here, such as the "m" that run() passes, falls through to the last row: a
// strong low resonance at 250 Hz with very weak ones above it, which sounds like a hum.
std::array<Formant, 3> formantsOf(const QString& vowel) {
  if (vowel == QStringLiteral("ı")) return {{{400, 80, 1.0}, {1500, 110, 0.5}, {2500, 160, 0.25}}};
  if (vowel == QStringLiteral("e")) return {{{500, 80, 1.0}, {1800, 110, 0.55}, {2600, 160, 0.3}}};
  if (vowel == QStringLiteral("a")) return {{{750, 90, 1.0}, {1250, 110, 0.6}, {2600, 170, 0.25}}};
  return {{{250, 60, 1.0}, {1100, 150, 0.12}, {2300, 200, 0.05}}};
}

// A filler as it was put into the recording: the label tells the kind of place and is the key the
// score is counted by, the span is in seconds from the start of the recording.
struct Planted {
  QString label;
  QString vowel;
  Span span;
};

// Negative when the spans lie apart, so callers clamp it at zero or compare it with a positive
// limit. 1–2 and 1.5–3 give 0.5; 1–2 and 3–4 give -1.
double overlapOf(const Span& a, const Span& b) { return std::min(a.end, b.end) - std::max(a.start, b.start); }

QString rangeText(const Span& s) { return QStringLiteral("%1–%2").arg(s.start, 0, 'f', 2).arg(s.end, 0, 'f', 2); }

// The texts of the words that share time with d. A word that only touches an edge of d doesn't
// count, and one without text is left out.
QString overlappingTexts(const std::vector<Span>& words, const Span& d) {
  QStringList texts;
  for (const Span& w : words)
    if (w.end > d.start && w.start < d.end && w.text) texts << *w.text;
  return texts.join(QLatin1Char(' '));
}

// Pools the frames of all the spans, keeps those louder than the threshold and gives quartiles of
// their regularity, spectral change and pitch movement. run() prints it once for the fillers and
// once for the speech, so that the two lines can be compared.
QString regularitySummary(const std::vector<Span>& spans, const SilenceCut::Features& f, double threshold) {
  std::vector<float> R, C, P;
  const int64_t frames = int64_t(f.level.size());
  for (const Span& s : spans) {
    // Frames are 10 ms apart, so a span from 1.20 to 1.50 covers about frames 120 to 150. The loop
    // starts one frame later because the pitch step looks back at frame k - 1, and the end is held
    // to the number of frames measured.
    const int64_t a = int64_t(s.start / 0.01);
    const int64_t e = std::min(frames, int64_t(s.end / 0.01));
    for (int64_t k = a + 1; k < e; ++k) {
      if (k <= 0 || !(f.level[size_t(k)] > threshold)) continue;
      R.push_back(f.regularity[size_t(k)]);
      C.push_back(f.change[size_t(k)]);
      // The pitch step is relative: from 100 to 105 Hz gives 0.05. Both frames need a pitch above
      // zero, which also keeps the division from meeting a zero.
      if (f.pitch[size_t(k)] > 0 && f.pitch[size_t(k - 1)] > 0)
        P.push_back(float(std::fabs(f.pitch[size_t(k)] - f.pitch[size_t(k - 1)]) / f.pitch[size_t(k - 1)]));
    }
  }
  std::vector<float> sorted = P;
  std::sort(sorted.begin(), sorted.end());
  const float middle = sorted.empty() ? 0.0f : sorted[sorted.size() / 2];
  // The quartile names would be read by arg() as place markers, so their percent signs are swapped
  // for a control character first and put back after the last arg(). The literals are split after
  // \x01 because a hex escape would otherwise swallow the digits that follow.
  return QStringLiteral("düzenlilik %25/%50 %1/%2 · değişim %50/%75 %3/%4 dB · perde değişimi %50/%75 %5/%6")
      .replace(QStringLiteral("%25"), QStringLiteral("\x01" "25"))
      .replace(QStringLiteral("%50"), QStringLiteral("\x01" "50"))
      .replace(QStringLiteral("%75"), QStringLiteral("\x01" "75"))
      .arg(FillerLab::percentile(R, 0.25), 0, 'f', 2)
      .arg(FillerLab::percentile(R, 0.5), 0, 'f', 2)
      .arg(FillerLab::percentile(C, 0.5), 0, 'f', 1)
      .arg(FillerLab::percentile(C, 0.75), 0, 'f', 1)
      .arg(middle, 0, 'f', 3)
      .arg(FillerLab::percentile(P, 0.75), 0, 'f', 3)
      .replace(QChar(0x01), QLatin1Char('%'));
}

}  // namespace

// Takes its own copy, since it sorts. The position is rounded down without interpolation: for four
// values and q = 0.75 it is int(2.25) = 2, the third smallest. q must lie within 0 to 1; an empty
// list gives 0.
float FillerLab::percentile(std::vector<float> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[size_t(q * double(values.size() - 1))];
}

// Makes a held vowel from a pulse train with a little noise, sent through three resonators side by
// side, then scaled to its peak and faded at both ends. No sample exceeds gain in size. The same
// arguments give the same samples; a duration too short for one sample gives an empty list.
std::vector<float> FillerLab::synthesiseFiller(const QString& vowel, uint64_t seed, double duration, double pitch,
                                               float gain) {
  const int64_t n = int64_t(16000 * duration);
  if (n <= 0) return {};
  std::vector<double> x(static_cast<size_t>(n));
  double phase = 0;
  uint64_t s = seed;
  // A linear congruential generator that relies on unsigned overflow wrapping round. The top 53
  // bits, scaled by 2^-53, give a number from 0 up to but not including 1.
  auto next = [&] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(s >> 11) * 0x1.0p-53;
  };
  for (int64_t i = 0; i < n; ++i) {
    // The pitch sways by 2.5 % up and down, 0.8 times a second, and the random part below adds a
    // small jitter from sample to sample.
    const double v = 1 + 0.025 * std::sin(2 * M_PI * 0.8 * double(i) / 16000);
    const double u1 = next();
    // The phase counts voice periods: at 160 Hz it grows by about 0.01 a sample, so a pulse comes
    // about every 100 samples.
    phase += (v + 0.004 * (u1 - 0.5)) * pitch / 16000;
    double pulse = 0;
    if (phase >= 1) {
      // Taking 1 away, rather than setting zero, carries the overshoot into the next period;
      // otherwise each period would be rounded up to whole samples and the pitch would come out
      // too low.
      phase -= 1;
      pulse = 1;
    }
    const double u2 = next();
    x[size_t(i)] = pulse + 0.02 * (u2 - 0.5);
  }
  std::vector<double> out(size_t(n), 0.0);
  for (const Formant& row : formantsOf(vowel)) {
    // A two-pole resonator: the bandwidth sets how fast it rings out, the frequency where it
    // rings. A bandwidth of 80 Hz gives r of about 0.984; r stays below 1 for a positive
    // bandwidth, without which the output would grow instead of dying away.
    const double r = std::exp(-M_PI * row.bandwidth / 16000);
    const double c1 = 2 * r * std::cos(2 * M_PI * row.frequency / 16000), c2 = -r * r;
    // Each resonator starts from rest and reads the same source x, so the order of the formants
    // doesn't change the sound.
    double y1 = 0, y2 = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double y = x[size_t(i)] + c1 * y1 + c2 * y2;
      out[size_t(i)] += row.gain * y;
      y2 = y1;
      y1 = y;
    }
  }
  double peak = 0;
  for (double v : out) peak = std::max(peak, std::fabs(v));
  // A filler too short to hold a pulse could still be all zeros; dividing by 1 then leaves
  // silence.
  if (peak == 0) peak = 1;
  std::vector<float> samples(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const double t = double(i) / 16000;
    // Rises over the first 40 ms and falls over the last 60 ms, the smallest of the three values
    // winning. In a filler of 0.5 s the factor at 0.47 s is 0.03 / 0.06 = 0.5. Without the fades
    // the joints would click.
    const double envelope = std::min((duration - t) / 0.06, std::min(t / 0.04, 1.0));
    samples[size_t(i)] = float(out[size_t(i)] / peak * envelope) * gain;
  }
  return samples;
}

// Speaks the sentences, joins them with fillers while noting where each went, adds noise, analyses
// the file and scores the finds, then does the control. The pieces stay in a subfolder so that
// later runs can reuse them. A sentence that can't be spoken or a failed first analysis ends the
// run early.
void FillerLab::run(const QString& folder, bool trace) {
  const QString pieces = QDir(folder).filePath(QStringLiteral("parcalar"));
  QDir().mkpath(pieces);
  std::vector<std::vector<float>> spoken;
  for (const char* sentence : fillerSentences()) {
    spoken.push_back(SilenceLab::say(QString::fromUtf8(sentence), pieces));
    if (spoken.back().empty()) {
      labPrint(QStringLiteral("say çalışmadı"));
      return;
    }
  }
  // The loudness of the speech is the root mean square of the samples above 0.01 only, so pauses
  // within the pieces don't pull it down. An RMS of 0.1 gives fillers a peak of up to 0.26; with
  // no such sample the gain is 0.
  double sum = 0;
  int64_t count = 0;
  for (const auto& s : spoken)
    for (float v : s)
      if (std::fabs(v) > 0.01f) {
        sum += double(v) * double(v);
        ++count;
      }
  const float gain = 2.6f * (count > 0 ? float(std::sqrt(sum / double(count))) : 0.0f);

  // Durations, pitches and the background noise are drawn anew in each run, so scores of two runs
  // can differ with the same code.
  std::random_device seed;
  std::mt19937 random(seed());
  // The distribution leaves out its upper bound; the next larger number as the bound takes hi
  // itself in.
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, std::nextafter(hi, 1e9))(random); };
  static const std::array<const char*, 6> vowels = {"ı", "e", "a", "m", "ı", "e"};
  std::vector<float> recording;
  std::vector<Span> truth;
  std::vector<Planted> planted;
  auto zeros = [&](size_t n) { recording.insert(recording.end(), n, 0.0f); };
  // Notes the span from the first to the last sample above 0.003 as true speech, pauses inside the
  // sentence included. The length must be read before the insert, as it is the offset of the new
  // piece. A piece with no such sample leaves no truth behind.
  auto appendSentence = [&](const std::vector<float>& s) {
    const double L = double(recording.size());
    int64_t f = -1, g = -1;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::fabs(s[i]) > 0.003f) {
        if (f < 0) f = int64_t(i);
        g = int64_t(i);
      }
    if (f >= 0) truth.push_back({(L + double(f)) / 16000, (L + double(g)) / 16000, {}, {}, {}});
    recording.insert(recording.end(), s.begin(), s.end());
  };
  // The span covers the whole filler, its faded ends included, which is what the share needed for
  // a catch is measured against.
  auto appendFiller = [&](const std::vector<float>& filler, const QString& label, const QString& vowel) {
    const double L = double(recording.size());
    planted.push_back({label, vowel, {L / 16000, (L + double(filler.size())) / 16000, {}, {}, {}}});
    recording.insert(recording.end(), filler.begin(), filler.end());
  };
  for (size_t t = 0; t < spoken.size(); ++t) {
    const double duration = uniform(0.35, 0.9);
    const double pitch = uniform(110, 190);
    // Both cycles run on t, so not every vowel meets every place: fillers in a pause or at the
    // start of a sentence are only "e" or "m", those at the end only "ı" or "a".
    const QString vowel = QString::fromUtf8(vowels[t % 6]);
    const std::vector<float> filler = synthesiseFiller(vowel, t + 1, duration, pitch, gain);
    const std::vector<float>& s = spoken[t];
    // Silence at both ends is trimmed off so that an attached filler really touches the speech.
    // last is one past the last loud sample; a piece without a loud sample is kept whole.
    size_t first = 0, last = s.size();
    for (size_t i = 0; i < s.size(); ++i)
      if (std::fabs(s[i]) > 0.003f) {
        first = i;
        break;
      }
    for (size_t i = s.size(); i > 0; --i)
      if (std::fabs(s[i - 1]) > 0.003f) {
        last = i;
        break;
      }
    const std::vector<float> trimmed(s.begin() + int64_t(first), s.begin() + int64_t(std::max(first, last)));
    // Zeros are counted at 16 kHz: 9600 is 0.6 s and 5600 is 0.35 s. In case 0 the filler already
    // made is dropped, leaving a plain pause among the sentences.
    switch (t % 4) {
      case 0: appendSentence(trimmed), zeros(9600); break;
      case 1:
        appendSentence(trimmed), zeros(5600), appendFiller(filler, QStringLiteral("duraklamada"), vowel), zeros(5600);
        break;
      case 2: appendSentence(trimmed), appendFiller(filler, QStringLiteral("sona yapışık"), vowel), zeros(8000); break;
      default:
        zeros(4800), appendFiller(filler, QStringLiteral("başa yapışık"), vowel), appendSentence(trimmed), zeros(6400);
        break;
    }
  }
  // Noise is added after the truth was noted from the clean pieces, so it can't move the edges.
  // The smoothing keeps w within about 0.08 / (1 - 0.92) = 1, so at most about 0.01 is added.
  float w = 0;
  for (float& v : recording) {
    w = 0.92f * w + float(uniform(-0.08, 0.08));
    v += 0.01f * w;
  }
  const QString wave = QDir(folder).filePath(QStringLiteral("dolgulu.wav"));
  SilenceLab::writeWave(recording, wave);
  const QStringList labels = {QStringLiteral("duraklamada"), QStringLiteral("sona yapışık"), QStringLiteral("başa yapışık")};
  auto plantedWith = [&](const QString& label) {
    return int(std::count_if(planted.begin(), planted.end(), [&](const Planted& p) { return p.label == label; }));
  };
  labPrint(QStringLiteral("ses: %1 sn, %2 cümle, %3 dolgu (%4 duraklamada, %5 sona yapışık, %6 başa yapışık)")
               .arg(double(recording.size()) / 16000, 0, 'f', 1)
               .arg(spoken.size())
               .arg(planted.size())
               .arg(plantedWith(labels[0]))
               .arg(plantedWith(labels[1]))
               .arg(plantedWith(labels[2])));

  QElapsedTimer timer;
  timer.start();
  auto analysed = SilenceCut::analyze(wave, QStringLiteral("tr-TR"));
  if (!analysed) {
    labPrint(QStringLiteral("çözümlenemedi"));
    return;
  }
  const SilenceCut::Analysis& a = *analysed;
  // An analysis without a vowel or quiet layer is scored as if the layer were empty.
  const std::vector<Span> vowelsFound = a.vowels.value_or(std::vector<Span>{});
  const std::vector<Span> quiet = a.quiet.value_or(std::vector<Span>{});
  labPrint(QStringLiteral("çözümleme: %1 sn · %2 kelime · %3 tutulmuş ünlü")
               .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 1)
               .arg(a.words.size())
               .arg(vowelsFound.size()));
  // The seconds of x that lie on true speech. Spans apart give a negative overlap, which would
  // otherwise be subtracted from the total.
  const auto touch = [&](const Span& x) {
    double total = 0;
    for (const Span& s : truth) total += std::max(0.0, overlapOf(x, s));
    return total;
  };
  // The trace hook is shared by all callers of the classifier, so it is set just for this call and
  // cleared right after.
  if (trace) SilenceCut::fillerTrace = [](const QString& l) { labPrint(QStringLiteral("  · ") + l); };
  const std::vector<Span> found = SilenceCut::fillers(a.words, vowelsFound, quiet, a.duration);
  SilenceCut::fillerTrace = nullptr;

  std::map<QString, int> caught;
  std::vector<Span> falseAlarms;
  double fillerTouch = 0;
  for (const Span& d : found) fillerTouch += touch(d);
  for (size_t i = 0; i < planted.size(); ++i) {
    const Planted& p = planted[i];
    // One find alone must cover more than half of the filler: for 0.6 s it needs over 0.3 s, and
    // two finds of 0.2 s each don't add up. A find that is far too long still counts here; its
    // excess shows in the time it touches speech.
    const bool hit = std::any_of(found.begin(), found.end(), [&](const Span& d) {
      return overlapOf(p.span, d) > 0.5 * (p.span.end - p.span.start);
    });
    if (hit) {
      ++caught[p.label];
      continue;
    }
    // For a miss, the vowels found in its place and the words within 0.1 s are printed, which
    // tells whether the vowel layer saw nothing or the classifier turned down what it saw.
    QStringList vowelsThere, wordsThere;
    for (const Span& v : vowelsFound)
      if (v.end > p.span.start && v.start < p.span.end) vowelsThere << rangeText(v);
    for (const Span& word : a.words)
      if (word.end > p.span.start - 0.1 && word.start < p.span.end + 0.1)
        wordsThere << QStringLiteral("%1[%2–%3]")
                          .arg(word.text.value_or(QStringLiteral("?")))
                          .arg(word.start, 0, 'f', 2)
                          .arg(word.end, 0, 'f', 2);
    labPrint(QStringLiteral("  kaçan #%1 %2 (%3) %4–%5 · ünlü: %6 · kelimeler: %7")
                 .arg(i)
                 .arg(p.label, p.vowel)
                 .arg(p.span.start, 0, 'f', 2)
                 .arg(p.span.end, 0, 'f', 2)
                 .arg(vowelsThere.join(QLatin1Char(',')), wordsThere.join(QLatin1Char(' '))));
  }
  for (const Span& d : found) {
    // More than 50 ms shared with a planted filler is enough not to be a false alarm. A find that
    // covers 0.3 s of a filler of 0.8 s is thus neither a catch nor a false alarm.
    const bool near = std::any_of(planted.begin(), planted.end(), [&](const Planted& p) { return overlapOf(p.span, d) > 0.05; });
    if (!near) falseAlarms.push_back(d);
  }
  // The features are measured with the threshold of the analysis, so the frames compared are those
  // louder than the level it worked with.
  if (auto features = SilenceCut::frameFeatures(wave, a.threshold)) {
    std::vector<Span> plantedSpans;
    for (const Planted& p : planted) plantedSpans.push_back(p.span);
    labPrint(QStringLiteral("  dolgularda: ") + regularitySummary(plantedSpans, *features, a.threshold));
    labPrint(QStringLiteral("  konuşmada:  ") + regularitySummary(truth, *features, a.threshold));
  }
  if (trace)
    for (const Span& d : found)
      if (touch(d) > 0.01)
        labPrint(QStringLiteral("  konuşmaya değen dolgu kesimi %1–%2: %3 ms")
                     .arg(d.start, 0, 'f', 2)
                     .arg(d.end, 0, 'f', 2)
                     .arg(touch(d) * 1000, 0, 'f', 0));
  QStringList caughtParts;
  // A label with no catch isn't in the map yet; the lookup adds it with 0.
  for (const QString& label : labels)
    caughtParts << QStringLiteral("%1 %2/%3").arg(label).arg(caught[label]).arg(plantedWith(label));
  labPrint(QStringLiteral("yakalanan: ") + caughtParts.join(QStringLiteral(" · ")));
  labPrint(QStringLiteral("yanlış alarm: %1 · dolgu kesiminin konuşmaya değdiği süre: %2 ms")
               .arg(falseAlarms.size())
               .arg(fillerTouch * 1000, 0, 'f', 0));
  for (const Span& d : falseAlarms)
    labPrint(QStringLiteral("  yanlış: %1–%2 (%3)").arg(d.start, 0, 'f', 2).arg(d.end, 0, 'f', 2).arg(overlappingTexts(a.words, d)));
  // Scores the cuts as a user would get them, pauses and fillers together, against the same true
  // speech.
  const std::vector<Span> cuts = SilenceCut::cuts(a, SilenceCut::Preset::balanced, {}, true);
  double cutLength = 0, cutTouch = 0;
  for (const Span& c : cuts) {
    cutLength += c.end - c.start;
    cutTouch += touch(c);
  }
  labPrint(QStringLiteral("Dengeli + dolgular: %1 kesim, %2 sn kısaldı, konuşmaya değen %3 ms")
               .arg(cuts.size())
               .arg(cutLength, 0, 'f', 1)
               .arg(cutTouch * 1000, 0, 'f', 0));

  // The control: the same sentences, untrimmed, with no filler and no noise.
  std::vector<float> control;
  // Each piece keeps its own silent ends and is followed by another half second of zeros.
  for (const auto& s : spoken) {
    control.insert(control.end(), s.begin(), s.end());
    control.insert(control.end(), 8000, 0.0f);
  }
  const QString controlWave = QDir(folder).filePath(QStringLiteral("dolgusuz.wav"));
  SilenceLab::writeWave(control, controlWave);
  auto controlled = SilenceCut::analyze(controlWave, QStringLiteral("tr-TR"));
  // The scores of the main recording are printed by now; a failure here only leaves out the
  // control.
  if (!controlled) return;
  const SilenceCut::Analysis& c = *controlled;
  if (trace) SilenceCut::fillerTrace = [](const QString& l) { labPrint(QStringLiteral("  ·· ") + l); };
  const std::vector<Span> wrong = SilenceCut::fillers(c.words, c.vowels.value_or(std::vector<Span>{}),
                                                      c.quiet.value_or(std::vector<Span>{}), c.duration);
  SilenceCut::fillerTrace = nullptr;
  QStringList summary;
  // The line for each find lists words up to 0.6 s away, to show what surrounds it, while the
  // summary takes only the words under the find.
  for (const Span& f : wrong) {
    QStringList near;
    for (const Span& word : c.words)
      if (word.end > f.start - 0.6 && word.start < f.end + 0.6) near << SilenceCut::traceText(word);
    labPrint(QStringLiteral("  dolgusuzda: %1 · kelimeler: %2").arg(rangeText(f), near.join(QLatin1Char(' '))));
    summary << QStringLiteral("%1 %2").arg(rangeText(f), overlappingTexts(c.words, f));
  }
  labPrint(QStringLiteral("dolgusuz konuşmada (%1 sn): %2 yanlış dolgu%3")
               .arg(c.duration, 0, 'f', 0)
               .arg(wrong.size())
               .arg(summary.isEmpty() ? QString() : QStringLiteral(": ") + summary.join(QStringLiteral("; "))));
}

}  // namespace pellavo
