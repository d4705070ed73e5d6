#pragma once
// What the scan of a recording saw at evenly spaced moments: faces, salient
// objects and hands, how much the picture looks like a screen or like people,
// how much it changed, the scene cuts and the text read on screen. Kept as a
// JSON file per recording for the shorts side.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

struct VisualTrack {
  using Box = std::array<double, 4>;    // x, y, w, h as fractions, top-left origin
  using Point = std::array<double, 2>;  // x, y

  enum class Layout { screen, camera, group, empty };

  struct Frame {
    double t = 0;
    std::vector<Box> faces;    // widest first, at most 3
    std::vector<Box> objects;  // as found, at most 3
    std::vector<Point> hands;  // at most 2
    double screen = 0;
    double people = 0;
    std::optional<double> change;  // none for the first moment of a stretch

    Layout layout() const;
    std::optional<Box> heldObject() const;
    bool operator==(const Frame&) const = default;
  };

  struct Reading {
    double t = 0;
    QStringList lines;  // tallest first, at most 6
    bool operator==(const Reading&) const = default;
  };

  int v = 2;
  std::vector<Frame> frames;
  std::vector<double> cuts;
  std::vector<Reading> texts;

  bool operator==(const VisualTrack&) const = default;

  QByteArray toJson() const;
  // None when the bytes are not a track (a missing required field included).
  static std::optional<VisualTrack> fromJson(const QByteArray& json);

  std::vector<Frame> framesNear(double from, double to) const;
  static VisualTrack merged(const VisualTrack& a, const VisualTrack& b);

  struct Span {
    double start = 0, end = 0;  // seconds of the media
  };
  // One short Turkish description per span, in order, for the shorts finder's
  // prompt: what is on screen, motion, a held object, a cut, newly read text,
  // each said only when it changed since the span before. Empty strings when
  // the track has no frames.
  static QStringList describe(const VisualTrack& track, const std::vector<Span>& spans);

  // Scans a media file; blocking, so call it off the main thread. `step` in
  // seconds (none: 1 s, 2 s above an hour). `progress` gets fractions from
  // the scanning threads, at most once per whole percent. None when the file
  // has no duration or no video, or when `cancelled` turns true. `threads`
  // analyse the moments of each stretch (0: the usable cores shared out among
  // the stretches); the track is the same for any number.
  static std::optional<VisualTrack> scan(const QString& path, std::optional<double> step = std::nullopt,
                                         std::function<void(double)> progress = {},
                                         const std::atomic<bool>* cancelled = nullptr, int threads = 0);
};

QString layoutName(VisualTrack::Layout layout);

// Rounded to `decimals`, halves away from zero.
double roundTo(double value, int decimals);

}  // namespace pellavo
