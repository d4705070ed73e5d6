/*
 * Builds the context menu for a set of layer and group ids in two stages: ItemMenuFacts::of reads
 * the edited scene once, and makeItemMenu turns those facts into items. The facts fix which items
 * appear and how they are worded, while a chosen item works on the scene as it is at that moment.
 * Some items call an operation of the switcher after the targets have become its selection; the
 * others edit a copy of the scene and hand it back whole through updateScene.
 */
#include "studio/layers/ItemMenu.h"

#include "engine/frames/FrameStore.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>

#include <functional>

namespace pellavo {

ItemMenuFacts ItemMenuFacts::of(const std::optional<StudioScene>& scene, const QSet<QUuid>& targets,
                                const FrameStore& frames) {
  ItemMenuFacts f;
  if (targets.size() == 1) f.single = *targets.begin();
  if (!scene) return f;
  f.selected = scene->selectedLayerIDs(targets);
  for (const LayerGroup& g : scene->groups) f.groupTarget = f.groupTarget || targets.contains(g.id);
  for (const Layer& l : scene->layers) {
    if (!targets.contains(l.id)) continue;
    f.inGroup = f.inGroup || l.group.has_value();
    // The first target layer in scene order wins. Groups are asked further down only when no layer
    // was a target, so a mixed set takes its show and lock wording from a layer.
    if (!f.state) f.state = std::pair{l.visible, l.locked};
  }
  for (const LayerGroup& g : scene->groups)
    if (!f.state && targets.contains(g.id)) f.state = std::pair{g.visible, g.locked};
  for (const QUuid& id : f.selected)
    if (const Layer* l = scene->layerWithID(id); l && l->rotation) f.anyRotation = true;
  // The ratio needs a source that is not a screen capture and a latest frame with a buffer of
  // non-zero height, which also guards the division. A 1920 by 1080 frame gives about 1.78; any
  // failed step leaves the ratio empty and the menu omits the item.
  if (f.single)
    if (const Layer* l = scene->layerWithID(*f.single))
      if (const std::optional<QString> source = l->sourceID(); source && !l->isScreenCapture())
        if (const std::optional<FrameStore::Frame> frame = frames.latest(*source); frame && frame->buffer)
          if (frame->buffer->height() > 0)
            f.aspect = double(frame->buffer->width()) / double(frame->buffer->height());
  return f;
}

void endTextEditing(QWidget* widget) {
  if (!widget) return;
  QWidget* focus = widget->window()->focusWidget();
  // With no focus widget both casts give null, so nothing happens.
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) focus->clearFocus();
}

QMenu* makeItemMenu(Switcher& sw, const QSet<QUuid>& targets, QWidget* parent) {
  const ItemMenuFacts f = ItemMenuFacts::of(sw.editingScene(), targets, sw.frames());
  auto* menu = new QMenu(parent);
  QWidget* host = parent;
  Switcher* s = &sw;

  // The common first steps, then the item's own operation.
  const auto add = [&](const QString& title, const char* keys, std::function<void()> operation) {
    const QString text = keys ? title + QLatin1Char('\t') + QLatin1String(keys) : title;
    QAction* action = menu->addAction(text);
    // The lambda runs after this function has returned, so it holds copies and pointers, not the
    // local references. Text editing ends first, so that a pending rename is committed before the
    // selection changes and the operation runs.
    QObject::connect(action, &QAction::triggered, menu, [host, s, targets, operation] {
      endTextEditing(host);
      s->setSelection(targets);
      operation();
    });
    return action;
  };
  // Items that change the edited scene themselves.
  const auto change = [s](std::function<void(StudioScene&)> edit) {
    // Reads the scene when the item is chosen, not when the menu is built, so a change made while
    // the menu was open is not overwritten.
    return [s, edit] {
      std::optional<StudioScene> scene = s->editingScene();
      if (!scene) return;
      edit(*scene);
      s->sceneList().updateScene(*scene);
    };
  };

  if (f.single) {
    const QUuid id = *f.single;
    add(localized("Yeniden Adlandır"), nullptr, [s, id] { s->setRenamingLayerID(id); });
    menu->addSeparator();
  }
  add(localized("Kes"), "Ctrl+X", [s] { (void)s->cutSelection(); });
  add(localized("Kopyala"), "Ctrl+C", [s] { (void)s->copySelection(); });
  add(localized("Yapıştır"), "Ctrl+V", [s] { (void)s->pasteLayers(); });
  add(localized("Çoğalt"), "Ctrl+D", [s] { (void)s->duplicateSelection(); });
  menu->addSeparator();
  const bool onlyAGroup = f.single && f.groupTarget;
  if (!f.selected.empty() && !onlyAGroup) add(localized("Grupla"), "Ctrl+G", [s] { (void)s->groupSelection(); });
  // A group among the targets takes precedence: with a group and a grouped layer both targeted,
  // only the ungroup item appears.
  if (f.groupTarget)
    add(localized("Grubu Çöz"), "Shift+Ctrl+G", [s] { (void)s->ungroupSelection(); });
  else if (f.inGroup)
    add(localized("Gruptan Çıkar"), nullptr, [s] { (void)s->ungroupSelection(); });
  menu->addSeparator();
  add(localized("Öne Getir"), nullptr, change([targets](StudioScene& scene) { scene.moveToFrontOrBack(targets, true); }));
  add(localized("Arkaya Gönder"), nullptr,
      change([targets](StudioScene& scene) { scene.moveToFrontOrBack(targets, false); }));
  if (f.single && f.aspect) {
    const QUuid id = *f.single;
    const double aspect = *f.aspect;
    add(localized("Orijinal Orana Getir"), nullptr,
        change([id, aspect](StudioScene& scene) { scene.setLayerAspect(id, aspect); }));
  }
  menu->addSeparator();
  if (!f.selected.empty()) {
    add(localized("90° Sağa Döndür"), "Ctrl+R", [s] { (void)s->rotateSelectedLayers(true, 90); });
    add(localized("90° Sola Döndür"), "Ctrl+L", [s] { (void)s->rotateSelectedLayers(true, -90); });
    if (f.anyRotation) {
      const QSet<QUuid> straight(f.selected.begin(), f.selected.end());
      add(localized("Düz Getir"), nullptr, change([straight](StudioScene& scene) {
            for (Layer& l : scene.layers)
              if (straight.contains(l.id)) l.rotation.reset();
          }));
    }
    menu->addSeparator();
  }
  // The first target decides for all of them, and each is set to the same value instead of being
  // flipped. If the first is hidden and the second visible, the item offers to show and both end
  // up visible.
  const bool show = f.state && !f.state->first;
  add(show ? localized("Göster") : localized("Gizle"), nullptr, change([targets, show](StudioScene& scene) {
        for (Layer& l : scene.layers)
          if (targets.contains(l.id)) l.visible = show;
        for (LayerGroup& g : scene.groups)
          if (targets.contains(g.id)) g.visible = show;
      }));
  const bool unlock = f.state && f.state->second;
  add(unlock ? localized("Kilidi Aç") : localized("Kilitle"), nullptr, change([targets, unlock](StudioScene& scene) {
        for (Layer& l : scene.layers)
          if (targets.contains(l.id)) l.locked = !unlock;
        for (LayerGroup& g : scene.groups)
          if (targets.contains(g.id)) g.locked = !unlock;
      }));
  menu->addSeparator();
  QAction* remove = add(localized("Sil"), nullptr, [s] { (void)s->removeSelectedLayers(true); });
  remove->setProperty("destructive", true);
  return menu;
}

}  // namespace pellavo
