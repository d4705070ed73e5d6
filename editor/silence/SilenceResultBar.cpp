/*
 * Shows what the silence cutter is doing as a capsule-shaped strip and slides that strip over a
 * host widget. The strip keeps no result of its own: its controls only call the cutter, and the
 * cutter's change signals run refresh(), which sets every child again from the cutter's current
 * state. A separate host object listens to the cutter and its document to decide whether the strip
 * is on screen, and moves and fades it. Both hold the cutter through a QPointer and do nothing
 * once it is gone.
 */
#include "editor/silence/SilenceResultBar.h"

#include "editor/silence/SilenceCutter.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QCheckBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace pellavo {

namespace {

QColor silenceSecondary(bool dark) { return dark ? QColor(255, 255, 255, 168) : QColor(0, 0, 0, 158); }

// The state's symbol, drawn at its own size in its own colour.
class SilenceIcon final : public QWidget {
 public:
  explicit SilenceIcon(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
  // An empty name hides the widget, and a hidden widget takes no room in the bar's row. This
  // overload hides QWidget::show() for callers that hold a SilenceIcon pointer.
  void show(const QString& name, double px, QColor color) {
    name_ = name;
    px_ = px;
    color_ = color;
    setVisible(!name.isEmpty());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the symbol in the fixed 16 px square: at 13 px it starts 1.5 px in from the left and
    // top.
    const QRectF box((width() - px_) / 2, (height() - px_) / 2, px_, px_);
    gfx::drawSymbol(p, box, name_, color_);
  }

 private:
  QString name_;
  double px_ = 12;
  QColor color_;
};

}  // namespace

class SilenceCloseButton final : public PressButton {
 public:
  explicit SilenceCloseButton(QWidget* parent) : PressButton(0.95, parent) {
    setFixedSize(22, 22);
    setToolTip(localized("Kapat"));
    setCursor(Qt::PointingHandCursor);
  }
  // Set by SilenceResultBar::refresh(), which calls update() afterwards; changing it alone does
  // not repaint.
  bool dark = true;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override {
    const QRectF glyph(box.center().x() - 5, box.center().y() - 5, 10, 10);
    gfx::drawSymbol(painter, glyph, gfx::symbol("xmark"), silenceSecondary(dark), gfx::UiWeight::semibold);
  }
};

SilenceResultBar::SilenceResultBar(SilenceCutter& cutter, QWidget* parent) : QWidget(parent), cutter_(&cutter) {
  setObjectName(QStringLiteral("silenceResultBar"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedHeight(38);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 0, 8, 0);
  row->setSpacing(10);
  icon_ = new SilenceIcon(this);
  spinner_ = new SpinRing(Palette::ink, this);
  spinner_->setFixedSize(14, 14);
  label_ = new QLabel(this);
  label_->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  presets_ = new SegmentedPicker({SilenceCut::label(SilenceCut::Preset::natural),
                                  SilenceCut::label(SilenceCut::Preset::balanced),
                                  SilenceCut::label(SilenceCut::Preset::fast)},
                                 this);
  presets_->setToolTip(
      localized("Doğal: yalnız uzun duraklamalar, nefes payı geniş · Dengeli · Hızlı: kısa duraklamalar da, pay dar"));
  fillers_ = new QCheckBox(localized("Dolgu sesleri"), this);
  fillers_->setToolTip(localized("“ııı”, “eee”, “aaa”, “hmm” gibi düşünürken uzatılan sesleri de keser. “Şey”, "
                                 "“yani” gibi kelimelere dokunmaz."));
  undo_ = new QPushButton(localized("Geri Al"), this);
  close_ = new SilenceCloseButton(this);
  // The list order is the order from left to right. Hidden children drop out of the layout, so one
  // row serves every state.
  for (QWidget* w : std::initializer_list<QWidget*>{icon_, spinner_, label_, presets_, fillers_, undo_, close_})
    row->addWidget(w, 0, Qt::AlignVCenter);

  // The picker reports a position, so the segments above must stand in the same order as
  // SilenceCut::allPresets(). refresh() uses the same list to turn the cutter's preset back into a
  // position.
  connect(presets_, &SegmentedPicker::picked, this, [this](int index) {
    if (cutter_) cutter_->choosePreset(SilenceCut::allPresets().at(size_t(index)));
  });
  // clicked comes only from the user, while toggled would also fire when refresh() calls
  // setChecked() and would send the cutter's own value back to it.
  connect(fillers_, &QCheckBox::clicked, this, [this](bool on) {
    if (cutter_) cutter_->chooseFillers(on);
  });
  connect(undo_, &QPushButton::clicked, this, [this] {
    if (cutter_) cutter_->revert();
  });
  // Closing does not hide the bar here. It puts the cutter into its idle state, and
  // SilenceHost::sync() decides whether the bar stays on screen.
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (cutter_) cutter_->setState(SilenceCutter::State::idle());
  });
  connect(&cutter, &SilenceCutter::stateChanged, this, &SilenceResultBar::refresh);
  connect(&cutter, &SilenceCutter::presetChanged, this, &SilenceResultBar::refresh);
  connect(&cutter, &SilenceCutter::fillersChanged, this, &SilenceResultBar::refresh);
  // The cutter may already have a result, and no signal will come for a state it entered earlier.
  refresh();
}

