/*
 * Builds the store section: a sidebar of root routes beside an area that holds one page at a time.
 * StoreNavigation supplies the current route and StoreCenter the store's data; both widgets listen
 * to these two and read them afresh on a signal. A route change builds a new page and animates the
 * old one away, while a store change builds one only when signature() differs from the last
 * build's. An opened item bypasses that path and appears in a sheet above it. The navigation, the
 * store and the kit library are held by reference, so they have to outlive these widgets.
 */
#include "store/views/StoreFront.h"

#include "store/views/item/StoreDetail.h"
#include "studio/widgets/InWindowSheet.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/marketplace/DraftStoreStatus.h"
#include "store/views/StorePage.h"
#include "store/views/StorePages.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TintLabel.h"
#include "studio/widgets/WindowDragRegion.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

constexpr int kSidebarWidth = 220;

QWidget* loadingView(QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("storeLoading"));
  auto* column = new QVBoxLayout(view);
  // The equal stretches centre the spinner in the space above this 60 px bottom margin, so it sits
  // 30 px above the true middle, as the content of messageView() does.
  column->setContentsMargins(0, 0, 0, 60);
  column->addStretch(1);
  column->addWidget(new SpinRing(Palette::ink, view), 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

// Disc of fixed size with a symbol centred on it, for the top of messageView(). Colours are looked
// up while painting, so a change of appearance needs only a repaint.
class SymbolDisc final : public QWidget {
 public:
  SymbolDisc(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) { setFixedSize(76, 76); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::ink.in(a, 0.1));
    p.drawEllipse(QRectF(rect()));
    const double side = gfx::symbolBoxForText(30);
    // Half the leftover on each axis centres the box: a side of 36, say, would start at (76 - 36)
    // / 2 = 20.
    gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), name_, Palette::ink.in(a));
  }

 private:
  QString name_;
};

