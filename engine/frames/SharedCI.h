#pragma once
// The process-wide cache of picture rendering contexts, one per working
// colour space, all made over one GPU queue once the frame engine has handed
// one over. Contexts nobody asked for during 10 seconds are dropped together,
// which lets their memory go while the studio is idle.

#include "platform/picture/PictureRenderer.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class GpuQueue;

class SharedCI {
 public:
  enum class Space { srgb, linear };
  static const char* toString(Space space);

  // Process-wide: a cache of rendering contexts over the one GPU queue the frame engine hands over, since a context is costly to make and any thread may draw.
  static SharedCI& shared();
  // With `debug` unset the PELLAVO_CIDEBUG switch decides. `report` receives
  // each debug report (standard error when unset).
  explicit SharedCI(std::optional<bool> debug = std::nullopt,
                    std::function<void(const QByteArray&)> report = nullptr);

  // The context of the space, made on first request; every request counts as use.
  std::shared_ptr<PictureRenderer> context(Space space);
  // Keeps the first queue it is given; later calls change nothing.
  void setQueue(std::shared_ptr<GpuQueue> queue);
  // Drops every context when the last request is more than 10 seconds before `now`.
  void trim(double now);
  bool hasContexts() const;

  // True when the environment holds PELLAVO_CIDEBUG (any value), read once.
  static bool debug();
  // The same test, made afresh on every call.
  static bool environmentAsksForDebug();

 private:
  std::shared_ptr<PictureRenderer> makeContext(Space space);

  const bool debug_;
  const std::function<void(const QByteArray&)> report_;
  mutable std::mutex lock_;
  std::shared_ptr<GpuQueue> queue_;
  std::map<Space, std::shared_ptr<PictureRenderer>> contexts_;
  double lastUse_ = 0;
};

}  // namespace pellavo
