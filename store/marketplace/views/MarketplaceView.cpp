/*
 * Ties the store's navigation, its pages and the drafts library to the moments the section is
 * shown, hidden or signed in to another account. Being shown runs appeared(), which reloads the
 * library, opens a route left by showMarket(), starts the refresh timer and forces a store sync;
 * being hidden stops the timer. The front gets its drafts page from makeMine(), whose hooks lead
 * back here for adding, publishing and opening listings. The last add's problem text is kept here
 * too, so that a drafts page made later still shows it.
 */
#include "store/marketplace/views/MarketplaceView.h"

#include "platforms/account/AccountCenter.h"
#include "store/marketplace/views/MyCreationsView.h"
#include "store/views/StoreFront.h"
#include "store/views/StoreNavigation.h"
#include "store/views/item/PublishSheet.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"

#include <QHBoxLayout>

namespace pellavo {

// The route is stored before the section switches, because the switch can show the view at once
// and appeared() reads the pending route then.
void MarketplaceView::showMarket(Switcher& sw, MarketRoute& market, const StoreRoute& route) {
  market.pending = route;
  if (Navigation::of(sw).isEditing()) Navigation::of(sw).setIsEditing(false);
  Navigation::of(sw).setSection(AppSection::market);
}

MarketplaceView::MarketplaceView(Switcher* sw, KitLibrary& lib, StoreCenter& shop, Services services, QWidget* parent)
    : QWidget(parent),
      sw_(sw),
      services_(std::move(services)),
      lib_(lib),
      shop_(shop),
      account_(*services_.account),
      route_(*services_.route),
      defaults_(*services_.defaults) {
  setObjectName(QStringLiteral("marketplace"));
  // A fresh navigation each time the section is made: it starts on the stored tab.
  nav_ = std::make_unique<StoreNavigation>(shop_, defaults_);
  if (services_.snapshot.contains(QStringLiteral("markettab")))
    nav_->holdTab(services_.snapshot.value(QStringLiteral("markettab")));
  StoreFront::Parts parts;
  parts.minePage = [this](QWidget* p) { return makeMine(p); };
  parts.switcher = sw_;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  front_ = new StoreFront(*nav_, lib_, std::move(parts), this);
  row->addWidget(front_);

  // The account button over the store pages' corner; the mine page holds its own.
  if (services_.accountButton) corner_ = services_.accountButton(this);
  if (corner_) {
    corner_->setFixedHeight(46);
    connect(nav_.get(), &StoreNavigation::routeChanged, this, &MarketplaceView::placeCorner);
    placeCorner();
  }

  refresh_.setInterval(kLibraryRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] { lib_.reload(); });
  connect(&account_, &AccountCenter::changed, this, &MarketplaceView::accountChanged);
}

// Qt deletes child widgets only after this class's members are gone, so without the explicit
// delete nav_ would die before the pages that use it.
MarketplaceView::~MarketplaceView() {
  // The pages hold the navigation: they go first.
  delete front_;
  front_ = nullptr;
}

MyCreationsView* MarketplaceView::mine() const { return mine_; }

QWidget* MarketplaceView::makeMine(QWidget* parent) {
  MyCreationsView::Services h;
  QPointer<Switcher> sw = sw_;
  KitLibrary* lib = &lib_;
  // The weak pointer covers a switcher that has gone: items then count as fresh.
  h.status = [lib, sw](const KitLibrary::Scene& s, const KitLibrary::Package& p) {
    return sw ? lib->itemStatus(s, p, *sw) : KitLibrary::Status::fresh;
  };
  h.add = [this](const KitLibrary::Scene& s, const KitLibrary::Package& p) {
    if (!sw_) return;
    const auto failure = lib_.add(s, p, *sw_, false);
    if (failure) {
      problem_ = failure;
    } else {
      // A successful add can still leave a notice. It is taken over and cleared so that a later
      // add does not repeat it; with no notice, the old problem goes away.
      problem_ = lib_.notice;
      lib_.notice.reset();
    }
    if (mine_) {
      mine_->setProblem(problem_);
      mine_->refresh();
    }
  };
  h.publish = [this](const QString& id) { publish(id); };
  h.openListing = [this](const StoreCenter::Item& item) { nav_->open(item); };
  h.chatPanel = services_.chatPanel;
  h.accountButton = services_.accountButton;
  auto* view = new MyCreationsView(std::move(h), lib_, shop_, defaults_, parent);
  view->setProblem(problem_);
  mine_ = view;
  return view;
}

