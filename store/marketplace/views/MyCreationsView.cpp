/*
 * Draws the user's drafts as a grid of cards beside a chat column that can be opened and resized.
 * The page is not patched in place: changes to the library, the store, the settings or the size
 * lead to rebuild(), which compares signature() with what was last built and, if it differs or the
 * call is forced, deletes the page and makes it anew. Widgets and package pointers therefore live
 * only until the next rebuild or library reload, and actions that run later carry a draft's id and
 * look it up again with find(). Adding, publishing and opening listings go out through the
 * caller's hooks, while withdrawing and trashing are done here.
 */
#include "store/marketplace/views/MyCreationsView.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/marketplace/views/DraftCards.h"
#include "store/marketplace/views/DraftDetail.h"
#include "store/views/StorePage.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PanelResizeHandle.h"
#include "studio/widgets/PressButton.h"
#include "studio/widgets/SolidButton.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo {

using gfx::uiFont;
using gfx::UiWeight;
using Group = DraftStoreStatus::Group;

namespace {

// These are compared with the key that Defaults::changed reports, so they have to match the names
// behind keys::aiChatOpen and keys::aiChatWidth; otherwise toggling the chat would store the
// choice without updating the page.
const QString kChatOpenKey = QStringLiteral("ai.chat.open");
const QString kChatWidthKey = QStringLiteral("ai.chat.width");
// How long, in milliseconds, a new or changed draft keeps its mark.
constexpr int kFreshMs = 2600;

class Tone : public QLabel {
 public:
  enum Kind { primary, secondary, tertiary, amber };
  Tone(const QString& text, double px, UiWeight weight, Kind kind, QWidget* parent)
      : QLabel(text, parent), kind_(kind) {
    setFont(uiFont(px, weight));
    // Messages and titles are shown literally, so characters that look like markup are not
    // interpreted.
    setTextFormat(Qt::PlainText);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // The colour is worked out at each paint, so a change of appearance needs no new label.
    const Appearance a = appearanceOf(this);
    QPalette pal = palette();
    QColor c = Palette::primary(a);
    if (kind_ == secondary) c = Palette::secondary(a);
    if (kind_ == tertiary) c = Palette::primary(a, 0.3);
    if (kind_ == amber) c = Palette::warning.in(a);
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
    QLabel::paintEvent(e);
  }

 private:
  Kind kind_;
};

// The chat column's toggle: the symbol in a small capsule, highlighted while open.
class ChatToggle : public PressButton {
 public:
  // The state is fixed for the button's life: opening or closing the chat forces a rebuild, which
  // makes a new toggle with the other tooltip and fill. The shortcut has to agree with the one
  // named in both tooltips.
  ChatToggle(bool active, QWidget* parent) : PressButton(0.95, parent), active_(active) {
    setFixedSize(32, 26);
    setObjectName(QStringLiteral("chatToggle"));
    setToolTip(active ? localized("Yapay zeka sohbetini gizle (Ctrl+Alt+0)") : localized("Yapay zeka sohbetini aç (Ctrl+Alt+0)"));
    setShortcut(QKeySequence(Qt::AltModifier | Qt::ControlModifier | Qt::Key_0));
  }
  bool active() const { return active_; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::primary(a, active_ ? 0.13 : 0.07));
    // A radius of half the height turns the box into a capsule.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const double s = gfx::symbolBoxForText(12);
    gfx::drawSymbol(p, QRectF(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), gfx::symbol("sidebar.right"),
                    Palette::primary(a), UiWeight::semibold);
  }

 private:
  bool active_;
};

// The invitation to make kits with the assistant while the chat is closed.
class ChatInvite : public QWidget {
 public:
  ChatInvite(std::function<void()> open, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatInvite"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new Tone(localized("Yapay zekanla üret"), 13.5, UiWeight::semibold, Tone::primary, this));
    auto* body = new Tone(localized("Sohbette Claude Code ya da Codex'e ne istediğini söyle: an, sahne, geçiş, "
                                    "filtre… Kaydettikleri burada belirir."),
                          12, UiWeight::regular, Tone::secondary, this);
    body->setWordWrap(true);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    auto* button = new SolidButton(localized("Sohbeti Aç"), ControlSize::regular, this);
    button->setObjectName(QStringLiteral("chatInviteOpen"));
    connect(button, &QAbstractButton::clicked, this, [open] {
      if (open) open();
    });
    row->addWidget(button, 0, Qt::AlignVCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    p.setPen(QPen(Palette::primary(a, 0.09), 1));
    p.setBrush(Palette::primary(a, 0.04));
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }
};

class LineColumn : public QWidget {
 public:
  explicit LineColumn(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::hairline.in(appearanceOf(this)));
  }
};

}  // namespace

