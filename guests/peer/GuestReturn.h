#pragma once
// The picture every connected guest gets back: 20 times a second, per guest,
// either the studio's program or a picture of tiles (the host and the other
// guests on stage, live from their sources or as name cards), 640×360, handed
// to the guest's peer. One sender for the studio, drawing on its own queue
// "guest-return"; the guest centre replaces its orders whenever they change.

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>

namespace pellavo {

class FrameStore;
class GuestPeer;
class PixelBuffer;
class PixelBufferPool;
class SerialQueue;

class GuestReturn {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 360;
  static constexpr double kInterval = 0.05;
  static constexpr double kVcamFresh = 0.1;
  static constexpr double kProgramFresh = 1.5;
  static constexpr double kTileFresh = 1.5;

  struct Tile {
    QString source;
    QString name;
    QString initial;
    bool live = false;
    bool operator==(const Tile&) const = default;
  };
  struct Job {
    std::shared_ptr<GuestPeer> peer;
    bool program = false;
    QList<Tile> tiles;
  };

  // The studio's is one of its models.
  explicit GuestReturn(FrameStore& frames);
  ~GuestReturn();

  // Replaces the orders; a connection dropped from them is let go of on the
  // caller's thread.
  void setJobs(QList<Job> jobs);
  // Drops every order and returns once no picture is being drawn or handed over.
  void clear();
  bool running() const;
  QList<Job> jobs() const;
  bool busy() const;

  // The tiles' rectangles for n tiles, y from the bottom.
  static QList<QRectF> tileRects(int n);
  // One order's picture; none when no fresh picture is there (program) or no
  // buffer could be had. Runs on any thread (the queue, or a test's).
  std::shared_ptr<PixelBuffer> picture(const Job& job, std::shared_ptr<PixelBuffer>* programCache);

 private:
  void applyJobs(bool any);
  void tick();
  std::shared_ptr<PixelBuffer> programPicture();
  std::shared_ptr<PixelBuffer> renderTiles(const QList<Tile>& tiles);
  QImage tileCard(const Tile& tile);
  // `part` of the picture scaled to `size`, once per key and picture serial.
  QImage scaled(const QString& key, uint64_t serial, const QImage& picture, QRect part, QSize size);

  FrameStore& frames_;
  mutable std::mutex lock_;  // jobs_, drawn_
  QList<Job> jobs_;
  QHash<QString, QImage> drawn_;  // the tiles' name cards, by name and initial
  std::unique_ptr<SerialQueue> queue_;
  // Queue only.
  std::optional<uint64_t> timer_;
  std::shared_ptr<PixelBufferPool> pool_;
  // Tile pictures already scaled, by source (or card) and size, with the
  // picture they came from: a guest's camera fills a tile in every other
  // guest's picture and a card never changes, so each is scaled once.
  struct Scaled {
    uint64_t serial = 0;
    QImage image;
  };
  std::mutex scaledLock_;
  QHash<QString, Scaled> scaled_;
};

}  // namespace pellavo
