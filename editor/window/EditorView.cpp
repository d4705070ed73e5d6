/*
 * Arranges the editor's library, viewer and inspector in a row above the timeline, under a bar of
 * commands, and ties that bar to the document, the export sheet and the shorts panel. relayout()
 * works out the geometry and keeps it in layout_, which painting uses for the cards behind the
 * panels and the two toggles use to know what is showing. Side panel widths live in the settings:
 * a resizer writes one, and the settings' change signal brings the new layout. Signals from the
 * document lead to refreshBar(), which can lay out again when the shorts button comes or goes.
 */
#include "editor/window/EditorView.h"
#include "editor/model/EditorUtilities.h"

#include "editor/document/EditorDocument.h"
#include "editor/inspector/EditorInspector.h"
#include "editor/player/EditorPlayer.h"
#include "editor/panels/EditorLibraryPanel.h"
#include "editor/panels/LibraryLists.h"
#include "editor/timeline/EditorTimelinePanel.h"
#include "editor/window/EditorViewerPanel.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/HeapPolicy.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "platform/gfx/ShortcutText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pellavo {

void PanelCard::paint(QPainter& p, const QRectF& r, const QColor& fill, bool dark) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(r, 12, 12);
  p.fillPath(path, fill);
  p.setPen(QPen(dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 18), 1));
  p.setBrush(Qt::NoBrush);
  // Drawn half a point in, with the radius cut to match, so the one-point outline stays inside the
  // card.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
  p.restore();
}