MyCreationsView::MyCreationsView(Services hooks, KitLibrary& lib, StoreCenter& shop, Defaults& defaults,
                                 QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), lib_(lib), shop_(shop), defaults_(defaults) {
  setObjectName(QStringLiteral("myCreations"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  pageHost_ = new QWidget(this);
  auto* hostLayout = new QVBoxLayout(pageHost_);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(pageHost_, 1);

  chatColumn_ = new QWidget(this);
  chatColumn_->setObjectName(QStringLiteral("chatColumn"));
  auto* chatRow = new QHBoxLayout(chatColumn_);
  chatRow->setContentsMargins(0, 0, 0, 0);
  chatRow->setSpacing(0);
  // The handle reads the width in force, not the stored one, which may be wider than the window
  // allows; a drag thus starts from the edge the user sees. Each step is stored before the chat is
  // laid out, because layoutChat() reads the setting back.
  auto* handle = new PanelResizeHandle([this] { return panelWidth(chatWidth(), width()); },
                                       [this](double w) {
                                         (void)writeSetting(defaults_, keys::aiChatWidth, w);
                                         layoutChat();
                                       },
                                       kChatLowest, kChatHighest, keys::aiChatWidth.fallback, 1, chatColumn_);
  chatRow->addWidget(handle);
  chatRow->addWidget(new LineColumn(chatColumn_));
  if (hooks_.chatPanel) chatPanel_ = hooks_.chatPanel(chatColumn_);
  // Without a panel from the caller an empty widget takes its place, so the column still has
  // something to size.
  if (!chatPanel_) chatPanel_ = new QWidget(chatColumn_);
  chatRow->addWidget(chatPanel_);
  row->addWidget(chatColumn_);

  // Only a placeholder: the first rebuild() deletes it and puts the real corner in its place.
  corner_ = new QWidget(pageHost_);
  connect(&lib_, &KitLibrary::packagesChanged, this, &MyCreationsView::packagesChanged);
  connect(&shop_, &StoreCenter::changed, this, [this] { rebuild(); });
  connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
    // Opening or closing changes what the page contains and forces a rebuild; a new width first
    // needs only the panel resized, and the page follows through later resizes.
    if (key == kChatOpenKey) rebuild(true);
    if (key == kChatWidthKey) layoutChat();
  });
  // Drafts already in the library when the page is made are taken as known, so they are not marked
  // as new.
  keys_ = keys();
  rebuild(true);
}

bool MyCreationsView::chatOpen() const { return readSetting(defaults_, keys::aiChatOpen); }

void MyCreationsView::setChatOpen(bool open) { (void)writeSetting(defaults_, keys::aiChatOpen, open); }

double MyCreationsView::chatWidth() const { return readSetting(defaults_, keys::aiChatWidth); }

// Limits the stored width to the allowed range, then leaves at least 389 for the rest of the area.
// With an area of 1000 the panel gets at most 611. The lowest width wins over that limit in a
// narrow window, and an area of 0, before the first layout, skips it.
double MyCreationsView::panelWidth(double chatWidth, double area) {
  double w = std::clamp(chatWidth, kChatLowest, kChatHighest);
  if (area > 0) w = std::max(kChatLowest, std::min(w, area - 389));
  return w;
}

// The 56 is the page's left and right margin of 28 each, as set in rebuild(). With an area of 1200
// and an open panel of 400, the cards get 1200 - 56 - 409 = 735.
double MyCreationsView::contentWidth(double area, bool chatOpen, double panelWidth) {
  double w = area - 56;
  if (chatOpen) w -= panelWidth + 9;
  return w;
}

