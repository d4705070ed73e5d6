#pragma once
// The capture back-end of Wayland sessions: the desktop portal's screen cast.
// The desktop lists nothing (no windows, no programs): the user chooses one
// display or window in the desktop's own dialog, and each source's cast is a
// PipeWire stream whose newest picture `grab` returns. A source keeps the
// portal's restore token, so the next start casts it again without asking.

#include "sources/screen/capture/PipeWireFrames.h"
#include "sources/screen/capture/ScreenCapture.h"
#include "sources/screen/capture/ScreenCastPortal.h"

#include <QDBusConnection>

#include <atomic>
#include <map>
#include <mutex>

namespace pellavo::screen {

class PortalScreenCapture final : public ScreenCapture {
 public:
  explicit PortalScreenCapture(QDBusConnection bus = QDBusConnection::sessionBus());
  ~PortalScreenCapture() override;

  std::optional<ShareableContent> content() override;
  PixelBufferRef grab(const CapturePlan& plan, bool cursor) override;
  Change changeSince(const void* reader, const CapturePlan& plan, bool cursor) override;
  void forget(const void* reader) override;
  QString lastError() const override;

  bool opensSources() const override { return true; }
  void open(const ScreenSource& source, Opened done) override;
  void close(const CapturePlan& plan) override;
  std::optional<bool> fixedCursor(const CapturePlan& plan) const override;

  // The picker's card: the desktop's dialog, then a new source (not yet
  // added) whose cast stays open for its first start, unless `done` says
  // it was not taken. Main thread.
  using Chosen = std::function<bool(std::optional<ScreenSource>, QString error)>;
  void choose(Chosen done);

  // A restored cast hands out a new token (each is good for one restore).
  std::function<void(const QString& sourceID, const QString& token)> onToken;

 private:
  struct Cast {
    QString session;
    QSize size;
    bool cursor = false;
    std::unique_ptr<PipeWireFrames> frames;
    std::atomic<bool> ended{false};  // logged once
  };
  uint32_t keep(const PortalSession& session);
  CapturePlan planOf(uint32_t key) const;
  std::shared_ptr<Cast> cast(const CapturePlan& plan) const;

  ScreenCastPortal portal_;
  mutable std::mutex lock_;
  std::map<uint32_t, std::shared_ptr<Cast>> casts_;
  std::map<QString, uint32_t> chosen_;  // source id → its cast, until it starts
  std::map<const void*, uint64_t> seen_;
  uint32_t next_ = 1;
  QString error_;
};

}  // namespace pellavo::screen
