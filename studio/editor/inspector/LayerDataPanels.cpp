/*
 * Builds the inspector panel for a text, ticker, image, list or metric layer. The layer's kind
 * decides which editors are made, and each gets a binding that reads and writes just its part of
 * the layer. An edit travels through the binding to the switcher as a whole updated scene; the
 * switcher's scenesChanged signal then makes the panel refresh its editors, which read through the
 * same bindings. Bindings hold the layer's ID and not a pointer, so they look the layer up afresh
 * on each call.
 */
#include "studio/editor/inspector/LayerDataPanels.h"

#include "studio/editor/EditorServices.h"
#include "studio/editor/inspector/InspectorBlocks.h"
#include "studio/editor/inspector/TextBox.h"
#include "studio/editor/inspector/TextStyleEditor.h"
#include "studio/livedata/DataSources.h"
#include "studio/livedata/views/ImageSourceEditor.h"
#include "studio/livedata/views/ListEditor.h"
#include "studio/livedata/views/MetricEditor.h"
#include "studio/switcher/Switcher.h"
#include "support/Localized.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Reads and writes one part of one layer of the edited scene.
template <class Case, class T>
ValueBinding<T> layerBinding(Switcher& sw, const QUuid& layerID, T (*read)(const Case&), void (*write)(Case&, const T&)) {
  // A guarded pointer, so a binding that outlives the switcher reads a default value and writes
  // nothing.
  QPointer<Switcher> owner(&sw);
  ValueBinding<T> binding;
  // A missing scene, a deleted layer or a layer that is now of another kind all give T{}, so an
  // editor refreshed at such a moment still gets a value.
  binding.get = [owner, layerID, read] {
    const std::optional<StudioScene> scene = owner ? owner->editingScene() : std::nullopt;
    const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    const Case* c = layer ? layer->kind.as<Case>() : nullptr;
    return c ? read(*c) : T{};
  };
  binding.set = [owner, layerID, write](const T& value) {
    if (!owner) return;
    // The change is made on a fresh copy of the current scene, so edits made elsewhere since the
    // panel was built are kept when the copy is handed back.
    std::optional<StudioScene> scene = owner->editingScene();
    Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    Case* c = layer ? layer->kind.as<Case>() : nullptr;
    if (!c) return;
    const Case before = *c;
    write(*c, value);
    // Writing the value the layer already has must not count as an edit. Otherwise an editor that
    // writes back what a refresh gave it would cause another scene change, and with it another
    // refresh.
    if (*c == before) return;
    owner->updateScene(*scene);
  };
  return binding;
}

// A column of the panel's sections, following scene changes.
template <class Refresh>
QWidget* column(Switcher& sw, QWidget* parent, const char* name, Refresh refresh, std::initializer_list<QWidget*> parts) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (QWidget* part : parts) {
    // The parts are created without a parent; from here on the panel owns them and deletes them.
    part->setParent(panel);
    layout->addWidget(part);
  }
  // The panel is the connection's context, so the connection ends with it. That matters because
  // `refresh` holds plain pointers to editors that are deleted together with the panel.
  QObject::connect(&sw, &Switcher::scenesChanged, panel, refresh);
  return panel;
}

QWidget* section(const QString& title, std::initializer_list<QWidget*> parts) {
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  for (QWidget* part : parts) layout->addWidget(part);
  return new PanelSection(title, body);
}

// A cancelled panel gives an empty string. The chooser is looked up at each call, so one installed
// after the panel was built is still used.
QString oneImage() {
  const QStringList chosen = EditorServices::shared().images->chooseImage();
  return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace

QWidget* makeLiveDataLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent) {
  const std::optional<StudioScene> scene = sw.editingScene();
  // This pointer leads into the local copy of the scene and is good only until the function
  // returns, so the bindings below capture the ID instead.
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  if (!layer) return nullptr;
  DataSources& ds = DataSources::shared();
  if (layer->kind.is<LayerKind::Text>()) {
    // The text and style editors share one layer but write separate fields. As each write starts
    // from the current scene, changing the style keeps the text, and the other way round.
    auto* box = new TextBox(layerBinding<LayerKind::Text, QString>(
                                sw, layerID, [](const LayerKind::Text& t) { return t.text; },
                                [](LayerKind::Text& t, const QString& v) { t.text = v; }),
                            68, std::nullopt, ds);
    auto* style = new TextStyleEditor(layerBinding<LayerKind::Text, TextStyle>(
                                          sw, layerID, [](const LayerKind::Text& t) { return t.style; },
                                          [](LayerKind::Text& t, const TextStyle& v) { t.style = v; }),
                                      false);
    return column(sw, parent, "textLayerPanel", [box, style] {
      box->refresh();
      style->refresh();
    }, {section(localized("Metin"), {box}), section(localized("Tipografi"), {style})});
  }
  if (layer->kind.is<LayerKind::Ticker>()) {
    auto* box = new TextBox(layerBinding<LayerKind::Ticker, QString>(
                                sw, layerID,
                                [](const LayerKind::Ticker& t) {
                                  // The box shows one item per line: the items "a" and "b" become
                                  // "a", a line break and "b".
                                  QStringList lines;
                                  for (const QString& item : t.content.items) lines << item;
                                  return lines.join(QLatin1Char('\n'));
                                },
                                [](LayerKind::Ticker& t, const QString& v) {
                                  t.content.items.clear();
                                  // Empty lines are kept as items, so "a" with a line break after
                                  // it gives "a" and an empty item. Dropping them would remove a
                                  // newly typed line at the next refresh. Empty text gives one
                                  // empty item.
                                  for (const QString& line : v.split(QLatin1Char('\n'))) t.content.items.push_back(line);
                                }),
                            88, localized("Her satır ayrı bir cümle olarak kayar."), ds);
    return column(sw, parent, "tickerLayerPanel", [box] { box->refresh(); }, {section(localized("Kayan Yazı"), {box})});
  }
  if (layer->kind.is<LayerKind::Image>()) {
    auto* editor = new ImageSourceEditor(layerBinding<LayerKind::Image, QString>(
                                             sw, layerID, [](const LayerKind::Image& i) { return i.path; },
                                             [](LayerKind::Image& i, const QString& v) { i.path = v; }),
                                         ds, oneImage);
    return column(sw, parent, "imageLayerPanel", [editor] { editor->refresh(); }, {editor});
  }
  if (layer->kind.is<LayerKind::List>()) {
    auto* editor = new ListEditor(layerBinding<LayerKind::List, DataList>(
                                      sw, layerID, [](const LayerKind::List& l) { return l.list; },
                                      [](LayerKind::List& l, const DataList& v) { l.list = v; }),
                                  ds);
    return column(sw, parent, "listLayerPanel", [editor] { editor->refresh(); }, {editor});
  }
  if (layer->kind.is<LayerKind::Metric>()) {
    auto* editor = new MetricEditor(layerBinding<LayerKind::Metric, Metric>(
                                        sw, layerID, [](const LayerKind::Metric& m) { return m.metric; },
                                        [](LayerKind::Metric& m, const Metric& v) { m.metric = v; }),
                                    layerID, ds);
    return column(sw, parent, "metricLayerPanel", [editor] { editor->refresh(); }, {editor});
  }
  return nullptr;
}

}  // namespace pellavo