void MyCreationsView::setProblem(std::optional<QString> problem) {
  // An unchanged problem must not cost a forced rebuild, since this is called after every add.
  if (problem_ == problem) return;
  problem_ = std::move(problem);
  rebuild(true);
}

// Gives nothing when the store is closed or the draft has no items. A status hook from the caller
// replaces the store as the source, and works even while the store is closed.
std::optional<DraftStoreStatus> MyCreationsView::storeState(const KitLibrary::Package& package) const {
  if (!hooks_.storeStatus && std::holds_alternative<store::phase::Closed>(shop_.phase())) return std::nullopt;
  if (package.scenes.empty()) return std::nullopt;
  if (hooks_.storeStatus) return hooks_.storeStatus(package);
  return draftStoreStatus(shop_, package);
}

// Drafts without a store state are counted in no group, so the sum can be lower than the number of
// packages.
std::map<Group, int> MyCreationsView::counts() const {
  std::map<Group, int> out;
  for (const KitLibrary::Package& p : lib_.packages())
    if (const auto s = storeState(p)) ++out[s->group()];
  return out;
}

// Keeps the library's order. The pointers lead into the library's own list and must not be kept
// beyond its next reload. Under a filter, drafts without a store state are left out.
std::vector<const KitLibrary::Package*> MyCreationsView::shown() const {
  std::vector<const KitLibrary::Package*> out;
  for (const KitLibrary::Package& p : lib_.packages()) {
    if (filter_) {
      const auto s = storeState(p);
      if (!s || s->group() != *filter_) continue;
    }
    out.push_back(&p);
  }
  return out;
}

QString MyCreationsView::subtitle() const {
  size_t items = 0;
  for (const KitLibrary::Package& p : lib_.packages()) items += p.scenes.size();
  // Drafts that hold no items at all read the same as an empty library.
  if (items == 0) return localized("Kendi yapay zekanla hazırladığın taslaklar");
  return localized("%lld taslak paket", int64_t(lib_.packages().size())) +
         QStringLiteral(" · ") + localized("%lld öğe", int64_t(items));
}

void MyCreationsView::setFilter(std::optional<Group> filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  rebuild(true);
}

// The result points into the library's list, so it is good only until the next reload; it is null
// once the draft has gone.
const KitLibrary::Package* MyCreationsView::find(const QString& id) const {
  for (const KitLibrary::Package& p : lib_.packages())
    if (p.manifest.id == id) return &p;
  return nullptr;
}

// One key for each draft, in the library's order, which packagesChanged() relies on to get from a
// key back to its package. A new update stamp or another number of items makes a new key for the
// same draft.
QStringList MyCreationsView::keys() const {
  QStringList out;
  for (const KitLibrary::Package& p : lib_.packages())
    out << p.manifest.id + QLatin1Char('@') + p.manifest.provenance.updated + QLatin1Char('#') +
               QString::number(p.scenes.size());
  return out;
}

void MyCreationsView::packagesChanged() {
  // A key missing from the old list means a new or changed draft. If a draft goes from 2 items to
  // 3 while another arrives, both are marked; a removal changes the list but marks nothing.
  const QStringList now = keys();
  if (now != keys_) {
    // The very first drafts of an empty library are not marked; later new or changed ones are, for a moment.
    if (!keys_.isEmpty()) {
      QSet<QString> marked;
      for (int i = 0; i < now.size(); ++i)
        if (!keys_.contains(now[i])) marked.insert(lib_.packages()[size_t(i)].manifest.id);
      if (!marked.isEmpty()) {
        fresh_ += marked;
        QPointer<MyCreationsView> self(this);
        QTimer::singleShot(kFreshMs, this, [self, marked] {
          if (!self) return;
          self->fresh_ -= marked;
          // Forced, so the cards lose their mark as soon as the time is up.
          self->rebuild(true);
        });
      }
    }
    keys_ = now;
  }
  rebuild();
}

