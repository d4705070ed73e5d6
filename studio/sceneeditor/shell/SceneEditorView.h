#pragma once
// The frame of the scene editor: the layers panel, the canvas and the
// inspector column side by side, the inspector widened or narrowed by its
// handle, and an empty state with the new-scene sheet when the studio has no
// scene. Shown inside the studio window while editing (embedded) and as the
// whole editor window (standalone, with its own top bar). It edits nothing
// itself: every panel writes whole scenes through the one binding it builds,
// which hands them to the switcher.

#include "studio/widgets/color/ColorPanel.h"
#include "engine/model/StudioScene.h"
#include "studio/sceneslibrary/TemplateGallery.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class DataSources;
class Defaults;
class EditorCanvas;
class EditorFormatSwitch;
class EditorToolbar;
class FrameStore;
class InspectorColumn;
class LayersPanel;
class PanelResizeHandle;
class SceneTemplateSource;
class StandaloneEditorTopBar;
class Switcher;
struct SceneEditorServices;

class SceneEditorView : public QWidget {
  Q_OBJECT
 public:
  // `data` is the live data store its canvas, toolbar and inspector read; `services` what it
  // reaches above it, the studio's (they outlive the view), or without them empty ones of its own.
  SceneEditorView(Switcher& sw, DataSources& data, bool embedded, QWidget* parent, SceneTemplateSource* templates,
                  Defaults& defaults, SceneEditorServices* services = nullptr);
  ~SceneEditorView() override;

  bool embedded() const { return embedded_; }
  // The stored width, as the user left it (not limited).
  double inspectorWidth() const;
  void setInspectorWidth(double width);

  // The scene binding every panel writes through.
  std::optional<StudioScene> editedScene() const;
  void writeScene(const StudioScene& scene);
  // The canvas' binding: the scene itself, or in the tall layout its 9:16 derivation.
  std::optional<StudioScene> canvasScene() const;
  void writeCanvasScene(const StudioScene& scene);

  LayersPanel* layersPanel() const { return layers_; }
  EditorCanvas* canvas() const { return canvas_; }
  EditorFormatSwitch* formatSwitch() const { return formatSwitch_; }
  EditorToolbar* toolbar() const { return toolbar_; }
  InspectorColumn* inspector() const { return inspector_; }
  PanelResizeHandle* resizeHandle() const { return handle_; }
  StandaloneEditorTopBar* topBar() const { return topBar_; }
  QWidget* emptyState() const { return empty_; }
  TemplateGallery* gallery() const { return gallery_; }
  ColorPanelDemo* colorPanelDemo() const { return colorDemo_; }
  // Opens the new-scene sheet (the empty state's button).
  void chooseTemplate();
  void closeTemplateSheet();

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void sync();
  void layoutColumns();
  void editedSceneChanged();
  void applyDirectives();
  // The wide/tall switch and the toolbar over the canvas.
  void placeCanvasChrome();

  Switcher& sw_;
  bool embedded_;
  Defaults& defaults_;
  std::shared_ptr<SceneTemplateSource> ownTemplates_;
  SceneTemplateSource* templates_;
  std::unique_ptr<SceneEditorServices> ownServices_;  // made when none is handed in
  SceneEditorServices& services_;
  StandaloneEditorTopBar* topBar_ = nullptr;
  LayersPanel* layers_;
  QWidget* canvasArea_;
  EditorCanvas* canvas_;
  EditorFormatSwitch* formatSwitch_;
  EditorToolbar* toolbar_;
  PanelResizeHandle* handle_;
  InspectorColumn* inspector_;
  QWidget* empty_;
  QPointer<QWidget> sheet_;
  QPointer<TemplateGallery> gallery_;
  QPointer<ColorPanelDemo> colorDemo_;
  std::optional<QUuid> shownSceneID_;
  bool appeared_ = false;
};

}  // namespace pellavo
