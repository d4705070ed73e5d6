/*
 * Checks that a named counter is shared by its callers and adds up runs from several threads, and
 * that readings survive being written as text and parsed again while damaged lines are dropped.
 */
#include "support/WorkCounters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pellavo::work {
namespace {

TEST(WorkCounters, APartIsOneForItsNameAndSumsEveryThreadsRuns) {
  Part& counted = part(QStringLiteral("test: summed"));
  EXPECT_EQ(&counted, &part(QStringLiteral("test: summed")));
  std::vector<std::thread> threads;
  // The threads look the part up by name on every pass, so lookup and adding are both exercised
  // concurrently.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 1000; ++i) part(QStringLiteral("test: summed")).add(3);
    });
  for (auto& t : threads) t.join();
  { const Timed timed(counted); }
  // 4 threads × 1000 adds, plus the one timed scope.
  EXPECT_EQ(counted.times(), 4001);
  // The adds alone give 4000 × 3 = 12000; the timed scope's share varies, hence a lower bound.
  EXPECT_GE(counted.ns(), 12000);
  const auto read = readStarting(QStringLiteral("test: summed"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].times, 4001);
}

TEST(WorkCounters, TheFileFormReadsBackAndSkipsWhatIsNotAPart) {
  const std::vector<Reading> written{{QStringLiteral("layer Deniz Yılmaz at 1920×1080"), 30, 123456789},
                                     {QStringLiteral("program"), 0, 0}};
  EXPECT_EQ(parse(format(written)), written);
  // A name's own tab or line break would split its line: it becomes a space.
  EXPECT_EQ(parse(format({{QStringLiteral("a\tb\nc"), 1, 2}})), (std::vector<Reading>{{QStringLiteral("a b c"), 1, 2}}));
  // Only the first line has a name and two non-negative numbers.
  const QByteArray damaged = "program\t30\t100\n"
                             "short line\t1\n"
                             "\t1\t2\n"
                             "negative\t-1\t5\n"
                             "words\tmany\t5\n"
                             "too\tmany\t1\t2\n";
  EXPECT_EQ(parse(damaged), (std::vector<Reading>{{QStringLiteral("program"), 30, 100}}));
}

}  // namespace
}  // namespace pellavo::work
