/*
 * Puts an editor canvas on a switcher started from one written scene and drives it with synthetic
 * mouse events. A test calls open() first, since the other helpers read the canvas or the scene it
 * sets up. The canvas edits through a binding into the switcher's scene list, which counts its
 * writes, so a test can check both the resulting scene and how often a gesture stored it.
 */
#pragma once
// A canvas over a real switcher on fakes, and pointer input sent as the
// window system would: press, moves with the button held, release, double click.

#include "studio/sceneeditor/canvas/EditorCanvas.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/SettleMotions.h"

#include <QApplication>
#include <QMouseEvent>

#include <memory>

namespace pellavo::test {

class CanvasTest : public SwitcherTest {
 protected:
  Switcher& open(StudioScene scene, QSize area = {942, 700}) {
    sceneID = scene.id;
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    EditorCanvas::Binding binding;
    binding.get = [this] { return switcher->sceneList().sceneWithID(sceneID); };
    binding.set = [this](const StudioScene& next) {
      ++writes;
      switcher->sceneList().updateScene(next);
    };
    canvas = std::make_unique<EditorCanvas>(s, data, std::move(binding), nullptr);
    canvas->resize(area);
    canvas->show();
    QApplication::processEvents();
    return s;
  }
  // The canvas goes before the base class tears down the switcher that its binding reaches
  // through.
  ~CanvasTest() override { canvas.reset(); }

  StudioScene scene() const { return *switcher->sceneList().sceneWithID(sceneID); }
  // The reference points into a static copy that the next call replaces, so read or copy one layer
  // before asking for another.
  const Layer& layer(const QString& name) const {
    static StudioScene kept;
    kept = scene();
    for (const Layer& l : kept.layers)
      if (l.name == name) return l;
    ADD_FAILURE() << "no layer " << name.toStdString();
    return kept.layers.front();
  }
  // A point given in canvas fractions, in the canvas widget's coordinates.
  QPointF at(double fx, double fy) const {
    const QRectF c = canvas->canvasRect();
    return {c.left() + fx * c.width(), c.top() + fy * c.height()};
  }
  QPointF centreOf(const QString& name) const {
    const NRect f = layer(name).frame;
    return at(f.x + f.w / 2, f.y + f.h / 2);
  }

  void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
    // A move has no causing button; the held one travels in buttons alone.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, canvas->mapToGlobal(p), button, buttons, mods);
    QApplication::sendEvent(canvas.get(), &event);
  }
  void press(QPointF p, Qt::KeyboardModifiers mods = {}) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, mods); }
  void moveTo(QPointF p) { send(QEvent::MouseMove, p, Qt::LeftButton); }
  void release(QPointF p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }
  void click(QPointF p, Qt::KeyboardModifiers mods = {}) {
    press(p, mods);
    release(p);
  }
  void doubleClick(QPointF p, Qt::KeyboardModifiers mods = {}) {
    click(p, mods);
    send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, mods);
    release(p);
  }
  // The modifiers go with the press alone; both moves and the release carry none.
  void dragBy(QPointF from, QPointF by, Qt::KeyboardModifiers mods = {}) {
    press(from, mods);
    moveTo(from + by / 2);
    moveTo(from + by);
    release(from + by);
  }

  QUuid sceneID;
  std::unique_ptr<EditorCanvas> canvas;
  int writes = 0;
};

}  // namespace pellavo::test