// The face for a closed or failed store. `action` is copied into the click connection, so the
// caller's function object need not live on.
QWidget* messageView(const QString& symbol, const QString& title, const QString& text, const QString& button,
                     std::function<void()> action, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("storeMessage"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 60);
  column->setSpacing(14);
  column->addStretch(1);
  column->addWidget(new SymbolDisc(symbol, view), 0, Qt::AlignHCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  auto* t = new TintLabel(title, 19, TintLabel::primary(), view, gfx::UiWeight::bold);
  t->setObjectName(QStringLiteral("storeMessageTitle"));
  t->setAlignment(Qt::AlignHCenter);
  texts->addWidget(t, 0, Qt::AlignHCenter);
  auto* body = new TintLabel(text, 13, TintLabel::secondary(), view);
  body->setObjectName(QStringLiteral("storeMessageText"));
  body->setWordWrap(true);
  body->setAlignment(Qt::AlignHCenter);
  body->setMaximumWidth(420);
  // Centred by stretches, not by an alignment flag: an aligned item is laid
  // out at its size hint, and a wrapped text's hint is two lines tall.
  auto* centred = new QHBoxLayout;
  // With factors 1, 100 and 1 the text gets nearly all the width until it reaches its maximum of
  // 420, and the side stretches take the rest: an 800 px row leaves 380, about 190 on each side.
  centred->addStretch(1);
  centred->addWidget(body, 100);
  centred->addStretch(1);
  texts->addLayout(centred);
  column->addLayout(texts);
  column->addSpacing(2);
  auto* b = new HeaderButton(button, {}, false, view);
  b->setObjectName(QStringLiteral("storeMessageButton"));
  // `view` is the context, so the connection ends with it. Calling an empty std::function would
  // throw, hence the test.
  QObject::connect(b, &QAbstractButton::clicked, view, [action] { if (action) action(); });
  column->addWidget(b, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

QString quoted(const QString& text) { return QChar(0x201C) + text + QChar(0x201D); }

}  // namespace

// While the two keys differ, items() can still be the listing of earlier filters, so pages drawn
// from it show the spinner instead.
bool storeListCurrent(const StoreCenter& shop) { return shop.listedKey() == shop.listKey(); }

// The phase is judged before the route, so a store that is loading, closed or failed shows that
// face for each route, the library included. Past that, a page whose data is not there yet gets
// the loading view, and refresh() replaces it after a later StoreCenter::changed. Each call makes
// a fresh widget under `parent`.
QWidget* makeStoreTab(const StoreRoute& route, const StoreActions& actions, StoreCenter& shop,
                      std::optional<StoreBack> back, QWidget* parent) {
  using namespace store::phase;
  const StoreCenter::Phase& phase = shop.phase();
  if (std::holds_alternative<Idle>(phase) || std::holds_alternative<Loading>(phase)) return loadingView(parent);
  if (std::holds_alternative<Closed>(phase))
    return messageView(
        gfx::symbol("storefront"), localized("Mağaza henüz açılmadı"),
        localized("Başkalarının yayımladığı sahneler, anlar ve efektler burada listelenecek. Şimdilik kendi yapay zekanla "
                  "ürettiklerin Ürettiklerim'de durur."),
        localized("Ürettiklerime Git"), [actions] { actions.goTo(StoreRoute::mine()); }, parent);
  // The button only starts sync() and drops its result; the face changes when refresh() next finds
  // another phase.
  if (const auto* failed = std::get_if<Failed>(&phase))
    return messageView(gfx::symbol("wifi.exclamationmark"), localized("Mağazaya ulaşılamadı"), failed->message,
                       localized("Yeniden Dene"), [&shop] { (void)shop.sync(); }, parent);

  using C = StoreRoute::Case;
  // Category, creator and search pages read shop.items() and wait for this; discover and
  // collection pages do not test it.
  const bool current = storeListCurrent(shop);
  switch (route.kind) {
    case C::category: {
      if (!current) return loadingView(parent);
      // The route carries only the category's id, so title and kind are looked up here. With no
      // match `found` stays empty, and the page gets a general title and the description for no
      // kind.
      std::optional<StoreCenter::Category> found;
      for (const StoreCenter::Category& c : shop.categories())
        if (c.id == route.payload) found = c;
      StoreListSpec spec;
      spec.title = found ? found->title : localized("Kategori");
      spec.subtitle = categoryDescription(found ? found->kind : std::nullopt);
      spec.items = shop.items();
      spec.empty = localized("Bu kategoride henüz paket yok.");
      return makeListPage(spec, actions, shop, std::move(back), parent);
    }
    case C::collection: {
      // Held by value so that its items can be moved into the spec instead of copied.
      StoreHomeSection section = storeHomeSection(shop, route.payload);
      StoreListSpec spec;
      spec.title = section.title;
      spec.subtitle = section.note;
      spec.items = std::move(section.items);
      spec.empty = localized("Bu dizide henüz paket yok.");
      return makeListPage(spec, actions, shop, std::move(back), parent);
    }
    case C::discover:
      if (!shop.home()) return loadingView(parent);
      return makeDiscoverPage(*shop.home(), actions, shop, std::move(back), parent);
    case C::creator: {
      // Both tests are needed: the creator is dereferenced below, and the items could still belong
      // to another listing.
      if (!current || !shop.creator()) return loadingView(parent);
      StoreListSpec spec;
      spec.title = shop.creator()->displayName();
      spec.subtitle = localized("%lld paket", shop.items().size());
      spec.seal = shop.creator()->official.value_or(false);
      spec.creator = shop.creator();
      spec.items = shop.items();
      spec.empty = localized("Bu yaratıcının yayında paketi yok.");
      return makeListPage(spec, actions, shop, std::move(back), parent);
    }
    case C::search: {
      if (!current) return loadingView(parent);
      StoreListSpec spec;
      spec.title = quoted(shop.query().value_or(QString()));
      // With no hits the subtitle stays empty, and the `empty` text speaks for the page instead of
      // a count of 0.
      if (!shop.items().empty()) spec.subtitle = localized("%lld sonuç", shop.items().size());
      spec.items = shop.items();
      spec.empty = localized("Bu aramayla eşleşen paket yok. Başka bir söz dene: \"zoom\", \"konfeti\", \"yağmur\"…");
      return makeListPage(spec, actions, shop, std::move(back), parent);
    }
    case C::library: return makeLibraryPage(actions, shop, std::move(back), parent);
    // A caller has to handle this null itself; refresh() does so by branching on `mine` before it
    // calls here.
    case C::mine: return nullptr;
  }
  return nullptr;
}

// --- Sidebar

namespace {

// One line of the sidebar in one of three forms: a heading (`section`), a root that can be chosen
// (`route` set), or a category still to come (neither). It paints from its own copy of the Row and
// holds no click logic; rebuild() connects the rows that have a route.
class SidebarRow final : public PressButton {
 public:
  SidebarRow(StoreSidebar::Row row, bool selected, QWidget* parent)
      : PressButton(1.0, parent), row_(std::move(row)), selected_(selected) {
    setText(row_.title);
    setFixedHeight(row_.section ? 30 : 30);
    setFocusPolicy(Qt::NoFocus);
    if (!row_.section && !row_.route) setToolTip(localized("Bu kategori yakında açılacak."));
    // Only the categories still to come are disabled. Headings stay enabled, but nothing is
    // connected to their clicks.
    setEnabled(row_.section || row_.route.has_value());
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (row_.section) {
      p.setFont(gfx::uiFont(11, gfx::UiWeight::semibold));
      p.setPen(Palette::secondary(a));
      p.drawText(box.adjusted(18, 6, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, row_.title);
      return;
    }
    // Selection wins over hover, and a row without a route gets neither highlight.
    const QRectF pill = box.adjusted(10, 1, -10, -1);
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::primary(a, 0.12));
      p.drawRoundedRect(pill, 6, 6);
    } else if (hovered() && row_.route) {
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::primary(a, 0.06));
      p.drawRoundedRect(pill, 6, 6);
    }
    const QColor text = row_.route ? Palette::primary(a) : Palette::tertiary(a);
    const QRectF mark(pill.left() + 8, pill.center().y() - 8, 16, 16);
    gfx::drawSymbol(p, mark.adjusted(1.5, 1.5, -1.5, -1.5), row_.symbol, row_.route ? Palette::secondary(a) : text,
                    gfx::UiWeight::medium);
    p.setFont(gfx::uiFont(13));
    p.setPen(text);
    // `right` is where the title has to stop. It starts 8 px inside the pill and moves left past a
    // badge, so a long title is elided before the number instead of running under it.
    double right = pill.right() - 8;
    if (row_.badge > 0) {
      const QString n = QString::number(row_.badge);
      p.setFont(gfx::uiFont(11.5, gfx::UiWeight::semibold));
      // The number plus 10 px, but at least the badge's height of 18, so a single digit gets a
      // circle: a text 7 px wide makes 17 and is raised to 18, one of 14 px makes 24.
      const double w = std::max(18.0, QFontMetricsF(p.font()).horizontalAdvance(n) + 10);
      const QRectF badge(right - w, pill.center().y() - 9, w, 18);
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::primary(a, 0.12));
      p.drawRoundedRect(badge, 9, 9);
      p.setPen(Palette::secondary(a));
      p.drawText(badge, Qt::AlignCenter, n);
      right = badge.left() - 6;
      // The title's font has to be set back here, because the elision below measures with
      // p.font(), which would still be the badge's.
      p.setFont(gfx::uiFont(13));
      p.setPen(text);
    }
    const QRectF title(mark.right() + 8, pill.top(), right - mark.right() - 8, pill.height());
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(row_.title, Qt::ElideRight, title.width()));
  }

 private:
  StoreSidebar::Row row_;
  bool selected_;
};

}  // namespace

