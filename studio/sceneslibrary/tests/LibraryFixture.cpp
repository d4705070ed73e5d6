/*
 * Builds scenes, starts a Switcher on them and plays drags onto cards for the library's tests. A
 * test hands its scenes to start(), which saves them in the fixture's temporary directory and
 * builds the Switcher on that path. names() and hide() go through that Switcher, so start() has to
 * run before either of them.
 */
#include "studio/sceneslibrary/tests/LibraryFixture.h"

#include "engine/scenes/ScenesFile.h"
#include "studio/sceneslibrary/SceneLibraryCard.h"
#include "studio/sceneslibrary/SceneSearch.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>

namespace pellavo::test {

StudioScene scene(const QString& name, const QStringList& layerNames) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = name;
  for (const QString& layer : layerNames)
    s.layers.push_back(Layer::make(layer, LayerKind::Shape{}, NRect{0.1, 0.1, 0.3, 0.3}));
  return s;
}

void dragOver(SceneLibraryCard* card, const QMimeData& data, bool drop) {
  const QPoint at(card->width() / 2, 10);
  QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(card, &enter);
  // The drop is sent even if the card refused the enter, so a refusal has to hold in the card's
  // drop handling too.
  if (drop) {
    QDropEvent dropped(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &dropped);
  }
}

LibraryTest::LibraryTest() {
  // The cases check the Turkish source texts.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  defaults = std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
}

// The Switcher was given the addresses of other fixture members, so it goes first, while they all
// still exist.
LibraryTest::~LibraryTest() { switcher.reset(); }

Switcher& LibraryTest::start(const std::vector<StudioScene>& scenes) {
  const QString path = dir.filePath(QStringLiteral("scenes.json"));
  // An empty list writes no file, which is what makes the Switcher see a first start.
  if (!scenes.empty()) {
    EXPECT_TRUE(saveScenes(scenes, path).ok());
  }
  SwitcherSetup setup;
  setup.compositor = &compositor;
  setup.services = &services;
  setup.cameras = &cameras;
  setup.timers = &timers;
  setup.frames = &frames;
  setup.scenesPath = path;
  setup.watchWindows = false;
  setup.flushOnQuit = false;
  switcher = std::make_unique<Switcher>(*defaults, setup);
  return *switcher;
}

QStringList LibraryTest::names() const {
  QStringList list;
  for (const StudioScene& s : switcher->sceneList().scenes()) list << s.name;
  return list;
}

void LibraryTest::hide(const StudioScene& s) { switcher->setStageHidden(stageKey(s.id), false); }

}  // namespace pellavo::test
