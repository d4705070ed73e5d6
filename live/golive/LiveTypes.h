#pragma once
// The small values of going live that views, the running steps and the
// model share: where going live stands, one destination's status line, a
// planned encoder output, the free space for a recording.

#include "platforms/account/Platform.h"
#include "output/encoder/LiveSink.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace pellavo {

// Where going live stands. `starting` carries the progress line shown.
struct LivePhase {
  enum class Kind { starting, idle, live, ending };
  Kind kind = Kind::idle;
  QString text;  // only for starting

  static LivePhase starting(QString text) { return {Kind::starting, std::move(text)}; }
  static LivePhase idle() { return {}; }
  static LivePhase live() { return {Kind::live, {}}; }
  static LivePhase ending() { return {Kind::ending, {}}; }

  bool isStarting() const { return kind == Kind::starting; }
  bool isIdle() const { return kind == Kind::idle; }
  bool isLive() const { return kind == Kind::live; }
  bool isEnding() const { return kind == Kind::ending; }
  bool operator==(const LivePhase&) const = default;
};

// One destination's line in the go-live window, and that of its tall stream.
struct LiveStatus {
  QString text;
  bool ok = false;
  bool failed = false;
  double kbps = 0;
  int64_t dropped = 0;
  std::optional<int64_t> viewers;
  std::optional<int64_t> views;
  std::optional<int64_t> likes;
  std::optional<QUrl> link;
  std::optional<QString> note;
  // Said while a rendition feeding it encodes on a faster preset to keep its frames.
  std::optional<QString> encoding;
  std::optional<QString> verticalText;
  bool verticalOK = false;
  bool verticalFailed = false;
  std::optional<QUrl> verticalLink;

  // "Hazırlanıyor…", everything else neutral: a destination being prepared.
  static LiveStatus preparing();
  // `text` marked failed, everything else neutral.
  static LiveStatus failure(QString text);
  bool operator==(const LiveStatus&) const = default;
};

// One encoder output and the destinations fed from it, in their order.
struct PlannedRendition {
  LiveEncoderSettings settings;
  QList<Platform> platforms;
  bool operator==(const PlannedRendition&) const = default;
};
using RenditionPlan = QList<PlannedRendition>;

// Ingest address and key of YouTube's separate tall stream.
struct IngestTarget {
  QString server;
  QString key;
  bool operator==(const IngestTarget&) const = default;
};

// Free bytes on the recording folder's volume, and the hours of broadcast
// they hold at the first planned rendition (none when nothing is planned).
struct RecordingSpace {
  int64_t freeBytes = 0;
  std::optional<double> hours;
  bool operator==(const RecordingSpace&) const = default;
};

}  // namespace pellavo
