// Milliseconds of the heuristic shorts finder over a synthetic two-hour
// stream: 2.5 words a second with a sentence mark every dozen words and a
// pause now and then, a chat message every two seconds with bursts, sound
// levels every half second, fired effects, support and sound events. The
// finder runs when a find run ends and must stay well under a second.
//
//   shorts_finder_bench [--runs N]

#include "shorts/finder/ShortFinder.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "bench/BenchFigures.h"
#include "bench/ShortRules.h"

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

// Builds the same input on each call, because one generator with a fixed seed supplies every
// random value. The order of the draws matters: one draw more or less shifts everything generated
// after it, so timings and chosen moments from before and after such a change no longer compare.
ShortFinder::Input twoHours() {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  const QStringList vocabulary{QStringLiteral("bugün"),  QStringLiteral("oyunda"),  QStringLiteral("çok"),
                               QStringLiteral("güzel"),  QStringLiteral("bir"),     QStringLiteral("hamle"),
                               QStringLiteral("yaptık"), QStringLiteral("ve"),      QStringLiteral("sonra"),
                               QStringLiteral("takım"),  QStringLiteral("kazandı"), QStringLiteral("klip"),
                               QStringLiteral("ama"),    QStringLiteral("şimdi"),   QStringLiteral("bakın"),
                               QStringLiteral("15"),     QStringLiteral("neden?"),  QStringLiteral("harika")};
  ShortFinder::Input in;
  in.duration = 7200;
  double t = 0;
  int inSentence = 0;
  // Stopping a second early keeps the last word inside the recording: it starts before 7199 and so
  // ends before 7199.3.
  while (t < in.duration - 1) {
    QString w = vocabulary[static_cast<qsizetype>(random() % static_cast<unsigned>(vocabulary.size()))];
    // The first eleven words of a sentence never get a mark. From the twelfth on each has a 30%
    // chance, which makes sentences a little over 14 words long on average.
    if (++inSentence >= 12 && unit(random) < 0.3) {
      w += QLatin1Char('.');
      inSentence = 0;
    }
    in.words.push_back({t, t + 0.3, w, std::nullopt, std::nullopt});
    // Words start 0.4 s apart with 0.1 s of silence between them. About 3 in 100 are followed by a
    // step of 1.6 s instead, which leaves a pause of 1.3 s.
    t += 0.4 + (unit(random) < 0.03 ? 1.2 : 0);
  }
  for (double c = 0; c < in.duration; c += 2) {
    // One step in twenty is a burst of eight messages 0.2 s apart. The last comes 1.4 s after the
    // first, before the next step at 2 s, so both chat lists stay in time order.
    const int people = unit(random) < 0.05 ? 8 : 1;
    for (int p = 0; p < people; ++p) {
      const QString author = QStringLiteral("izleyici%1").arg(random() % 400);
      // The plain list and the log get the same time and author, so the two describe the same
      // messages.
      in.chats.push_back({c + p * 0.2, author});
      in.chatLog.push_back({c + p * 0.2, author, p % 2 ? QStringLiteral("hahaha") : QStringLiteral("oha bu ne")});
    }
  }
  for (double l = 0; l < in.duration; l += 0.5) in.levels.push_back({l, 0.3 + 0.5 * unit(random)});
  // These times are drawn at random and not sorted, so the effects, like the supports and sound
  // events below, are in draw order and not in time order.
  for (int i = 0; i < 20; ++i) {
    const double at = unit(random) * in.duration;
    in.moments.push_back(at);
    in.momentLog.push_back({at, QStringLiteral("konfeti")});
  }
  for (int i = 0; i < 50; ++i) {
    const double at = unit(random) * in.duration;
    in.supports.push_back(at);
    in.supportLog.push_back({at, QStringLiteral("destekçi"), QStringLiteral("tip"), QStringLiteral("₺20")});
  }
  for (int i = 0; i < 100; ++i) {
    const double at = unit(random) * in.duration;
    in.audioEvents.push_back({at, at + 1.5, i % 3 ? QStringLiteral("kahkaha") : QStringLiteral("alkış")});
  }
  return in;
}

