/*
 * Prints a report on how camera formats are chosen and counts the expectations that fail. run()
 * compares the older and the current picks on sample device lists, checks them against the inputs
 * a capture card may receive, feeds made-up pictures to StillFrameProbe and finally lists the
 * cameras connected now. The second and third parts decide the result; the first and last are only
 * printed. formatLabFlags() starts it all from the command line with a real V4L2Backend.
 */
#include "sources/cameras/lab/FormatLab.h"

#include "platform/picture/PixelBuffer.h"
#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/StillFrameProbe.h"
#include "sources/cameras/V4L2Backend.h"

#include <QStringList>

#include <cstdio>
#include <cstring>
#include <random>

namespace pellavo::FormatLab {

using CameraFormat::Spec;
using CameraFormat::Stage;

// The order matters: probeScenario() picks the pictures to draw by position in this list, so a
// scenario that is added or moved needs its index changed there as well.
const std::vector<Scenario>& probeScenarios() {
  static const std::vector<Scenario> scenarios{
      {QStringLiteral("kartın yer tutucusu (hep aynı kare)"), 30, Verdict::still},
      {QStringLiteral("kamera görüntüsü (her karede gürültü)"), 30, Verdict::moving},
      {QStringLiteral("yavaş değişen sahne (her 20 karede bir)"), 30, Verdict::moving},
      {QStringLiteral("yer tutucu, 60 kare/sn"), 60, Verdict::still},
  };
  return scenarios;
}

QString verdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::still: return QStringLiteral("durağan");
    case Verdict::moving: return QStringLiteral("hareketli");
    case Verdict::none: return QStringLiteral("karar yok");
  }
  return {};
}

// Plays 4 seconds of pictures to a fresh probe on an invented clock, so nothing waits. An empty
// result means the scenario could not run (bad index or no buffer); Verdict::none means it ran and
// the probe never decided.
std::optional<Verdict> probeScenario(int index) {
  if (index < 0 || index >= static_cast<int>(probeScenarios().size())) return std::nullopt;
  const Scenario& scenario = probeScenarios()[index];
  const PixelBufferRef picture = PixelBuffer::make(640, 360, PixelFormat::bgra);
  if (!picture) return std::nullopt;
  // Sets each pixel from its row and column. All four bytes are copied at once, so the byte order
  // in memory is the machine's own.
  auto fill = [&](auto value) {
    for (int i = 0; i < picture->height(); ++i) {
      auto* row = picture->row(i);
      for (int j = 0; j < picture->width(); ++j) {
        const uint32_t pixel = value(i, j);
        std::memcpy(row + static_cast<ptrdiff_t>(j) * 4, &pixel, 4);
      }
    }
  };
  // A fixed seed gives the same noise on every run, so the result can be repeated.
  std::mt19937 random(57);
  // Scenarios 0 and 3 are drawn once, before the loop, so each feed sees identical pixels.
  // Scenarios 1 and 2 are redrawn inside it.
  if (index == 0) fill([](int i, int j) { return uint32_t(13 * i + 7 * j); });
  if (index == 3) fill([](int, int) { return 0xFF202040u; });
  StillFrameProbe probe;
  std::optional<bool> verdict;
  // 120 pictures at 30 per second, 240 at 60.
  for (int n = 0; n < 4 * scenario.rate; ++n) {
    if (index == 1) fill([&](int, int) { return uint32_t(random()); });
    // n / 20 is a whole number, so the picture stays equal for 20 feeds and then shifts by one: n
    // = 19 adds 0, n = 20 adds 1. At 30 per second that is a change about every 0.67 seconds.
    if (index == 2) fill([n](int i, int j) { return uint32_t(i + j + n / 20); });
    // Times advance by one picture interval: at 30 per second, n = 45 is fed as 1001.5.
    const auto answer = probe.feed(*picture, 1000.0 + double(n) / scenario.rate);
    // The first answer counts; later ones cannot replace it.
    if (answer && !verdict) verdict = answer;
  }
  if (!verdict) return Verdict::none;
  return *verdict ? Verdict::still : Verdict::moving;
}

namespace {

QString kindText(bool captureCard) {
  return captureCard ? QStringLiteral("yakalama kartı") : QStringLiteral("kamera");
}

}  // namespace

