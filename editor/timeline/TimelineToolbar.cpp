/*
 * Builds the bar over the timeline, with its zoom slider, miniature of the edit and popup list of
 * keys. The document holds the state: clicks change it or run its operations, and its signals
 * bring the buttons, slider and miniature up to date through refresh or a repaint. Scrolling and
 * fitting go through optional callbacks of the viewport. Colours are pushed down from the bar with
 * setPaletteOf, and the positions of the bar's children are computed by hand in relayout, which
 * has to run again whenever the width or the silence button's visibility changes.
 */
#include "editor/timeline/TimelineToolbar.h"

#include "editor/document/EditorDocument.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/timeline/TimelineLanes.h"
#include "editor/timeline/TimelineViewport.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"
#include "platform/gfx/ShortcutText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

QColor normalFg(const PanelTones& p) { return p.dark() ? QColor::fromRgbF(1, 1, 1, 0.66f) : QColor::fromRgbF(0, 0, 0, 0.62f); }
QColor activeFg(const PanelTones& p) { return p.dark() ? QColor::fromRgbF(1, 1, 1, 0.96f) : QColor::fromRgbF(0, 0, 0, 0.9f); }
QColor groupFill(const PanelTones& p) {
  return p.dark() ? QColor::fromRgbF(1, 1, 1, 0.085f) : QColor::fromRgbF(0, 0, 0, 0.06f);
}
// In light panels the highlight is opaque white, so it stands out from the faint black group
// behind it.
QColor activeHighlight(const PanelTones& p) {
  return p.dark() ? QColor::fromRgbF(1, 1, 1, 0.17f) : QColor(Qt::white);
}

}  // namespace

TimelineBarButton::TimelineBarButton(const QString& symbol, Look look, QSize size, QWidget* parent)
    : PressButton(0.95, parent), symbol_(symbol), look_(look) {
  setFixedSize(size);
  setCursor(Qt::PointingHandCursor);
  // Without a focus policy a click leaves keyboard focus where it was, so keys keep going to the
  // same widget.
  setFocusPolicy(Qt::NoFocus);
}

void TimelineBarButton::setActive(bool active) {
  // The bar's refresh calls this on every document signal, so an unchanged state must not cost a
  // repaint.
  if (active == active_) return;
  active_ = active;
  update();
}

void TimelineBarButton::setPaletteOf(const PanelTones& p) {
  palette_ = p;
  update();
}

// An invalid tint, the default, hands the colour back to the palette.
void TimelineBarButton::setSymbol(const QString& symbol, QColor tint) {
  symbol_ = symbol;
  tint_ = tint;
  update();
}

