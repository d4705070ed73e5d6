#include "app/content/SideRail.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Contrast.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/MeterBar.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PulsingDot.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/WindowDragRegion.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "live/golive/LiveFormatting.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace pellavo {
namespace {
constexpr Motion kHoverFade{Motion::Kind::easeOut, 0, 0, 0.14};
constexpr Motion kPressFade{Motion::Kind::easeOut, 0, 0, 0.1};
}  // namespace

void selectSection(Switcher& sw, AppSection section, RailSources& sources) {
  if (Navigation::of(sw).isEditing()) Navigation::of(sw).setIsEditing(false);
  Navigation::of(sw).setSection(section);
  if (section != AppSection::settings) return;
  if (const auto attention = sources.settingsAttention(); attention && sources.settingsPane() != attention->pane)
    sources.setSettingsPane(attention->pane);
}

RailCell::RailCell(AppSection section, Switcher& sw, RailSources& sources, QWidget* parent)
    : QAbstractButton(parent), section_(section), sw_(sw), sources_(sources), symbol_(this, QString()) {
  setFixedHeight(52);
  setCursor(Qt::ArrowCursor);
  setToolTip(sectionSubtitle(section));
  setAccessibleName(sectionTitle(section));
  setObjectName(rawValue(section));
  connect(this, &QAbstractButton::clicked, this, [this] { selectSection(sw_, section_, sources_); });
  connect(this, &QAbstractButton::pressed, this, [this] { setPress(true); });
  connect(this, &QAbstractButton::released, this, [this] { setPress(false); });
  if (section == AppSection::audio) {
    MeterBarLook look;
    look.floor = -60;
    look.color = Palette::on();
    look.hotAbove = -6;
    look.hotColor = Palette::warning.in(appearanceOf(this));
    look.track = 0.1;
    look.minFill = 3;
    look.signal = 0.03;
    look.animation = 0.06;
    level_ = new MeterBar([this] { return sources_.masterPeakDb(); }, look, this);
    level_->setObjectName(QStringLiteral("railLevel"));
    level_->setFixedSize(28, 2);
  }
  if (section == AppSection::live) {
    spinner_ = new SpinRing(Palette::ink, this);
    spinner_->setFixedSize(16, 16);
    dot_ = new PulsingDot(Palette::live(), 5.5, true, this);
  }
  refresh();
}

RailCellLook RailCell::look() const {
  RailInputs in;
  in.section = section_;
  in.current = Navigation::of(sw_).section();
  in.editing = Navigation::of(sw_).isEditing();
  in.phase = sources_.phase();
  in.startedAt = sources_.startedAt();
  in.now = sources_.now();
  in.muted = sources_.masterMuted();
  in.liveCameras = liveCameraCount(sw_.cameraList().cameras());
  if (const auto attention = sources_.settingsAttention()) in.attention = attention->text;
  return railCellLook(in);
}

void RailCell::refresh() {
  const RailCellLook l = look();
  symbol_.set(l.symbol);
  if (level_) level_->setVisible(l.level);
  if (spinner_) spinner_->setVisible(l.spinner);
  if (dot_) dot_->setVisible(l.onAir);
  setAccessibleDescription(l.selected ? QStringLiteral("selected") : QString());
  if (section_ == AppSection::cameras && l.cameraBadge)
    setToolTip(sectionSubtitle(section_));
  // The warning mark is too small for words: they come with the pointer.
  if (section_ == AppSection::settings) setToolTip(l.attention.value_or(QString()));
  update();
}

void RailCell::resizeEvent(QResizeEvent*) {
  if (level_) level_->move((width() - level_->width()) / 2, height() - 5 - level_->height());
  if (spinner_) spinner_->move((width() - 16) / 2, 7);
  if (dot_) dot_->centerOn(QPointF(width() - 9 - 2.75, 7 + 2.75));
}

void RailCell::enterEvent(QEnterEvent*) { setHover(true); }

void RailCell::leaveEvent(QEvent*) { setHover(false); }

