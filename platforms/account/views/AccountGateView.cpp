/*
 * Shows the dark screen that stands before the studio: a notice or the sign-in page under an
 * animated mark, with a footer of links. AccountCenter::changed runs rebuild, which sets the
 * mark's mode and compares a key for the current state with the one last built. An equal key at
 * most rolls the countdown; a new one replaces the children of content_. The buttons call the
 * account centre, and its next change brings the following screen. The footer is built once, and
 * the first show fades content and footer in.
 */
#include "platforms/account/views/AccountGateView.h"

#include "platforms/account/BrowserOpener.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/BrandMark.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TextRoll.h"
#include "studio/widgets/TextLink.h"
#include "studio/widgets/WindowDragRegion.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QVariantAnimation>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// The gate takes its palette colours from the dark appearance, whatever the rest of the app uses.
constexpr Appearance kDark = Appearance::dark;
constexpr int kContentWidth = 440;

// Cubic ease in and out: 0.25 gives 0.0625, 0.5 gives 0.5 and 0.75 gives 0.9375. Values outside 0
// to 1 are clamped, so callers can pass times before a stroke begins or after it ends.
double ease(double u) {
  if (u < 0) return 0;
  if (u < 0.5) return 4 * u * u * u;
  if (u < 1) return 1 - std::pow(2 - 2 * u, 3) / 2;
  return 1;
}

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// Starts from the label's own palette, so its other colour roles stay as they are.
void colourLabel(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  label->setPalette(p);
}