void TimelineBarButton::paintLabel(QPainter& p, const QRectF& box) {
  p.setRenderHint(QPainter::Antialiasing);
  // Only tools and toggles get a background when active; for the other looks just the foreground
  // changes.
  if (active_ && (look_ == Look::tool || look_ == Look::toggle)) {
    const double r = look_ == Look::tool ? 5 : 6;
    p.setPen(Qt::NoPen);
    p.setBrush(activeHighlight(palette_));
    p.drawRoundedRect(box, r, r);
  }
  // A valid tint wins over both the active and the normal colour.
  QColor fg = tint_.isValid() ? tint_ : active_ ? activeFg(palette_) : normalFg(palette_);
  // Dimming multiplies the existing alpha, so the normal dark-panel 0.66 becomes about 0.30 and a
  // tint fades in the same proportion.
  if (!isEnabled()) fg.setAlphaF(fg.alphaF() * 0.45f);
  const double side = look_ == Look::plain ? 14 : 15;
  // The symbol is centred on the box: in a 30 by 22 box a side of 15 leaves 7.5 at the left and
  // 3.5 at the top.
  const QRectF icon(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  gfx::drawSymbol(p, icon, symbol_, fg, look_ == Look::toggle ? gfx::UiWeight::regular : gfx::UiWeight::medium);
}

// The silence cutter's button: its symbol (a spinner while it analyses) and its text.
class SilenceButton final : public PressButton {
 public:
  explicit SilenceButton(QWidget* parent) : PressButton(0.95, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setText(localized("Sessizlikleri Kes"));
    setToolTip(localized("Konuşmanın durduğu yerleri kısaltır (jump cut). Giriş-çıkış noktası ya da seçili klip varsa "
                         "yalnız orada; anlar ve yazıların altı kesilmez. Tek adımda geri alınır."));
    const QFontMetricsF fm(gfx::uiFont(11.5, gfx::UiWeight::medium));
    // Left padding, icon, gap, text and right padding, rounded up so the text is not cut: a text
    // 100.2 wide gives 138. paintLabel places its parts with the same numbers and the same font,
    // so both must change together.
    setFixedSize(int(std::ceil(9 + 14 + 5 + fm.horizontalAdvance(text()) + 9)), 26);
  }
  void setPaletteOf(const PanelTones& p) {
    palette_ = p;
    update();
  }
  // The button is disabled during the analysis, so a click cannot start a second one.
  void setAnalyzing(bool on) {
    analyzing_ = on;
    setEnabled(!on);
    update();
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(groupFill(palette_));
    p.drawRoundedRect(box, 7, 7);
    const QColor fg = normalFg(palette_);
    const QRectF icon(box.left() + 9, box.center().y() - 7, 14, 14);
    if (analyzing_) {
      p.setPen(QPen(fg, 1.6, Qt::SolidLine, Qt::RoundCap));
      // Qt counts arc angles in sixteenths of a degree and negative spans run clockwise: this
      // starts at the top and covers three quarters, leaving the upper left open. The inset keeps
      // the round pen inside the icon's square.
      p.drawArc(icon.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
    } else {
      gfx::drawSymbol(p, icon, gfx::symbol("waveform.path.badge.minus"), fg, gfx::UiWeight::medium);
    }
    p.setPen(fg);
    p.setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
    p.drawText(QRectF(icon.right() + 5, box.top(), box.right() - icon.right() - 5, box.height()),
               Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  PanelTones palette_;
  bool analyzing_ = false;
};

// Zoom.

ZoomControls::ZoomControls(EditorDocument& doc, TimelineViewport& viewport, QWidget* parent)
    : QWidget(parent), doc_(doc), viewport_(viewport) {
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("zoomSlider"));
  // The integer steps are only a fine grid over kSliderMin to kSliderMax; sliderToZoom turns such
  // a value into the zoom itself.
  slider_->setRange(0, kSteps);
  slider_->setFixedSize(96, 16);
  slider_->setFocusPolicy(Qt::NoFocus);
  slider_->setToolTip(localized("Yakınlaştır (%@ / %@, iki parmakla sıkıştır)", linuxShortcutText(QStringLiteral("⌘+")),
                                linuxShortcutText(QStringLiteral("⌘−"))));
  fit_ = new TimelineBarButton(gfx::symbol("arrow.left.and.right"), TimelineBarButton::Look::plain, QSize(24, 24), this);
  fit_->setObjectName(QStringLiteral("fit"));
  fit_->setToolTip(localized("Sığdır (%@)", linuxShortcutText(QStringLiteral("⇧Z"))));
  slider_->move(0, 4);
  fit_->move(96 + 8, 0);
  // The slider's 96, a gap of 8 and the button's 24 make 128, a fixed width the bar's relayout
  // counts on.
  setFixedSize(96 + 8 + 24, 24);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    const double value = timeline::kSliderMin + (timeline::kSliderMax - timeline::kSliderMin) * v / kSteps;
    const double z = timeline::sliderToZoom(value);
    // A position the current zoom already maps to changes nothing.
    if (std::lround((timeline::zoomToSlider(doc_.zoom()) - timeline::kSliderMin) /
                    (timeline::kSliderMax - timeline::kSliderMin) * kSteps) == v)
      return;
    // Reached only when the position stands for another step than the current zoom, so a zoom
    // lying between two steps is not replaced by its rounded neighbour.
    doc_.setZoom(z);
  });
  // fit is a callback that may be unset, in which case the click does nothing.
  connect(fit_, &QAbstractButton::clicked, this, [this] {
    if (viewport_.fit) viewport_.fit();
  });
  connect(&doc, &EditorDocument::viewChanged, this, &ZoomControls::refresh);
  refresh();
}

void ZoomControls::setPaletteOf(const PanelTones& p) {
  fit_->setPaletteOf(p);
  // A thin groove and a round knob in the panel's colours, not the platform's slider.
  const QColor groove = p.dark() ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 38);
  const QColor knob = p.dark() ? QColor(235, 235, 240) : QColor(255, 255, 255);
  const QColor rim = p.dark() ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 60);
  // The vertical margin of -4px lets the 12px knob reach past the 4px groove by (12 - 4) / 2 on
  // each side. HexArgb keeps the alpha of the colours, which the plain colour name would drop.
  slider_->setStyleSheet(
      QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                     "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -4px 0; border-radius: 6px;"
                     " background: %2; border: 1px solid %3; }")
          .arg(groove.name(QColor::HexArgb), knob.name(QColor::HexArgb), rim.name(QColor::HexArgb)));
}

