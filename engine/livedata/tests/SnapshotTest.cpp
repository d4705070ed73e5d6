/*
 * Checks the shared table of live values: replacing it whole, merging single values into it,
 * reading them as numbers and filling a template from it. A generation number rises with each
 * change, so readers can tell that something was written. The second test covers the one-shot
 * nudges kept per layer.
 */
#include "engine/livedata/LiveSnapshot.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(LiveSnapshot, PublicationMergeNumbersAndGeneration) {
  LiveSnapshot live;
  const QString path = QStringLiteral("snap.a");
  EXPECT_FALSE(live.value(path));
  EXPECT_EQ(live.arrayCount(QStringLiteral("snap.list")), 0);
  const int64_t before = live.generation();
  DataValues values;
  values.insert(path, 1.0);
  values.insert(QStringLiteral("snap.b"), QStringLiteral("b"));
  DataCounts arrays;
  arrays.insert(QStringLiteral("snap.list"), 3);
  live.publish(values, arrays);
  DataValues held = live.values();
  live.publish(values, arrays);
  // The second publication had the same content and still counted.
  EXPECT_EQ(live.generation(), before + 2);

  live.merge({{path, QStringLiteral("  42 ")}});
  // Unlike publish, merge leaves paths it does not name, and the array counts, as they were.
  EXPECT_EQ(live.generation(), before + 3);
  EXPECT_EQ(live.value(QStringLiteral("snap.b")), DataValue(QStringLiteral("b")));
  EXPECT_EQ(live.arrayCount(QStringLiteral("snap.list")), 3);
  // A copy taken earlier does not change.
  EXPECT_EQ(held.value(path), DataValue(1.0));

  struct Case {
    DataValue value;
    std::optional<double> number;
  };
  // Outer blanks, a single sign and an exponent are accepted. A decimal comma, an inner space, two
  // signs or digits other than 0-9 give no number, not 0.
  const Case cases[] = {{QStringLiteral("  42 "), 42},      {QStringLiteral("12,5"), std::nullopt},
                        {QStringLiteral("1e3"), 1000},       {true, 1},
                        {false, 0},                          {QStringLiteral("\t-2.5"), -2.5},
                        {QStringLiteral("+7"), 7},           {QStringLiteral("+-7"), std::nullopt},
                        {QStringLiteral(""), std::nullopt},  {QStringLiteral("4 2"), std::nullopt},
                        {QStringLiteral("٤٢"), std::nullopt}, {3.25, 3.25}};
  for (const Case& c : cases) {
    live.merge({{path, c.value}});
    EXPECT_EQ(live.number(path), c.number);
  }
  EXPECT_FALSE(live.number(QStringLiteral("snap.none")));
  EXPECT_EQ(live.fill(QStringLiteral("{{snap.b}}")), QStringLiteral("b"));
}

TEST(MetricNudges, SecondSetWinsAndTakeEmpties) {
  LiveSnapshot live;
  const QUuid layer = QUuid::createUuid();
  EXPECT_FALSE(live.takeNudge(layer));
  live.setNudge(layer, 5);
  live.setNudge(layer, -3);
  // Nudges are not added up: 5 and then -3 gives -3, not 2.
  EXPECT_EQ(live.takeNudge(layer), -3.0);
  EXPECT_FALSE(live.takeNudge(layer));
}