// Paints the text itself instead of leaving it to TextLink, with the gate's dark colours and a
// dimmed look while pressed.
class FooterLink : public TextLink {
 public:
  FooterLink(const QString& title, QWidget* parent) : TextLink(title, 11, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(gfx::uiFont(11));
    p.setPen(Palette::secondary(kDark, isDown() ? 0.6 : 1.0));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

// ----- MarkLoop

MarkLoop::MarkLoop(QWidget* parent) : QWidget(parent), start_(StudioMotion::clockSeconds()) {
  setFixedSize(64, 76);
  setAttribute(Qt::WA_TranslucentBackground);
  tick_ = new QTimer(this);
  // About 60 repaints a second. The timer only asks for a repaint; the frame follows from the
  // clock, so late ticks skip frames without slowing the motion.
  tick_->setInterval(16);
  // The limit of 1.2 s lies just after 1.15 s, when frameAt has the second arc of a still mark
  // complete.
  connect(tick_, &QTimer::timeout, this, [this] {
    update();
    // A still mark stops once it is whole.
    if (mode_ == Mode::still && StudioMotion::clockSeconds() - start_ > 1.2) tick_->stop();
  });
  // With instant motion no timer runs, and paintEvent picks a fixed moment instead.
  if (!StudioMotion::instant()) tick_->start();
}

void MarkLoop::setMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // A moving mode begins its loop afresh. Going back to still keeps the earlier start, so a mark
  // that has been up for a while stands whole at once instead of being drawn in again.
  if (mode != Mode::still) start_ = StudioMotion::clockSeconds();
  // The timer may have stopped under a finished still mark, so a new mode has to wake it.
  if (!StudioMotion::instant() && !tick_->isActive()) tick_->start();
  update();
}

// Turns a mode and the seconds since its start into the drawn share of both arcs and the opacity.
// It depends on nothing else, so any moment can be asked for directly.
MarkLoop::Frame MarkLoop::frameAt(Mode mode, double t) {
  // The first arc runs from 0.15 to 0.75 s and the second from 0.55 to 1.15 s; after that both
  // stay whole.
  if (mode == Mode::still) return {ease((t - 0.15) / 0.6), ease((t - 0.55) / 0.6), 1.0};
  const double k = mode == Mode::writing ? 1.0 : 1.6;
  // Maps the time onto a loop of 3.2 units. Writing takes 3.2 s a round, searching 5.12 s.
  // Searching at 6.4 s is 1.28 s into its second round, so x = 0.8: the first arc is whole and the
  // second about 85 % drawn.
  const double x = std::fmod(t, 3.2 * k) / k;
  double p0 = ease(x / 0.6), p1 = ease((x - 0.4) / 0.6);
  // Both arcs are held from 1.0 to 2.2, drawn back together by 2.8 and gone until 3.2. At x = 2.5,
  // f is 0.5 and both stand at half.
  if (x > 2.2) {
    const double f = 1 - ease((x - 2.2) / 0.6);
    p0 = std::min(f, p0);
    p1 = std::min(f, p1);
  }
  return {p0, p1, mode == Mode::writing ? 1.0 : 0.55};
}

void MarkLoop::paintEvent(QPaintEvent*) {
  // Snapshots and instant motion show the mark whole (a moving one at its held frame).
  double t = StudioMotion::clockSeconds() - start_;
  // Ten seconds is well past the still mark's end. The other two values both come to x = 1.5,
  // inside the stretch where the arcs are held whole.
  if (StudioMotion::instant()) t = mode_ == Mode::still ? 10.0 : 1.5 * (mode_ == Mode::writing ? 1.0 : 1.6);
  const Frame f = frameAt(mode_, std::max(0.0, t));
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(white(f.opacity));
  const QPointF centre(width() / 2.0, height() / 2.0);
  // At 64 by 76 the height decides: 64 / 1.34 is about 47.8, 76 / 2 is 38, so the size is 38 *
  // 0.98 = 37.24.
  const double size = std::min(width() / 1.34, height() / 2.0) * 0.98;
  QPainterPath first = markArcPoints(false, 40, centre, size, f.p0);
  QPainterPath second = markArcPoints(true, 40, centre, size, f.p1);
  // Where an outline overlaps itself, the default odd-even rule would leave a hole; winding fill
  // keeps the stroke solid.
  first.setFillRule(Qt::WindingFill);
  second.setFillRule(Qt::WindingFill);
  if (f.p0 > 0) p.drawPath(first);
  if (f.p1 > 0) p.drawPath(second);
}

// ----- GateButton

GateButton::GateButton(const QString& title, bool prominent, bool wide, QWidget* parent)
    : PressButton(0.95, parent), prominent_(prominent) {
  setText(title);
  setFixedHeight(36);
  // A wide button takes its container's width, as the 260 of the sign-in page; the others keep to
  // their text.
  if (wide) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  else setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GateButton::sizeHint() const {
  // The 40 is the 20 left free on either side in paintLabel; the two must change together.
  const double w = QFontMetricsF(gfx::uiFont(13.5, gfx::UiWeight::semibold)).horizontalAdvance(text()) + 40;
  return {static_cast<int>(std::ceil(w)), 36};
}

void GateButton::enterEvent(QEnterEvent* event) {
  PressButton::enterEvent(event);
  easeHover(true);
}

void GateButton::leaveEvent(QEvent* event) {
  PressButton::leaveEvent(event);
  easeHover(false);
}

void GateButton::easeHover(bool on) {
  // Starts from the current amount, so a pointer that leaves halfway eases back from there without
  // a jump.
  animate(this, "hover", hoverAmount_, on ? 1.0 : 0.0, Motion{Motion::Kind::easeOut, 0, 0, 0.15},
          [this](const QVariant& v) {
            hoverAmount_ = v.toDouble();
            update();
          });
}

void GateButton::paintLabel(QPainter& p, const QRectF& box) {
  // A disabled button shows no hover, even if the pointer was already over it.
  const double hover = isEnabled() ? hoverAmount_ : 0;
  // Full hover takes a prominent button from 1.0 down to 0.88 and a plain one from 0.06 up to
  // 0.10.
  const double fill = prominent_ ? 1.0 - 0.12 * hover : 0.06 + 0.04 * hover;
  look::fillRounded(p, box, look::capsuleRadius(box), white(fill));
  if (!prominent_) look::strokeInside(p, box, look::capsuleRadius(box), white(0.14), 0.75);
  p.setFont(gfx::uiFont(13.5, gfx::UiWeight::semibold));
  p.setPen(prominent_ ? QColor(Qt::black) : QColor(Qt::white));
  p.drawText(box.adjusted(20, 0, -20, 0), Qt::AlignCenter, text());
}

// ----- AccountGateView

AccountGateView::AccountGateView(AccountCenter& account, bool draggable, QWidget* parent)
    : QWidget(parent), account_(&account) {
  setAutoFillBackground(false);
  if (draggable) {
    drag_ = new WindowDragRegion(this);
    // Kept beneath the other children, so links and buttons receive their clicks and the free area
    // drags the window.
    drag_->lower();
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 0, 40, 26);
  column->setSpacing(0);
  column->addStretch(1);
  column->addSpacing(40);
  mark_ = new MarkLoop(this);
  column->addWidget(mark_, 0, Qt::AlignHCenter);
  column_ = column;
  // The layout owns both spacers; the pointers are kept because poseEntrance resizes them during
  // the entrance.
  aboveContent_ = new QSpacerItem(0, 34, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addSpacerItem(aboveContent_);
  content_ = new QWidget(this);
  // The width is fixed because rebuild computes the content's height for exactly this width.
  content_->setFixedWidth(kContentWidth);
  column->addWidget(content_, 0, Qt::AlignHCenter);
  belowContent_ = new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addSpacerItem(belowContent_);
  column->addStretch(1);
  footer_ = new QWidget(this);
  column->addWidget(footer_, 0, Qt::AlignHCenter);
  buildFooter();

  // Set before the first rebuild, which may already need it for the update screen. setUpdateAction
  // replaces it.
  updateAction_ = [this]() -> GateUpdateAction {
    // Without the updater: the website's download page in the browser.
    const QUrl site = account_ ? account_->websiteURL() : QUrl();
    // If the account centre is gone, the address is empty and the button comes out disabled.
    return {localized("İndirme Sayfasını Aç"), site.isValid(), [site] { openInBrowser(site); }, {}};
  };
  connect(&account, &AccountCenter::changed, this, &AccountGateView::rebuild);
  // Needs mark_, content_ and updateAction_, so it comes after all of them.
  rebuild();
  if (StudioMotion::instant()) shown_ = true;
  // A view still to be shown starts out transparent; otherwise its content would flash up before
  // the entrance begins.
  poseEntrance(shown_ ? 1 : 0);
}

void AccountGateView::setUpdateAction(std::function<GateUpdateAction()> provider) {
  updateAction_ = std::move(provider);
  // The key says nothing about the update action, so without clearing it rebuild would take the
  // screen as current and keep the former button. A built key ends in + or -, so it cannot equal
  // the cleared one.
  shownKey_.clear();
  rebuild();
}

namespace {
// The entrance waits 0.55 s, then eases out over 0.7 s: one curve over the
// whole 1.25 s, so the wait is part of the motion and a test can drive it.
constexpr double kEntranceWait = 0.55, kEntranceRun = 0.7;
// The wait is 0.55 / 1.25 = 0.44 of the curve. At x = 0.44 the result is still 0; at x = 0.72,
// halfway through the rest, it is 0.875.
qreal entranceCurve(qreal x) {
  const double wait = kEntranceWait / (kEntranceWait + kEntranceRun);
  if (x <= wait) return 0;
  const double u = std::min(1.0, (x - wait) / (1 - wait));
  return 1 - std::pow(1 - u, 3);
}
}  // namespace

void AccountGateView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The entrance plays once in a view's life; hiding and showing it again leaves the content in
  // place.
  if (shown_) return;
  shown_ = true;
  if (StudioMotion::instant()) return poseEntrance(1);
  auto* entrance = new QVariantAnimation(this);
  entrance->setObjectName(QStringLiteral("pellavoMotion_entrance"));
  entrance->setStartValue(0.0);
  entrance->setEndValue(1.0);
  // 1250 ms for the wait and the run together, as entranceCurve expects.
  entrance->setDuration(static_cast<int>((kEntranceWait + kEntranceRun) * 1000));
  QEasingCurve curve;
  curve.setCustomType(entranceCurve);
  entrance->setEasingCurve(curve);
  connect(entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { poseEntrance(v.toDouble()); });
  entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

// Sets the entrance to any point from 0 (unseen) to 1 (in place). The constructor, showEvent and
// the animation all come through here.
void AccountGateView::poseEntrance(double t) {
  entrance_ = t;
  // The content comes up 8 into place as it fades in; the footer only fades.
  const int lower = static_cast<int>(std::lround(8 * (1 - t)));
  // What one spacer gains the other loses, so their sum stays 74: 42 and 32 at the start, 38 and
  // 36 halfway, 34 and 40 at the end. The mark above therefore stands still while the content
  // rises.
  aboveContent_->changeSize(0, 34 + lower, QSizePolicy::Minimum, QSizePolicy::Fixed);
  belowContent_->changeSize(0, 40 - lower, QSizePolicy::Minimum, QSizePolicy::Fixed);
  // A spacer's new size has no effect until the layout is invalidated.
  column_->invalidate();
  for (QWidget* w : {content_, footer_}) {
    if (t >= 1) {
      // Removing the effect also deletes it, and from then on the widgets paint directly instead
      // of through an offscreen picture.
      w->setGraphicsEffect(nullptr);
      continue;
    }
    // The cast holds because this method is the one place that gives content_ and footer_ an
    // effect. Another kind of effect set elsewhere would break it.
    auto* effect = static_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) w->setGraphicsEffect(effect = new QGraphicsOpacityEffect(w));
    effect->setOpacity(t);
  }
}

void AccountGateView::resizeEvent(QResizeEvent*) {
  // The drag region is in no layout, so its size has to follow the view's by hand.
  if (drag_) drag_->setGeometry(rect());
}

void AccountGateView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::gate());
}

