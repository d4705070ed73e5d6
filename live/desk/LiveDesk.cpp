/*
 * Stacks the failure banners, an optional guest deck and the scene strip in one column. Signals
 * from the broadcast and the accounts all lead to refresh, which compares the failed destinations
 * with the banners in the map, lets the outdated ones leave and creates or updates the rest. A
 * leaving banner is dropped from the map at once but stays in the layout until its motion ends, so
 * a destination that fails again meanwhile gets a new banner. springBanner drives opacity and
 * maximum height together, and BannerRoom turns that height into a slide.
 */
#include "live/desk/LiveDesk.h"

#include "live/desk/DeskViews.h"
#include "live/golive/LiveCenter.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/stage/FilmStrip.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QApplication>
#include <QCoroTask>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Holds a banner at its own height and shows as much of it as the room it is
// given: while the room opens the banner slides down from under the top edge,
// clipped rather than squeezed.
class BannerRoom : public QWidget {
 public:
  explicit BannerRoom(QWidget* parent) : QWidget(parent) {}
  void setBanner(QWidget* banner) { banner_ = banner; }
  QSize sizeHint() const override { return banner_ ? banner_->sizeHint() : QSize(); }
  // A zero minimum lets the layout shrink the room below the banner's own height, which the
  // opening motion depends on.
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (!banner_) return;
    // A lowered maximum height marks a running motion: the banner then keeps its hinted height and
    // hangs above the top edge. With a hint of 60 and a room of 20 it sits at y = −40, showing its
    // lowest 20. Once the maximum is released it may also grow with the room.
    const int full = std::max(banner_->sizeHint().height(), maximumHeight() < QWIDGETSIZE_MAX ? 0 : height());
    banner_->setGeometry(0, height() - full, width(), full);
  }

 private:
  QWidget* banner_ = nullptr;
};

}  // namespace

int LiveDesk::guestTileWidth(int count, double width, double cardWidth) {
  const int n = std::max(count, 1);
  // Takes off 40 for the sides and 10 between tiles, then shares the rest. For 3 tiles in 680 that
  // is 620 / 3, floored to 206, which a card width of 160 caps at 184. For 8 tiles it gives 71,
  // raised to 112, so the tiles may then be wider in total than the desk. A count of zero is
  // treated as one.
  double t = std::floor((width - 40 - 10.0 * (n - 1)) / n);
  t = std::min(t, cardWidth + 24);
  return static_cast<int>(std::max(t, 112.0));  // the lower limit wins
}

LiveDesk::LiveDesk(Switcher& sw, LiveCenter& lc, double cardWidth, std::function<void(Platform)> retry, QWidget* parent,
                   GuestDeckMaker guestDeck)
    : QWidget(parent), lc_(lc), retry_(std::move(retry)) {
  // The task is tied to the application object rather than to the desk, and its callback is empty
  // because nothing here uses the result.
  if (!retry_) retry_ = [this](Platform p) { QCoro::connect(lc_.broadcast().addDestination(p), qApp, [] {}); };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bannerBox = new QWidget(this);
  banners_ = new QVBoxLayout(bannerBox);
  banners_->setContentsMargins(0, 0, 0, 0);
  banners_->setSpacing(0);
  column->addWidget(bannerBox);
  if (guestDeck) {
    // The deck may keep the width function, so it holds a guarded pointer; without a desk the
    // width counts as 0 and the tile gets its lower limit. A maker that returns null adds nothing
    // to the column.
    QPointer<LiveDesk> self(this);
    if (QWidget* deck = guestDeck(
            [self, cardWidth](int count) { return guestTileWidth(count, self ? self->width() : 0, cardWidth); }, this))
      column->addWidget(deck);
  }
  scenes_ = new QWidget(this);
  auto* scenes = new QVBoxLayout(scenes_);
  scenes->setContentsMargins(0, sceneTopPadding(), 0, 0);
  scenes->setSpacing(0);
  auto* header = new PanelHeader(localized("Sahneler"), QStringLiteral("1 – 9"), nullptr, scenes_);
  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(8, 0, 8, 0);
  headerRow->addWidget(header);
  scenes->addLayout(headerRow);
  strip_ = new FilmStrip(sw, cardWidth, 20, scenes_);
  scenes->addWidget(strip_);
  column->addWidget(scenes_);
  // The loop deduces one type for the whole list, so a signal added here must have the same
  // signature as the others.
  for (auto signal : {&LiveBroadcast::phaseChanged, &LiveBroadcast::statusChanged, &LiveBroadcast::changingChanged,
                      &LiveBroadcast::lastErrorChanged})
    connect(&lc_.broadcast(), signal, this, &LiveDesk::refresh);
  // Connected once, which relies on the account list being complete when the desk is built.
  for (PlatformAccount* account : lc_.destinations().accounts()) connect(account, &PlatformAccount::changed, this, &LiveDesk::refresh);
  refresh();
}