// Gathers into one text what decides whether the page must be made again, with one line for each
// draft. What the page draws but this leaves out appears only with a forced rebuild, so a new
// visible detail belongs in here as well.
QString MyCreationsView::signature() const {
  QStringList s;
  s << QString::number(chatOpen()) << problem_.value_or(QStringLiteral("-"))
    << (filter_ ? QString::number(int(*filter_)) : QStringLiteral("all")) << QString::number(columns_)
    << QString::number(compactShown_);
  for (const KitLibrary::Package& p : lib_.packages()) {
    QString line = p.manifest.id + p.manifest.provenance.updated + p.manifest.title + QString::number(fresh_.contains(p.manifest.id));
    for (const KitLibrary::Scene& sc : p.scenes)
      line += sc.revision + QString::number(int(hooks_.status ? hooks_.status(sc, p) : KitLibrary::Status::fresh));
    if (const auto st = storeState(p)) line += QString::number(int(st->kind())) + st->versionText();
    s << line;
  }
  return s.join(QLatin1Char('\n'));
}

void MyCreationsView::rebuild(bool force) {
  // Columns and the compact form follow the width; a rebuild happens only when they change.
  const double area = width();
  const bool open = chatOpen();
  // Before the first layout the width can be smaller than the margins, hence the floor at zero.
  const double content = std::max(0.0, contentWidth(area, open, panelWidth(chatWidth(), area)));
  compactShown_ = compact(content);
  const double minimum = compactShown_ ? 150 : 260;
  const double spacing = compactShown_ ? 16 : 22;
  // A row of n cards has n - 1 gaps, so one spacing is added before dividing. In the roomy form a
  // content width of 1100 gives (1100 + 22) / 282 = 3.98, so 3 columns; the cap of 1124 gives
  // 4.06, so never more than 4. At least one column is kept, which also protects the divisions by
  // columns_ below.
  columns_ = std::max(1, int(std::floor((std::min(content, 1180.0 - 56) + spacing) / (minimum + spacing))));
  // Taken only after columns_ and compactShown_ are set, because both are part of it.
  const QString now = signature();
  if (!force && page_ && now == shown_) return;
  shown_ = now;

  chatColumn_->setVisible(open);
  layoutChat();
  // This takes the cards, the filter bar and the notices with it, so the pointers to them are
  // cleared right after.
  delete page_;
  invite_ = empty_ = filterBar_ = noMatch_ = nullptr;
  StorePage::Header header;
  header.title = localized("Ürettiklerim");
  header.subtitle = subtitle();
  page_ = new StorePage(header, std::nullopt, shop_.pictures, pageHost_);
  page_->setObjectName(QStringLiteral("minePage"));
  pageHost_->layout()->addWidget(page_);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(28, 0, 28, 0);
  column->setSpacing(18);
  if (!open) {
    invite_ = new ChatInvite([this] { setChatOpen(true); }, body);
    column->addWidget(invite_);
  }
  const auto& packages = lib_.packages();
  if (!packages.empty()) {
    // The same condition under which storeState() can give an answer; without it the filter would
    // have nothing to sort by.
    const bool states = bool(hooks_.storeStatus) || !std::holds_alternative<store::phase::Closed>(shop_.phase());
    if (states) {
      // The total is passed separately because counts() leaves out drafts without a store state.
      auto* bar = new DraftFilterBar(counts(), int(packages.size()), filter_, body);
      connect(bar, &DraftFilterBar::filterChosen, this, [this](std::optional<Group> g) {
        // Put off to the next turn of the event loop: setFilter() rebuilds the page, which would
        // delete this bar while it is still sending its signal.
        QTimer::singleShot(0, this, [this, g] { setFilter(g); });
      });
      filterBar_ = bar;
      column->addWidget(bar);
    }
    if (problem_) {
      auto* line = new Tone(*problem_, 12, UiWeight::regular, Tone::amber, body);
      line->setObjectName(QStringLiteral("mineProblem"));
      line->setWordWrap(true);
      column->addWidget(line);
    }
    const auto list = shown();
    if (filter_ && list.empty()) {
      auto* none = new Tone(localized("%@ durumunda taslak yok.", DraftStoreStatus::groupTitle(*filter_)),
                            12.5, UiWeight::regular, Tone::secondary, body);
      none->setObjectName(QStringLiteral("mineNoMatch"));
      none->setAlignment(Qt::AlignCenter);
      none->setContentsMargins(0, 50, 0, 50);
      noMatch_ = none;
      column->addWidget(none);
    }
    auto* grid = new QWidget(body);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(int(spacing));
    cells->setVerticalSpacing(compactShown_ ? 22 : 30);
    int index = 0;
    for (const KitLibrary::Package* p : list) {
      const QString id = p->manifest.id;
      // Holding the package pointer is fine here because the function is used only while this card
      // is being made. The actions below run later and hold the id instead.
      const auto itemStatus = [this, p](const KitLibrary::Scene& s) {
        return hooks_.status ? hooks_.status(s, *p) : KitLibrary::Status::fresh;
      };
      DraftGalleryCard::Actions actions;
      actions.open = [this, id] { openDetail(id); };
      actions.add = [this, id] {
        if (const KitLibrary::Package* found = find(id)) addAll(*found);
      };
      actions.publish = [this, id] {
        if (hooks_.publish) hooks_.publish(id);
      };
      auto* card = new DraftGalleryCard(*p, storeState(*p), draft::combinedStatus(*p, itemStatus),
                                        fresh_.contains(id), compactShown_, std::move(actions), grid);
      card->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(card, &QWidget::customContextMenuRequested, this, [this, id, card](const QPoint& at) {
        // The menu belongs to the page and not to the card, so a rebuild that deletes the card
        // leaves an open menu alone. It deletes itself when closed.
        QMenu* menu = menuFor(id, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(card->mapToGlobal(at));
      });
      // Fills row by row: with 3 columns, the card at index 4 lands in row 1, column 1, both
      // counted from 0.
      cells->addWidget(card, index / columns_, index % columns_, Qt::AlignTop);
      ++index;
    }
    // Every column gets the same stretch, even one without a card, so a single draft does not
    // spread over the whole row.
    for (int c = 0; c < columns_; ++c) cells->setColumnStretch(c, 1);
    column->addWidget(grid);
  } else {
    auto* empty = new QWidget(body);
    empty->setObjectName(QStringLiteral("mineEmpty"));
    auto* stack = new QVBoxLayout(empty);
    stack->setContentsMargins(0, 60, 0, 0);
    stack->setSpacing(8);
    auto* symbol = new QLabel(empty);
    symbol->setFixedSize(28, 28);
    symbol->setPixmap([&] {
      // 56 pixels at a ratio of 2 make a sharp symbol of 28 by 28. Its grey is fixed, because the
      // picture is drawn once and would not follow a change of appearance.
      QPixmap pm(56, 56);
      pm.setDevicePixelRatio(2);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      gfx::drawSymbol(p, QRectF(0, 0, 28, 28), gfx::symbol("square.and.pencil"), QColor(128, 128, 128),
                      UiWeight::regular);
      return pm;
    }());
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    stack->addWidget(new Tone(localized("Henüz taslak yok"), 14, UiWeight::semibold, Tone::primary, empty), 0,
                     Qt::AlignHCenter);
    auto* hint = new Tone(emptyHint(), 12, UiWeight::regular, Tone::secondary, empty);
    hint->setObjectName(QStringLiteral("mineEmptyHint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    // A fixed width, so that the wrapped text gets the height of all its lines.
    hint->setFixedWidth(320);
    hint->setMinimumHeight(hint->heightForWidth(320));
    stack->addWidget(hint, 0, Qt::AlignHCenter);
    empty_ = empty;
    column->addWidget(empty);
  }
  column->addStretch(1);
  page_->addContent(body);

  // The chat toggle (and the account button) over the page's top trailing corner.
  delete corner_;
  corner_ = new QWidget(pageHost_);
  auto* cornerRow = new QHBoxLayout(corner_);
  cornerRow->setContentsMargins(0, 0, 12, 0);
  cornerRow->setSpacing(8);
  auto* toggle = new ChatToggle(open, corner_);
  connect(toggle, &QAbstractButton::clicked, this, [this] { setChatOpen(!chatOpen()); });
  cornerRow->addWidget(toggle);
  if (hooks_.accountButton)
    if (QWidget* account = hooks_.accountButton(corner_)) cornerRow->addWidget(account);
  corner_->adjustSize();
  corner_->setFixedHeight(46);
  corner_->move(pageHost_->width() - corner_->width(), 0);
  corner_->show();
  // The page was just made under the same parent, so the corner has to be raised to stay above it.
  corner_->raise();
  emit rebuilt();
}

void MyCreationsView::layoutChat() {
  if (!chatPanel_) return;
  // Uses panelWidth() as rebuild() does, so the column and the space counted for the cards agree
  // up to rounding.
  chatPanel_->setFixedWidth(int(std::lround(panelWidth(chatWidth(), width()))));
}

void MyCreationsView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutChat();
  // Not forced: dragging the window makes a new page only when the number of columns or the
  // compact form changes, or something else in the signature has.
  rebuild();
  // Placed a turn later, when the layout has had a chance to take up the new chat width and give
  // pageHost_ its own. The inner check covers a corner that has gone by then.
  if (corner_) QTimer::singleShot(0, this, [this] {
      if (corner_) corner_->move(pageHost_->width() - corner_->width(), 0);
    });
}

void MyCreationsView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (hooks_.initialDetail) {
    const QString id = *hooks_.initialDetail;
    // Cleared before opening, so showing the page again does not bring the sheet back.
    hooks_.initialDetail.reset();
    openDetail(id);
  }
}

void MyCreationsView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::window.of(this));
}