// Labels become children of content_, which is how the next rebuild finds and removes them. The
// gap goes above the label, and 0 adds none.
QLabel* AccountGateView::addLabel(QVBoxLayout* into, const QString& text, double px, int weight, double opacity,
                                  int topGap) {
  auto* label = new QLabel(text, content_);
  QFont font = gfx::uiFont(px, static_cast<gfx::UiWeight>(weight));
  // Large titles are set a little tighter; smaller text keeps its normal spacing.
  if (px >= 26) font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Reasons, messages and problems can come from outside the app, so markup in them is shown as
  // plain characters.
  label->setTextFormat(Qt::PlainText);
  colourLabel(label, white(opacity));
  if (topGap) into->addSpacing(topGap);
  into->addWidget(label);
  return label;
}

// The given reason replaces the general sentence. With an end date a second sentence follows after
// a space; without one the message stops there.
QString AccountGateView::suspendedMessage(const gate::Suspended& g) {
  QString message = g.reason.isEmpty() ? localized("Hesabın Pellavo kurallarına aykırı bir durum nedeniyle askıya alındı.")
                                       : g.reason;
  if (g.until) {
    const QString date = calendarText(*g.until, CalendarForm::full, appLocale());
    message += QLatin1Char(' ') + localized("Askı %@ tarihinde kalkar.", date);
  }
  return message;
}

