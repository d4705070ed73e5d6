/*
 * Paints a draft's store state as a rounded card and keeps it in step with a DraftStoreStatus
 * value. The band owns that value; refresh() copies its texts and colours into the child widgets
 * and hands it to the step row, while the dot reads it through a pointer when it paints. A new
 * state enters through setStatus(), which takes a picture of the band before the value changes,
 * refreshes, then lets the picture fade out on top. Palette and style changes run refresh() again,
 * because the label colours are stored in the labels rather than looked up while painting.
 */
#include "store/marketplace/DraftStoreBand.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace pellavo {

namespace {

using Case = DraftStoreStatus::Case;
using gfx::uiFont;
using gfx::UiWeight;

// The default branch covers withdrawn, notSent and sending. For sending the grey is not seen,
// since refresh() hides the dot and shows the spinner in its place.
QColor stateColor(const DraftStoreStatus& s, Appearance a) {
  switch (s.kind()) {
    case Case::waiting:
    case Case::inReview: return Palette::warning.in(a);
    case Case::rejected: return Palette::live();
    case Case::live:
    case Case::liveChanged: return Palette::success.in(a);
    default: return Palette::secondary(a);
  }
}

// A filled circle in the state's colour.
class StateDot : public QWidget {
 public:
  // Keeps the address of the owner's status, not a copy, so the status must stay at that address
  // while the dot can paint. A change behind the pointer does not repaint the dot; the owner has
  // to call update().
  StateDot(const DraftStoreStatus* status, QWidget* parent) : QWidget(parent), status_(status) { setFixedSize(8, 8); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(stateColor(*status_, appearanceOf(this)));
    p.drawEllipse(rect());
  }

