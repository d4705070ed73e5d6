/*
 * Builds the scenes, layers and pictures the switcher tests use and assembles a switcher over the
 * fixture's fakes. A test writes its scene file and adjusts the fakes first, then calls start(),
 * which hands their addresses to the new switcher. What the switcher saves goes to the same file,
 * and fileScenes() reads it back.
 */
#include "engine/switcher/tests/SwitcherFixture.h"

#include "platform/picture/PixelBuffer.h"
#include "engine/model/SceneJson.h"
#include "engine/scenes/ScenesFile.h"
#include "support/Localized.h"

#include <QFile>

namespace pellavo::test {

std::shared_ptr<KitTransitionVideo> fakeVideo() {
  // The one-byte allocation gives each live video its own address and is what the returned pointer
  // really owns. It may be compared and counted, never dereferenced.
  auto owner = std::make_shared<char>(0);
  return std::shared_ptr<KitTransitionVideo>(owner, reinterpret_cast<KitTransitionVideo*>(owner.get()));
}

StudioScene makeScene(const QString& name, std::vector<Layer> layers) {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = name;
  scene.layers = std::move(layers);
  return scene;
}

Layer sourceLayer(const QString& source, NRect frame) { return Layer::make(source, LayerKind::Source{source}, frame); }

Layer textLayer(const QString& text, NRect frame) {
  return Layer::make(text, LayerKind::Text{text, TextStyle{}}, frame);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putPicture(FrameStore& store, const QString& id, int width, int height) {
  store.put(PixelBuffer::make(width, height, PixelFormat::bgra), id);
}

SwitcherTest::SwitcherTest() {
  // The texts the cases check are the Turkish source texts.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
}

// Ends the switcher while the fakes, timers and defaults it points to still exist.
SwitcherTest::~SwitcherTest() { switcher.reset(); }

void SwitcherTest::writeScenes(const std::vector<StudioScene>& scenes) { ASSERT_TRUE(saveScenes(scenes, scenesPath()).ok()); }

void SwitcherTest::writeScenesBytes(const QByteArray& bytes) {
  QFile f(scenesPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

Switcher& SwitcherTest::start() {
  SwitcherSetup setup;
  // A test's own engine or camera provider is read only here, so it must be set before start().
  setup.compositor = compositorLink ? compositorLink : &compositor;
  setup.services = &services;
  setup.editor = &editorServices;
  setup.cameras = cameraProvider ? cameraProvider : &cameras;
  setup.timers = &timers;
  setup.frames = &frames;
  setup.scenesPath = scenesPath();
  setup.watchWindows = false;
  switcher = std::make_unique<Switcher>(*defaults, setup);
  advance(SceneList::kSaveDelay);
  return *switcher;
}

std::vector<StudioScene> SwitcherTest::fileScenes() const {
  auto scenes = decodeScenes(readFile(scenesPath()));
  // A file that is absent or does not decode gives an empty list, the same as a file without
  // scenes.
  return scenes ? *scenes : std::vector<StudioScene>{};
}

}  // namespace pellavo::test
