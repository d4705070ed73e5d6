// The shorts search reads what the outside agents answer: claude's output
// lines (streamed events and the result), the design answer they carry, and candidates written back as JSON.
// A decoded answer must only ever give picks inside the transcript, and a
// candidate read must write and read back the same.

#include "shorts/finder/ShortAI.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

using namespace pellavo::shorts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QCoreApplication* app = [] {
    static int argc = 1;
    static char name[] = "fuzz_short_answers";
    static char* argv[] = {name, nullptr};
    return new QCoreApplication(argc, argv);
  }();
  (void)app;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  const QList<QByteArray> lines = input.split('\n');
  if (const std::optional<QByteArray> answer = ShortAI::claudeAnswer(lines))
    if (!QJsonDocument::fromJson(*answer).isObject()) std::abort();
  ShortAI::StreamReader reader;
  for (const QByteArray& line : lines)
    if (const auto s = ShortAI::readStreamLine(line, reader))
      // Items may come without a title (the newest one's text did not decode),
      // never a title without items.
      if (s->items < 0 || s->fixes < 0 || (s->items == 0 && s->title.has_value())) std::abort();

  static const std::vector<ShortFinder::Sentence> sentences = [] {
    std::vector<ShortFinder::Sentence> s;
    for (int i = 0; i < 12; ++i) s.push_back({i * 5.0, i * 5.0 + 4.5, QStringLiteral("söz"), 1, i % 4 == 3});
    return s;
  }();
  if (const std::optional<ShortAI::DesignAnswer> design = ShortAI::decodeDesign(input)) {
    const QStringList texts(12, QStringLiteral("⟨efekt: an⟩"));
    for (const ShortAI::Picked& p : ShortAI::picksFromDesign(*design, sentences, texts, 5, 40)) {
      const int n = static_cast<int>(sentences.size());
      if (p.start < 0 || p.end >= n || p.start > p.end || p.score < 1 || p.score > 99) std::abort();
      if (p.coldOpen && (*p.coldOpen < 0 || *p.coldOpen >= n)) std::abort();
      for (const auto& [a, b] : p.segments)
        if (a < 0 || b >= n || a > b) std::abort();
      ShortFinder::Input in;
      in.duration = 60;
      if (ShortAI::makeCandidate(p, sentences, in, {}).end > 60) std::abort();
    }
  }

  const QJsonDocument doc = QJsonDocument::fromJson(input);
  if (doc.isObject())
    if (const auto c = ShortFinder::Candidate::fromJson(doc.object()))
      if (ShortFinder::Candidate::fromJson(c->toJson()) != c) std::abort();
  return 0;
}