int LiveDesk::sceneTopPadding() const { return 8; }  // 4 while the guest deck shows

std::vector<Platform> LiveDesk::failedPlatforms() const {
  std::vector<Platform> list;
  // A destination counts as failed when the destinations object returns a status for it; the
  // result keeps the order of the accounts.
  for (PlatformAccount* account : lc_.destinations().accounts())
    if (lc_.destinations().destinationStatus(account->platform())) list.push_back(account->platform());
  return list;
}

// Follows the order of failedPlatforms, since refresh pairs texts and platforms by index. Without
// a broadcast status for the platform, a general text about the lost connection stands in for the
// detail.
QList<QPair<QString, QString>> LiveDesk::bannerTexts() const {
  QList<QPair<QString, QString>> texts;
  for (Platform p : failedPlatforms()) {
    const auto it = lc_.broadcast().status().find(p);
    texts.append({localized("%@ yayını durdu", displayName(p)), it == lc_.broadcast().status().end() ? localized("Bağlantı koptu") : it->second.text});
  }
  return texts;
}

void LiveDesk::pressRetry(Platform platform) { retry_(platform); }

QWidget* LiveDesk::banner(Platform platform) const {
  const auto it = bannerViews_.find(platform);
  return it == bannerViews_.end() ? nullptr : it->second;
}

int LiveDesk::leavingBanners() const {
  // Counts by object name among the direct children of the banner box, because leaving banners are
  // no longer in the map.
  return static_cast<int>(
      banners_->parentWidget()->findChildren<QWidget*>(QStringLiteral("leavingBanner"), Qt::FindDirectChildrenOnly).size());
}

void LiveDesk::springBanner(QWidget* banner, bool in) {
  const int full = banner->sizeHint().height();
  // The cast relies on this function being the one place that puts an effect on a banner. A motion
  // that reverses midway starts from the current opacity, so a banner at 0.4 fades from 0.4
  // instead of jumping to 1.
  auto* fade = static_cast<QGraphicsOpacityEffect*>(banner->graphicsEffect());
  const double from = fade ? fade->opacity() : (in ? 0.0 : 1.0);
  if (!in) banner->setObjectName(QStringLiteral("leavingBanner"));
  animate(banner, "banner", from, in ? 1.0 : 0.0, StudioMotion::snappy, [banner, full, in](const QVariant& v) {
    const double amount = v.toDouble();
    if (in && amount == 1) {  // in place: nothing of the motion stays on it
      banner->setGraphicsEffect(nullptr);
      banner->setMaximumHeight(QWIDGETSIZE_MAX);
      return;
    }
    if (!in && amount == 0) {
      // Deletion waits for the event loop, so the name is cleared first to take the banner out of
      // the leavingBanners count immediately.
      banner->setObjectName(QString());
      banner->deleteLater();
      banner->hide();
      return;
    }
    auto* effect = static_cast<QGraphicsOpacityEffect*>(banner->graphicsEffect());
    if (!effect) banner->setGraphicsEffect(effect = new QGraphicsOpacityEffect(banner));
    // Opacity is held within 0 to 1 while the height is limited only from below. Halfway, a banner
    // 60 high has opacity 0.5 and a room of at most 30.
    effect->setOpacity(std::clamp(amount, 0.0, 1.0));
    banner->setMaximumHeight(static_cast<int>(std::lround(full * std::max(amount, 0.0))));
  });
}

