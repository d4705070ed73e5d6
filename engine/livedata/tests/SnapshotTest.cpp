#include "engine/livedata/LiveSnapshot.h"

#include <gtest/gtest.h>

using namespace pellavo;

// The snapshot is one per process, so its cases run in this order in one test.
TEST(LiveSnapshot, PublicationMergeNumbersAndGeneration) {
  const QString path = QStringLiteral("snap.a");
  if (liveGeneration() == 0) {
    EXPECT_FALSE(liveValue(path));
    EXPECT_EQ(liveArrayCount(QStringLiteral("snap.list")), 0);
  }
  const int64_t before = liveGeneration();
  DataValues values;
  values.insert(path, 1.0);
  values.insert(QStringLiteral("snap.b"), QStringLiteral("b"));
  DataCounts arrays;
  arrays.insert(QStringLiteral("snap.list"), 3);
  publishLiveData(values, arrays);
  DataValues held = liveValues();
  publishLiveData(values, arrays);
  EXPECT_EQ(liveGeneration(), before + 2);

  mergeLiveData({{path, QStringLiteral("  42 ")}});
  EXPECT_EQ(liveGeneration(), before + 3);
  EXPECT_EQ(liveValue(QStringLiteral("snap.b")), DataValue(QStringLiteral("b")));
  EXPECT_EQ(liveArrayCount(QStringLiteral("snap.list")), 3);
  // A copy taken earlier does not change.
  EXPECT_EQ(held.value(path), DataValue(1.0));

  struct Case {
    DataValue value;
    std::optional<double> number;
  };
  const Case cases[] = {{QStringLiteral("  42 "), 42},      {QStringLiteral("12,5"), std::nullopt},
                        {QStringLiteral("1e3"), 1000},       {true, 1},
                        {false, 0},                          {QStringLiteral("\t-2.5"), -2.5},
                        {QStringLiteral("+7"), 7},           {QStringLiteral("+-7"), std::nullopt},
                        {QStringLiteral(""), std::nullopt},  {QStringLiteral("4 2"), std::nullopt},
                        {QStringLiteral("٤٢"), std::nullopt}, {3.25, 3.25}};
  for (const Case& c : cases) {
    mergeLiveData({{path, c.value}});
    EXPECT_EQ(liveNumber(path), c.number);
  }
  EXPECT_FALSE(liveNumber(QStringLiteral("snap.none")));
  EXPECT_EQ(fillDataTemplate(QStringLiteral("{{snap.b}}")), QStringLiteral("b"));
}

TEST(MetricNudges, SecondSetWinsAndTakeEmpties) {
  const QUuid layer = QUuid::createUuid();
  EXPECT_FALSE(metricNudges::take(layer));
  metricNudges::set(layer, 5);
  metricNudges::set(layer, -3);
  EXPECT_EQ(metricNudges::take(layer), -3.0);
  EXPECT_FALSE(metricNudges::take(layer));
}
