/*
 * Arranges the editor's panels around one edited scene and decides what is on screen. sync() looks
 * the scene up and shows the panels, the empty state or, when scenes exist but the edited one is
 * not found, a blank area until the first is picked; it then calls layoutColumns(), which places
 * the children by hand. The inspector reads and writes the stored scene, while the canvas goes
 * through canvasScene() and writeCanvasScene(), which convert in the tall layout. Which scene is
 * edited lives in the switcher, whose signal leads to editedSceneChanged().
 */
#include "studio/sceneeditor/shell/SceneEditorView.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorPanel.h"
#include "studio/widgets/color/RecentColors.h"
#include "engine/sceneedits/EditorServices.h"
#include "engine/sceneedits/EditorValues.h"
#include "studio/sceneeditor/EditorWindows.h"
#include "studio/sceneeditor/canvas/EditorCanvas.h"
#include "studio/sceneeditor/shell/InspectorColumn.h"
#include "studio/sceneeditor/shell/SceneEditorServices.h"
#include "studio/sceneeditor/shell/StandaloneEditorTopBar.h"
#include "studio/sceneeditor/toolbar/EditorToolbar.h"
#include "studio/sceneeditor/vertical/VerticalCards.h"
#include "studio/layers/LayersPanel.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelResizeHandle.h"
#include "studio/widgets/SolidButton.h"
#include "studio/navigation/Navigation.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "studio/sceneslibrary/TemplateGallery.h"
#include "engine/switcher/Switcher.h"
#include "engine/vertical/VerticalPlacement.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// The empty state: symbol, "Henüz Sahne Yok" and the button that opens the new-scene sheet.
class EmptyState : public QWidget {
 public:
  EmptyState(std::function<void()> create, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editorEmptyState"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    // The layout leaves room for the symbol and title above the button; paintEvent() draws them
    // there with the same sizes, so the two must change together.
    column->addSpacing(int(38 * 1.25));
    auto* button = new SolidButton(localized("Yeni Sahne Oluştur"), ControlSize::regular, this);
    button->setObjectName(QStringLiteral("createScene"));
    connect(button, &QAbstractButton::clicked, this, std::move(create));
    column->addSpacing(int(QFontMetricsF(gfx::uiFont(18, gfx::UiWeight::bold)).height()) + 14);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    button_ = button;
  }
  QAbstractButton* button() const { return button_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Palette::ink.of(this);
    const double side = 38 * 1.25;
    const double titleH = QFontMetricsF(gfx::uiFont(18, gfx::UiWeight::bold)).height();
    // Positions are counted upwards from the laid-out button. With its top at 300 and a title 22
    // high, the title starts at 264 and the symbol at 202.5.
    const double buttonTop = button_->geometry().top();
    const double titleTop = buttonTop - 14 - titleH;
    const double symbolTop = titleTop - 14 - side;
    gfx::drawSymbol(p, QRectF((width() - side) / 2, symbolTop, side, side), gfx::symbol("sparkles.rectangle.stack"),
                    ink, gfx::UiWeight::regular);
    p.setFont(gfx::uiFont(18, gfx::UiWeight::bold));
    p.setPen(ink);
    p.drawText(QRectF(0, titleTop, width(), titleH), Qt::AlignCenter, localized("Henüz Sahne Yok"));
  }

 private:
  QAbstractButton* button_;
};

// The new-scene sheet: a dimmed cover with the gallery in its middle; Escape and a click on the cover close it.
class Sheet : public QWidget {
 public:
  Sheet(QWidget* panel, std::function<void()> cancel, QWidget* parent)
      : QWidget(parent), panel_(panel), cancel_(std::move(cancel)) {
    setObjectName(QStringLiteral("templateSheet"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    panel_->setParent(this);
  }
  // Fills the parent and centres the panel at its preferred size, held at least 40 short of the
  // cover both ways. A panel wanting 900 by 800 in a 1120 by 700 editor gets 900 by 660 at (110,
  // 20).
  void place() {
    setGeometry(parentWidget()->rect());
    const QSize size = panel_->sizeHint().boundedTo(this->size() - QSize(40, 40));
    panel_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }

 protected:
  // Keys the gallery ignores pass up to this parent, so Escape can work while the gallery has the
  // focus.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) cancel_();
    else QWidget::keyPressEvent(event);
  }
  void mousePressEvent(QMouseEvent*) override { cancel_(); }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110)); }

 private:
  QWidget* panel_;
  std::function<void()> cancel_;
};

}  // namespace

// When no services are handed in, the initialiser of services_ fills ownServices_ and refers to
// it. This works because ownServices_ is declared first; swapped, its own initialisation would
// empty it again.
SceneEditorView::SceneEditorView(Switcher& sw, DataSources& data, bool embedded, QWidget* parent,
                                 SceneTemplateSource* templates, Defaults& defaults, SceneEditorServices* services)
    : QWidget(parent),
      sw_(sw),
      embedded_(embedded),
      defaults_(defaults),
      services_(services ? *services : *(ownServices_ = std::make_unique<SceneEditorServices>())) {
  setObjectName(QStringLiteral("sceneEditor"));
  // The recent colours of every colour field of the editor.
  auto* recents = new RecentColors(defaults_, this);
  if (!templates) ownTemplates_ = std::make_shared<SceneTemplateSource>();
  templates_ = templates ? templates : ownTemplates_.get();
  setMinimumSize(embedded_ ? QSize(700, 500) : QSize(1120, 700));
  if (!embedded_) topBar_ = new StandaloneEditorTopBar(sw_, templates_, this);
  layers_ = new LayersPanel(sw_, this);
  canvasArea_ = new QWidget(this);
  canvasArea_->setObjectName(QStringLiteral("canvasArea"));
  EditorCanvas::Binding binding;
  binding.get = [this] { return canvasScene(); };
  binding.set = [this](const StudioScene& s) { writeCanvasScene(s); };
  canvas_ = new EditorCanvas(sw_, data, std::move(binding), canvasArea_, &services_.canvas);
  formatSwitch_ = new EditorFormatSwitch(sw_, canvasArea_);
  toolbar_ = new EditorToolbar(sw_, data, services_.views, defaults_, canvasArea_);
  // Unlike the canvas, the inspector is given the stored scene in the tall layout too.
  inspector_ = new InspectorColumn(
      sw_, data, services_.views, defaults_, [this] { return editedScene(); },
      [this](const StudioScene& s) { writeScene(s); }, this);
  handle_ = new PanelResizeHandle([this] { return inspectorWidth(); }, [this](double w) { setInspectorWidth(w); },
                                  270, 460, keys::editorInspectorWidth.fallback, 1, this);
  empty_ = new EmptyState([this] { chooseTemplate(); }, this);
  if (uiSnapshotOptions().contains(QStringLiteral("colorpanel"))) colorDemo_ = new ColorPanelDemo(&sw_, recents, this);
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, &SceneEditorView::sync);
  connect(&sw_, &Switcher::editingSceneIDChanged, this, &SceneEditorView::editedSceneChanged);
  connect(&sw_, &Switcher::editVerticalChanged, this, [this] { placeCanvasChrome(); });
  // The toolbar's zoom slot may widen with the percentage.
  connect(&Navigation::of(sw_), &Navigation::canvasZoomChanged, this, [this] { placeCanvasChrome(); });
  connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
    if (keys::editorInspectorWidth.is(key)) layoutColumns();
  });
  sync();
}

SceneEditorView::~SceneEditorView() = default;

QSize SceneEditorView::minimumSizeHint() const { return embedded_ ? QSize(700, 500) : QSize(1120, 700); }

double SceneEditorView::inspectorWidth() const {
  return readSetting(defaults_, keys::editorInspectorWidth);
}

void SceneEditorView::setInspectorWidth(double width) {
  (void)writeSetting(defaults_, keys::editorInspectorWidth, width);
  layoutColumns();
}

std::optional<StudioScene> SceneEditorView::editedScene() const {
  return sw_.sceneList().sceneWithID(sw_.editingSceneID());
}

void SceneEditorView::writeScene(const StudioScene& scene) { sw_.sceneList().updateScene(scene); }

// In the tall layout the result is a derived copy, not the stored scene; what the canvas changes
// in it must go back through writeCanvasScene().
std::optional<StudioScene> SceneEditorView::canvasScene() const {
  std::optional<StudioScene> scene = editedScene();
  if (!scene || !sw_.editVertical()) return scene;
  return VerticalLayout::derive(*scene, sw_.editorServices().verticalStyle(), VerticalLayout::wholePicture, 0);
}

// A tall edit arrives as the derived scene. Storing that would replace the wide layout, so
// syncVerticalPlacement() carries it into a copy of the stored scene, and a copy that comes out
// equal is not written.
void SceneEditorView::writeCanvasScene(const StudioScene& scene) {
  if (!sw_.editVertical()) {
    writeScene(scene);
    return;
  }
  const std::optional<StudioScene> current = editedScene();
  if (!current) return;
  StudioScene wide = *current;
  syncVerticalPlacement(scene, wide, sw_.editorServices().verticalStyle());
  if (!(wide == *current)) writeScene(wide);
}

void SceneEditorView::sync() {
  const bool found = editedScene().has_value();
  const bool any = !sw_.sceneList().scenes().empty();
  empty_->setVisible(!any);
  layers_->setVisible(found);
  canvasArea_->setVisible(found);
  inspector_->setVisible(found);
  handle_->setVisible(found);
  if (topBar_) topBar_->setVisible(found);
  if (!found && any && isVisible()) {
    // An empty clear area that opens the first scene once it is on screen.
    QPointer<SceneEditorView> self(this);
    // Put off to the event loop because sync() can run inside a signal about this very state. By
    // then the view may be gone, a scene picked or the list emptied, hence the tests.
    QTimer::singleShot(0, this, [self] {
      if (!self || self->editedScene() || self->sw_.sceneList().scenes().empty()) return;
      self->sw_.setEditingSceneID(self->sw_.sceneList().scenes().front().id);
    });
  }
  layoutColumns();
  update();
}

// Selection, inline text and canvas view belong to the scene left behind, so they are reset, but
// only by an editor on screen and only for a different id. The reset comes before
// applyDirectives(), which may select a layer that it would otherwise clear.
void SceneEditorView::editedSceneChanged() {
  const std::optional<QUuid> id = sw_.editingSceneID();
  if (appeared_ && isVisible() && id != shownSceneID_) {
    sw_.setSelection({});
    Navigation::of(sw_).setInlineTextLayerID(std::nullopt);
    Navigation::of(sw_).resetCanvasView();
    shownSceneID_ = id;
    applyDirectives();
  }
  shownSceneID_ = id;
  sync();
}

// Columns stand side by side with one-pixel gaps, where paintEvent() draws the hairlines. With
// layers 240 and canvas 600 wide, the canvas starts at 241 and the inspector at 842, leaving 240
// and 841 for the lines. Visibility must be settled first, since a top bar that is not visible
// takes no height.
void SceneEditorView::layoutColumns() {
  int top = 0;
  if (topBar_ && topBar_->isVisible()) {
    topBar_->setGeometry(0, 0, width(), StandaloneEditorTopBar::kHeight);
    top = StandaloneEditorTopBar::kHeight + 1;
  }
  const EditorColumns c = editorColumnWidths(width(), inspectorWidth());
  const int h = height() - top;
  const int layersW = int(std::lround(c.layers));
  const int canvasW = int(std::lround(c.canvas));
  const int inspectorW = int(std::lround(c.inspector));
  layers_->setGeometry(0, top, layersW, h);
  canvasArea_->setGeometry(layersW + 1, top, canvasW, h);
  canvas_->setGeometry(canvasArea_->rect());
  // The area may have moved in the window without changing size.
  canvas_->publishGeometry();
  placeCanvasChrome();
  const int inspectorX = layersW + 1 + canvasW + 1;
  inspector_->setGeometry(inspectorX, top, inspectorW, h);
  // The handle lies over the hairline and the edges beside it.
  handle_->setGeometry(inspectorX - 1 - 4, top, 9, h);
  // It overlaps the canvas area and the inspector by four pixels each, so it must lie above them
  // to get the mouse there.
  handle_->raise();
  empty_->setGeometry(rect());
  if (colorDemo_) {
    colorDemo_->adjustSize();
    colorDemo_->move(width() - 380, 150);
    colorDemo_->raise();
  }
  // The member is typed as a plain widget, but chooseTemplate() is the one place that fills it,
  // with a Sheet, so the cast holds.
  if (sheet_) static_cast<Sheet*>(sheet_.data())->place();
  update();
}

