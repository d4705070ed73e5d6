#include "live/sheet/MethodChooser.h"

#include "live/golive/PlatformAccount.h"
#include "live/sheet/SetupPieces.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Localized.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

constexpr int kGap = 8;  // between the disclosure and the chooser

// A row of the chooser: symbol, title over subtitle, the tick when current.
class MethodRow : public QAbstractButton {
 public:
  MethodRow(ConnectionMethod method, bool current, QWidget* parent)
      : QAbstractButton(parent), method_(method), current_(current) {
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    setText(methodTitle(method));
    setAccessibleName(methodTitle(method));
    if (current) setAccessibleDescription(QStringLiteral("selected"));
  }
  QSize sizeHint() const override { return {320, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const double side = gfx::symbolBoxForText(12);
    gfx::drawSymbol(p, QRectF(12 + (22 - side) / 2, (height() - side) / 2, side, side), methodSymbol(method_),
                    current_ ? Palette::ink.in(a) : Palette::secondary(a), gfx::UiWeight::medium);
    const double x = 12 + 22 + 11;
    p.setFont(gfx::uiFont(12.5, current_ ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
    p.setPen(Palette::primary(a));
    p.drawText(QRectF(x, 5, width() - x - 40, 18), Qt::AlignLeft | Qt::AlignVCenter, methodTitle(method_));
    p.setFont(gfx::uiFont(10.5));
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(x, 23, width() - x - 40, 15), Qt::AlignLeft | Qt::AlignVCenter, methodSubtitle(method_));
    if (current_) {
      const double tick = gfx::symbolBoxForText(11);
      gfx::drawSymbol(p, QRectF(width() - 12 - tick, (height() - tick) / 2, tick, tick), QStringLiteral("checkmark"),
                      Palette::ink.in(a), gfx::UiWeight::bold);
    }
  }

 private:
  ConnectionMethod method_;
  bool current_;
};

// The disclosure: text and a chevron turned by `angle` degrees.
class Disclosure : public QAbstractButton {
 public:
  explicit Disclosure(QWidget* parent) : QAbstractButton(parent) {
    setText(localized("Diğer bağlanma yolları"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
  }
  void setAngle(double angle) {
    angle_ = angle;
    setProperty("chevronAngle", angle);
    update();
  }
  QSize sizeHint() const override {
    return {int(QFontMetricsF(gfx::uiFont(11.5, gfx::UiWeight::medium)).horizontalAdvance(text())) + 5 + 14, 22};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
    p.setPen(Palette::secondary(a));
    const double w = QFontMetricsF(p.font()).horizontalAdvance(text());
    p.drawText(QRectF(0, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const double side = 11;
    const QRectF box(w + 5, (height() - side) / 2, side, side);
    p.translate(box.center());
    p.rotate(angle_);
    p.translate(-box.center());
    gfx::drawSymbol(p, box, QStringLiteral("chevron.down"), Palette::secondary(a), gfx::UiWeight::bold);
  }

 private:
  double angle_ = 0;
};

}  // namespace

MethodChooser::MethodChooser(PlatformAccount& a, bool others, std::optional<Pose> from, QWidget* parent)
    : QWidget(parent) {
  target_ = {chooserShown(a, others) ? 1.0 : 0.0, chevronTurned(a, others) ? 180.0 : 0.0};
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* disclosure = new Disclosure(this);
  disclosure->setObjectName(QStringLiteral("disclosure"));
  disclosure_ = disclosure;
  connect(disclosure, &QAbstractButton::clicked, this, &MethodChooser::toggled);
  column->addWidget(disclosure, 0, Qt::AlignHCenter);
  const Pose start = from.value_or(target_);
  if (start.open > 0 || target_.open > 0) {
    // The card is placed by hand inside the holder, which clips it while it unfolds.
    holder_ = new QWidget(this);
    holder_->installEventFilter(this);
    auto* card = new SetupCard(0.04, 0.08, 10, 0, holder_);
    card->setObjectName(QStringLiteral("chooser"));
    card->column()->setSpacing(0);
    const ConnectionMethod current = connectionMethod(a);
    for (ConnectionMethod m : {ConnectionMethod::builtInApp, ConnectionMethod::developerApp, ConnectionMethod::streamKey}) {
      if (m == ConnectionMethod::builtInApp && !hasBuiltInApp(a)) continue;
      auto* row = new MethodRow(m, m == current, card);
      connect(row, &QAbstractButton::clicked, this, [this, m] { emit chosen(m); });
      card->column()->addWidget(row);
    }
    card_ = card;
    fade_ = new QGraphicsOpacityEffect(holder_);
    holder_->setGraphicsEffect(fade_);
    column->addWidget(holder_);
  }
  apply(start);
  if (start == target_) return;
  animate(this, "pose", 0.0, 1.0, StudioMotion::snappy, [this, start](const QVariant& v) {
    const double t = v.toDouble();
    apply({start.open + (target_.open - start.open) * t, start.chevron + (target_.chevron - start.chevron) * t});
  });
}

void MethodChooser::apply(Pose pose) {
  pose_ = pose;
  static_cast<Disclosure*>(disclosure_)->setAngle(pose.chevron);
  if (!holder_) return;
  const int full = kGap + card_->sizeHint().height();
  const int height = std::max(0, int(std::lround(pose.open * full)));
  holder_->setFixedHeight(height);
  holder_->setVisible(height > 0 || target_.open > 0);
  fade_->setOpacity(std::clamp(pose.open, 0.0, 1.0));
  // Drawing through the effect only while it shows.
  fade_->setEnabled(pose.open < 1);
  placeCard();
}

void MethodChooser::placeCard() {
  if (card_) card_->setGeometry(0, kGap, holder_->width(), card_->sizeHint().height());
}

bool MethodChooser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == holder_ && event->type() == QEvent::Resize) placeCard();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellavo
