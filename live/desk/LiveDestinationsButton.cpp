/*
 * Draws a capsule with platform badges, status dots and a count, and opens a popover with the
 * destination strip. targets decides which platforms count, and both the measured width and the
 * painting derive from it, so the two must use the same spacing. Status, changing and account
 * signals resize and repaint the button. A choice in the strip comes back through pick, which
 * closes the popover before passing the platform on.
 */
#include "live/desk/LiveDestinationsButton.h"

#include "live/golive/LiveCenter.h"
#include "live/window/DestinationStrip.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PlatformGlyph.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

constexpr int kMostBadges = 5;
constexpr double kBadge = 16, kBadgeGap = 5, kGap = 7;

QFont countFont() { return gfx::uiFont(11.5, gfx::UiWeight::medium); }

}  // namespace

LiveDestinationsButton::LiveDestinationsButton(LiveCenter& lc, Open open, StripMaker strip, QWidget* parent)
    : PressButton(0.95, parent), lc_(lc), open_(std::move(open)), strip_(std::move(strip)) {
  if (!strip_) {
    // The go-live window's strip over the button's engine.
    strip_ = [&lc](Open pick) {
      // Captures the live center by reference, so the center must outlive the button.
      return new DestinationStrip(lc, LiveWindowServices::standard(lc, nullptr), std::move(pick));
    };
  }
  setToolTip(localized("Yayının gittiği platformlar: ekle, kapat, durumu"));
  connect(this, &QAbstractButton::clicked, this, &LiveDestinationsButton::toggle);
  auto refresh = [this] {
    // The width follows the number of targets, so it is fixed anew each time; the repaint is still
    // needed when only a dot's colour changed.
    setFixedSize(sizeHint());
    update();
  };
  connect(&lc_.broadcast(), &LiveBroadcast::statusChanged, this, refresh);
  connect(&lc_.broadcast(), &LiveBroadcast::changingChanged, this, refresh);
  for (PlatformAccount* account : lc_.destinations().accounts()) connect(account, &PlatformAccount::changed, this, refresh);
  setFixedSize(sizeHint());
}

std::vector<Platform> LiveDestinationsButton::targets() const {
  std::vector<Platform> list;
  for (PlatformAccount* account : lc_.destinations().accounts()) {
    const Platform p = account->platform();
    // Publishing or being changed is enough on its own. A status alone is not: it counts only
    // while the account is enabled, so a status left on a disabled account adds no badge.
    if (lc_.broadcast().publishers.contains(p) || lc_.broadcast().changing().contains(p) || (lc_.broadcast().status().contains(p) && account->enabled()))
      list.push_back(p);
  }
  return list;
}

QColor LiveDestinationsButton::dotColor(Platform platform) const {
  const Appearance a = appearanceOf(this);
  const auto it = lc_.broadcast().status().find(platform);
  // Failure is tested before ok, so a failed status is red whatever its ok flag says.
  if (it != lc_.broadcast().status().end() && it->second.failed) return Palette::live();
  if (it != lc_.broadcast().status().end() && !it->second.ok) return Palette::warning.in(a);
  return Palette::success.in(a);
}

QString LiveDestinationsButton::countText() const {
  return localized("%lld platform", static_cast<int64_t>(targets().size()));
}

QSize LiveDestinationsButton::sizeHint() const {
  const size_t badges = std::min<size_t>(targets().size(), kMostBadges);
  double w = 8;
  // Must add up to the steps paintLabel takes. Seven targets show 5 badges: 5 × 16 plus 4 gaps of
  // 5 plus 7 makes 107 after the left inset of 8, while the count text still says seven.
  if (badges > 0) w += badges * kBadge + (badges - 1) * kBadgeGap + kGap;
  w += QFontMetricsF(countFont()).horizontalAdvance(countText()) + kGap + gfx::symbolBoxForText(8) + 10;
  return {static_cast<int>(std::ceil(w)), 26};
}

void LiveDestinationsButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  look::fillRounded(p, box, box.height() / 2, Palette::primary(a, 0.07));
  look::strokeInside(p, box, box.height() / 2, Palette::primary(a, 0.1), 0.75);
  double x = box.left() + 8;
  const auto list = targets();
  const double cy = box.center().y();
  for (size_t i = 0; i < list.size() && i < kMostBadges; ++i) {
    const QRectF badge(x, cy - kBadge / 2, kBadge, kBadge);
    drawPlatformGlyph(p, badge, list[i]);
    // The dot over the bottom-trailing corner, 2 points out.
    const QRectF dot(badge.right() - 6 + 2, badge.bottom() - 6 + 2, 6, 6);
    // The dot is filled first, then ringed in the window colour. The 1.2 pen is inset by half its
    // width, so the ring stays inside the 6 point circle and leaves 3.6 points of colour.
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor(list[i]));
    p.drawEllipse(dot);
    p.setPen(QPen(Palette::window.in(a), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(dot.adjusted(0.6, 0.6, -0.6, -0.6));
    // The gap is added only between badges; the wider gap before the text follows once, after the
    // loop.
    x += kBadge + (i + 1 < std::min<size_t>(list.size(), kMostBadges) ? kBadgeGap : 0);
  }
  if (!list.empty()) x += kGap;
  p.setFont(countFont());
  p.setPen(Palette::primary(a));
  const double textWidth = QFontMetricsF(countFont()).horizontalAdvance(countText());
  p.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, countText());
  x += textWidth + kGap;
  const double s = gfx::symbolBoxForText(8);
  gfx::drawSymbol(p, QRectF(x, cy - s / 2, s, s), QStringLiteral("chevron.down"), Palette::secondary(a), gfx::UiWeight::bold);
}

void LiveDestinationsButton::toggle() {
  // An open popover is closed and nothing new is made. Closing deletes it, which also clears the
  // guarded pointer.
  if (shown()) {
    popover_->close();
    return;
  }
  auto* pop = new QWidget(this, Qt::Popup);
  pop->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(pop);
  column->setContentsMargins(16, 16, 16, 16);
  if (strip_) column->addWidget(strip_([this](std::optional<Platform> p) { pick(p); }));
  pop->setFixedWidth(520 + 32);
  pop->adjustSize();
  // Centred under the button with a gap of 6: for a button 120 wide and the popup's 552, the left
  // edge lies 216 left of the button's. The size must be settled before this.
  pop->move(mapToGlobal(QPoint(width() / 2 - pop->width() / 2, height() + 6)));
  popover_ = pop;
  pop->show();
}

void LiveDestinationsButton::pick(std::optional<Platform> platform) {
  // The pointer is checked because pick is public and can run with no popover open.
  if (popover_) popover_->close();
  if (open_) open_(platform);
}

}  // namespace pellavo