// Kept apart from layoutColumns() because the size hints can change while the area does not. In an
// area 800 by 700, a toolbar of 400 by 44 sits at (200, 636).
void SceneEditorView::placeCanvasChrome() {
  const QSize switchSize = formatSwitch_->sizeHint();
  formatSwitch_->setGeometry((canvasArea_->width() - switchSize.width()) / 2, 10, switchSize.width(),
                             switchSize.height());
  formatSwitch_->raise();
  const QSize barSize = toolbar_->sizeHint();
  toolbar_->setGeometry((canvasArea_->width() - barSize.width()) / 2, canvasArea_->height() - 20 - barSize.height(),
                        barSize.width(), barSize.height());
  toolbar_->raise();
}

void SceneEditorView::chooseTemplate() {
  if (sheet_) return;
  auto* gallery = new TemplateGallery(
      sw_, *templates_, [this](QUuid id) { sw_.setEditingSceneID(id); }, [this] { closeTemplateSheet(); });
  gallery_ = gallery;
  // The sheet becomes the gallery's parent, so deleting the sheet later deletes both.
  auto* sheet = new Sheet(gallery, [this] { closeTemplateSheet(); }, this);
  sheet_ = sheet;
  sheet->place();
  sheet->show();
  sheet->raise();
  gallery->setFocus();
}

// Called from the gallery's callback and from the sheet's own key and mouse handlers, so the sheet
// is deleted later, not here. The pointers are cleared at once, which lets chooseTemplate() open a
// new sheet before the old one is destroyed.
void SceneEditorView::closeTemplateSheet() {
  if (sheet_) {
    sheet_->hide();
    sheet_->deleteLater();
  }
  sheet_ = nullptr;
  gallery_ = nullptr;
}

void SceneEditorView::applyDirectives() {
  const auto& options = uiSnapshotOptions();
  if (options.isEmpty()) return;
  // The timers below hang on the switcher and do not capture this view, so they may fire after it
  // is gone.
  Switcher* sw = &sw_;
  if (options.contains(QStringLiteral("motionplay")))
    QTimer::singleShot(1000, sw, [sw] { sw->playMotionPreview(30); });
  if (options.contains(QStringLiteral("select"))) {
    QString value = options.value(QStringLiteral("select"));
    if (value.startsWith(QLatin1Char('+'))) value.remove(0, 1);
    bool ok = false;
    const long long n = value.toLongLong(&ok);
    const std::optional<StudioScene> scene = sw_.sceneList().sceneWithID(sw_.editingSceneID());
    // Layers are counted from 1: both "3" and "+3" select scene->layers[2], while 0, a number past
    // the end or a word selects nothing.
    if (ok && scene && n >= 1 && n <= static_cast<long long>(scene->layers.size())) {
      sw_.selectLayer(scene->layers[size_t(n - 1)].id);
      if (options.contains(QStringLiteral("edittext"))) {
        std::optional<QUuid> single;
        if (sw_.selection().size() == 1) single = *sw_.selection().begin();
        QTimer::singleShot(2000, sw, [sw, single] { Navigation::of(*sw).setInlineTextLayerID(single); });
      }
    }
  }
}

void SceneEditorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  registerEditorWindow(window());
  shownSceneID_ = sw_.editingSceneID();
  if (!appeared_) {
    appeared_ = true;
    applyDirectives();
  }
  // Before the first show the top bar does not count as visible and gets no height, and sync()
  // picks no first scene; both are made good now.
  sync();
}

void SceneEditorView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Navigation::of(sw_).setInlineTextLayerID(std::nullopt);
}

void SceneEditorView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutColumns();
}

void SceneEditorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::window.in(a));
  // sync() shows and hides the panels together, so the layers panel stands for them all here.
  if (!layers_->isVisible()) return;
  const QColor line = Palette::track.in(a);
  if (topBar_ && topBar_->isVisible()) p.fillRect(QRect(0, StandaloneEditorTopBar::kHeight, width(), 1), line);
  p.fillRect(layers_->geometry(), Palette::raised.in(a));
  p.fillRect(inspector_->geometry(), Palette::raised.in(a));
  p.fillRect(QRect(layers_->geometry().right() + 1, layers_->y(), 1, layers_->height()), line);
  p.fillRect(QRect(inspector_->x() - 1, inspector_->y(), 1, inspector_->height()), line);
}

}  // namespace pellavo