// The last call, rebuild(), fills the list for the first time: rows_ is still empty then, so it
// cannot match what collect() returns.
StoreSidebar::StoreSidebar(StoreNavigation& nav, Packages packages, QWidget* parent)
    : QWidget(parent), nav_(nav), packages_(std::move(packages)) {
  setFixedWidth(kSidebarWidth);
  auto* column = new QVBoxLayout(this);
  // The right margin of 1 px keeps the children off the hairline that paintEvent() draws in the
  // last pixel column.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);
  auto* searchRow = new QWidget(this);
  searchRow->setFixedHeight(46);
  // The drag region is outside the layout: it lies under the field, so the field gets its own
  // clicks, and it is sized by hand at the end of the constructor. What stays free for dragging is
  // the margin around the field, 9 px above and below: 46 - 18 = 28, the field's height.
  auto* drag = new WindowDragRegion(searchRow);
  drag->lower();
  auto* searchLayout = new QHBoxLayout(searchRow);
  searchLayout->setContentsMargins(10, 9, 10, 9);
  search_ = new QLineEdit(searchRow);
  search_->setObjectName(QStringLiteral("storeSearch"));
  search_->setPlaceholderText(localized("Mağazada ara"));
  search_->setClearButtonEnabled(true);
  search_->setFixedHeight(28);
  search_->setFont(gfx::uiFont(13));
  searchLayout->addWidget(search_);
  column->addWidget(searchRow);
  // Field and navigation update each other, and the comparison below ends the loop. Typed text
  // comes back equal and is left alone, where setText() would also move the cursor to the end; a
  // search cleared by select() differs and is copied in.
  QObject::connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { nav_.setSearch(text); });
  QObject::connect(&nav_, &StoreNavigation::searchChanged, this, [this] {
    if (search_->text() != nav_.search()) search_->setText(nav_.search());
  });

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->viewport()->setAutoFillBackground(false);
  list_ = new QWidget;
  list_->setAutoFillBackground(false);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 4, 0, 10);
  listLayout_->setSpacing(1);
  scroll->setWidget(list_);
  // Needed a second time: QScrollArea::setWidget() turns this property on for the widget it takes,
  // which would cover the panel colour painted behind the list.
  list_->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  drag->resize(kSidebarWidth, 46);

  QObject::connect(&nav_.shop(), &StoreCenter::changed, this, &StoreSidebar::rebuild);
  QObject::connect(&nav_, &StoreNavigation::routeChanged, this, &StoreSidebar::rebuild);
  rebuild();
}