// Runs on every change of the account centre, so it must be cheap when the screen stays the same
// and must cope with being called from a click on one of its own buttons.
void AccountGateView::rebuild() {
  if (!account_) return;
  const AccountGate gate = account_->gate();
  MarkLoop::Mode mode = MarkLoop::Mode::still;
  const auto& phase = account_->phase();
  const bool busy = std::holds_alternative<phase::Waiting>(phase) || std::holds_alternative<phase::Starting>(phase) ||
                    std::holds_alternative<phase::Finishing>(phase);
  // Searching belongs to an unreachable service and writing to a sign-in in progress; in all other
  // cases the mark stands still.
  if (std::holds_alternative<gate::Unreachable>(gate)) mode = MarkLoop::Mode::searching;
  else if (std::holds_alternative<gate::SignIn>(gate) && busy) mode = MarkLoop::Mode::writing;
  mark_->setMode(mode);

  // A new countdown number only changes its line; the screen stays.
  const auto retry = account_->retryIn();
  // Holds what decides the layout: gate, phase, problem and whether a retry is being counted, but
  // not its seconds. Going from 12 to 11 leaves the key equal, while the start or end of a
  // countdown changes its last character and rebuilds.
  const QString key = describeGate(gate) + QString::number(phase.index()) + account_->problem().value_or(QString()) +
                      (retry ? QStringLiteral("+") : QStringLiteral("-"));
  if (key == shownKey_) {
    if (countdown_ && retry) countdown_->roll(localized("%lld sn sonra yeniden denenecek", static_cast<int64_t>(*retry)));
    return;
  }
  // Stored before building, so a further change with the same state stops at the comparison above.
  shownKey_ = key;

  // The label it points to is about to go, and a later countdown step must not reach it.
  countdown_ = nullptr;
  // A widget holds one layout at a time, so the former one must go before the new one is set
  // below. Deleting it leaves the widgets it arranged alive.
  delete content_->layout();
  // Later, not now: the change may come from a click on one of these buttons.
  const QObjectList old = content_->children();
  // The list is a copy, used again at the end of the method to tell the new widgets from those
  // awaiting deletion; showing all of them would bring the former screen back.
  for (QObject* child : old) {
    // During the entrance the opacity effect is a child of content_ too. It is no widget, so it is
    // left alone and the fade goes on.
    if (!child->isWidgetType()) continue;
    // Deletion waits for the event loop, so the former widgets are hidden now; otherwise both
    // screens would be seen together.
    static_cast<QWidget*>(child)->hide();
    child->deleteLater();
  }
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(0);

  // The buttons' handlers capture this guarded pointer and do nothing once the account centre is
  // gone.
  QPointer<AccountCenter> account = account_;
  // Builds the screen for the gate at hand. A gate without a branch here, such as Studio, leaves
  // the content empty.
  std::visit(
      [&](const auto& g) {
        using T = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<T, gate::Unreachable>) {
          buildNotice(localized("Bağlantı"), localized("Sunucuya ulaşılamıyor"),
                      localized("Pellavo hesabını doğrulayamadık. İnternet bağlantını kontrol et; bağlantı gelince "
                                "kendiliğinden devam edeceğiz."));
          auto* retry = new GateButton(localized("Yeniden Dene"), true, false, content_);
          connect(retry, &QAbstractButton::clicked, this, [account] {
            if (account) account->startBackground();
          });
          contentLayout_->addWidget(retry, 0, Qt::AlignHCenter);
          // The line exists only while a retry is scheduled. countdown_ remembers it so that the
          // early return above can roll the number without a rebuild.
          if (auto n = account_->retryIn()) {
            // The number rolls down in place as it counts, its digits in equal cells.
            auto* line = new RollingLabel(RollDirection::down, content_);
            line->setFont(gfx::uiFont(11.5));
            line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            colourLabel(line, white(0.55));
            line->roll(localized("%lld sn sonra yeniden denenecek", static_cast<int64_t>(*n)));
            line->setObjectName(QStringLiteral("countdown"));
            contentLayout_->addSpacing(10);
            contentLayout_->addWidget(line);
            countdown_ = line;
          }
        } else if constexpr (std::is_same_v<T, gate::Suspended>) {
          buildNotice(localized("Hesap askıda"), localized("Hesabın askıya alındı"), suspendedMessage(g));
          auto* support = new GateButton(localized("Destekle İletişime Geç"), true, false, content_);
          connect(support, &QAbstractButton::clicked, this, [account] {
            if (account) openInBrowser(account->websitePage(QStringLiteral("tr/destek")));
          });
          auto* out = new GateButton(localized("Çıkış Yap"), false, false, content_);
          connect(out, &QAbstractButton::clicked, this, [account] {
            if (account) account->dismissGate();
          });
          contentLayout_->addWidget(support, 0, Qt::AlignHCenter);
          contentLayout_->addSpacing(10);
          contentLayout_->addWidget(out, 0, Qt::AlignHCenter);
        } else if constexpr (std::is_same_v<T, gate::Deleted>) {
          buildNotice(localized("Hesap"), localized("Bu hesap artık yok"), g.message);
          auto* fresh = new GateButton(localized("Yeni Hesap Oluştur"), true, false, content_);
          connect(fresh, &QAbstractButton::clicked, this, [account] {
            if (!account) return;
            // The gate is dismissed first, then sign-in starts in its account-creating form.
            // Either call can lead to a rebuild while this click is still being handled, which is
            // why the button is removed with deleteLater.
            account->dismissGate();
            account->startSignIn(true);
          });
          auto* other = new GateButton(localized("Başka Hesapla Giriş Yap"), false, false, content_);
          connect(other, &QAbstractButton::clicked, this, [account] {
            // Only dismisses the gate; the user then chooses on the sign-in page how to go on.
            if (account) account->dismissGate();
          });
          contentLayout_->addWidget(fresh, 0, Qt::AlignHCenter);
          contentLayout_->addSpacing(10);
          contentLayout_->addWidget(other, 0, Qt::AlignHCenter);
        } else if constexpr (std::is_same_v<T, gate::UpdateRequired>) {
          buildNotice(localized("Güncelleme"), localized("Pellavo'nun yeni sürümü gerekli"),
                      localized("Bu sürüm (%@) artık desteklenmiyor. Devam etmek için %@ sürümüne güncelle.",
                                account_->appVersion(), g.release.label()));
          // Notes made up of blanks alone count as none, so no empty box appears.
          const QString notes = g.release.notes.value_or(QString()).trimmed();
          if (!notes.isEmpty()) {
            auto* box = new QLabel(notes, content_);
            box->setObjectName(QStringLiteral("notes"));
            box->setWordWrap(true);
            box->setTextFormat(Qt::PlainText);
            box->setFont(gfx::uiFont(12.5));
            box->setContentsMargins(16, 12, 16, 12);
            // The rule picks the label by the object name set above; with another name the border
            // and colour would be lost.
            box->setStyleSheet(QStringLiteral("QLabel#notes { border: 1px solid rgba(255,255,255,26); border-radius: 10px; "
                                              "color: rgba(255,255,255,140); }"));
            box->setFixedWidth(360);
            // The extra 2 makes room for the border of 1 at the top and the bottom.
            box->setFixedHeight(box->heightForWidth(360) + 2);
            contentLayout_->addWidget(box, 0, Qt::AlignHCenter);
            contentLayout_->addSpacing(8);
          }
          // The provider is asked anew for each build. An action without a title gives no button,
          // and one without a status gives no line.
          const GateUpdateAction action = updateAction_ ? updateAction_() : GateUpdateAction{};
          if (!action.status.isEmpty()) addLabel(contentLayout_, action.status, 12, 0, 0.55, 0)->setObjectName(QStringLiteral("status"));
          if (!action.title.isEmpty()) {
            auto* update = new GateButton(action.title, true, false, content_);
            update->setEnabled(action.enabled);
            if (!action.enabled) {
              // paintLabel draws a disabled button like an enabled one apart from hover, so half
              // opacity is what marks it as unavailable.
              auto* dim = new QGraphicsOpacityEffect(update);
              dim->setOpacity(0.5);
              update->setGraphicsEffect(dim);
            }
            // The function is copied out because action is a local that is gone by the time of the
            // click.
            connect(update, &QAbstractButton::clicked, this, [run = action.run] {
              if (run) run();
            });
            contentLayout_->addSpacing(10);
            contentLayout_->addWidget(update, 0, Qt::AlignHCenter);
          }
          if (action.browserDownload) {
            auto* link = new FooterLink(localized("ya da paketi tarayıcıda indir"), content_);
            const QUrl url = *action.browserDownload;
            connect(link, &QAbstractButton::clicked, this, [url] { openInBrowser(url, LoopbackHttp::allow); });
            contentLayout_->addSpacing(12);
            contentLayout_->addWidget(link, 0, Qt::AlignHCenter);
          }
        } else if constexpr (std::is_same_v<T, gate::SignIn>) {
          buildSignIn();
        }
      },
      gate);
  // A child added to a shown widget stays hidden until shown, and hidden ones take no room.
  for (QWidget* w : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!old.contains(w)) w->show();
  // Wrapped lines need their height for the column's width, which a centred item is not asked for.
  content_->setFixedHeight(contentLayout_->hasHeightForWidth() ? contentLayout_->heightForWidth(kContentWidth)
                                                               : contentLayout_->sizeHint().height());
  // The content's height has changed with the screen, so a layout around this view has to ask for
  // its size again.
  updateGeometry();
}