// Puts the document's zoom back on the slider as the inverse of the valueChanged mapping; a value
// halfway through the slider range lands on step 5000. Signals stay blocked until the end of the
// function, since the rounded position would otherwise be sent on as if the user had moved the
// slider.
void ZoomControls::refresh() {
  const QSignalBlocker block(slider_);
  slider_->setValue(int(std::lround((timeline::zoomToSlider(doc_.zoom()) - timeline::kSliderMin) /
                                    (timeline::kSliderMax - timeline::kSliderMin) * kSteps)));
}

// Overview.

TimelineOverview::TimelineOverview(EditorDocument& doc, TimelineViewport& viewport, QWidget* parent)
    : QWidget(parent), doc_(doc), viewport_(viewport) {
  setObjectName(QStringLiteral("overview"));
  setFixedHeight(16);
  // The same 420 is the upper limit in the bar's relayout.
  setMaximumWidth(420);
  // The picture depends on the scroll offset, the zoom and the clips, so a change in any of them
  // repaints it.
  connect(&viewport, &TimelineViewport::changed, this, qOverload<>(&QWidget::update));
  connect(&doc, &EditorDocument::viewChanged, this, qOverload<>(&QWidget::update));
  connect(&doc, &EditorDocument::timelineChanged, this, qOverload<>(&QWidget::update));
}

void TimelineOverview::setPaletteOf(const PanelTones& p) {
  palette_ = p;
  update();
}

// One position gives both a time and a scroll offset. The playhead is set first, then the view is
// scrolled if a scrollTo callback is present.
void TimelineOverview::seek(double x) {
  const auto s = timeline::overviewSeek(x, width(), doc_.duration(), doc_.zoom(), viewport_.width());
  doc_.setPlayhead(s.time);
  if (viewport_.scrollTo) viewport_.scrollTo(s.scroll);
}

void TimelineOverview::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) seek(event->position().x());
}

