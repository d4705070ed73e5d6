#pragma once
// Gives every finished take its visual track: the program recording is
// scanned in the background into "visual.json" beside it, unless a readable
// track of the current version is already there. The track holds text read
// on screen, so no line of it reaches the log.
#include <QString>
#include <atomic>
#include <memory>

namespace pellavo {

class SerialQueue;

class TakeVisualTracks {
 public:
  TakeVisualTracks();
  // Stops a running scan at its next picture and waits for it.
  ~TakeVisualTracks();

  static QString trackFile(const QString& takeFolder);
  // Whether the take folder lacks a usable track.
  static bool needsScan(const QString& takeFolder);
  // Queues the scan of the take's program recording; scans run one at a time.
  void scanTake(const QString& takeFolder);
  // Scans now on the calling thread; false when no track could be made or written.
  bool scanNow(const QString& takeFolder);

 private:
  std::atomic<bool> stopping_{false};
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace pellavo