// Rounds to whole seconds before splitting into minutes, so the seconds part stays below 60. With
// 12 pauses, 83.6 s removed and no fillers, s is 84 and the text ends in 1 dk 24 sn; 59.5 s rounds
// to 60 and reads 1 dk 0 sn. The filler count appears only from 1 upwards.
QString SilenceResultBar::summary(int64_t count, double removed, int64_t fillers) {
  const QString counted = fillers < 1 ? localized("%lld duraklama kesildi", count)
                                      : localized("%lld duraklama, %lld dolgu kesildi", count, fillers);
  const int64_t s = int64_t(std::llround(removed));
  const QString shorter = s < 60 ? localized("video %lld sn kısaldı", s)
                                 : localized("video %lld dk %lld sn kısaldı", s / 60, s % 60);
  return counted + QStringLiteral(" \u00b7 ") + shorter;
}

// Judges by the window's background, not the bar's own palette: a lightness below 128, on a scale
// of 0 to 255, counts as dark.
bool SilenceResultBar::dark() const {
  const QWidget* w = window();
  return (w ? w->palette() : palette()).color(QPalette::Window).lightness() < 128;
}

QString SilenceResultBar::text() const { return label_->text(); }
// isHidden() looks at the button's own flag, so the answer holds even while the bar itself is not
// on screen; isVisible() would then be false.
bool SilenceResultBar::closeShown() const { return !close_->isHidden(); }

// The width follows the children shown in the current state. The height must agree with
// setFixedHeight() and with the 38 in SilenceHost::place().
QSize SilenceResultBar::sizeHint() const { return {layout()->sizeHint().width(), 38}; }

// Sets every child on each call, whatever changed, so no state can leave parts of the previous one
// behind. If the cutter has been destroyed, the last content stays.
void SilenceResultBar::refresh() {
  if (!cutter_) return;
  using Kind = SilenceCutter::State::Kind;
  const SilenceCutter::State& s = cutter_->state();
  const bool isDark = dark();
  // The header knows the icon only as a QWidget because its class is local to this source file;
  // the cast relies on the constructor having created a SilenceIcon.
  auto* icon = static_cast<SilenceIcon*>(icon_);
  const Appearance look = isDark ? Appearance::dark : Appearance::light;
  QString text;
  switch (s.kind) {
    // The icon gives up its place because the spinner stands there during analysis.
    case Kind::analyzing: icon->show({}, 0, {}); text = localized("Konuşma çözümleniyor…"); break;
    case Kind::done:
      icon->show(gfx::symbol("checkmark.circle.fill"), 13, Palette::success.in(look));
      text = summary(s.count, s.removed, s.fillers);
      break;
    case Kind::nothing:
      icon->show(gfx::symbol("waveform"), 12, silenceSecondary(isDark));
      text = localized("Kesilecek duraklama bulunamadı");
      break;
    case Kind::failed:
      icon->show(gfx::symbol("exclamationmark.triangle.fill"), 12, QColor(0xff, 0x9f, 0x0a));
      text = s.text;
      break;
    case Kind::idle: icon->show({}, 0, {}); break;
  }
  spinner_->setVisible(s.kind == Kind::analyzing);
  label_->setText(text);
  label_->setVisible(!text.isEmpty());
  // A failure message has no line limit, but a short one stays on the bar's one line.
  label_->setWordWrap(s.kind == Kind::failed && text.size() > 80);
  label_->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  QPalette textPalette = label_->palette();
  textPalette.setColor(QPalette::WindowText, Palette::ink.in(look));
  label_->setPalette(textPalette);
  // The bar's own colours, whatever palette its host has.
  QPalette boxPalette = fillers_->palette();
  boxPalette.setColor(QPalette::WindowText, Palette::ink.in(look));
  fillers_->setPalette(boxPalette);
  const bool done = s.kind == Kind::done;
  presets_->setVisible(done);
  fillers_->setVisible(done);
  undo_->setVisible(done);
  const auto& presets = SilenceCut::allPresets();
  presets_->setSelection(int(std::find(presets.begin(), presets.end(), cutter_->preset()) - presets.begin()));
  fillers_->setChecked(cutter_->fillers());
  close_->dark = isDark;
  close_->setVisible(s.kind != Kind::analyzing);
  close_->update();
  // The shown children, and with them the needed width, may have changed above.
  adjustSize();
  update();
}

void SilenceResultBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The colours are worked out in refresh(), so a new palette needs a full pass. That pass sets
  // palettes on the children only and so does not bring the event back here.
  if (event->type() == QEvent::PaletteChange) refresh();
}

void SilenceResultBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance look = dark() ? Appearance::dark : Appearance::light;
  // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the widget. At
  // a height of 38 the box is 37 high and the radius 18.5, which makes both ends half circles.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath capsule;
  capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
  p.fillPath(capsule, Palette::panel.in(look, 0.85));
  p.setPen(QPen(Palette::hairline.in(look), 1));
  p.drawPath(capsule);
}

// ---- The bar's host: it slides the bar in over the viewer when a cut has a result

namespace {

// Belongs to the host as a QObject child, as does the bar, so both go when the host goes.
class SilenceHost final : public QObject {
 public:
  SilenceHost(QWidget* host, SilenceCutter& cutter) : QObject(host), host_(host), cutter_(&cutter) {
    // The bar connects to the cutter here, before the connections below. Qt calls slots in the
    // order of connection, so on a state or preset change the bar has its new content, and its new
    // width, before sync() places it.
    bar_ = new SilenceResultBar(cutter, host);
    opacity_ = new QGraphicsOpacityEffect(bar_);
    bar_->setGraphicsEffect(opacity_);
    bar_->hide();
    host->installEventFilter(this);
    connect(&cutter, &SilenceCutter::stateChanged, this, &SilenceHost::sync);
    connect(&cutter, &SilenceCutter::presetChanged, this, &SilenceHost::sync);
    if (EditorDocument* doc = cutter.document()) {
      connect(doc, &EditorDocument::revisionChanged, this, &SilenceHost::sync);
      connect(doc, &EditorDocument::timelineChanged, this, &SilenceHost::sync);
      // The offer to take the video's shape has the place above the picture first.
      connect(doc, &EditorDocument::formatChanged, this, &SilenceHost::sync);
    }
    sync();
  }

 protected:
  // Keeps the bar centred when the host changes its width. Returning false lets the host handle
  // the event as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == host_ && event->type() == QEvent::Resize) place(shown_ ? 1.0 : 0.0);
    return false;
  }

 private:
  // Takes 0 for fully out and 1 for fully in. The top edge goes from -38, just above the host,
  // through -14 at 0.5 to 10. The width leaves 10 px on each side: in a host 300 px wide, a bar
  // that wants 400 gets 280 at x 10.
  void place(double amount) {
    bar_->adjustSize();
    const int w = std::min(bar_->sizeHint().width(), host_->width() - 20);
    bar_->setGeometry((host_->width() - w) / 2, int(std::lround(-38 + 48 * amount)), w, 38);
    opacity_->setOpacity(amount);
    // Only while it fades: an effect at rest shifts the bar in grabs at a device pixel ratio above 1.
    opacity_->setEnabled(amount < 1.0);
  }
  // Places the bar first, since its width may have changed even when its visibility has not. A
  // slide starts only when the wanted visibility differs from shown_.
  void sync() {
    if (!cutter_) return;
    EditorDocument* doc = cutter_->document();
    const bool show = cutter_->showsResult() && !(doc && doc->formatSuggestion());
    place(shown_ ? 1.0 : 0.0);
    if (show == shown_) return;
    shown_ = show;
    if (show) {
      bar_->show();
      bar_->raise();
    }
    animate(bar_, "silenceSlide", show ? 0.0 : 1.0, show ? 1.0 : 0.0, StudioMotion::smooth, [this, show](const QVariant& v) {
      place(v.toDouble());
      // Hidden only at the end of the slide out, since hiding it at the start would cut off the
      // fade.
      if (!show && v.toDouble() <= 0.0) bar_->hide();
    });
  }

  QWidget* host_;
  QPointer<SilenceCutter> cutter_;
  SilenceResultBar* bar_ = nullptr;
  QGraphicsOpacityEffect* opacity_ = nullptr;
  // The visibility aimed at, not the one on screen: it is already false while the bar is still
  // sliding out.
  bool shown_ = false;
};

}  // namespace

// The host owns the new object, so there is nothing to keep or delete. Each call adds another bar,
// so call it once for a host.
void attachSilenceCutter(QWidget* host, SilenceCutter& cutter) { new SilenceHost(host, cutter); }

}  // namespace pellavo