void TimelineOverview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The floor on the duration avoids a division by zero for an empty timeline.
  const double W = width(), H = height(), D = std::max(doc_.duration(), 0.001);
  p.setPen(Qt::NoPen);
  for (const EditorClip& c : doc_.timeline().clips) {
    const double x = c.ds * W / D;
    // One pixel is taken off as a gap to the next clip, but at least one remains so short clips
    // still show. At 420 px for 60 s, a clip from 10 s to 20 s is drawn at x 70, 69 wide.
    const double w = std::max((c.de - c.ds) * W / D - 1, 1.0);
    QColor fill = palette_.dark() ? QColor(0x30, 0x3B, 0x4B) : QColor(0xC4, 0xCF, 0xDD);
    // Even and odd clips differ in opacity so neighbours can be told apart.
    fill.setAlphaF(c.index % 2 == 0 ? 0.95f : 0.65f);
    p.setBrush(fill);
    // The radius may not exceed half the width, which matters for clips only a pixel or two wide.
    const double r = std::min(w / 2, 2.0);
    p.drawRoundedRect(QRectF(x, (H - 8) / 2, w, 8), r, r);
  }
  const auto f = timeline::overviewFrame(viewport_.offset(), viewport_.width(), doc_.zoom(), doc_.duration(), W);
  const QColor stroke = palette_.dark() ? QColor::fromRgbF(1, 1, 1, 0.65f) : QColor::fromRgbF(0, 0, 0, 0.65f);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(stroke, 1.2));
  // The inset of 0.6 is half the pen width, so the outline stays inside the widget instead of
  // being clipped at its edges.
  p.drawRoundedRect(QRectF(f.x + 0.6, 0.6, f.width - 1.2, 16 - 1.2), 3, 3);
}

// Keys help.

namespace {
// "⌘C · ⌘V" → "Ctrl+C · Ctrl+V"; plain keys and arrows stay as they are drawn.
QString namedKeys(const QString& keys) {
  QStringList out;
  // Each combination is converted by itself and then joined with the same separator.
  for (const QString& piece : keys.split(QStringLiteral(" · ")))
    out << linuxShortcutText(piece);
  return out.join(QStringLiteral(" · "));
}
}  // namespace

// The texts are localized on each call. The constructor measures these rows and paintEvent draws
// them, so the popup fits only while both get the same list.
std::vector<std::pair<QString, QString>> timeline::EditorShortcuts::rows() {
  return {
      {localized("Boşluk"), localized("Oynat / durdur")},
      {QStringLiteral("J · K · L"), localized("Geri, dur, ileri oynat")},
      {QStringLiteral("← · →"), localized("Kare kare")},
      {QStringLiteral("↑ · ↓"), localized("Önceki / sonraki kesme")},
      {QStringLiteral("T"), localized("Oynatma çizgisinde böl")},
      {QStringLiteral("Q · W"), localized("Başını / sonunu oynatma çizgisine kadar kırp")},
      {namedKeys(QStringLiteral("⌫")), localized("Seçileni sil (sağdaki sola gelir)")},
      {QStringLiteral("A · B"), localized("Seçme / kesme aracı")},
      {QStringLiteral("N"), localized("Yapışma")},
      {QStringLiteral("S"), localized("Gezinme")},
      {QStringLiteral("I · O"),
       localized("Aralık işaretle; %@ aralığı siler", linuxShortcutText(QStringLiteral("⌫")))},
      {namedKeys(QStringLiteral("⌘C · ⌘V · ⌘D")), localized("Kopyala, yapıştır, çoğalt")},
      {namedKeys(QStringLiteral("⌘Z · ⇧⌘Z")), localized("Geri al, yinele")},
      {namedKeys(QStringLiteral("⇧Z")), localized("Sığdır")},
      {namedKeys(QStringLiteral("⌘+ · ⌘−")), localized("Yakınlaştır, uzaklaştır")},
      {namedKeys(QStringLiteral("⌥")), localized("Sürüklerken yapışmayı geçici kapat")},
  };
}

timeline::EditorShortcuts::EditorShortcuts(const PanelTones& p, QWidget* parent)
    : QWidget(parent, Qt::Popup), palette_(p) {
  setObjectName(QStringLiteral("keysHelp"));
  // Leaves the area outside the rounded corners see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  double h = 14;
  for (const auto& [k, d] : rows()) h += rowHeight(d) + 6;
  // Every row adds a gap of 6, so the last one is taken off before the bottom padding. Two rows of
  // 15 give 14 + 42 - 6 + 14 = 64.
  setFixedSize(340, int(std::ceil(h - 6 + 14)));
}