QString MyCreationsView::emptyHint() const {
  return chatOpen() ? localized("Sağdaki sohbette ne istediğini söyle; yapay zekanın kaydettiği her şey burada belirir.")
                    : localized("Sohbeti aç ve ne istediğini söyle; yapay zekanın kaydettiği her şey burada belirir.");
}

QString MyCreationsView::noMatchText() const {
  // The cast gives null for a missing notice too, and the text is then empty.
  auto* l = qobject_cast<QLabel*>(noMatch_);
  return l ? l->text() : QString();
}

std::vector<DraftGalleryCard*> MyCreationsView::cards() const {
  std::vector<DraftGalleryCard*> out;
  if (!page_) return out;
  for (DraftGalleryCard* c : page_->findChildren<DraftGalleryCard*>()) out.push_back(c);
  return out;
}

DraftDetail* MyCreationsView::detail() const {
  return detail_ ? qobject_cast<DraftDetail*>(detail_->content()) : nullptr;
}

void MyCreationsView::addAll(const KitLibrary::Package& package) {
  // A copy: adding reloads the library, which replaces the package it was read from.
  const KitLibrary::Package copy = package;
  for (const KitLibrary::Scene& item : copy.scenes) {
    // Asked again before each item, so what is already added is skipped and pressing add twice
    // does not add it twice while the status hook reports it.
    if (hooks_.status && hooks_.status(item, copy) == KitLibrary::Status::added) continue;
    if (hooks_.add) hooks_.add(item, copy);
  }
}