 private:
  const DraftStoreStatus* status_;
};

// A small speech bubble, the reason's mark.
class BubbleMark : public QWidget {
 public:
  explicit BubbleMark(QWidget* parent) : QWidget(parent) { setFixedSize(13, 13); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::live(), 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The body ends at y = 2 + 7.5 = 9.5, which is where the tail starts and returns to; its tip
    // at y = 12 still fits the 13-high widget.
    path.addRoundedRect(QRectF(1, 2, 11, 7.5), 2.5, 2.5);
    path.moveTo(3.5, 9.5);
    path.lineTo(3, 12);
    path.lineTo(6, 9.5);
    p.drawPath(path);
    p.setPen(QPen(Palette::live(), 1));
    p.drawLine(QPointF(3.5, 4.8), QPointF(9.5, 4.8));
    p.drawLine(QPointF(3.5, 6.8), QPointF(7.5, 6.8));
  }
};

// Draws a cross or a tick at a fixed size around the centre of `box`; the size of the box has no
// effect. In a 14 by 14 mark at the origin the centre is (7, 7), so the tick runs from (4.2, 7.2)
// through (6.2, 9.2) to (9.9, 4.8).
void drawMark(QPainter& p, const QRectF& box, bool cross, const QColor& glyph) {
  p.setPen(QPen(glyph, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const QPointF c = box.center();
  if (cross) {
    p.drawLine(c + QPointF(-2.4, -2.4), c + QPointF(2.4, 2.4));
    p.drawLine(c + QPointF(-2.4, 2.4), c + QPointF(2.4, -2.4));
  } else {
    QPainterPath tick;
    tick.moveTo(c + QPointF(-2.8, 0.2));
    tick.lineTo(c + QPointF(-0.8, 2.2));
    tick.lineTo(c + QPointF(2.9, -2.2));
    p.drawPath(tick);
  }
}

}  // namespace

// The band as it was, laid over the band as it is and fading out: a change
// of state cross-fades instead of jumping.
class DraftStoreBandFade final : public QWidget {
 public:
  explicit DraftStoreBandFade(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("draftStoreDraftStoreBandFade"));
    // The overlay covers the whole band, the caller's action included, so clicks have to pass
    // through it while it fades.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  void start(QPixmap before) {
    before_ = std::move(before);
    opacity_ = 1;
    // The picture's pixel size includes the screen's scale: at a ratio of 2, a band of 560 by 200
    // is grabbed as 1120 by 400. The device independent size brings the overlay back to 560 by
    // 200.
    setGeometry(QRect(QPoint(0, 0), before_.deviceIndependentSize().toSize()));
    // The overlay is kept between fades, and setAction() may have added a sibling above it since
    // the last one.
    raise();
    show();
  }
  void setOpacity(double opacity) {
    opacity_ = opacity;
    // Reaching zero hides the overlay, and that is what ends fading() for the band.
    if (opacity_ <= 0) hide();
    else update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(0, 0, before_);
  }

 private:
  QPixmap before_;
  double opacity_ = 1;
};

// --- The road.

DraftStoreSteps::DraftStoreSteps(DraftStoreStatus status, QWidget* parent) : QWidget(parent), status_(std::move(status)) {
  setMaximumWidth(540);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(localized("Mağaza yolu: ") + status_.title());
}

void DraftStoreSteps::setStatus(DraftStoreStatus status) {
  // The band passes its status on at each refresh, palette changes included, so an equal one
  // arrives often and needs no work.
  if (status == status_) return;
  status_ = std::move(status);
  setAccessibleName(localized("Mağaza yolu: ") + status_.title());
  update();
}

// An index outside the labels gives an empty string, because value() returns a default instead of
// asserting.
QString DraftStoreSteps::stepName(int s) const {
  if (s == 2 && status_.kind() == Case::rejected) return localized("Reddedildi");
  return DraftStoreStatus::stepLabels().value(s);
}

void DraftStoreSteps::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const int c = status_.currentStep();
  const bool rejected = status_.kind() == Case::rejected;
  // Four equal columns, one for each step. At the full width of 540 a column is 135 wide, and the
  // first mark spans x = 60.5 to 74.5.
  const double column = width() / 4.0;
  for (int s = 0; s < 4; ++s) {
    const double left = s * column;
    const QRectF mark(left + column / 2 - 7, 0, 14, 14);
    const double lineY = mark.center().y() - 0.75;
    p.setPen(Qt::NoPen);
    // The line between two marks is drawn in two halves, each by the step it touches. The left
    // half is strong when s <= c and the right half when s < c, so both halves of one stretch
    // agree. With c = 1, the right half of step 0 and the left half of step 1 are strong, and
    // everything after mark 1 is faint.
    if (s > 0) {
      p.setBrush(Palette::primary(a, s <= c ? 0.45 : 0.12));
      p.drawRect(QRectF(left, lineY, mark.left() - left, 1.5));
    }
    if (s < 3) {
      p.setBrush(Palette::primary(a, s < c ? 0.45 : 0.12));
      p.drawRect(QRectF(mark.right(), lineY, left + column - mark.right(), 1.5));
    }
    // The refusal has to be tested first: it stands on step 2, which the next branch would also
    // accept and draw as a plain ringed dot.
    if (s == c && rejected) {
      p.setBrush(Palette::live());
      p.drawEllipse(mark);
      // Step 3 is kept out of this branch, so a live draft falls through to the ticks instead of
      // getting a ring that suggests something is still under way.
      drawMark(p, mark, true, Qt::white);
    } else if (s == c && s < 3) {
      // Amber marks the two states that wait on a review. The others that reach this branch,
      // notSent, withdrawn and sending, stay neutral.
      const bool amber = status_.kind() == Case::waiting || status_.kind() == Case::inReview;
      const QColor fill = amber ? Palette::warning.in(a) : Palette::primary(a, 0.55);
      const QColor ring = amber ? Palette::warning.in(a) : Palette::primary(a);
      p.setBrush(fill);
      p.drawEllipse(mark.adjusted(2, 2, -2, -2));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(withOpacity(ring, 0.35), 2));
      p.drawEllipse(mark.adjusted(0, 0, 0, 0));
    } else if (s <= c) {
      // Once the last step is reached all four marks turn green with white ticks; before that, the
      // passed steps have grey ones.
      const bool done = c == 3;
      p.setBrush(done ? Palette::success.in(a) : Palette::primary(a, 0.55));
      p.drawEllipse(mark);
      drawMark(p, mark, false, done ? QColor(Qt::white) : Palette::inkInverse.in(a));
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Palette::primary(a, 0.22), 1.5));
      // The inset is half the pen's width of 1.5, so the stroke stays inside the mark's box.
      p.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    const bool current = s == c;
    QFont font = uiFont(10.5, current ? UiWeight::semibold : UiWeight::regular);
    // Steps to come are read too: they are told apart by their open marks,
    // and a refusal by its red mark, not by words too faint to read.
    QColor color = current ? Palette::primary(a) : Palette::secondary(a);
    const QString name = stepName(s);
    const QRectF textBox(left, 19, column, 16);
    // One line, shrinking to 80 % before it is cut.
    QFontMetricsF metrics(font);
    // With a column of 60, a name 66 wide is scaled by 60 / 66, about 0.91, and fits. One 90 wide
    // would need 0.67, stops at 0.8, is still about 72 wide and is cut with an ellipsis below.
    if (metrics.horizontalAdvance(name) > column) {
      font.setPointSizeF(font.pointSizeF() * std::max(0.8, column / metrics.horizontalAdvance(name)));
      // The cut is measured with these metrics, so they must match the shrunk font.
      metrics = QFontMetricsF(font);
    }
    p.setFont(font);
    p.setPen(color);
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(name, Qt::ElideRight, column));
  }
}