namespace {
constexpr double kKeysW = 96, kRowGap = 12, kPadding = 14;
// The description column starts at 14 + 96 + 12 = 122 and is 204 wide. The height of 200 is just
// room for measuring; paintEvent replaces it with the row's real height. 340 must match the
// popup's fixed width.
QRectF descBox(double y) { return {kPadding + kKeysW + kRowGap, y, 340 - 2 * kPadding - kKeysW - kRowGap, 200}; }
}  // namespace

// Height of the description once wrapped to its column. Constructor and paintEvent both use it,
// which keeps the rows inside the measured window.
double timeline::EditorShortcuts::rowHeight(const QString& description) {
  const QFontMetricsF fm(gfx::uiFont(11.5));
  return std::ceil(fm.boundingRect(descBox(0), Qt::TextWordWrap | Qt::AlignLeft, description).height());
}

void timeline::EditorShortcuts::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette_.hairline(), 1));
  p.setBrush(palette_.sidePanel());
  // Moving the edges in by half a pixel centres the 1px outline on whole pixels.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  const QFont keys = gfx::uiFont(11.5, gfx::UiWeight::semibold), desc = gfx::uiFont(11.5);
  // The keys get the height of a single line, so beside a wrapped description they stand next to
  // its first line.
  const double line = std::ceil(QFontMetricsF(desc).height());
  double y = kPadding;
  for (const auto& [k, d] : rows()) {
    const double h = rowHeight(d);
    p.setFont(keys);
    p.setPen(palette_.text());
    gfx::drawDigitText(p, QRectF(kPadding, y, kKeysW, line), Qt::AlignLeft | Qt::AlignVCenter, k);
    p.setFont(desc);
    p.setPen(palette_.dim());
    QRectF box = descBox(y);
    box.setHeight(h);
    p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, d);
    y += h + 6;
  }
}

// The bar.

TimelineToolbar::TimelineToolbar(EditorDocument& doc, TimelineViewport& viewport, QWidget* parent)
    : QWidget(parent), doc_(doc), viewport_(viewport) {
  setObjectName(QStringLiteral("timelineToolbar"));
  setFixedHeight(kHeight);
  using L = TimelineBarButton::Look;
  select_ = new TimelineBarButton(gfx::symbol("cursorarrow"), L::tool, QSize(30, 22), this);
  select_->setObjectName(QStringLiteral("selectTool"));
  select_->setToolTip(localized("Seçme aracı (V)"));
  blade_ = new TimelineBarButton(gfx::symbol("scissors"), L::tool, QSize(30, 22), this);
  blade_->setObjectName(QStringLiteral("bladeTool"));
  blade_->setToolTip(localized("Kesme aracı (B): tıkladığın yerden böler"));
  split_ = new TimelineBarButton(gfx::symbol("square.split.2x1"), L::action, QSize(30, 22), this);
  split_->setObjectName(QStringLiteral("split"));
  split_->setToolTip(localized("Oynatma çizgisinde böl (T)"));
  delete_ = new TimelineBarButton(gfx::symbol("trash"), L::action, QSize(30, 22), this);
  delete_->setObjectName(QStringLiteral("delete"));
  delete_->setToolTip(localized("Seçileni sil (Delete)"));
  silenceButton_ = new SilenceButton(this);
  silenceButton_->setObjectName(QStringLiteral("silence"));
  // Stays hidden until refresh finds a cutter with something to work on.
  silenceButton_->hide();
  snapping_ = new TimelineBarButton(gfx::symbol("arrow.right.and.line.vertical.and.arrow.left"), L::toggle,
                                    QSize(28, 24), this);
  snapping_->setObjectName(QStringLiteral("snapping"));
  snapping_->setToolTip(localized("Yapışma (N): sürüklerken kenarlara ve oynatma çizgisine yapışır"));
  skimming_ = new TimelineBarButton(gfx::symbol("cursorarrow.motionlines"), L::toggle, QSize(28, 24), this);
  skimming_->setObjectName(QStringLiteral("skimming"));
  skimming_->setToolTip(localized("Gezinme (S): imleç çizelgede gezerken izleyici o anı gösterir"));
  overview_ = new TimelineOverview(doc, viewport, this);
  zoom_ = new ZoomControls(doc, viewport, this);
  keys_ = new TimelineBarButton(gfx::symbol("keyboard"), L::toggle, QSize(28, 24), this);
  keys_->setObjectName(QStringLiteral("keys"));
  keys_->setToolTip(localized("Kısayollar"));

  // The click only changes the document; the highlight follows in refresh, so a tool chosen
  // elsewhere shows the same way.
  connect(select_, &QAbstractButton::clicked, this, [this] {
    if (doc_.tool() != EditorDocument::Tool::select) doc_.setTool(EditorDocument::Tool::select);
  });
  connect(blade_, &QAbstractButton::clicked, this, [this] {
    if (doc_.tool() != EditorDocument::Tool::blade) doc_.setTool(EditorDocument::Tool::blade);
  });
  // The document is the connection's context and the only thing captured, so these two clicks do
  // not depend on the bar's own state.
  connect(split_, &QAbstractButton::clicked, &doc_, [doc = &doc_] { doc->operations().splitAtPlayhead(); });
  connect(delete_, &QAbstractButton::clicked, &doc_, [doc = &doc_] { doc->operations().rippleDelete(); });
  connect(snapping_, &QAbstractButton::clicked, this, [this] { doc_.setSnapping(!doc_.snapping()); });
  connect(skimming_, &QAbstractButton::clicked, this, [this] { doc_.setSkimming(!doc_.skimming()); });
  connect(silenceButton_, &QAbstractButton::clicked, this, [this] {
    if (silence_) silence_->analyze();
  });
  connect(keys_, &QAbstractButton::clicked, this, [this] { setShowKeys(!showKeys()); });
  connect(&doc, &EditorDocument::viewChanged, this, &TimelineToolbar::refresh);
  connect(&doc, &EditorDocument::selectionChanged, this, &TimelineToolbar::refresh);
  connect(&doc, &EditorDocument::timelineChanged, this, &TimelineToolbar::refresh);
  connect(&doc, &EditorDocument::revisionChanged, this, &TimelineToolbar::refresh);
  // Takes over the document's present state, since no signal has arrived yet.
  refresh();
}