// Builds the menu from the draft's state at this moment. A draft that has gone still gets the
// entries for details and the Trash, but nothing that depends on its contents. The package pointer
// is used only during the building; the entries keep the id and look the draft up when chosen.
QMenu* MyCreationsView::menuFor(const QString& id, QWidget* parent) {
  auto* menu = new QMenu(parent);
  const KitLibrary::Package* p = find(id);
  menu->addAction(localized("Ayrıntıları Aç"), this, [this, id] { openDetail(id); });
  if (p) {
    const auto itemStatus = [this, p](const KitLibrary::Scene& s) {
      return hooks_.status ? hooks_.status(s, *p) : KitLibrary::Status::fresh;
    };
    if (draft::combinedStatus(*p, itemStatus) != KitLibrary::Status::added)
      menu->addAction(localized("Ekle"), this, [this, id] {
        if (const KitLibrary::Package* found = find(id)) addAll(*found);
      });
    const auto publish = [this, id] {
      if (hooks_.publish) hooks_.publish(id);
    };
    if (const auto state = storeState(*p)) {
      using C = DraftStoreStatus::Case;
      switch (state->kind()) {
        case C::notSent:
        case C::withdrawn: menu->addAction(localized("Mağazaya Gönder…"), this, publish); break;
        case C::liveChanged: menu->addAction(localized("Güncellemeyi Gönder…"), this, publish); break;
        case C::rejected: menu->addAction(localized("Düzeltip Gönder…"), this, publish); break;
        case C::waiting:
        case C::inReview:
          if (const auto review = shop_.reviewState(*p)) {
            // The submission's id is copied, so the entry withdraws the one that was under review
            // when the menu opened.
            const QString submission = review->submission;
            StoreCenter* shop = &shop_;
            menu->addAction(localized("Gönderimi Geri Çek"), this,
                            [shop, submission] { (void)shop->withdrawSubmission(submission); });
          }
          break;
        case C::live: {
          const auto it = shop_.mineBySource().constFind(id);
          if (it != shop_.mineBySource().constEnd()) {
            // A copy, since the store's list may change while the menu is open.
            const StoreCenter::Item listing = *it;
            menu->addAction(localized("Mağazada Gör"), this, [this, listing] {
              if (hooks_.openListing) hooks_.openListing(listing);
            });
          }
          break;
        }
        // Nothing can be done with the store while the draft is on its way.
        case C::sending: break;
      }
    }
  }
  menu->addSeparator();
  QAction* trash = menu->addAction(localized("Çöp'e Taşı…"), this, [this, id] { askTrash(id); });
  trash->setObjectName(QStringLiteral("destructive"));
  return menu;
}