void Glass::paint(QPainter& p, const QRectF& r, bool dark) {
  // No backdrop blur here: the panel colour at 78 % stands for the material.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = r.height() / 2;
  QColor fill = dark ? QColor(0x1c, 0x1c, 0x1f) : QColor(0xf6, 0xf6, 0xf8);
  fill.setAlphaF(0.78);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  p.setPen(QPen(QColor(255, 255, 255, 31), 0.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
  p.restore();
}

namespace {

// The top bar's buttons: a symbol in a 30 × 26 frame, or a capsule with a text.
class EditorBarButton final : public QAbstractButton {
 public:
  // Which of symbol and text is empty picks one of three shapes, and paintEvent repeats the same
  // tests, so a new shape has to be added in both. The size is fixed here from the text given, so
  // a later setText would not widen the button.
  EditorBarButton(const QString& symbol, const QString& text, bool prominent, QWidget* parent)
      : QAbstractButton(parent), symbol_(symbol), prominent_(prominent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    if (!symbol_.isEmpty() && !text.isEmpty()) {  // a capsule with a symbol and a text
      const QFontMetrics fm(gfx::uiFont(12.5, gfx::UiWeight::medium));
      // Text, symbol, the gap of 6 between them and 12 at each end: a text of 80 with a symbol of
      // 16 makes 126.
      setFixedSize(int(std::ceil(fm.horizontalAdvance(text) + gfx::symbolBoxForText(12.5) + 6 + 24)), 28);
    } else if (symbol_.isEmpty()) {
      const QFontMetrics fm(gfx::uiFont(12.5, gfx::UiWeight::semibold));
      setFixedSize(fm.horizontalAdvance(text) + 28, 28);
    } else {
      setFixedSize(30, 26);
    }
  }
  void setHighlighted(bool on) {
    highlighted_ = on;
    update();
  }
  void setPaletteOf(PanelTones p) {
    palette_ = p;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    if (isDown()) {  // the press look: 95 %
      const QPointF c = r.center();
      // 0.475 is half of 0.95, so the shape shrinks around its centre: 30 wide becomes 28.5 while
      // the widget keeps its size.
      r = QRectF(c.x() - r.width() * 0.475, c.y() - r.height() * 0.475, r.width() * 0.95, r.height() * 0.95);
    }
    if (!symbol_.isEmpty() && !text().isEmpty()) {
      p.setPen(Qt::NoPen);
      p.setBrush(palette_.faint());
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
      const QColor ink = palette_.dark() ? QColor::fromRgbF(1, 1, 1, 0.96f) : QColor::fromRgbF(0, 0, 0, 0.9f);
      const double side = gfx::symbolBoxForText(12.5);
      // The end margins shrink with the pressed shape, from 12 to 11.4, so symbol and text move in
      // with it.
      const QRectF inner = r.adjusted(12 * r.width() / width(), 0, -12 * r.width() / width(), 0);
      gfx::drawSymbol(p, QRectF(inner.left(), r.center().y() - side / 2, side, side), symbol_, ink,
                      gfx::UiWeight::medium);
      p.setPen(ink);
      p.setFont(gfx::uiFont(12.5, gfx::UiWeight::medium));
      p.drawText(inner.adjusted(side + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
      return;
    }
    if (symbol_.isEmpty()) {
      const bool dark = palette_.dark();
      QColor fill = prominent_ ? (dark ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 235)) : palette_.faint();
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
      p.setPen(prominent_ ? (dark ? Qt::black : Qt::white) : palette_.text());
      p.setFont(gfx::uiFont(12.5, prominent_ ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
      p.drawText(r, Qt::AlignCenter, text());
      return;
    }
    if (highlighted_) {
      p.setPen(Qt::NoPen);
      p.setBrush(palette_.faint());
      p.drawRoundedRect(r, 6, 6);
    }
    // Disabled is tested first, so it wins over the highlight.
    const QColor ink = !isEnabled() ? palette_.disabled() : highlighted_ ? palette_.text() : palette_.dim();
    const double side = gfx::symbolBoxForText(13);
    gfx::drawSymbol(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), symbol_, ink,
                    gfx::UiWeight::medium);
  }

 private:
  QString symbol_;
  bool prominent_ = false;
  bool highlighted_ = false;
  PanelTones palette_;
};

}  // namespace

// Keeps no width of its own: it reads the current one through width and hands each new one to
// setWidth. The sign says which way widens the panel, +1 with the panel on the handle's left and
// -1 on its right. With -1, a pull of 30 to the left takes 272 to 302.
PanelResizer::PanelResizer(double lower, double upper, double sign, std::function<double()> width,
                           std::function<void(double)> setWidth, QWidget* parent)
    : QWidget(parent), lower_(lower), upper_(upper), sign_(sign), width_(std::move(width)), setWidth_(std::move(setWidth)) {
  setCursor(Qt::SizeHorCursor);
  setAttribute(Qt::WA_Hover);
}

void PanelResizer::paintEvent(QPaintEvent*) {
  // start_ keeps the grip visible through a drag even when the pointer has left the handle.
  if (!hovering_ && !start_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The theme is read from the palette, which EditorView::setDark sets and child widgets inherit,
  // so the handle needs no call of its own.
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  p.setBrush(dark ? QColor(255, 255, 255, 89) : QColor(0, 0, 0, 89));
  p.drawRoundedRect(QRectF(width() / 2.0 - 1, height() / 2.0 - 18, 2, 36), 1, 1);
}

void PanelResizer::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void PanelResizer::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void PanelResizer::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  // Global, because the handle moves along with the panel's edge and a position inside it would
  // shift during the drag.
  pressX_ = e->globalPosition().x();
}

void PanelResizer::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return;
  const double dx = e->globalPosition().x() - pressX_;
  if (!start_ && std::abs(dx) < 1) return;
  // The width is read once and later moves count from it, so running past a limit adds no offset:
  // from 400, a pull of 100 stops at 460, and easing back to 50 gives 450.
  if (!start_) start_ = width_();
  setWidth_(std::min(std::max(*start_ + dx * sign_, lower_), upper_));
  update();
}

void PanelResizer::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = false;
  start_.reset();
  update();
}

double EditorView::libraryWidth() const {
  return readSetting(windows_.defaults(), keys::editorLibraryWidth);
}

double EditorView::inspectorWidth() const {
  // The key is the scene editor's too; the video editor's inspector starts narrower than the row's width.
  return findSetting(windows_.defaults(), keys::editorInspectorWidth).value_or(272);
}

EditorView::EditorView(const VideoEditorWindows& windows, EditorDocument& doc, EditorPlayer& player,
                       EditorExportView::ChoosePath chooseExport, AudioCenter* audio, EditorEffects& effects,
                       InspectorFolds& folds, Switcher* studio, QWidget* parent)
    : QWidget(parent), windows_(windows), doc_(doc), player_(player), choose_(std::move(chooseExport)) {
  setObjectName(QStringLiteral("editorView"));
  auto* lib = new EditorBarButton(gfx::symbol("sidebar.left"), QString(), false, this);
  lib->setObjectName(QStringLiteral("libraryToggle"));
  lib->setToolTip(localized("Kütüphane"));
  libraryToggle_ = lib;
  auto* undo = new EditorBarButton(gfx::symbol("arrow.uturn.backward"), QString(), false, this);
  undo->setObjectName(QStringLiteral("undo"));
  undo->setToolTip(localized("Geri Al (%@)", linuxShortcutText(QStringLiteral("⌘Z"))));
  undo_ = undo;
  auto* redo = new EditorBarButton(gfx::symbol("arrow.uturn.forward"), QString(), false, this);
  redo->setObjectName(QStringLiteral("redo"));
  redo->setToolTip(localized("Yinele (%@)", linuxShortcutText(QStringLiteral("⇧⌘Z"))));
  redo_ = redo;
  auto* insp = new EditorBarButton(gfx::symbol("sidebar.right"), QString(), false, this);
  insp->setObjectName(QStringLiteral("inspectorToggle"));
  insp->setToolTip(localized("Denetçi"));
  inspectorToggle_ = insp;
  auto* exp = new EditorBarButton(QString(), localized("Dışa Aktar"), true, this);
  exp->setObjectName(QStringLiteral("export"));
  exp->setToolTip(localized("Videoyu dışa aktar (%@)", linuxShortcutText(QStringLiteral("⌘E"))));
  export_button_ = exp;
  auto* shorts = new EditorBarButton(gfx::symbol("rectangle.portrait.on.rectangle.portrait"), localized("Kısa Videolar"),
                                     false, this);
  shorts->setObjectName(QStringLiteral("shorts"));
  shorts->setToolTip(
      localized("Kaydın öne çıkan anlarını bulur ve dikey kısa videolar yapar (Shorts, TikTok, Reels)."));
  shorts_ = shorts;
  title_ = new QLabel(this);
  title_->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  info_ = new QLabel(this);
  info_->setObjectName(QStringLiteral("info"));
  info_->setFont(gfx::uiFont(11));

  library_ = new EditorLibraryPanel(doc_, palette_, effects, effects.items(), requests_, this);
  inspector_ = new EditorInspector(doc_, palette_, notices_, folds, studio, this);
  viewer_ = new EditorViewerPanel(doc_, player_, audio, this);
  timeline_ = new EditorTimelinePanel(doc_, &player_, effects, this);
  // Made after the panels so that it lies above them, since its grab zone overlaps their edges.
  // The lower limits here, 220 and 240 for the inspector, are the same as the minimums in
  // relayout(), and have to change together.
  libraryResizer_ = new PanelResizer(
      220, 460, +1, [this] { return libraryWidth(); },
      [this](double w) { (void)writeSetting(windows_.defaults(), keys::editorLibraryWidth, w); },
      this);
  libraryResizer_->setObjectName(QStringLiteral("libraryResizer"));
  inspectorResizer_ = new PanelResizer(
      240, 460, -1, [this] { return inspectorWidth(); },
      [this](double w) { (void)writeSetting(windows_.defaults(), keys::editorInspectorWidth, w); },
      this);
  inspectorResizer_->setObjectName(QStringLiteral("inspectorResizer"));

  connect(lib, &QAbstractButton::clicked, this, [this] {
    // Flips what is showing, not the stored choice, which is empty until the first click. In a
    // window 1300 wide the library shows by default, so the first click stores false, and from
    // then on the window's width no longer decides.
    showLibrary_ = !layout_.libraryShown;
    relayout();
  });
  connect(insp, &QAbstractButton::clicked, this, [this] {
    showInspector_ = !layout_.inspectorShown;
    relayout();
  });
  connect(undo, &QAbstractButton::clicked, &doc_, [doc = &doc_] { doc->history().undo(); });
  connect(redo, &QAbstractButton::clicked, &doc_, [doc = &doc_] { doc->history().redo(); });
  connect(exp, &QAbstractButton::clicked, this, &EditorView::openExport);
  // A notice names the document it is meant for, and the handlers here act only when that is this
  // view's own.
  connect(&notices_, &EditorNotices::exportAsked, this, [this](EditorDocument* d) {
    if (d == &doc_) openExport();
  });
  connect(shorts, &QAbstractButton::clicked, this, [this] { emit notices_.shorts(&doc_); });
  connect(&notices_, &EditorNotices::shorts, this, [this](EditorDocument* d) {
    if (d == &doc_) openShorts();
  });
  connect(&notices_, &EditorNotices::fit, this, [this](EditorDocument* d) {
    if (d == &doc_) timeline_->fit();
  });
  // The timeline's music import serves both the notice and the library's sound list.
  connect(&notices_, &EditorNotices::importAudio, this, [this](EditorDocument* d) {
    if (d == &doc_) timeline_->importAudio();
  });
  connect(&requests_, &EditorLibraryRequests::importAudio, this, [this](EditorDocument* d) {
    if (d == &doc_) timeline_->importAudio();
  });
  // The widths are shared by every editor window: one window's drag moves the others' panels too.
  connect(&windows_.defaults(), &Defaults::changed, this, [this](const QString& key) {
    if (keys::editorLibraryWidth.is(key) || keys::editorInspectorWidth.is(key)) relayout();
  });
  connect(&doc_, &EditorDocument::historyChanged, this, &EditorView::refreshBar);
  connect(&doc_, &EditorDocument::timelineChanged, this, &EditorView::refreshBar);
  connect(&doc_, &EditorDocument::formatChanged, this, &EditorView::refreshBar);
  // Comes after the panels and buttons are made, because setDark reaches into each of them, and it
  // replaces the tones they were built with.
  setDark(true);
  refreshBar();
}

EditorView::~EditorView() {
  // The sheet was built with export_, a member, and members end before QWidget deletes its
  // children, so it has to go first. The pointer is null if no sheet was opened, which delete
  // accepts.
  delete sheet_.data();
  delete viewer_;
  delete timeline_;
  // They hold this view's notices and requests, which end with its members, before its children.
  delete inspector_;
  delete library_;
}

void EditorView::setDark(bool dark) {
  // Set first, because the colours read below follow from it.
  palette_.appearance = dark ? Appearance::dark : Appearance::light;
  // The studio's own controls in the panels (sliders, switches) draw in the window's appearance.
  if (QWidget* w = window(); w != this) setWindowAppearance(w, dark ? Appearance::dark : Appearance::light);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, palette_.window());
  pal.setColor(QPalette::WindowText, palette_.text());
  setPalette(pal);
  // The cast holds because the constructor makes all six as EditorBarButton.
  for (QAbstractButton* b : {libraryToggle_, undo_, redo_, inspectorToggle_, export_button_, shorts_})
    static_cast<EditorBarButton*>(b)->setPaletteOf(palette_);
  QPalette dim = pal;
  dim.setColor(QPalette::WindowText, palette_.dim());
  info_->setPalette(dim);
  library_->setDark(dark);
  inspector_->setPaletteOf(palette_);
  viewer_->setPaletteOf(palette_);
  timeline_->setDark(dark);
  update();
}

void EditorView::refreshShortsButton() {
  const auto& canFind = windows_.services().canFindShorts;
  const bool shown = canFind && canFind(doc_);
  // isHidden tells whether the button itself was hidden. isVisible would also be false while the
  // window is not on screen yet, and the comparison would then see a change that is none. The
  // layout runs only on a real change, since the buttons to the left move to fill or make the gap.
  if (shown != !shorts_->isHidden()) {
    shorts_->setVisible(shown);
    relayout();
  }
}

void EditorView::openShorts() {
  if (shortsPanel_) {
    shortsPanel_->raise();
    return;
  }
  const auto& make = windows_.services().shortsPanel;
  if (!make) return;
  // The panel keeps the callback, so it holds a guarded pointer and does nothing once this view is
  // gone.
  QPointer<EditorView> self(this);
  shortsPanel_ = make(doc_, player_, palette_, [self] {
    if (self) self->closeShorts();
  }, this);
  if (!shortsPanel_) return;
  shortsPanel_->setObjectName(QStringLiteral("shortsPanel"));
  shortsPanel_->setGeometry(rect());
  shortsPanel_->show();
  shortsPanel_->raise();
  shortsPanel_->setFocus();
}

void EditorView::closeShorts() {
  if (QWidget* panel = shortsPanel_.data()) {
    // Cleared at once, so openShorts() can make a new panel while the old one still waits to be
    // deleted.
    shortsPanel_.clear();
    panel->hide();
    // What its preview and results held goes back once the panel and its children are gone.
    connect(panel, &QObject::destroyed, qApp, [] { QTimer::singleShot(0, qApp, [] { returnFreedMemorySoon(); }); });
    // Deleted later, not here, because the panel itself can be the caller through its close
    // callback.
    panel->deleteLater();
  }
}

void EditorView::refreshBar() {
  refreshShortsButton();
  undo_->setEnabled(doc_.history().canUndo());
  redo_->setEnabled(doc_.history().canRedo());
  title_->setText(doc_.projectTitle());
  const QString time = editorTimecode(doc_.duration(), doc_.fps()).chopped(3);
  // The rate is rounded for display only: 29.97 reads as 30 fps.
  info_->setText(QStringLiteral("%1 · %2×%3 · %4 fps")
                     .arg(time)
                     .arg(doc_.output().width())
                     .arg(doc_.output().height())
                     .arg(std::lround(doc_.fps())));
  update();
}

void EditorView::openExport() {
  // The sheet is made on first use and shown again afterwards. export_ belongs to the view, so the
  // export's state does not depend on the sheet's life.
  if (!sheet_) {
    sheet_ = new EditorExportView(doc_, export_, choose_, this);
    sheet_->setObjectName(QStringLiteral("exportSheet"));
  }
  sheet_->show();
  sheet_->raise();
  sheet_->activateWindow();
}

// True only before an export starts: a visible sheet whose export is running or finished does not
// count.
bool EditorView::exportSheetShown() const {
  return sheet_ && sheet_->isVisible() && !export_.running() && !export_.finished();
}

void EditorView::resizeEvent(QResizeEvent*) { relayout(); }

void EditorView::relayout() {
  const double W = width(), H = height(), gap = kGap;
  Layout l;
  // Width decides only for a panel whose toggle has not been used.
  const bool wide = W >= 1240;
  l.libraryShown = showLibrary_.value_or(wide);
  l.inspectorShown = showInspector_.value_or(wide);
  const double avail = std::max(W - 420 - 4 * gap, 0.0);
  // avail is what the side panels may share once the viewer has its 420 and the gaps are taken.
  // The library chooses first but leaves 240 for a shown inspector: with 700 to share and a
  // library set to 460, the inspector gets 240 even if set to 272. In a narrow window the minimums
  // of 220 and 240 win and the viewer gives up width. The stored widths stay as they are and
  // return when there is room.
  const double libW = std::min(libraryWidth(), std::max(220.0, avail - (l.inspectorShown ? 240 : 0)));
  const double inspW = std::min(inspectorWidth(), std::max(240.0, avail - (l.libraryShown ? libW : 0)));
  // The timeline takes the height it asks for, at least 196, up to a cap of 42 % of the window
  // held between 250 and 400: a height of 800 caps it at 336, 500 at 250 and 1000 at 400.
  const double timelineH = std::min(std::max(EditorTimelinePanel::idealHeight(doc_), 196.0),
                                    std::max(std::min(0.42 * H, 400.0), 250.0));
  l.topBar = QRectF(0, 0, W, kTopBar);
  const double top = kTopBar, bottom = H - gap;
  l.timeline = QRectF(gap, bottom - timelineH, W - 2 * gap, timelineH);
  const double rowBottom = l.timeline.top() - gap;
  double x = gap;
  if (l.libraryShown) {
    l.library = QRectF(x, top, libW, rowBottom - top);
    x += libW + gap;
  }
  double right = W - gap;
  if (l.inspectorShown) {
    l.inspector = QRectF(right - inspW, top, inspW, rowBottom - top);
    right -= inspW + gap;
  }
  l.viewer = QRectF(x, top, std::max(right - x, 0.0), rowBottom - top);
  // Stored before the widgets are placed, so painting and the toggles work from the same
  // rectangles.
  layout_ = l;

  library_->setVisible(l.libraryShown);
  library_->setGeometry(l.library.toRect());
  libraryResizer_->setVisible(l.libraryShown);
  // Covers the gap between the cards and reaches kGrab into both neighbours, which makes a narrow
  // gap easier to catch.
  libraryResizer_->setGeometry(QRectF(l.library.right() - PanelResizer::kGrab, top, gap + 2 * PanelResizer::kGrab,
                                      l.library.height()).toRect());
  inspector_->setVisible(l.inspectorShown);
  // Inside the card's rounded corners.
  inspector_->setGeometry(l.inspector.adjusted(1, 4, -1, -4).toRect());
  inspectorResizer_->setVisible(l.inspectorShown);
  inspectorResizer_->setGeometry(QRectF(l.inspector.left() - gap - PanelResizer::kGrab, top,
                                        gap + 2 * PanelResizer::kGrab, l.inspector.height()).toRect());
  // One point in on each side, so the card's outline, painted by this view underneath, stays
  // visible around the panel.
  viewer_->setGeometry(l.viewer.adjusted(1, 1, -1, -1).toRect());
  timeline_->setGeometry(l.timeline.adjusted(1, 1, -1, -4).toRect());

  // Top bar: room for the window's buttons, then the toggles and the title; the commands at the right.
  const int mid = kTopBar / 2;
  int left = 14 + 66;
  libraryToggle_->move(left, mid - libraryToggle_->height() / 2);
  left += libraryToggle_->width() + 12;
  // The commands are placed from the right edge inwards, each taking 12 and its own width off
  // rightX, so the order of these blocks is their order on screen. A hidden shorts button takes no
  // room, and the inspector toggle then sits next to export.
  int rightX = int(W) - 12;
  rightX -= export_button_->width();
  export_button_->move(rightX, mid - export_button_->height() / 2);
  if (!shorts_->isHidden()) {
    rightX -= 12 + shorts_->width();
    shorts_->move(rightX, mid - shorts_->height() / 2);
  }
  rightX -= 12 + inspectorToggle_->width();
  inspectorToggle_->move(rightX, mid - inspectorToggle_->height() / 2);
  rightX -= 12 + redo_->width();
  redo_->move(rightX, mid - redo_->height() / 2);
  rightX -= 12 + undo_->width();
  undo_->move(rightX, mid - undo_->height() / 2);
  // The title gets what is left up to 10 before undo, and zero rather than a negative width in a
  // narrow window.
  const int titleW = std::max(rightX - 10 - left, 0);
  title_->setGeometry(left, mid - 17, titleW, 18);
  info_->setGeometry(left, mid + 1, titleW, 15);
  static_cast<EditorBarButton*>(libraryToggle_)->setHighlighted(l.libraryShown);
  static_cast<EditorBarButton*>(inspectorToggle_)->setHighlighted(l.inspectorShown);
  // The open shorts panel covers the whole view, so it has to follow each new size.
  if (shortsPanel_) shortsPanel_->setGeometry(rect());
  update();
}

// The cards lie behind the child panels. A side panel that is not shown has an empty rectangle in
// layout_, so its card is skipped, while viewer and timeline are painted every time.
void EditorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette_.window());
  if (layout_.libraryShown) PanelCard::paint(p, layout_.library, palette_.sidePanel(), palette_.dark());
  PanelCard::paint(p, layout_.viewer, palette_.viewerPanel(), palette_.dark());
  if (layout_.inspectorShown) PanelCard::paint(p, layout_.inspector, palette_.sidePanel(), palette_.dark());
  PanelCard::paint(p, layout_.timeline, palette_.timelinePanel(), palette_.dark());
}

}  // namespace pellavo