void RailCell::setHover(bool on) {
  animate(this, "hover", hoverAmount_, on ? 1.0 : 0.0, kHoverFade, [this](const QVariant& v) {
    hoverAmount_ = v.toDouble();
    update();
  });
}

void RailCell::setPress(bool down) {
  animate(this, "press", pressAmount_, down ? 1.0 : 0.0, kPressFade, [this](const QVariant& v) {
    pressAmount_ = v.toDouble();
    update();
  });
}

void RailCell::paintEvent(QPaintEvent* event) {
  // The level bar below the caption repaints the cell behind it at the meter
  // clock's pace; the symbol and the caption, shaped text, are drawn only
  // when the repainted part reaches them.
  const QRect dirty = event->rect();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const RailCellLook l = look();
  const QRectF box = QRectF(rect()).adjusted(6, 0, -6, 0);
  if (pressAmount_ > 0) p.setOpacity(1 - 0.4 * pressAmount_);
  const double h = hoverAmount_;  // the hover fades in and out
  const QColor alertFill = withOpacity(Palette::live(), l.selected ? 0.18 : 0.09 + 0.04 * h);
  if (l.alert)
    look::fillRounded(p, box, 9, alertFill);
  else if (h > 0 && !l.selected)  // the selected one's marker is the rail's: it glides between cells
    look::fillRounded(p, box, 9, Palette::primary(a, 0.05 / 0.85 * h));

  const QColor tint = l.alert ? Palette::live() : l.selected ? Palette::ink.in(a) : Palette::primary(a, 0.7 + 0.2 * h);
  const QFont captionFont = l.onAir ? gfx::uiFont(10, gfx::UiWeight::bold) : gfx::uiFont(10, l.strong ? gfx::UiWeight::semibold : gfx::UiWeight::medium);
  const QFontMetricsF fm(captionFont);
  const double bottomPad = (section_ == AppSection::audio && !sources_.masterMuted()) ? 3 : 0;
  const double blockHeight = 18 + 4 + fm.height();
  const double top = (height() - blockHeight - bottomPad) / 2;
  const QRectF symbolBox(width() / 2.0 - 9, top, 18, 18);
  if (!l.spinner && dirty.intersects(symbolBox.toAlignedRect().adjusted(-1, -1, 1, 1)))
    symbol_.draw(p, symbolBox, tint, gfx::UiWeight::medium);
  const QRectF captionBox(box.left(), top + 22, box.width(), fm.height());
  if (dirty.intersects(captionBox.toAlignedRect().adjusted(-1, -1, 1, 1))) {
    p.setFont(captionFont);
    // The alert's red caption (the on-air clock, "Muted") darkened or lightened to read on its tinted cell.
    const QColor captionColor = l.alert ? readableOn(Palette::live(), paintedOver(alertFill, Palette::panel.in(a)))
                                        : Palette::primary(a, l.selected ? 1.0 : 0.7 + 0.2 * h);
    p.setPen(captionColor);
    p.drawText(captionBox, Qt::AlignHCenter | Qt::AlignVCenter, fm.elidedText(l.caption, Qt::ElideRight, box.width()));
  }

  if (l.cameraBadge) {
    const QFont badgeFont = gfx::uiFont(9, gfx::UiWeight::bold);
    const QString text = QString::number(*l.cameraBadge);
    const double w = std::max(14.0, QFontMetricsF(badgeFont).horizontalAdvance(text) + 8);
    const QRectF badge(width() - 6 - w, 4, w, 14);
    look::fillRounded(p, badge, 7, Palette::ink.in(a));
    p.setFont(badgeFont);
    p.setPen(Palette::inkInverse.in(a));
    p.drawText(badge, Qt::AlignCenter, text);
  }
  if (l.attention) {
    const QRectF mark(width() - 7 - 12, 4, 12, 12);
    gfx::drawSymbol(p, mark, gfx::symbol("exclamationmark.triangle.fill"), Palette::warning.in(a));
  }
}