// Collections, creators and searches have no row of their own, so Keşfet shows as chosen for them.
// Other routes stand for themselves.
StoreRoute StoreSidebar::selectedRow(const StoreRoute& base) {
  using C = StoreRoute::Case;
  if (base.kind == C::collection || base.kind == C::creator || base.kind == C::search) return StoreRoute::discover();
  return base;
}

// The order here is the order on screen. Badges are counted at the time of the call, so they are
// as fresh as the last store or route change that ran rebuild().
std::vector<StoreSidebar::Row> StoreSidebar::collect() const {
  const StoreCenter& shop = nav_.shop();
  std::vector<Row> rows;
  rows.push_back({localized("Keşfet"), gfx::symbol("star"), StoreRoute::discover(), 0, false});
  for (const StoreCenter::Category& c : shop.categories())
    if (!c.soon.value_or(false)) rows.push_back({c.title, categorySymbol(c.id), StoreRoute::category(c.id), 0, false});
  rows.push_back({localized("Senin"), {}, std::nullopt, 0, true});
  rows.push_back({localized("Kitaplığım"), gfx::symbol("square.stack.3d.up"), StoreRoute::library(),
                  int(shop.updates().size()), false});
  // Without a packages function this stays 0, and a badge of 0 is not drawn.
  int rejected = 0;
  if (packages_)
    for (const KitLibrary::Package& p : packages_())
      if (draftStoreStatus(shop, p).kind() == DraftStoreStatus::Case::rejected) ++rejected;
  rows.push_back({localized("Ürettiklerim"), gfx::symbol("square.and.pencil"), StoreRoute::mine(), rejected, false});
  // The heading goes in with the first such category, so when there is none no empty section is
  // left at the end.
  bool soonHeading = false;
  for (const StoreCenter::Category& c : shop.categories())
    if (c.soon.value_or(false)) {
      if (!soonHeading) rows.push_back({localized("Yakında"), {}, std::nullopt, 0, true});
      soonHeading = true;
      rows.push_back({c.title, categorySymbol(c.id), std::nullopt, 0, false});
    }
  return rows;
}

// Runs on every store and route change, but replaces the row widgets only when the rows or the
// chosen one differ from what is shown. Otherwise a store change that does not concern the sidebar
// would make all the buttons anew.
void StoreSidebar::rebuild() {
  std::vector<Row> rows = collect();
  const StoreRoute chosen = selectedRow(nav_.base());
  const auto same = [](const std::vector<Row>& a, const std::vector<Row>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].title != b[i].title || a[i].badge != b[i].badge || a[i].route != b[i].route) return false;
    return true;
  };
  // The property joins the kind's number and the payload, since two categories share the kind and
  // differ only in the payload. A category that opens is caught by `same`, as its route goes from
  // none to one.
  if (same(rows, rows_) && property("chosen").toString() == QString::number(int(chosen.kind)) + chosen.payload) return;
  setProperty("chosen", QString::number(int(chosen.kind)) + chosen.payload);
  rows_ = std::move(rows);
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const Row& row : rows_) {
    auto* button = new SidebarRow(row, row.route && *row.route == chosen, list_);
    if (row.route) {
      // Copied for the lambda, because `row` refers into rows_, which a later rebuild replaces.
      const StoreRoute route = *row.route;
      QObject::connect(button, &QAbstractButton::clicked, this, [this, route] { nav_.select(route); });
    }
    listLayout_->addWidget(button);
  }
  listLayout_->addStretch(1);
}