// An open keys popup is not recoloured; it holds a copy of the tones from when it was built.
void TimelineToolbar::setPaletteOf(const PanelTones& p) {
  palette_ = p;
  for (TimelineBarButton* b : {select_, blade_, split_, delete_, snapping_, skimming_, keys_}) b->setPaletteOf(p);
  silenceButton_->setPaletteOf(p);
  overview_->setPaletteOf(p);
  zoom_->setPaletteOf(p);
  update();
}

void TimelineToolbar::setSilence(SilenceCutter* cutter) {
  // The old cutter must be let go first, or its state changes would go on refreshing this bar. The
  // pointer is already null if the cutter was destroyed.
  if (silence_) disconnect(silence_, nullptr, this, nullptr);
  silence_ = cutter;
  if (cutter) connect(cutter, &SilenceCutter::stateChanged, this, &TimelineToolbar::refresh);
  refresh();
}

// True when the cutter finds a speech lane or the document has media items for it; without a
// cutter it is false, which hides the button.
bool TimelineToolbar::silenceOffered() const {
  if (!silence_) return false;
  return silence_->speechLane().has_value() || !SilenceCutter::mediaItems(doc_).empty();
}

void TimelineToolbar::setShowKeys(bool show) {
  // Compared with the popup's real visibility, not a stored flag, because the popup can close by
  // itself.
  if (show == showKeys()) return;
  if (!show) {
    keysPopup_->close();
    return;
  }
  if (!keysPopup_) {
    keysPopup_ = new timeline::EditorShortcuts(palette_, this);
    // Closing deletes the popup, which clears the guarded pointer and, through destroyed, turns
    // the button's highlight off. The next opening builds a new one with the current palette.
    keysPopup_->setAttribute(Qt::WA_DeleteOnClose);
    // The button is the context: when the bar is torn down, its children go
    // in order and the button may be gone before the popup.
    connect(keysPopup_, &QObject::destroyed, keys_, [button = keys_] { button->setActive(false); });
  }
  // The point lies 4 px below the button's lower right corner; taking off the popup's width lines
  // up the right edges, so the popup extends to the left.
  const QPoint below = keys_->mapToGlobal(QPoint(keys_->width(), keys_->height() + 4));
  keysPopup_->move(below.x() - keysPopup_->width(), below.y());
  keysPopup_->show();
  keys_->setActive(true);
}

