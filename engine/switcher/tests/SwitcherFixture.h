#pragma once
// A switcher on fakes: a recording compositor, scripted neighbours and
// cameras, manual timers on a fake media clock, its own defaults file, frame
// store and scene file, and a live data store for the editors over it (never
// read unless a test starts it).

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/livedata/DataSources.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::test {

class FakeCompositor final : public FrameEngineServices {
 public:
  void setState(const CompositorState& state) override { states.push_back(state); }
  void setDemand(const CompositorDemand& demand) override { demands.push_back(demand); }
  void start() override { ++starts; }
  bool programOnAir() const override { return onAir; }
  std::vector<CompositorState> states;
  std::vector<CompositorDemand> demands;
  int starts = 0;
  bool onAir = false;
};

// A kit video the switcher only passes on and compares: a distinct pointer is enough.
std::shared_ptr<KitTransitionVideo> fakeVideo();

class FakeServices final : public SwitcherServices {
 public:
  std::vector<TransitionStyle> kitTransitionStyles() override { return kits; }
  std::vector<float> kitShaderValues(const TransitionKitRun&) override { return {0.25f}; }
  bool itemSoundOn(const QString&) override { return soundOn; }
  double itemLevel(const QString&) override { return 0.5; }
  void playTransitionClip(const TransitionKitRun& item, float gain) override { played.push_back({item.id, gain}); }
  void setFrameHistoryArmedForTransition(bool armed) override { armedForTransition = armed; }
  void resetTransitionVideo(const std::shared_ptr<KitTransitionVideo>& video) override { ++resets[video.get()]; }
  void primeTransitionVideo(const std::shared_ptr<KitTransitionVideo>& video) override { ++primes[video.get()]; }
  void syncScreenStreams(const QSet<QString>& ids) override { screens = ids; }
  void setCaptionLayers(bool has) override { captions = has; }
  bool broadcastActive() override { return broadcast; }
  bool virtualCameraSending() override { return vcamSending; }
  WatchState virtualCameraWatched() override { return watched; }
  double remoteLastThumb() override { return lastThumb; }
  bool studioWindowVisible() override { return windowVisible; }
  bool isRecording() override { return recording; }
  bool guestReturnBusy() override { return guestBusy; }
  void startDriver(const QString& kind) override { started.push_back(kind); }
  void stopDriver(const QString& kind) override { stopped.push_back(kind); }
  bool goProCredentialsStored() override { return goProStored; }
  bool instaStateStored() override { return false; }
  void saveWiFiNetwork(const QString& name, const QString& password) override { savedNetworks.push_back({name, password}); }
  int giveDriversWiFi(const QString& kind, const QString&, const QString&) override { return driversTakingWiFi.value(kind); }
  void startTestPattern(const QString& id, const QString& title, const QString& subtitle, double hue) override {
    patterns.insert(id, {title, subtitle, hue});
    ++patternStarts;
  }
  void stopTestPattern(const QString& id) override {
    patterns.remove(id);
    patternPeriods.remove(id);
  }
  void setTestPatternPeriod(const QString& id, double seconds) override { patternPeriods.insert(id, seconds); }
  QString formatClock(const QString& pattern, const QDateTime&) override { return clockText.value_or(pattern); }
  std::array<double, 4> measureText(const QString& text, const TextStyle& style, double maxWidth) override {
    // By default the measure of a text that fits textLayer()'s frame, so that
    // the upkeep leaves fixture scenes alone.
    return measure ? measure(text, style, maxWidth) : std::array<double, 4>{566.32, 0, 88, 10};
  }

  std::vector<TransitionStyle> kits;
  bool soundOn = true;
  std::vector<std::pair<QString, float>> played;
  bool armedForTransition = false;
  QHash<const void*, int> resets;
  QHash<const void*, int> primes;
  QSet<QString> screens;
  std::optional<bool> captions;
  bool broadcast = false;
  bool vcamSending = false;
  WatchState watched = WatchState::no;
  double lastThumb = -100;
  bool windowVisible = true;
  bool recording = false;
  bool guestBusy = false;
  std::vector<QString> started;
  std::vector<QString> stopped;
  bool goProStored = false;
  std::vector<std::pair<QString, QString>> savedNetworks;
  QHash<QString, int> driversTakingWiFi;
  struct Pattern {
    QString title, subtitle;
    double hue = 0;
  };
  QHash<QString, Pattern> patterns;  // running ones
  QHash<QString, double> patternPeriods;  // of running ones, when set after their start
  int patternStarts = 0;
  std::optional<QString> clockText;
  std::function<std::array<double, 4>(const QString&, const TextStyle&, double)> measure;
};

class FakeCameras final : public CameraProvider {
 public:
  std::vector<CameraDevice> devices(bool) override { return connected; }
  CameraSourceStatus status(const QString& id) override { return statuses.value(id); }
  void activate(const std::vector<CameraDevice>& devices) override { activated.push_back(devices); }
  std::optional<CameraLiveFormat> liveFormat(const QString& id) override {
    if (formats.contains(id)) return formats.value(id);
    return std::nullopt;
  }
  CameraAccess access() override { return accessState; }
  void watch(std::function<void()> onChange) override { changed = std::move(onChange); }

  std::vector<CameraDevice> connected;
  QHash<QString, CameraSourceStatus> statuses;
  QHash<QString, CameraLiveFormat> formats;
  std::vector<std::vector<CameraDevice>> activated;
  CameraAccess accessState = CameraAccess::granted;
  std::function<void()> changed;
};

// A scene with the given layers.
StudioScene makeScene(const QString& name, std::vector<Layer> layers = {});
Layer sourceLayer(const QString& source, NRect frame = kWholeCanvas);
Layer textLayer(const QString& text, NRect frame = {0.1, 0.1, 0.3, 0.1});
QByteArray readFile(const QString& path);
// A BGRA picture of that size stored under `id`.
void putPicture(FrameStore& store, const QString& id, int width, int height);

class SwitcherTest : public ::testing::Test {
 protected:
  SwitcherTest();
  ~SwitcherTest() override;

  QString scenesPath() const { return dir.filePath(QStringLiteral("scenes.json")); }
  void writeScenes(const std::vector<StudioScene>& scenes);
  void writeScenesBytes(const QByteArray& bytes);
  // Starts the switcher and lets the first save run.
  Switcher& start();
  // Moves the clock to each due time in turn, so that every timer runs at its own time.
  void advance(double seconds) {
    const double target = clock.now() + seconds;
    while (auto due = timers.nextDue()) {
      if (*due > target) break;
      clock.set(std::max(*due, clock.now()));
      timers.runDue();
    }
    clock.set(target);
    timers.runDue();
  }
  std::vector<StudioScene> fileScenes() const;

  QTemporaryDir dir;
  FakeMediaClock clock{1000};
  std::unique_ptr<Defaults> defaults;
  FakeCompositor compositor;
  FrameEngineServices* compositorLink = nullptr;  // the engine instead of the fake
  FakeServices services;
  EditorServices editorServices;  // the null forms, which a test replaces with its fakes
  FakeCameras cameras;
  CameraProvider* cameraProvider = nullptr;  // a real provider instead of the fake
  ManualTimers timers;
  FrameStore frames;
  DataSources data{dir.filePath(QStringLiteral("datasources.json"))};
  std::unique_ptr<Switcher> switcher;
};

}  // namespace pellavo::test