// The top half shared by the notices: small heading, title, message and a gap of 26. Callers add
// their first widget straight below, without a gap of their own.
void AccountGateView::buildNotice(const QString& eyebrow, const QString& title, const QString& message) {
  // Upper case follows the app's language, since Turkish turns i into İ where the general rule
  // gives I.
  QLabel* brow = addLabel(contentLayout_, appLocale().toUpper(eyebrow), 10.5, static_cast<int>(gfx::UiWeight::semibold), 0.55, 0);
  QFont f = brow->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
  brow->setFont(f);
  addLabel(contentLayout_, title, 26, static_cast<int>(gfx::UiWeight::semibold), 0.85, 10);
  addLabel(contentLayout_, message, 13.5, 0, 0.55, 10)->setObjectName(QStringLiteral("message"));
  contentLayout_->addSpacing(26);
}

// Builds one of three pages by phase: reopen and cancel while the browser is waited for, a bare
// title while a request runs, and otherwise the welcome page with its buttons and the last
// problem.
void AccountGateView::buildSignIn() {
  QPointer<AccountCenter> account = account_;
  const auto& phase = account_->phase();
  const int semibold = static_cast<int>(gfx::UiWeight::semibold);
  if (std::holds_alternative<phase::Waiting>(phase)) {
    addLabel(contentLayout_, localized("Tarayıcında devam et"), 26, semibold, 0.85, 0);
    addLabel(contentLayout_,
             localized("Açılan sayfada giriş yap ya da hesap oluştur. Bitince sayfa seni buraya geri getirecek."), 13.5, 0,
             0.55, 10);
    contentLayout_->addSpacing(26);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* reopen = new GateButton(localized("Sayfayı Yeniden Aç"), false, false, content_);
    auto* cancel = new GateButton(localized("Vazgeç"), false, false, content_);
    connect(reopen, &QAbstractButton::clicked, this, [account] {
      if (account) account->reopenSignInPage();
    });
    connect(cancel, &QAbstractButton::clicked, this, [account] {
      if (account) account->cancelSignIn();
    });
    // The stretches at both ends hold the two buttons together in the middle.
    row->addStretch(1);
    row->addWidget(reopen);
    row->addWidget(cancel);
    row->addStretch(1);
    contentLayout_->addLayout(row);
    return;
  }
  if (std::holds_alternative<phase::Starting>(phase) || std::holds_alternative<phase::Finishing>(phase)) {
    const bool finishing = std::holds_alternative<phase::Finishing>(phase);
    addLabel(contentLayout_, finishing ? localized("Giriş tamamlanıyor") : localized("Bağlanılıyor"), 26, semibold, 0.85, 0);
    // The blank line holds the place of a message under the title, so the column shrinks less
    // between phases.
    addLabel(contentLayout_, QStringLiteral(" "), 13.5, 0, 0.55, 10);
    return;
  }
  addLabel(contentLayout_, localized("Pellavo'ya hoş geldin"), 26, semibold, 0.85, 0);
  addLabel(contentLayout_,
           localized("Sahnelerin, anların ve mağazadaki her şey hesabına bağlı. Devam etmek için giriş yap; giriş "
                     "tarayıcında, %@'da yapılır.",
                     account_->websiteHost()),
           13.5, 0, 0.55, 10);
  contentLayout_->addSpacing(28);
  auto* buttons = new QWidget(content_);
  buttons->setFixedWidth(260);
  auto* stack = new QVBoxLayout(buttons);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  auto* signIn = new GateButton(localized("Giriş Yap"), true, true, buttons);
  signIn->setObjectName(QStringLiteral("signIn"));
  auto* create = new GateButton(localized("Hesap Oluştur"), false, true, buttons);
  connect(signIn, &QAbstractButton::clicked, this, [account] {
    if (account) account->startSignIn(false);
  });
  // The window's default action: Return signs in.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    // The main Return key and the keypad's Enter are separate keys in Qt. The shortcuts belong to
    // the button container, so they go when the page is replaced.
    auto* enter = new QShortcut(QKeySequence(key), buttons);
    // Goes through the button's click, so the keys and the mouse take the same path.
    connect(enter, &QShortcut::activated, signIn, &QAbstractButton::click);
  }
  connect(create, &QAbstractButton::clicked, this, [account] {
    if (account) account->startSignIn(true);
  });
  stack->addWidget(signIn);
  stack->addWidget(create);
  contentLayout_->addWidget(buttons, 0, Qt::AlignHCenter);
  // Shown on the welcome page alone, below the buttons. The white given to addLabel is then
  // replaced by the warning colour.
  if (const auto& problem = account_->problem()) {
    QLabel* line = addLabel(contentLayout_, *problem, 12, 0, 1.0, 16);
    line->setObjectName(QStringLiteral("problem"));
    colourLabel(line, Palette::warning.in(kDark));
  }
}

