/*
 * Draws a small button whose size, text, tooltip and enabled state all follow from one StoreState.
 * setState() renews them together, and paintLabel() draws a cloud, a capsule with a title, or
 * nothing while the spinner child shows. storeGetButton() ties such a button to one item of a
 * StoreCenter.
 */
#include "store/views/StoreGetButton.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

namespace {
constexpr double kHeight = 28, kMinWidth = 72, kPadding = 12, kTitlePx = 13, kCloudWidth = 40, kCloudPx = 18;

QColor getFill(Appearance a) {
  const double white = a == Appearance::dark ? 0.9 : 0.86;
  return QColor::fromRgbF(float(white), float(white), float(white));
}
}  // namespace

StoreGetButton::StoreGetButton(StoreState state, std::optional<QString> title, QWidget* parent)
    : PressButton(0.95, parent), state_(state), title_(std::move(title)) {
  spinner_ = new SpinRing(Palette::ink, this);
  setState(state);
}

void StoreGetButton::setState(StoreState state) {
  // Has to come first, as shownTitle() and sizeHint() read it. The spinner is placed last, in the
  // size just set: 72 x 28 puts the 16 px ring at (28, 6).
  state_ = state;
  const bool working = state_ == StoreState::working;
  setEnabled(!working);
  spinner_->setVisible(working);
  setToolTip(working ? QString() : storeStateHelp(state_));
  setText(shownTitle());
  setFixedSize(sizeHint());
  spinner_->setGeometry((width() - 16) / 2, (height() - 16) / 2, 16, 16);
  update();
}

QString StoreGetButton::shownTitle() const {
  // A caller's title does not replace these two, which show a picture instead of text.
  if (state_ == StoreState::owned || state_ == StoreState::working) return {};
  return title_.value_or(storeStateTitle(state_));
}

QSize StoreGetButton::sizeHint() const {
  if (state_ == StoreState::owned) return {int(kCloudWidth), int(kHeight)};
  if (state_ == StoreState::working) return {int(kMinWidth), int(kHeight)};
  const double text = QFontMetricsF(gfx::uiFont(kTitlePx, gfx::UiWeight::bold)).horizontalAdvance(shownTitle());
  // A title 60 px wide gives 60 + 24 = 84; one of 40 px gives 64 and is raised to 72. The font has
  // to match paintLabel()'s.
  return {int(std::ceil(std::max(kMinWidth, text + 2 * kPadding))), int(kHeight)};
}

void StoreGetButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  if (state_ == StoreState::working) return;
  if (state_ == StoreState::owned) {
    const double side = gfx::symbolBoxForText(kCloudPx);
    gfx::drawSymbol(p, QRectF(box.left(), box.center().y() - side / 2, side, side), gfx::symbol("icloud.and.arrow.down"),
                    Palette::ink.in(a), gfx::UiWeight::medium);
    return;
  }
  const bool loud = prominent();
  look::fillRounded(p, box, look::capsuleRadius(box), loud ? getFill(a) : Palette::primary(a, 0.08 / 0.85));
  p.setFont(gfx::uiFont(kTitlePx, gfx::UiWeight::bold));
  // The prominent fill is light in both appearances, so its text is a fixed near-black.
  p.setPen(loud ? QColor::fromRgbF(0.08f, 0.08f, 0.08f) : Palette::secondary(a));
  p.drawText(box, Qt::AlignCenter, shownTitle());
}

StoreGetButton* storeGetButton(StoreCenter& shop, const StoreCenter::Item& item, const StoreActions& actions,
                               QWidget* parent) {
  auto* button = new StoreGetButton(storeState(shop, item), std::nullopt, parent);
  // The button is the receiver, so both connections end with it. The item is copied, but the shop
  // is referenced and has to outlive the button. A click does not change the look itself; that
  // waits for the store's next change.
  QObject::connect(&shop, &StoreCenter::changed, button, [button, &shop, item] {
    const StoreState now = storeState(shop, item);
    if (now != button->state()) button->setState(now);
  });
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [&shop, item, actions] { storeGetAction(shop, item, actions); });
  return button;
}

}  // namespace pellavo
