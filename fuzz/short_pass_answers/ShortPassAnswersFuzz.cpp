// The four passes read what the outside agents answer (and the map cache
// file, which holds such an answer): the map, the designs, the reviews and
// the rankings, strictly decoded. Whatever ids an answer names, the shorts
// made of it must stay inside the transcript and the rankings inside the list.

#include "shorts/passes/ShortPasses.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

using namespace pellavo::shorts;

namespace {

// Hands the same input to each of the four decoders and carries whatever decodes into the step
// that uses it. Candidates made from a design feed applyReviews, while rankings are applied to
// five fixed picks. Everything is measured against one transcript of 24 sentences, built once and
// shared, and a broken bound aborts.
const std::vector<ShortFinder::Sentence>& sentences() {
  static const std::vector<ShortFinder::Sentence> s = [] {
    std::vector<ShortFinder::Sentence> out;
    // Sentences start 3 seconds apart and last 2.5, so the last runs from 69 to 71.5.
    for (int i = 0; i < 24; ++i) out.push_back({i * 3.0, i * 3.0 + 2.5, QStringLiteral("söz"), 1, i % 5 == 4});
    return out;
  }();
  return s;
}

// Segment ends are inclusive: a segment may be a single sentence (a equal to b), and 23 is the
// highest index allowed.
void insideTranscript(const ShortAI::Picked& p) {
  const int n = static_cast<int>(sentences().size());
  if (p.segments.empty() || p.start < 0 || p.end >= n || p.start > p.end) std::abort();
  for (const auto& [a, b] : p.segments)
    if (a < 0 || b >= n || a > b) std::abort();
  if (p.coldOpen && (*p.coldOpen < 0 || *p.coldOpen >= n)) std::abort();
  if (p.score < 1 || p.score > 99) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QCoreApplication* app = [] {
    static int argc = 1;
    static char name[] = "fuzz_short_pass_answers";
    static char* argv[] = {name, nullptr};
    return new QCoreApplication(argc, argv);
  }();
  (void)app;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // One text per sentence, so this count must follow sentences().
  const QStringList signalTexts(24, QStringLiteral("⟨sohbet ×2.0 · 3 kişi⟩"));
  QStringList lines;
  for (int i = 0; i < 24; ++i) lines << QStringLiteral("%1 [00:00.0–00:01.0] söz").arg(i + 1);

  if (const auto map = ShortPasses::decodeMap(input)) (void)ShortPasses::mapText(*map, sentences());

  std::vector<ShortPasses::Cand> cands;
  if (const auto design = ShortPasses::decodeDesign(input)) {
    cands = ShortPasses::candidates({*design}, sentences(), 5, 30, 72);
    for (const ShortPasses::Cand& c : cands) {
      if (c.parts.empty()) std::abort();
      // The literal 24 is the transcript's length and must change with it.
      for (const auto& [a, b] : c.parts)
        if (a < 0 || b >= 24 || a > b) std::abort();
    }
  }
  // Without a usable design there would be nothing to review, so two fixed candidates let a
  // decoded review still reach applyReviews.
  if (cands.empty()) {
    ShortAI::DesignAnswer::Clip clip;
    clip.parts = {{3, 8}};
    cands.push_back({{{2, 7}}, std::pair{10, 10}, clip, {0}});
    cands.push_back({{{12, 16}}, std::nullopt, clip, {0, 1}});
  }
  if (const auto review = ShortPasses::decodeReview(input)) {
    const auto out = ShortPasses::applyReviews({{0, 1}}, {*review}, cands, sentences(), signalTexts, {}, 5, 30);
    for (const ShortAI::Picked& p : out.picked) insideTranscript(p);
    // Sheets and picks must stay equal in number.
    if (out.sheets.size() != out.picked.size()) std::abort();
  }
  if (const auto rank = ShortPasses::decodeRank(input)) {
    std::vector<ShortAI::Picked> picked;
    for (int i = 0; i < 5; ++i) {
      ShortAI::Picked p;
      p.start = p.end = i * 4;
      // The last pick, i = 4, covers sentences 16 to 18, so the picks start out within the
      // transcript.
      p.segments = {{i * 4, i * 4 + 2}};
      p.score = 40 + i;
      picked.push_back(p);
    }
    // The order names each of the five picks once, and the same ranking is given twice.
    const auto ranked = ShortPasses::applyRanks(picked, {4, 2, 0, 1, 3}, {*rank, *rank});
    // Ranking may drop picks but must not add any.
    if (ranked.size() > picked.size()) std::abort();
    for (const ShortAI::Picked& p : ranked) insideTranscript(p);
    (void)ShortPasses::finalList(ranked, 3);
  }
  return 0;
}
