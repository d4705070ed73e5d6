/*
 * Builds the panel for a layer that shows a captured screen and writes a new pick back into the
 * edited scene. The layer is addressed by id and looked up afresh for each change, so no pointer
 * into a scene copy outlives its use. A click opens the picker, and its callback registers the
 * source and then edits the layer in two updates.
 */
#include "studio/editor/shell/ScreenLayerPanel.h"

#include "platform/gfx/UiFont.h"
#include "studio/editor/EditorServices.h"
#include "studio/editor/inspector/InspectorBlocks.h"
#include "studio/look/Palette.h"
#include "studio/look/SolidButton.h"
#include "studio/switcher/Switcher.h"
#include "support/Localized.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

std::optional<QString> screenSourceOf(const Switcher& sw, const QUuid& layerID) {
  const std::optional<StudioScene> scene = sw.editingScene();
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  if (!layer || !layer->isScreenCapture()) return std::nullopt;
  return layer->sourceID();
}

// The picked source is added first, then the layer shows it under its name.
void adoptPickedScreen(Switcher& sw, const QUuid& layerID, const ScreenSource& source) {
  EditorServices::shared().screens->add(source);
  std::optional<StudioScene> scene = sw.editingScene();
  Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  if (!layer) return;
  layer->kind = LayerKind::Source{source.id};
  sw.updateScene(*scene);
  // Read again after the first update, so the rename builds on what the switcher now holds and
  // stops if the layer has gone.
  scene = sw.editingScene();
  layer = scene ? scene->layerWithID(layerID) : nullptr;
  if (!layer) return;
  layer->name = source.name;
  sw.updateScene(*scene);
}

}  // namespace

QWidget* makeScreenLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent) {
  const std::optional<QString> sourceID = screenSourceOf(sw, layerID);
  if (!sourceID) return nullptr;
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("screenLayerPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* choose = new SolidButton(localized("Ekran veya Pencere Seç…"), ControlSize::small);
  choose->setObjectName(QStringLiteral("pickScreenButton"));
  // If the switcher is destroyed before the picker answers, this pointer is null and the pick is
  // dropped.
  QPointer<Switcher> owner(&sw);
  QObject::connect(choose, &QAbstractButton::clicked, panel, [owner, layerID, choose] {
    EditorServices::shared().screens->pick(choose->window(), [owner, layerID](const ScreenSource& source) {
      if (owner) adoptPickedScreen(*owner, layerID, source);
    });
  });
  auto* holder = new QWidget;
  auto* row = new QVBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(choose, 0, Qt::AlignLeft);
  column->addWidget(new PanelSection(localized("Ne Gösterilsin?"), holder, panel));
  // The cards are optional: with a null result the panel ends after the picker section.
  if (QWidget* cards = EditorServices::shared().screens->cards(*sourceID, panel)) column->addWidget(cards);
  return panel;
}

}  // namespace pellavo