// The first row with that title and a route wins; headings and categories still to come give
// false. It returns right after select(), since that can run rebuild() and replace the rows_ this
// loop walks.
bool StoreSidebar::choose(const QString& title) {
  for (const Row& row : rows_)
    if (row.title == title && row.route) {
      nav_.select(*row.route);
      return true;
    }
  return false;
}

void StoreSidebar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const Appearance a = appearanceOf(this);
  p.fillRect(rect(), Palette::panel.in(a));
  p.fillRect(QRect(width() - 1, 0, 1, height()), Palette::hairline.in(a));
}

// --- Front

StoreFront::StoreFront(StoreNavigation& nav, KitLibrary& kits, Parts parts, QWidget* parent)
    : QWidget(parent), nav_(nav), kits_(kits), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("storeFront"));
  // Has to come before the sidebar is made, because the sidebar takes its own copy of this
  // function.
  if (!parts_.packages) parts_.packages = [&kits] { return kits.packages(); };
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  sidebar_ = new StoreSidebar(nav_, parts_.packages, this);
  row->addWidget(sidebar_);
  auto* area = new QWidget(this);
  stack_ = new QStackedLayout(area);
  row->addWidget(area, 1);
  QObject::connect(&nav_, &StoreNavigation::routeChanged, this, [this] { refresh(true); });
  QObject::connect(&nav_.shop(), &StoreCenter::changed, this, [this] { refresh(false); });
  QObject::connect(&nav_, &StoreNavigation::itemOpened, this, [this] { openItem(); });
  // The first build: page_ is still null, so leave() returns at once and nothing is animated.
  refresh(true);
}

// sheet_ is a QPointer, so a sheet that has been destroyed reads as null here too.
StoreDetail* StoreFront::detail() const {
  return sheet_ ? qobject_cast<StoreDetail*>(sheet_->content()) : nullptr;
}

// The opened item's page as a sheet over the window; one at a time, a newer
// opening replaces it.
void StoreFront::openItem() {
  const auto& opened = nav_.opened();
  if (!opened) return;
  if (sheet_) sheet_->dismiss();
  // The callbacks are written before the sheet exists, so they share this holder, which is filled
  // once open() has returned. Until then, and after the sheet is destroyed, close() finds null and
  // does nothing.
  auto holder = std::make_shared<QPointer<InWindowSheet>>();
  auto close = [holder] {
    if (*holder) (*holder)->dismiss();
  };
  auto showCreator = [this, close](const StoreCenter::Creator& creator) {
    close();
    nav_.showCreator(creator);
  };
  auto* page = new StoreDetail(parts_.switcher, opened->id, close, showCreator, nav_.shop(), kits_);
  QPointer<StoreFront> self(this);
  // The callback of a replaced sheet may come when sheet_ already points to the newer one.
  // Comparing with its own holder keeps it from clearing that one.
  InWindowSheet* sheet = InWindowSheet::open(this, page, [self, holder] {
    if (self && self->sheet_ == *holder) self->sheet_ = nullptr;
  });
  *holder = sheet;
  sheet_ = sheet;
}

// A list of texts that stands for what the page shows, compared by refresh() with the list of the
// last build. A page value missing here would not reach the screen until something else in the
// list changes or the route does. Item states are left out, as the get buttons follow those by
// themselves.
QStringList StoreFront::signature() const {
  const StoreCenter& shop = nav_.shop();
  const StoreRoute& route = nav_.current();
  QStringList s;
  s << QString::number(int(route.kind)) + route.payload << QString::number(nav_.stack().size());
  // The creations page is not the store's: a refresh of the store leaves it (and a chat in it) alone.
  if (route.kind == StoreRoute::Case::mine) return s;
  s << QString::number(shop.phase().index());
  if (const auto* failed = std::get_if<store::phase::Failed>(&shop.phase())) s << failed->message;
  s << (storeListCurrent(shop) ? QStringLiteral("current") : QStringLiteral("stale"));
  for (const StoreCenter::Item& i : shop.items()) s << i.id + i.sha256 + i.title;
  s << QString::number(shop.home().has_value());
  if (shop.home()) {
    // The home page's parts are joined and hashed into a single entry; their order counts as well
    // as their texts.
    QStringList home;
    for (const StoreCenter::Item* i : shop.home()->allItems()) home << i->id + i->sha256 + i->title;
    for (const auto* list : {&shop.home()->hero, &shop.home()->rows})
      for (const store::Collection& c : *list) home << c.id + c.title + c.subtitle;
    s << QString::number(qHash(home.join(QLatin1Char('|'))));
  }
  for (const StoreCenter::Category& c : shop.categories()) s << c.id + c.title + QString::number(c.count);
  s << (shop.creator() ? shop.creator()->displayName() : QString()) << shop.query().value_or(QString());
  // These count only while the library is open, so an install that finishes under another page
  // does not by itself rebuild that page.
  if (route.kind == StoreRoute::Case::library) {
    s << QString::number(shop.signedInHere());
    for (const StoreCenter::Item& i : shop.library()) s << i.id;
    for (const auto& [id, package] : shop.installed()) s << id + package.manifest.version;
    for (const StoreCenter::Item& i : shop.updates()) s << QStringLiteral("u") + i.id;
  }
  return s;
}

