#pragma once
// The layers list on a real switcher with one edited scene: A, B, C, D in
// scene order, B and C in group G (so the rows are D, G, C, B, A), and mouse
// input as the window system delivers it.

#include "studio/layers/LayerList.h"
#include "engine/switcher/tests/SwitcherFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace pellavo::test {

inline Layer shapeLayer(const QString& name) {
  return Layer::make(name, LayerKind::Shape{}, NRect{0.3, 0.3, 0.2, 0.2});
}

class LayersTest : public SwitcherTest {
 protected:
  // Opens `scene` in the editor (the ABCD scene when none is given).
  Switcher& open(std::optional<StudioScene> scene = std::nullopt) {
    if (!scene) {
      scene = makeScene("S", {shapeLayer("A"), shapeLayer("B"), shapeLayer("C"), shapeLayer("D")});
      scene->groups = {LayerGroup{QUuid::createUuid(), QStringLiteral("G"), true, false}};
      scene->layers[1].group = scene->groups[0].id;
      scene->layers[2].group = scene->groups[0].id;
    }
    for (const Layer& l : scene->layers) ids.insert(l.name, l.id);
    for (const LayerGroup& g : scene->groups) ids.insert(g.name, g.id);
    writeScenes({*scene});
    Switcher& s = start();
    s.setEditingSceneID(scene->id);
    advance(2);
    return s;
  }
  LayerList& showList() {
    list = std::make_unique<LayerList>(*switcher, nullptr);
    list->resize(240, list->sizeHint().height());
    list->show();
    QApplication::setActiveWindow(list.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
    return *list;
  }
  StudioScene scene() const { return *switcher->editingScene(); }
  // Layer names bottom to top, a member written "name/group".
  QStringList stack() const {
    QStringList out;
    const StudioScene s = scene();
    for (const Layer& l : s.layers) {
      const LayerGroup* g = s.groupWithID(l.group);
      out << (g ? l.name + QLatin1Char('/') + g->name : l.name);
    }
    return out;
  }
  QStringList rowNames() const {
    QStringList out;
    const StudioScene s = scene();
    for (const LayerRow& r : list->rows()) {
      if (r.isGroup) out << s.groupWithID(r.id)->name;
      else out << s.layerWithID(r.id)->name;
    }
    return out;
  }
  int rowIndex(const QString& name) const {
    const std::vector<LayerRow> rows = list->rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == ids.value(name)) return int(i);
    ADD_FAILURE() << "no row " << name.toStdString();
    return -1;
  }
  // Centre of a row's name, in the widget.
  QPointF rowPoint(const QString& name) const { return list->rowRect(rowIndex(name)).center() - QPointF(40, 0); }

  void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, at, list->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(list.get(), &event);
  }
  void click(QPointF at, Qt::KeyboardModifiers modifiers = {}) {
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
  }
  void doubleClick(QPointF at) {
    click(at);
    mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // Presses on the row and moves to `to` (in the rows' own coordinates) in two steps, without releasing.
  void dragTo(const QString& row, QPointF to) {
    const QPointF from = rowPoint(row);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPointF(0, 6), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, LayerList::fromRows(to), Qt::NoButton, Qt::LeftButton);
  }
  void release(QPointF to) { mouse(QEvent::MouseButtonRelease, LayerList::fromRows(to), Qt::LeftButton, Qt::NoButton); }

  QHash<QString, QUuid> ids;
  std::unique_ptr<LayerList> list;
};

}  // namespace pellavo::test
