#pragma once
// The figures of one broadcast: viewers, chat messages and new followers per
// platform sampled over time, and one result line per destination. A plain
// value; the live meter fills it, the report views read it.

#include "platforms/account/Platform.h"
#include "support/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

struct LiveReport {
  // Platform identifier → figure; a missing platform has no figure then.
  using Counts = QMap<QString, int64_t>;
  // All platforms' figures together.
  static int64_t total(const Counts& counts);

  struct Sample {
    int64_t t = 0;  // whole seconds after `started`
    Counts viewers;
    Counts messages;  // running totals since the start
    Counts follows;   // running totals since the start
    bool operator==(const Sample&) const = default;
  };

  struct Row {
    QString platform;
    QString name;
    QString result;  // "Bitti", or the destination's own status text when it failed
    bool failed = false;
    std::optional<QUrl> link;
    bool operator==(const Row&) const = default;
  };

  enum class Metric { viewers, messages, follows };

  struct Point {
    QDateTime time;  // start of the point's bucket
    Platform platform = Platform::youtube;
    int64_t value = 0;
    bool operator==(const Point&) const = default;
    // "<seconds since 1970 as the shortest double text>-<platform>".
    QString id() const;
  };

  QUuid id;
  QString title;
  QDateTime started;
  QDateTime ended;
  std::vector<Sample> samples;
  std::vector<Row> platforms;
  std::optional<QString> recording;

  bool operator==(const LiveReport&) const = default;

  // One entry per sample that carries viewers: the sum over platforms.
  std::vector<int64_t> viewerTotals() const;
  // The mean of viewerTotals, halves away from zero; none without viewers.
  std::optional<int64_t> averageViewers() const;
  std::optional<int64_t> peakViewers() const;
  int64_t totalMessages() const;
  int64_t totalFollows() const;
  double durationSeconds() const;

  // The chart's series: one point per bucket and platform, at most kMostBuckets buckets.
  static constexpr int64_t kMostBuckets = 100000;
  std::vector<Point> points(Metric metric) const;
  // Seconds per bucket for `metric` over a broadcast of `seconds`.
  static int64_t bucketLength(Metric metric, double seconds);

  // A made-up finished report of `minutes` (one or more) ending at `now`.
  static LiveReport demo(int minutes, const QDateTime& now = QDateTime::currentDateTimeUtc());

  // The stored form: compact JSON, dates in seconds since 2001-01-01 UTC.
  QJsonObject toJson() const;
  QByteArray encoded() const;
  static Result<LiveReport> fromJson(const QJsonObject& object);
  static Result<LiveReport> decode(const QByteArray& bytes);
};

// Seconds since 2001-01-01 00:00 UTC and back.
double referenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);

// "X (Twitter)" for X, the display name for every other platform.
QString reportPlatformLabel(Platform platform);

}  // namespace pellavo