// --- The band.

DraftStoreBand::DraftStoreBand(DraftStoreStatus status, QWidget* parent) : QWidget(parent), status_(std::move(status)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  header_ = new QHBoxLayout;
  header_->setSpacing(7);
  // The dot points at the member itself. setStatus() assigns into that member, so the address
  // holds for the life of the band.
  dot_ = new StateDot(&status_, this);
  spinner_ = new SpinRing(Palette::ink, this);
  spinner_->setFixedSize(10, 10);
  title_ = new QLabel(this);
  title_->setFont(uiFont(12.5, UiWeight::semibold));
  version_ = new QLabel(this);
  version_->setFont(uiFont(11, UiWeight::medium));
  version_->setContentsMargins(6, 1, 6, 1);
  header_->addWidget(dot_, 0, Qt::AlignVCenter);
  header_->addWidget(spinner_, 0, Qt::AlignVCenter);
  header_->addWidget(title_, 0, Qt::AlignVCenter);
  header_->addWidget(version_, 0, Qt::AlignVCenter);
  header_->addSpacing(8);
  // The stretch comes last here, so an action appended later by setAction() lands at the right
  // edge.
  header_->addStretch(1);
  column->addLayout(header_);
  explanation_ = new QLabel(this);
  explanation_->setFont(uiFont(11.5));
  explanation_->setWordWrap(true);
  column->addWidget(explanation_);
  reasonBox_ = new QWidget(this);
  auto* reasonRow = new QHBoxLayout(reasonBox_);
  reasonRow->setContentsMargins(10, 10, 10, 10);
  reasonRow->setSpacing(7);
  auto* mark = new BubbleMark(reasonBox_);
  reasonRow->addWidget(mark, 0, Qt::AlignTop);
  reason_ = new QLabel(reasonBox_);
  reason_->setFont(uiFont(12));
  reason_->setWordWrap(true);
  reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  reasonRow->addWidget(reason_, 1);
  // The box has no background of its own; paintEvent() draws the tinted panel behind it.
  reasonBox_->setAutoFillBackground(false);
  column->addWidget(reasonBox_);
  steps_ = new DraftStoreSteps(status_, this);
  column->addWidget(steps_);
  refresh();
}

// The order matters: the picture must be taken before the status and the labels change, or the
// fade would show the new state over itself. A hidden band, or motion turned off, leaves `before`
// null and the change is immediate.
void DraftStoreBand::setStatus(DraftStoreStatus status) {
  if (status == status_) return;
  // What a person saw a moment ago fades out over the new state.
  const bool shown = isVisible() && !StudioMotion::instant();
  QPixmap before;
  if (shown) {
    if (fade_) fade_->hide();  // a fade under way is not part of the picture
    before = grab();
  }
  status_ = std::move(status);
  refresh();
  if (before.isNull()) return;
  // Made on the first fade and reused after that. It is a child of the band but in no layout, so
  // it does not shift the other widgets.
  if (!fade_) fade_ = new DraftStoreBandFade(this);
  fade_->start(std::move(before));
  static constexpr Motion kChange{Motion::Kind::spring, 0.3, 1.0, 0};
  // The guarded pointer turns null if the overlay is destroyed, so a late animation step does
  // nothing. The final value of 0 makes the overlay hide itself.
  animate(this, "statusFade", 1.0, 0.0, kChange, [fade = QPointer<DraftStoreBandFade>(fade_)](const QVariant& v) {
    if (fade) fade->setOpacity(v.toDouble());
  });
}

