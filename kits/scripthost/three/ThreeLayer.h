#pragma once
// One three.js stage inside an interaction script's context: the layer's own
// offscreen GL host, the three stage scripts (resources "Three": webgl.js,
// three.js, stage.js) run over `__gl`, the host functions the stage reaches
// through `__n` (now, log, asset, save, load, fetchImage), and the newest
// finished frame handed out as a picture.
//
// Threads: everything but currentImage runs on the thread that runs the
// script (the engine's queue, or the caller's for replays and stills), which
// is made the GL host's thread before any GL work; currentImage is safe from
// any thread. The script owns the layer and detaches it before its context
// goes, after which the host functions answer their "gone" defaults.

#include "kits/scripthost/gl/GLHost.h"
#include "kits/scripthost/three/ThreeStore.h"
#include "platform/picture/Picture.h"
#include "platform/script/ScriptVM.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo::three {

struct ThreeScripts {
  QString webgl, three, stage;
};
// Read once per process from the resources' "Three" folder; none when any of
// the three is missing.
const std::optional<ThreeScripts>& loadThreeScripts();
// Counts drawing-buffer set-ups of every layer (read by the 3D bench).
std::atomic<int64_t>& threeBufferSetups();

class ThreeLayer : public std::enable_shared_from_this<ThreeLayer> {
 public:
  static constexpr int kLogLines = 20;
  static constexpr double kLogWindow = 10;
  static constexpr int kKeyChars = 120;
  static constexpr qint64 kMaxDownload = 2097152;

  struct Setup {
    QHash<QString, QString> files;  // package file name -> absolute path
    std::optional<QString> storeKey;
    std::optional<QHash<QString, QString>> storeSnapshot;
    // Any thread: whether fetchImage may download an address.
    std::function<bool(const QString&)> allowURL = [](const QString&) { return false; };
    // Runs a block where the script may be entered.
    std::function<void(std::function<void()>)> post = [](std::function<void()> f) { f(); };

    // Files only: no store key, no downloads, blocks run at once (replays,
    // stills, document checks).
    static Setup withFiles(QHash<QString, QString> files) {
      Setup s;
      s.files = std::move(files);
      return s;
    }
  };

  // None when the stage scripts or a GL context are missing. `host` is the
  // script's `__n`; the stage scripts have run when this returns (their
  // errors went to the machine's exception handler).
  static std::shared_ptr<ThreeLayer> create(script::ScriptVM& vm, JSObjectRef host, Setup setup);
  ~ThreeLayer();
  ThreeLayer(const ThreeLayer&) = delete;
  ThreeLayer& operator=(const ThreeLayer&) = delete;

  // Box units and pixels per unit; the stage sees at least 16 x 16.
  void resize(double w, double h, double dpr);
  // True when a new frame became the newest finished one.
  bool renderFrame(int waitMicros, double t, double dt);
  // Runs the stage's frame without drawing or publishing, to skip ahead.
  void stepFrame(double t, double dt);
  std::optional<Picture> currentImage() const;
  PixelBufferRef currentSurface() const;
  double cpuMs() const { return cpuMs_; }
  double gpuMs() const;
  // Flushes the store and releases the GL host; the script calls it before
  // its context ends.
  void detach();

  std::optional<double> virtualTime;  // seconds; the stage's clock when set
  ThreeStore& store() { return *store_; }
  bool hasStage() const { return bool(stage_); }
  struct Box {
    double w = 0, h = 0, dpr = 0;
    bool operator==(const Box&) const = default;
  };
  const Box& box() const { return box_; }

  // Host functions (public for the native trampolines).
  double hostNow() const;
  void hostLog(int level, const QString& text);
  JSValueRef hostAsset(JSContextRef ctx, const QString& name);
  bool hostSave(const QString& key, const std::optional<QString>& value);
  std::optional<QString> hostLoad(const QString& key) const;
  void hostFetchImage(JSContextRef ctx, const QString& address, JSValueRef callback);

 private:
  ThreeLayer() = default;
  void installHostAPI(JSContextRef ctx, JSObjectRef host);
  void callStage(const char* method, const std::vector<JSValueRef>& args);
  void deliverDownload(uint64_t id, std::optional<QByteArray> body);

  scripthost::GLHost* gl_ = nullptr;
  script::ScriptVM* vm_ = nullptr;  // null once detached
  Setup setup_;
  script::ProtectedValue stage_;
  std::shared_ptr<ThreeStore> store_;
  double began_ = 0;
  double cpuMs_ = 0;
  int logCount_ = 0;
  double logWindow_ = 0;
  Box box_;
  mutable std::mutex glLock_;  // guards gl_ for readers on other threads
  uint64_t nextDownload_ = 1;
  QHash<uint64_t, std::shared_ptr<script::ProtectedValue>> downloads_;
};

}  // namespace pellavo::three
