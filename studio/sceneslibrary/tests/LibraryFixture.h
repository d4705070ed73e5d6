#pragma once
// A real Switcher on a scene file of its own, a recording compositor, no
// cameras and manual timers on a fake clock, for the library's views.

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/CameraProvider.h"
#include "engine/switcher/FrameEngineServices.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/SwitcherServices.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QMimeData;

namespace pellavo {
class SceneLibraryCard;
}

namespace pellavo::test {

class NullCompositor final : public FrameEngineServices {
 public:
  void setState(const CompositorState&) override {}
  void setDemand(const CompositorDemand&) override {}
  void start() override {}
};

class QuietServices final : public SwitcherServices {
 public:
  bool studioWindowVisible() override { return true; }
};

StudioScene scene(const QString& name, const QStringList& layerNames = {});
// What the system drag would deliver over `card`: enter, then (optionally) drop.
void dragOver(SceneLibraryCard* card, const QMimeData& data, bool drop);

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest();
  ~LibraryTest() override;
  // Starts the switcher on these scenes (none: a first start with the default scenes).
  Switcher& start(const std::vector<StudioScene>& scenes = {});
  QStringList names() const;
  void hide(const StudioScene& scene);

  QTemporaryDir dir;
  FakeMediaClock clock{1000};
  std::unique_ptr<Defaults> defaults;
  NullCompositor compositor;
  QuietServices services;
  NoCameras cameras;
  ManualTimers timers;
  FrameStore frames;
  std::unique_ptr<Switcher> switcher;
};

}  // namespace pellavo::test