// Returns 1 when at least one check failed, else 0, ready to serve as an exit code. `print` gets
// one line at a time without its line end.
int run(CameraBackend& backend, const std::function<void(const QString&)>& print) {
  int failures = 0;
  const int rates[] = {30, 60};

  print(QStringLiteral("=== 1. Seçimler (eski: 0.21–0.47; yeni: bu düzeltme) ==="));
  for (const SampleDevice& device : sampleDevices()) {
    // The name rule is asked only for samples marked for it; the others are handled as cameras
    // even if their name would match.
    const bool card = device.ruleDecides && CameraFormat::looksLikeCaptureCard(device.name, device.maker, {});
    const auto specs = sampleList(device.list);
    print({});
    print(device.name + " [" + device.maker + "] → " + kindText(card));
    print("  liste: " + listText(specs));
    for (int f : rates) {
      const auto preferred = CameraFormat::pick(specs, card, f, Stage::preferred);
      const auto safe = CameraFormat::pick(specs, card, f, Stage::safe);
      print(QStringLiteral("  yayın %1: eski ").arg(f) + pickText(specs, legacyPick(specs, f)) + "   yeni " +
            pickText(specs, preferred) + "   güvenli " + pickText(specs, safe));
      if (preferred) print("           neden: " + preferred->reason);
    }
  }

  const auto& inputs = captureCardInputs();
  const int inputCount = static_cast<int>(inputs.size());
  print({});
  print(QStringLiteral("=== 2. Streamer X: RØDE 'HDMI Format Table' (giriş → kartın verebileceği biçimler) ==="));
  for (char list : {'A', 'B', 'C'}) {
    const auto specs = sampleList(list);
    for (int f : rates) {
      const auto legacy = legacyPick(specs, f);
      const auto preferred = CameraFormat::pick(specs, true, f, Stage::preferred);
      int n = 0, m = 0;
      QStringList marks;
      for (const Input& input : inputs) {
        // A missing pick counts as not working. The older pick carries its own rate, while the
        // current one gets its rate from effectiveRate() together with the chosen spec.
        const bool old = legacy && works(input, specs[legacy->index], legacy->rate);
        const bool fresh = preferred && works(input, specs[preferred->index], effectiveRate(specs[preferred->index], *preferred));
        n += old;
        m += fresh;
        marks << input.name + ' ' + (old ? "✓" : "✗") + '/' + (fresh ? "✓" : "✗");
      }
      print(QStringLiteral("liste %1, yayın %2: eski ").arg(QChar::fromLatin1(list)).arg(f) + pickText(specs, legacy) +
            QStringLiteral(" %1/%2 giriş; yeni ").arg(n).arg(inputCount) + pickText(specs, preferred) +
            QStringLiteral(" %1/%2 giriş").arg(m).arg(inputCount));
      print("    (eski/yeni) " + marks.join(QStringLiteral("  ")));
      // The current pick has to work with every input. The older pick's score is shown for
      // comparison and never fails the run.
      if (m != inputCount) ++failures;
    }
  }
  const auto listA = sampleList('A');
  for (int f : rates) {
    // Passing false plays a capture card that was not recognised: the preferred pick is made as
    // for a camera, and the safe stage has to rescue it.
    const auto preferred = CameraFormat::pick(listA, false, f, Stage::preferred);
    const auto safe = CameraFormat::pick(listA, false, f, Stage::safe);
    // Either pick missing is a failure in itself, and the lines below read both.
    if (!preferred || !safe) {
      ++failures;
      continue;
    }
    int n = 0, m = 0;
    for (const Input& input : inputs) {
      n += works(input, listA[preferred->index], effectiveRate(listA[preferred->index], *preferred));
      m += works(input, listA[safe->index], effectiveRate(listA[safe->index], *safe));
    }
    print(QStringLiteral("tanınmayan kart (liste A), yayın %1: tercih ").arg(f) + pickText(listA, preferred) +
          QStringLiteral(" %1/%2 giriş → yer tutucu durağan → güvenli ").arg(n).arg(inputCount) + pickText(listA, safe) +
          QStringLiteral(" %1/%2 giriş").arg(m).arg(inputCount));
    // Falling back helps only if it leads to another format, so equal picks fail, as does a safe
    // pick that misses an input. The preferred pick may miss some; its score is only printed.
    if (preferred->index == safe->index || m != inputCount) ++failures;
  }

  print({});
  print(QStringLiteral("=== 3. Durağan kare algılaması (16×16 nokta, ilk 0,5–3 sn) ==="));
  for (int i = 0; i < static_cast<int>(probeScenarios().size()); ++i) {
    const Scenario& scenario = probeScenarios()[i];
    const auto verdict = probeScenario(i);
    if (!verdict) {
      print("  " + scenario.name + ": tampon yok");
      ++failures;
      continue;
    }
    // An undecided probe gives Verdict::none, which none of the scenarios expects, so it counts as
    // a failure too.
    const bool right = *verdict == scenario.expected;
    print("  " + scenario.name + ": " + verdictText(*verdict) + ' ' +
          (right ? QStringLiteral("✓") : QStringLiteral("✗ (beklenen ") + verdictText(scenario.expected) + ')'));
    if (!right) ++failures;
  }

  print({});
  print(QStringLiteral("=== 4. Bu bilgisayarda bağlı aygıtlar ==="));
  const auto devices = backend.scan();
  for (const CaptureDeviceInfo& info : devices) {
    const auto device = backend.open(info);
    // A camera that cannot be opened is still listed, with no formats. The device is held for this
    // pass only and closes before the next one opens.
    const std::vector<Spec> specs = device ? device->formats() : std::vector<Spec>{};
    const bool card = CameraFormat::isCaptureCard(info);
    print({});
    print(info.name + " [" + info.maker + ", " + info.model + ", " +
          (info.builtIn ? QStringLiteral("built-in") : QStringLiteral("external")) + "] → " + kindText(card));
    print("  liste: " + listText(specs));
    for (int f : rates) {
      const auto preferred = CameraFormat::pick(specs, card, f, Stage::preferred);
      print(QStringLiteral("  yayın %1: ").arg(f) + pickText(specs, preferred) + " — " +
            (preferred ? preferred->reason : QString()));
    }
  }
  if (devices.empty()) print(QStringLiteral("  (bağlı kamera yok)"));

  print({});
  print(failures ? QStringLiteral("HATA: %1").arg(failures) : QStringLiteral("TAMAM"));
  return failures ? 1 : 0;
}

}  // namespace pellavo::FormatLab

namespace pellavo {

// Empty when the flag is absent, otherwise the result of the run.
std::optional<int> formatLabFlags(const CommandLine& line) {
  if (!line.has(QStringLiteral("--formatlab"))) return std::nullopt;
  // Has to come before the first output to stdout. Unbuffered, each line appears at once and is
  // kept even if a later step ends the program.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  V4L2Backend backend;
  return FormatLab::run(backend, [](const QString& text) {
    // Written as UTF-8 bytes whatever the locale, since the report holds Turkish letters and marks
    // such as ✓.
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  });
}

}  // namespace pellavo