void LiveDesk::refresh() {
  const auto failed = failedPlatforms();
  // Banners whose destination is no longer failed go first. Erasing returns the next position, so
  // the walk stays valid.
  for (auto it = bannerViews_.begin(); it != bannerViews_.end();) {
    if (std::find(failed.begin(), failed.end(), it->first) == failed.end()) {
      springBanner(it->second, false);
      it = bannerViews_.erase(it);
    } else {
      ++it;
    }
  }
  const auto texts = bannerTexts();
  for (size_t i = 0; i < failed.size(); ++i) {
    const Platform p = failed[i];
    // A reference to the map's slot: a new platform gets a null entry here, which the block below
    // fills.
    QWidget*& banner = bannerViews_[p];
    bool fresh = false;
    if (!banner) {
      auto* room = new BannerRoom(banners_->parentWidget());
      banner = room;
      auto* content = new QWidget(room);
      room->setBanner(content);
      auto* outer = new QVBoxLayout(content);
      outer->setContentsMargins(20, 10, 20, 0);
      auto* surface = new Surface(10, [](Appearance) { return withOpacity(Palette::live(), 0.1); }, content);
      surface->setBorder([](Appearance) { return withOpacity(Palette::live(), 0.35); }, 1);
      auto* row = new QHBoxLayout(surface);
      row->setContentsMargins(12, 8, 12, 8);
      row->setSpacing(10);
      row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), gfx::symbolBoxForText(13),
                                    fixedTone(Palette::live()), {}, surface));
      auto* textBox = new QWidget(surface);
      auto* column = new QVBoxLayout(textBox);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(1);
      auto* title = new DeskLabel({}, 12, gfx::UiWeight::semibold, primaryTone(), textBox);
      // This name and the one for the detail are how later refreshes find the labels again; they
      // must match the lookups below.
      title->setObjectName(QStringLiteral("title"));
      column->addWidget(title);
      auto* detail = new DeskLabel({}, 11, gfx::UiWeight::regular, secondaryTone(), textBox);
      detail->setObjectName(QStringLiteral("detail"));
      column->addWidget(detail);
      row->addWidget(textBox, 1);
      row->addSpacing(8);
      auto* retry = new SolidButton(localized("Yeniden Dene"), ControlSize::small, surface);
      retry->setToolTip(localized("Bu platformda yayını yeniden başlat; ötekiler sürer"));
      connect(retry, &QAbstractButton::clicked, this, [this, p] { pressRetry(p); });
      row->addWidget(retry);
      outer->addWidget(surface);
      fresh = true;
    }
    // Taking the banner out and inserting it at its index keeps the failed ones in platform order
    // at the front and pushes those still leaving behind them.
    banners_->removeWidget(banner);
    banners_->insertWidget(static_cast<int>(i), banner);
    banner->findChild<DeskLabel*>(QStringLiteral("title"))->setText(texts[static_cast<int>(i)].first);
    auto* detail = banner->findChild<DeskLabel*>(QStringLiteral("detail"));
    const QString line = texts[static_cast<int>(i)].second;
    // Shortened to 480 pixels so a long message cannot widen the desk; the tooltip keeps the full
    // line.
    detail->setText(QFontMetrics(detail->font()).elidedText(line, Qt::ElideRight, 480));
    detail->setToolTip(line);
    // Started after the texts are set, because springBanner measures the banner's full height
    // once, at the start.
    if (fresh) springBanner(banner, true);
  }
}

}  // namespace pellavo
