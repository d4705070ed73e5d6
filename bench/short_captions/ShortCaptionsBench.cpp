// Milliseconds of one caption picture at 1080 x 1920 when nothing is cached:
// every preset, a phrase of three words, each call a new spoken word or a
// new phrase so that every call renders. Also the cached call with its
// pop-in, which a playing preview makes at the start of every phrase.
// Target: under 8 ms for a miss on this class of machine.
//
//   short_captions_bench [--runs N]

#include "shorts/captions/ShortCaptions.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchFigures.h"

using namespace pellavo;

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int runs = 120;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
  // Three words a phrase, 1.2 s a phrase: enough phrases for every run.
  std::vector<SilenceCut::Span> words;
  const char* texts[] = {"bugün", "çok", "güzel", "şanslı", "bir", "gün"};
  for (int p = 0; p < runs; ++p)
    for (int w = 0; w < 3; ++w) {
      const double s = p * 1.2 + w * 0.35;
      words.push_back({s, s + 0.3, QString::fromUtf8(texts[(p + w) % 6]), std::nullopt, std::nullopt});
    }
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  const std::pair<const char*, EditorEdit::CaptionStyle::Preset> presets[] = {
      {"classic", EditorEdit::CaptionStyle::Preset::classic},
      {"bold", EditorEdit::CaptionStyle::Preset::bold},
      {"clean", EditorEdit::CaptionStyle::Preset::clean},
      {"box", EditorEdit::CaptionStyle::Preset::box}};
  for (const auto& [name, preset] : presets) {
    EditorEdit::CaptionStyle style;
    style.preset = preset;
    style.emphasis = {"güzel"};
    ShortCaptions captions(words, std::nullopt, style);
    (void)captions.drawPhrase(0.2, 1080, 1920);  // fonts loaded once
    std::vector<double> miss, popIn;
    for (int p = 1; p < runs; ++p) {
      const double t = p * 1.2 + 0.2;  // past the pop-in: the plain rendered picture
      const auto a = Clock::now();
      const auto picture = captions.drawPhrase(t, 1080, 1920);
      const auto b = Clock::now();
      if (!picture) {
        std::fprintf(stderr, "no caption at %.2f s\n", t);
        return 1;
      }
      miss.push_back(ms(a, b));
      const auto c = Clock::now();
      (void)captions.drawPhrase(p * 1.2 + 0.05, 1080, 1920);  // a hit, popping in
      popIn.push_back(ms(c, Clock::now()));
    }
    printFigures((std::string("drawPhrase miss 1080x1920 ") + name).c_str(), miss);
    printFigures((std::string("drawPhrase pop-in hit 1080x1920 ") + name).c_str(), popIn);
  }
  return 0;
}