// Copies the document's and the cutter's state to the buttons. It runs on many signals, so it lays
// the bar out again only when the silence button appears or goes.
void TimelineToolbar::refresh() {
  select_->setActive(doc_.tool() == EditorDocument::Tool::select);
  blade_->setActive(doc_.tool() == EditorDocument::Tool::blade);
  // Delete also works without a selection when both an in and an out point mark a range.
  delete_->setEnabled(!doc_.selection().isEmpty() || (doc_.inPoint() && doc_.outPoint()));
  snapping_->setActive(doc_.snapping());
  skimming_->setActive(doc_.skimming());
  const bool offered = silenceOffered();
  // isVisibleTo tells whether the button would show along with the bar. isVisible would be false
  // for as long as the bar itself is hidden and make this comparison wrong.
  if (offered != silenceButton_->isVisibleTo(this)) {
    silenceButton_->setVisible(offered);
    relayout();
  }
  if (silence_) silenceButton_->setAnalyzing(silence_->state().kind == SilenceCutter::State::Kind::analyzing);
  update();
}

void TimelineToolbar::resizeEvent(QResizeEvent*) { relayout(); }

void TimelineToolbar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(groupFill(palette_));
  // Each pair of buttons shares one background, 2 px larger on all sides: two 30 by 22 buttons
  // with a gap of 2 give 66 by 26. The buttons are children and so are drawn over it.
  for (auto [a, b] : {std::pair{select_, blade_}, std::pair{split_, delete_}})
    p.drawRoundedRect(QRectF(a->geometry().united(b->geometry())).adjusted(-2, -2, 2, 2), 7, 7);
}

// Places the left group from the left and the keys and zoom from the right, then gives the
// overview what remains between them.
void TimelineToolbar::relayout() {
  const int mid = kHeight / 2;
  int x = 12;  // the first group's padding inside the bar's own
  // Centres a widget vertically and moves x past it and the gap after it, so the order of the
  // calls is the order on screen.
  const auto place = [&](QWidget* w, int after) {
    w->move(x, mid - w->height() / 2);
    x += w->width() + after;
  };
  place(select_, 2);
  place(blade_, 10 + 4);  // the group's own padding on each side
  place(split_, 2);
  place(delete_, 2 + 10);
  // A hidden silence button takes no space: snapping then moves up to x 162.
  if (silenceButton_->isVisibleTo(this)) place(silenceButton_, 10);
  place(snapping_, 10);
  place(skimming_, 10);
  const int rightEnd = width() - 10;
  int right = rightEnd - keys_->width();
  keys_->move(right, mid - keys_->height() / 2);
  right -= 10 + zoom_->width();
  zoom_->move(right, mid - zoom_->height() / 2);
  // x already includes a gap of 10 after the last button; this makes it 12, with 12 kept before
  // the zoom as well. In a bar 1000 wide without the silence button, x is 238 and right is 824, so
  // room is 572.
  const int room = right - 12 - (x + 12 - 10);
  const int ow = std::clamp(room, 0, 420);
  // Centred in the room when the limit of 420 leaves some over: with room 572 it starts at 240 +
  // 76 = 316.
  overview_->setGeometry(x + 2 + (room - ow) / 2, mid - 8, ow, 16);
  // In a narrow bar the clamp goes down to 0, and a strip of 20 px or less is hidden.
  overview_->setVisible(ow > 20);
}

}  // namespace pellavo