// Replaces a sheet that is still open. The publish and listing actions first close the sheet and
// then wait 350 ms before calling the hook; the weak pointer is checked again after the wait,
// because the page may have gone in between.
void MyCreationsView::openDetail(const QString& id) {
  if (detail_) detail_->dismiss();
  DraftDetail::Services h;
  h.status = hooks_.status;
  h.add = hooks_.add;
  h.store = [this](const KitLibrary::Package& p) { return storeState(p); };
  QPointer<MyCreationsView> self(this);
  h.close = [self] {
    if (self) self->closeDetail();
  };
  h.publish = [self, id] {
    if (!self) return;
    self->closeDetail();
    // The sheet slides away before the publish sheet comes up.
    QTimer::singleShot(350, self, [self, id] {
      if (self && self->hooks_.publish) self->hooks_.publish(id);
    });
  };
  h.openListing = [self, id] {
    if (!self) return;
    const auto it = self->shop_.mineBySource().constFind(id);
    // Without a listing for this draft nothing happens and the sheet stays open.
    if (it == self->shop_.mineBySource().constEnd()) return;
    const StoreCenter::Item listing = *it;
    self->closeDetail();
    QTimer::singleShot(350, self, [self, listing] {
      if (self && self->hooks_.openListing) self->hooks_.openListing(listing);
    });
  };
  auto* sheet = new DraftDetail(id, std::move(h), lib_, shop_);
  detail_ = InWindowSheet::open(this, sheet);
  // The sheet's contents can change in height whenever it rebuilds itself, so its window is fitted
  // again each time.
  connect(sheet, &DraftDetail::rebuilt, detail_, [sheet = detail_] {
    if (sheet) sheet->refit();
  });
}

void MyCreationsView::closeDetail() {
  if (detail_) detail_->dismiss();
  // Forgotten at once, so detail() reports none even while the sheet is still sliding away.
  detail_ = nullptr;
}

// The title is read now for the question, and stays empty if the draft has gone. The answer keeps
// the library and the id but not the page.
void MyCreationsView::askTrash(const QString& id) {
  const KitLibrary::Package* p = find(id);
  const QString title = p ? draft::displayTitle(p->manifest) : QString();
  KitLibrary* lib = &lib_;
  trashConfirm_ = InWindowSheet::confirm(
      this, localized("%@ Çöp'e taşınsın mı?", title),
      localized("Bu taslaktan eklediğin anlar, geçişler, filtreler, mercekler, sohbet görünümleri ve uyarılar da "
                "kaldırılır; sahnelerin yerinde kalır. Taslağı Çöp'ten geri alabilirsin."),
      localized("Çöp'e Taşı"), [lib, id] {
        // Looked up again: the draft may have gone while the question was open.
        for (const KitLibrary::Package& pk : lib->packages())
          if (pk.manifest.id == id) {
            // The copy keeps the draft whole while trashing changes the list it came from. The
            // return right after it matters for the same reason: the loop must not go on over a
            // changed list.
            const KitLibrary::Package copy = pk;
            lib->trashDraft(copy);
            return;
          }
      });
}

}  // namespace pellavo