// Runs once, from the constructor, so the host name and version shown are those of that moment.
// The links ask the account centre for their address when clicked.
void AccountGateView::buildFooter() {
  auto* row = new QHBoxLayout(footer_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  QPointer<AccountCenter> account = account_;
  // Makes a new label per call, as a widget can stand in one place of a row only.
  auto dot = [this] {
    auto* sep = new QLabel(QStringLiteral("·"), footer_);
    sep->setFont(gfx::uiFont(11));
    colourLabel(sep, white(0.55));
    return sep;
  };
  auto* site = new FooterLink(account_->websiteHost(), footer_);
  connect(site, &QAbstractButton::clicked, this, [account] {
    if (account) openInBrowser(account->websiteURL());
  });
  auto* privacy = new FooterLink(localized("Gizlilik"), footer_);
  connect(privacy, &QAbstractButton::clicked, this, [account] {
    if (account) openInBrowser(account->websitePage(account->sitePath(QStringLiteral("tr/gizlilik"))));
  });
  auto* version = new QLabel(localized("Sürüm %@", account_->appVersion()), footer_);
  version->setFont(gfx::uiFont(11));
  colourLabel(version, white(0.55));
  row->addWidget(site);
  row->addWidget(dot());
  row->addWidget(privacy);
  row->addWidget(dot());
  row->addWidget(version);
}

QStringList AccountGateView::texts() const {
  QStringList out;
  for (QWidget* w : content_->findChildren<QWidget*>()) {
    // Leaves out former widgets that are hidden but not yet deleted. Visibility is judged relative
    // to content_, so the texts can be read even while the view itself is not on screen.
    if (!w->isVisibleTo(content_)) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) out << button->text();
  }
  return out;
}

}  // namespace pellavo