void MarketplaceView::publish(const QString& id) {
  if (publishSheet_) publishSheet_->dismiss();
  // Set after the old sheet's dismissal, so that a callback running at once cannot clear the new
  // id.
  publishing_ = id;
  // The sheet's close action needs the window that is opened only afterwards, so both share a
  // holder that is filled below.
  auto holder = std::make_shared<QPointer<InWindowSheet>>();
  auto* sheet = new PublishSheet(
      id,
      [holder] {
        if (*holder) (*holder)->dismiss();
      },
      lib_, shop_, account_);
  QPointer<MarketplaceView> self(this);
  *holder = InWindowSheet::open(this, sheet, [self, holder] {
    // A replaced sheet may report late; by then it is no longer publishSheet_, and the newer id
    // stays.
    if (self && self->publishSheet_ == *holder) self->publishing_.reset();
  });
  publishSheet_ = *holder;
}

void MarketplaceView::placeCorner() {
  if (!corner_) return;
  corner_->setVisible(nav_->current().kind != StoreRoute::Case::mine);
  corner_->adjustSize();
  corner_->move(width() - corner_->width() - 12, 0);
  corner_->raise();
}

void MarketplaceView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeCorner();
}

void MarketplaceView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  appeared();
}

void MarketplaceView::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  refresh_.stop();
}

void MarketplaceView::appeared() {
  lib_.reload();
  if (route_.pending) {
    const StoreRoute route = *route_.pending;
    // Cleared before it is used, so that one request opens its page once.
    route_.pending.reset();
    nav_->select(route);
  }
  if (services_.snapshot.contains(QStringLiteral("publishsheet")) && !publishing_ && !lib_.packages().empty()) {
    const QString id = lib_.packages().front().manifest.id;
    QTimer::singleShot(0, this, [this, id] { publish(id); });
  }
  if (services_.snapshot.contains(QStringLiteral("storedetail")) && !nav_->opened()) {
    QPointer<MarketplaceView> self(this);
    QTimer::singleShot(2000, this, [self] {
      if (self && !self->shop_.items().empty()) self->nav_->open(self->shop_.items().front());
    });
  }
  refresh_.start();
  // Forgetting the last key makes accountChanged() sync on each showing, even for the same user.
  keyKnown_ = false;
  accountChanged();
}

void MarketplaceView::accountChanged() {
  std::optional<QString> key;
  if (const auto* in = std::get_if<phase::SignedIn>(&account_.phase())) key = in->user.id;
  // Account changes that keep the same user, or keep nobody signed in, cause no sync.
  if (keyKnown_ && key == userKey_) return;
  keyKnown_ = true;
  userKey_ = key;
  // While hidden only the key is noted; the next showing syncs in any case.
  if (!isVisible()) return;
  (void)syncStore();
}

QCoro::Task<> MarketplaceView::syncStore() {
  QPointer<MarketplaceView> self(this);
  // The store may go while its sync is under way (the view closing, the
  // studio quitting): the library load after it needs both still there.
  QPointer<StoreCenter> shop(&shop_);
  ++syncs_;
  co_await shop->sync();
  if (!self || !shop) co_return;
  co_await shop->syncLibrary();
  if (self) emit self->synced();
}

}  // namespace pellavo