// isHidden() looks at the overlay's own flag, so the answer does not depend on whether the band
// itself is on screen.
bool DraftStoreBand::fading() const { return fade_ && !fade_->isHidden(); }

void DraftStoreBand::setAction(QWidget* action) {
  // Deletion waits for the event loop, so an action can be replaced from within its own click
  // handler. Passing null just removes the current one.
  if (action_) action_->deleteLater();
  action_ = action;
  if (action_) {
    action_->setParent(this);
    header_->addWidget(action_, 0, Qt::AlignVCenter);
  }
}

QString DraftStoreBand::titleText() const { return title_->text(); }
// isHidden() is used because isVisible() would be false for a band that has not been shown yet,
// even with a version set.
QString DraftStoreBand::versionText() const { return version_->isHidden() ? QString() : version_->text(); }
QString DraftStoreBand::reasonText() const { return reasonBox_->isHidden() ? QString() : reason_->text(); }

// Brings all the child widgets in line with status_ and the current appearance. It can be repeated
// freely, and must run after either of the two changes.
void DraftStoreBand::refresh() {
  const Appearance a = appearanceOf(this);
  const bool sending = status_.kind() == Case::sending;
  dot_->setVisible(!sending);
  spinner_->setVisible(sending);
  title_->setText(status_.title());
  QPalette titlePalette = title_->palette();
  // The dot beside it carries the state's colour; the red as text would read at 3:1.
  titlePalette.setColor(QPalette::WindowText, Palette::primary(a));
  title_->setPalette(titlePalette);
  const auto version = status_.version();
  version_->setVisible(version.has_value());
  version_->setText(version.value_or(QString()));
  // The colours are written as #AARRGGBB to keep their alpha; a plain #RRGGBB would turn the 7 %
  // background into a solid one.
  version_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; }")
                              .arg(Palette::secondary(a).name(QColor::HexArgb), Palette::primary(a, 0.07).name(QColor::HexArgb)));
  explanation_->setText(status_.explanation());
  QPalette secondary = explanation_->palette();
  secondary.setColor(QPalette::WindowText, Palette::secondary(a));
  explanation_->setPalette(secondary);
  const auto reason = status_.rejectionReason();
  reasonBox_->setVisible(reason.has_value());
  reason_->setText(reason.value_or(QString()));
  QPalette primary = reason_->palette();
  primary.setColor(QPalette::WindowText, Palette::primary(a));
  reason_->setPalette(primary);
  reasonBox_->setAccessibleName(reason ? localized("Gerekçe: ") + *reason : QString());
  steps_->setStatus(status_);
  // The dot reads the status through its pointer and is not told of changes. The band repaints
  // too, since it draws the panel behind the reason, which may just have appeared or gone.
  dot_->update();
  update();
}

void DraftStoreBand::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // refresh() sets palettes and the style sheet on child labels, not on the band, so it does not
  // trigger this handler again.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refresh();
}

void DraftStoreBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // Half a unit of inset keeps the 1 wide outline inside the widget instead of cutting it in half
  // at the edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(Palette::primary(a, 0.07), 1));
  p.setBrush(Palette::primary(a, 0.035));
  p.drawRoundedRect(box, 12, 12);
  if (!reasonBox_->isHidden()) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(Palette::live(), 0.08));
    // reasonBox_ is a direct child, so its geometry is already in the band's coordinates. Children
    // paint after their parent, which puts the text on top of the tint.
    p.drawRoundedRect(QRectF(reasonBox_->geometry()), 9, 9);
  }
}

}  // namespace pellavo