// The first `seconds` of a recording: what fell in them, nothing after.
ShortFinder::Input firstSeconds(const ShortFinder::Input& in, double seconds) {
  ShortFinder::Input out;
  out.duration = seconds;
  // Works for every list because the caller passes the function that reads an item's time. The
  // order is kept, and an item exactly at the limit is left out.
  const auto before = [seconds](const auto& list, auto time) {
    std::decay_t<decltype(list)> kept;
    for (const auto& item : list)
      if (time(item) < seconds) kept.push_back(item);
    return kept;
  };
  // Words are judged by their end, so one that straddles the cut is dropped whole: with a limit of
  // 66, a word from 65.8 to 66.1 goes. Sound events are treated the same way.
  out.words = before(in.words, [](const auto& w) { return w.end; });
  out.chats = before(in.chats, [](const auto& c) { return c.t; });
  out.chatLog = before(in.chatLog, [](const auto& c) { return c.t; });
  out.levels = before(in.levels, [](const auto& l) { return l.t; });
  out.moments = before(in.moments, [](double t) { return t; });
  out.momentLog = before(in.momentLog, [](const auto& m) { return m.t; });
  out.supports = before(in.supports, [](double t) { return t; });
  out.supportLog = before(in.supportLog, [](const auto& s) { return s.t; });
  out.audioEvents = before(in.audioEvents, [](const auto& e) { return e.end; });
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 5;
  // The loop stops one short of the last argument so that a value can be read after the option.
  // Text that is no number counts as 0 and is raised to 1, so there is at least one timing to
  // print.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  const ShortFinder::Input input = twoHours();
  std::printf("input: %zu words, %zu chats, %zu levels\n", input.words.size(), input.chats.size(), input.levels.size());
  std::vector<double> ms;
  size_t found = 0;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    // Only the count is kept here, so the time also covers freeing the returned candidates. The
    // candidates are checked in separate calls below, outside the timing.
    found = ShortFinder::findOnDevice(input, ShortFinder::Length::auto_, QStringLiteral("takım"), QStringLiteral("tr")).first.size();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("candidates: %zu\n", found);
  printFigures("findOnDevice, 2 h (reference: under 1000 ms)", ms);
  // What was chosen, at every length setting, and on a take of a minute,
  // where a "moment" must still be a part of it.
  bool ok = true;
  const std::pair<ShortFinder::Length, const char*> lengths[] = {{ShortFinder::Length::auto_, "auto"},
                                                                 {ShortFinder::Length::short_, "short"},
                                                                 {ShortFinder::Length::medium, "medium"},
                                                                 {ShortFinder::Length::long_, "long"}};
  for (const auto& [length, name] : lengths) {
    const auto chosen = ShortFinder::findOnDevice(input, length, QStringLiteral("takım"), QStringLiteral("tr")).first;
    // The check stands before "&& ok" so that it still runs after an earlier setting has failed.
    ok = checkShortRules((QByteArray("2 h, ") + name).constData(), chosen, length, input.duration) && ok;
  }
  const ShortFinder::Input minute = firstSeconds(input, 66);
  const auto chosen = ShortFinder::findOnDevice(minute, ShortFinder::Length::auto_, {}, QStringLiteral("tr")).first;
  ok = checkShortRules("66 s, auto", chosen, ShortFinder::Length::auto_, minute.duration) && ok;
  // For the 66 s take the limit is 49.5 s: a moment of 45 s passes, one of 50 s fails the bench.
  for (const ShortFinder::Candidate& c : chosen)
    if (c.end - c.start > 0.75 * minute.duration) {
      std::printf("  KALDI: one moment of %.1f s out of a %.0f s take\n", c.end - c.start, minute.duration);
      ok = false;
    }
  std::printf(ok ? "rules: hold\n" : "rules: KALDI\n");
  // Only the rules decide the exit code; a slow run shows in the printed figures alone.
  return ok ? 0 : 1;
}