// The page that goes, as a picture over the new one: it fades out, or, for a
// push or a pop, slides out towards the leading or the trailing edge.
void StoreFront::leave(QWidget* old) {
  // There is nothing to picture on the first build, and while the front is hidden the page changes
  // without an animation.
  if (!old || !old->isVisible() || old->size().isEmpty()) return;
  // The picture shares the page's parent but is in no layout, so its geometry is copied by hand.
  // Mouse events pass through it to the new page below.
  auto* ghost = new QLabel(old->parentWidget());
  ghost->setPixmap(old->grab());
  ghost->setGeometry(old->geometry());
  ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* fade = new QGraphicsOpacityEffect(ghost);
  ghost->setGraphicsEffect(fade);
  ghost->show();
  ghost->raise();
  // Read once, since the navigation may record another motion while this animation still runs.
  const StoreNavigation::Motion motion = nav_.motion();
  const int width = ghost->width();
  const int left = ghost->x();
  const Motion curve = motion == StoreNavigation::Motion::fade ? Motion{Motion::Kind::easeOut, 0, 0, 0.16}
                                                                : Motion{Motion::Kind::spring, 0.34, 1.0, 0};
  QPointer<QLabel> guard(ghost);
  // At t = 0.5 a page 800 px wide is half faded and has moved 0.5 * 800 * 0.3 = 120 px, to the
  // left for a push and to the right for a pop. The picture owns the opacity effect, so the one
  // guard covers `fade` too.
  auto* run = animate(ghost, "leave", 0.0, 1.0, curve, [guard, fade, motion, width, left](const QVariant& v) {
    if (!guard) return;
    const double t = v.toDouble();
    fade->setOpacity(1 - t);
    if (motion == StoreNavigation::Motion::push) guard->move(left - int(t * width * 0.3), guard->y());
    if (motion == StoreNavigation::Motion::pop) guard->move(left + int(t * width * 0.3), guard->y());
  });
  // The picture deletes itself when the run ends, or straight away if no animation was started.
  if (run) QObject::connect(run, &QAbstractAnimation::finished, ghost, &QObject::deleteLater);
  else ghost->deleteLater();
}

// The single place where the content is replaced. `force` comes with a route change and builds
// even if the signature is equal; without it an equal signature keeps the page, and with it the
// scroll position and focus.
void StoreFront::refresh(bool force) {
  const QStringList now = signature();
  if (!force && page_ && now == shown_) return;
  shown_ = now;
  // Has to come before the swap below, while the old page is still visible and can be grabbed.
  if (force) leave(page_);
  QWidget* next = nullptr;
  if (nav_.current().kind == StoreRoute::Case::mine) {
    // The notice stands in both when no maker was given and when the maker returns null.
    if (parts_.minePage) next = parts_.minePage(this);
    if (!next) next = storeNote(localized("Bu bölüm bu sürümde henüz yok."), 40, this);
  } else {
    next = makeStoreTab(nav_.current(), nav_.actions(), nav_.shop(), nav_.backStep(), this);
  }
  ++builds_;
  // The page was made with the front as its parent; adding it moves it into the stack's own area.
  stack_->addWidget(next);
  stack_->setCurrentWidget(next);
  if (page_) {
    stack_->removeWidget(page_);
    // Deferred, because the signal that led here may come from a button on this very page, whose
    // handler is still running.
    page_->deleteLater();
  }
  page_ = next;
}

// The front asks for the route's data when it is first shown, not when it is built; `loaded_`
// keeps later shows from asking again.
void StoreFront::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (loaded_) return;
  loaded_ = true;
  nav_.load();
}

void StoreFront::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.of(this));
}

}  // namespace pellavo