SideRail::SideRail(Switcher& sw, RailSources& sources, QWidget* parent,
                   const std::function<QWidget*(QWidget* parent)>& deckCell)
    : QWidget(parent), sw_(sw), sources_(sources) {
  setFixedWidth(kWidth);
  setAutoFillBackground(false);
  drag_ = new WindowDragRegion(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 46, 0, 8);
  column->setSpacing(2);
  for (AppSection s : kAllSections) {
    auto* c = new RailCell(s, sw, sources, this);
    cells_.push_back(c);
    if (s == AppSection::settings) {
      column->addStretch(1);
      if (deckCell) {
        deck_ = deckCell(this);
        column->addWidget(deck_);
      }
    }
    column->addWidget(c);
  }
  connect(&Navigation::of(sw), &Navigation::sectionChanged, this, &SideRail::refresh);
  connect(&Navigation::of(sw), &Navigation::isEditingChanged, this, &SideRail::refresh);
  marked_ = markerCell();
  connect(&sw.cameraList(), &CameraList::camerasChanged, this, &SideRail::refresh);
  connect(&sources, &RailSources::changed, this, &SideRail::refresh);
  // The on-air clock turns as the stream's second does, as the go-live
  // window's clock does, so that the two never show different seconds.
  clock_.setSingleShot(true);
  clock_.setTimerType(Qt::PreciseTimer);
  connect(&clock_, &QTimer::timeout, this, &SideRail::tickClock);
  tickClock();
}

int SideRail::msToNextTick() const {
  const std::optional<QDateTime> started = sources_.startedAt();
  return sources_.phase() == RailPhase::live && started ? msToNextClockSecond(*started, sources_.now()) : 1000;
}

void SideRail::tickClock() {
  if (sources_.phase() == RailPhase::live) cell(AppSection::live)->update();
  clock_.start(msToNextTick());
}

RailCell* SideRail::cell(AppSection section) const {
  for (RailCell* c : cells_)
    if (c->section() == section) return c;
  return nullptr;
}

void SideRail::refresh() {
  for (RailCell* c : cells_) c->refresh();
  moveMarker();
}

std::optional<AppSection> SideRail::markerCell() const {
  for (RailCell* c : cells_) {
    const RailCellLook l = c->look();
    if (l.selected && !l.alert) return c->section();
  }
  return std::nullopt;
}

QRectF SideRail::marker() const {
  if (gliding_) return *gliding_;
  if (!marked_) return {};
  const RailCell* c = cell(*marked_);
  return QRectF(c->geometry()).adjusted(6, 0, -6, 0);
}

void SideRail::moveMarker() {
  const std::optional<AppSection> now = markerCell();
  if (now == marked_) return;
  const QRectF from = marker();
  marked_ = now;
  // Appearing or going away is at once; only a move between cells glides.
  if (from.isEmpty() || !now || !isVisible()) {
    gliding_.reset();
    update();
    return;
  }
  const QRectF to = QRectF(cell(*now)->geometry()).adjusted(6, 0, -6, 0);
  // The same spring as the click that changes the section.
  constexpr Motion kSectionSpring{Motion::Kind::spring, 0.3, 0.82, 0};
  QVariantAnimation* glide = animate(this, "marker", from, to, kSectionSpring, [this](const QVariant& v) {
    gliding_ = v.toRectF();
    update();
  });
  if (!glide) {
    gliding_.reset();
    return;
  }
  connect(glide, &QAbstractAnimation::finished, this, [this] {
    gliding_.reset();
    update();
  });
}

void SideRail::resizeEvent(QResizeEvent*) {
  drag_->setGeometry(rect());
  drag_->lower();
}

void SideRail::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::panel.in(a));
  p.fillRect(QRectF(width() - 1, 0, 1, height()), Palette::primary(a, 0.07 / 0.85));
  if (const QRectF m = marker(); !m.isEmpty()) {
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, m, 9, Palette::primary(a, 0.1 / 0.85));
  }
}

}  // namespace pellavo
