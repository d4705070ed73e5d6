/*
 * Builds the page for one store listing and keeps it in step with the store and the kit library.
 * build() looks the item up by id and lays out either a small not-found notice or the media,
 * header, contents and ratings above a bottom bar. It ends a found page with refresh(), which
 * fills in what can change: problem text, note, main action and the state beside each content.
 * Store and library signals lead to refresh(), which goes back to build() when the item has
 * appeared or vanished. The buttons that act on the package look it up again by id when clicked.
 */
#include "store/views/item/StoreDetail.h"

#include "store/views/item/StoreRatings.h"

#include "kits/previews/KitCost.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/KitCaptions.h"
#include "store/views/StoreArt.h"
#include "store/views/StoreRows.h"
#include "store/views/StoreState.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Hairline.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SmallPill.h"
#include "studio/widgets/SymbolGlyph.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/TintLabel.h"
#include "support/LogLine.h"
#include "support/Localized.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

namespace {

// The size of a page whose item was found; the not-found notice uses 400 by 200 instead, in both
// sizeHint() and build().
constexpr int kWidth = 620, kHeight = 640;

// HexArgb keeps the alpha in the text (#AARRGGBB), so a translucent palette colour stays
// translucent when it goes through a style sheet.
QString colorName(const QColor& c) { return c.name(QColor::HexArgb); }

// Makes the labels of this page. PlainText matters because titles, summaries and notes come from
// the store: markup in them is shown as typed and not rendered. A wrapping label also gets an
// expanding width, so it takes the row's width before it breaks into lines.
QLabel* text(const QString& s, double px, gfx::UiWeight weight, const QColor& color, bool wrap, QWidget* parent) {
  auto* label = new QLabel(s, parent);
  label->setFont(gfx::uiFont(px, weight));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorName(color)));
  if (wrap) label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  return label;
}

// An eyebrow heading: small, semibold, spaced letters.
QLabel* eyebrow(const QString& s, QWidget* parent) {
  // The spacing is set on a copy of the label's font and put back, since QLabel::font() gives no
  // way to change the font in place.
  QLabel* label = text(s, 10.5, gfx::UiWeight::semibold, secondaryTone(parent), false, parent);
  QFont f = label->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
  label->setFont(f);
  return label;
}

// A symbol and a text in one row, the symbol on the text's first line.
QWidget* symbolLine(const QString& symbol, double symbolPx, const QColor& color, QLabel* label, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(7);
  auto* mark = new SymbolGlyph(symbol, symbolPx, color, row);
  // The label was made under another parent. Moving it into the row ties its lifetime to the
  // row's.
  label->setParent(row);
  h->addWidget(mark, 0, Qt::AlignTop);
  h->addWidget(label, 1);
  return row;
}

// Turns cents into the text of the price column. Zero is shown as free, with no amount or
// currency. Otherwise 1250 becomes 12.5 and is written either in the system locale's own currency
// style or, for a foreign currency, as 12.50 followed by the currency code, with the locale's
// decimal sign.
QString priceText(const StoreCenter::Item& item) {
  if (item.priceCents == 0) return localized("Ücretsiz");
  const QLocale system = QLocale::system();
  const double amount = double(item.priceCents) / 100.0;
  // The locale writes its own currency its way; another one goes by its code after the amount.
  if (system.currencySymbol(QLocale::CurrencyIsoCode) == item.currency) return system.toCurrencyString(amount);
  // The no-break space keeps the amount and its code together on one line.
  return system.toString(amount, 'f', 2) + QChar(0x00A0) + item.currency;
}

// A content's preview: its picture with the non-lead preview over it, rounded.
class ContentPreview final : public StorePictureView {
 public:
  ContentPreview(const StoreCenter::Content& content, const StorePictureLoader& pictures, QWidget* parent)
      : StorePictureView(pictures, parent) {
    setFixedSize(96, 54);
    // Moments and transitions have their preview loaded with the sheet flag set; other content
    // types are loaded without it.
    const bool sheet = content.type == QLatin1String("moment") || content.type == QLatin1String("transition");
    load(content.preview, sheet, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The clip is set before the fill and the picture, so both get the rounded corners. The dark
    // fill shows wherever the picture doesn't cover the box.
    clip.addRoundedRect(QRectF(rect()), 7, 7);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgbF(0.09, 0.09, 0.09));
    paintPicture(p, QRectF(rect()));
  }
};

// The item and the callback are taken by value because the coroutine goes on after the click
// handler that started it has returned; references into that handler would dangle after the
// co_await. The page itself isn't touched here, so it may be gone by then. The shop pointer has to
// stay valid until the end.
QCoro::Task<> withdraw(StoreCenter* shop, StoreCenter::Item item, StoreDetail::Close close) {
  co_await shop->unpublish(std::move(item));
  if (close) close();
}

// Empties a layout; its widgets go at once from the tree (a click handler may be
// running in one of them, so they are deleted later).
void drop(QLayout* layout) {
  // takeAt() hands over the layout item, which is why it is deleted here. Widgets placed directly
  // in the layout are handled, but not those inside a nested layout: they would stay behind as
  // children of the parent widget. Code that fills a layout emptied by drop() should therefore add
  // widgets, wrapping any inner layout in one.
  while (QLayoutItem* old = layout->takeAt(0)) {
    if (QWidget* w = old->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete old;
  }
}

// Finds the installed counterpart of a listed content by its path, or null when the package has
// none. The pointer refers into the package's own list, so it is good only while that package
// object lives unchanged.
const KitLibrary::Scene* packageItem(const KitLibrary::Package& package, const QString& path) {
  const auto it = std::find_if(package.scenes.begin(), package.scenes.end(),
                               [&](const KitLibrary::Scene& s) { return s.item.path == path; });
  return it == package.scenes.end() ? nullptr : &*it;
}

}  // namespace

// Chooses the main action; the order of the tests is the rule. A running operation wins over
// everything, so no second one can be started from the bar. The user's own package comes next: if
// it is installed and also has an update, it still gets the menu and not the update button. What
// is left is update, installed, and finally get.
StoreDetailAction storeDetailAction(const StoreCenter& shop, const StoreCenter::Item& item) {
  if (shop.busy().contains(item.id)) return StoreDetailAction::spinner;
  const bool installed = shop.installed().count(item.id) > 0;
  // An own item that is neither published here nor installed falls through, and with no
  // installation it ends at get.
  if (item.mine && (publishedHere(shop, item) || installed)) return StoreDetailAction::ownMenu;
  if (installed && shop.hasUpdate(item)) return StoreDetailAction::update;
  if (installed)
    return shop.canRemoveHere(item.id) ? StoreDetailAction::installedRemovable : StoreDetailAction::installed;
  return StoreDetailAction::get;
}

StoreDetail::StoreDetail(Switcher* sw, QString id, Close close, ShowCreator showCreator, StoreCenter& shop,
                         KitLibrary& lib, QWidget* parent)
    : QWidget(parent),
      sw_(sw),
      id_(std::move(id)),
      close_(std::move(close)),
      showCreator_(std::move(showCreator)),
      shop_(shop),
      lib_(lib) {
  setObjectName(QStringLiteral("storeDetail"));
  setAttribute(Qt::WA_StyledBackground, false);
  // The layout has to exist before build() runs, because build() empties and refills it and casts
  // it to QVBoxLayout.
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  build();
  // Passing this as the context ends the connections with the page, so the store and the library,
  // which it holds by reference, can't call into a destroyed one.
  connect(&shop_, &StoreCenter::changed, this, [this] { refresh(); });
  connect(&lib_, &KitLibrary::packagesChanged, this, [this] { refresh(); });
  // The colours are set as the parts are made: a new appearance makes them again.
  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, [this] { build(); });
}

QSize StoreDetail::sizeHint() const { return found_ ? QSize(kWidth, kHeight) : QSize(400, 200); }

// Throws the whole page away and makes it again from the store's current data. It runs at the
// start, when the item appears or disappears, and when the appearance changes.
void StoreDetail::build() {
  drop(layout());
  // These pointers and the slots in states_ refer to widgets and layouts that have just been
  // dropped. They are cleared at once so that nothing writes into the old tree; the found branch
  // sets them again.
  problem_ = nullptr;
  note_ = nullptr;
  actions_ = nullptr;
  states_.clear();
  auto* v = static_cast<QVBoxLayout*>(layout());
  const Appearance a = appearanceOf(this);
  const std::optional<StoreCenter::Item> item = shop_.item(id_);
  // Remembered so that refresh() can tell when the item has come or gone since this build.
  found_ = item.has_value();
  built_ = true;
  // In this branch the labels and the action layout stay null. That holds because refresh()
  // returns before using them as long as the item is missing.
  if (!item) {
    setFixedSize(400, 200);
    v->addStretch(1);
    v->addWidget(text(localized("Paket bulunamadı."), 13, gfx::UiWeight::regular, Palette::secondary(a), false, this), 0,
                 Qt::AlignHCenter);
    auto* closeButton = new HeaderButton(localized("Kapat"), {}, false, this);
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
      if (close_) close_();
    });
    v->addSpacing(8);
    v->addWidget(closeButton, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return;
  }
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::raised.in(a));
  setPalette(pal);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("storeDetailScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hiding the bar doesn't stop the scrolling: the wheel still moves the page.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget(scroll);
  body->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The media band: the cover with the lead preview over it, 16:9 of the width.
  auto* media = new StoreMedia(*item, true, shop_.pictures, body);
  media->setObjectName(QStringLiteral("storeDetailMedia"));
  // 620 divided by 16/9 is 348.75, which rounds to a height of 349.
  media->setFixedSize(kWidth, int(std::lround(kWidth / (16.0 / 9.0))));
  column->addWidget(media);
  // header() sets problem_ and contents() collects the state slots, so both must have run before
  // the refresh() at the end.
  column->addWidget(header(*item));
  column->addWidget(contents(*item));
  column->addWidget(new StoreRatings(*item, shop_, body));
  column->addStretch(1);
  // The column is complete before the scroll area takes the body over, and the stretch at its end
  // keeps short pages packed at the top.
  scroll->setWidget(body);
  v->addWidget(scroll, 1);

  auto* line = new QWidget(this);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette lp = line->palette();
  lp.setColor(QPalette::Window, Palette::track.in(a));
  line->setPalette(lp);
  v->addWidget(line);

  auto* bar = new QWidget(this);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(18, 12, 18, 12);
  h->setSpacing(10);
  // Starts empty, since refresh() picks the wording. It takes the free width of the bar, which
  // keeps the buttons at the right edge.
  note_ = text({}, 11, gfx::UiWeight::regular, Palette::secondary(a), true, bar);
  note_->setObjectName(QStringLiteral("storeDetailNote"));
  h->addWidget(note_, 1);
  h->addSpacing(8);
  auto* closeButton = new HeaderButton(localized("Kapat"), {}, false, bar);
  closeButton->setObjectName(QStringLiteral("storeDetailClose"));
  connect(closeButton, &QAbstractButton::clicked, this, [this] {
    if (close_) close_();
  });
  h->addWidget(closeButton);
  // The window's key, not the sheet's: wherever the focus is (the search
  // field behind the sheet, nothing at all), Escape closes the page; a
  // removal confirmation over it goes first.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), closeButton);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    // confirmation_ is a QPointer, so it turns null by itself once the sheet is deleted, and
    // Escape then closes the page again.
    if (confirmation_) confirmation_->dismiss();
    else if (close_) close_();
  });
  // Kept as a layout of its own so that fillActions() can empty it without touching the note or
  // the close button.
  actions_ = new QHBoxLayout;
  actions_->setSpacing(10);
  h->addLayout(actions_);
  v->addWidget(bar);
  // This can't loop back into build(), because found_ was set just above from the same lookup.
  refresh();
}

// Makes the part under the media and sets problem_ on the way. Optional texts get a row only when
// they have content, so a missing note leaves no gap. The rows are fixed until the next build();
// refresh() changes nothing here but the problem text.
QWidget* StoreDetail::header(const StoreCenter::Item& item) {
  const Appearance a = appearanceOf(this);
  auto* box = new QWidget(this);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(22, 18, 22, 0);
  v->setSpacing(10);
  v->addWidget(text(storeKindLabel(item.kind), 11, gfx::UiWeight::semibold, Palette::secondary(a), false, box));
  QLabel* title = text(item.title, 22, gfx::UiWeight::bold, Palette::primary(a), true, box);
  title->setObjectName(QStringLiteral("storeDetailTitle"));
  v->addWidget(title);

  // The creator link: avatar, name, the official seal, a chevron.
  auto* link = new StoreClickArea(1.0, box);
  link->setObjectName(QStringLiteral("storeDetailCreator"));
  link->setToolTip(localized("Bu yaratıcının bütün paketleri"));
  auto* lh = new QHBoxLayout(link);
  lh->setContentsMargins(0, 0, 0, 0);
  lh->setSpacing(6);
  std::vector<QWidget*> parts{new CreatorAvatar(item.creator, 22, shop_.pictures, link),
                              text(item.creator.displayName(), 12.5, gfx::UiWeight::medium, Palette::primary(a), false,
                                   link)};
  // A creator with no official value counts as not official and gets no seal.
  if (item.creator.official.value_or(false))
    parts.push_back(new SymbolGlyph(QStringLiteral("checkmark.seal.fill"), 11, Palette::secondary(a), link));
  parts.push_back(new SymbolGlyph(QStringLiteral("chevron.right"), 9, Palette::tertiary(a), link));
  for (QWidget* part : parts) {
    link->adopt(part);
    lh->addWidget(part);
  }
  // The size is taken from the layout's hint, so this has to come after the parts were added; a
  // part added later wouldn't fit.
  link->setFixedSize(lh->sizeHint());
  // The creator is copied into the handler because item refers to a local of build(), which is
  // gone by the time of a click.
  connect(link, &QAbstractButton::clicked, this, [this, creator = item.creator] {
    if (showCreator_) showCreator_(creator);
  });
  v->addWidget(link, 0, Qt::AlignLeft);

  // The facts: downloads, version, size, price, between two lines.
  auto* factsBox = new QWidget(box);
  auto* fv = new QVBoxLayout(factsBox);
  fv->setContentsMargins(0, 0, 0, 0);
  fv->setSpacing(0);
  fv->addWidget(new Hairline(factsBox));
  auto* facts = new QHBoxLayout;
  facts->setContentsMargins(0, 10, 0, 10);
  facts->setSpacing(0);
  // The count follows the app's language, while size and price follow the system's locale. Sizes
  // use steps of 1000 with one decimal, so 2,500,000 bytes reads as 2.5 MB.
  const std::pair<QString, QString> columns[] = {
      {localized("İndirme"), appLocale().toString(qlonglong(item.acquisitions))},
      {localized("Sürüm"), item.version},
      {localized("Boyut"), QLocale::system().formattedDataSize(item.bytes, 1, QLocale::DataSizeSIFormat)},
      {localized("Fiyat"), priceText(item)}};
  // The same stretch for all columns shares the width evenly, whatever the length of their values.
  for (const auto& [label, value] : columns) {
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(text(label, 10.5, gfx::UiWeight::regular, Palette::secondary(a), false, factsBox));
    QLabel* shown = text(value, 13, gfx::UiWeight::semibold, Palette::primary(a), false, factsBox);
    shown->setObjectName(QStringLiteral("storeDetailFact"));
    col->addWidget(shown);
    facts->addLayout(col, 1);
  }
  fv->addLayout(facts);
  fv->addWidget(new Hairline(factsBox));
  v->addWidget(factsBox);

  if (item.editorsNote && !item.editorsNote->isEmpty()) {
    QLabel* note = text(*item.editorsNote, 12.5, gfx::UiWeight::medium, Palette::primary(a), true, box);
    v->addWidget(symbolLine(QStringLiteral("rosette"), 11, Palette::primary(a), note, box));
  }
  v->addWidget(text(item.summary, 13, gfx::UiWeight::regular, Palette::secondary(a), true, box));
  if (item.releaseNotes && !item.releaseNotes->isEmpty()) {
    auto* notes = new QWidget(box);
    auto* nv = new QVBoxLayout(notes);
    nv->setContentsMargins(0, 2, 0, 0);
    nv->setSpacing(3);
    nv->addWidget(eyebrow(localized("BU SÜRÜMDE · %@", item.version), notes));
    nv->addWidget(text(*item.releaseNotes, 12.5, gfx::UiWeight::regular, Palette::primary(a), true, notes));
    v->addWidget(notes);
  }
  const QStringList features = kitFeatureLabels(item.features);
  if (!features.isEmpty()) {
    QLabel* label =
        text(features.join(QStringLiteral(" · ")), 11.5, gfx::UiWeight::regular, Palette::secondary(a), false, box);
    label->setObjectName(QStringLiteral("storeDetailFeatures"));
    v->addWidget(symbolLine(QStringLiteral("wand.and.stars"), 11.5, Palette::secondary(a), label, box));
  }
  // The warning depends on the store's defaults as well as on the item's features, and is worked
  // out once per build.
  if (const auto warning = kitCostWarning(item.features, shop_.defaults())) {
    QLabel* label = text(*warning, 11.5, gfx::UiWeight::regular, Palette::warning.in(a), true, box);
    label->setObjectName(QStringLiteral("storeDetailCostWarning"));
    v->addWidget(symbolLine(QStringLiteral("exclamationmark.triangle.fill"), 11.5, Palette::warning.in(a), label, box));
  }
  // Made even when there is no problem, so that refresh() can set and hide it without testing for
  // null.
  problem_ = text({}, 11.5, gfx::UiWeight::regular, Palette::warning.in(a), true, box);
  problem_->setObjectName(QStringLiteral("storeDetailProblem"));
  v->addWidget(problem_);
  return box;
}

// Makes one row per content, with preview, title and caption, and leaves an empty slot at the
// right end. What goes in the slot depends on what is installed, so fillStates() supplies it.
QWidget* StoreDetail::contents(const StoreCenter::Item& item) {
  const Appearance a = appearanceOf(this);
  auto* box = new QWidget(this);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(22, 20, 22, 0);
  v->setSpacing(8);
  v->addWidget(eyebrow(localized("İÇİNDEKİLER"), box));
  for (const StoreCenter::Content& content : item.contents) {
    auto* row = new QWidget(box);
    row->setObjectName(QStringLiteral("storeDetailContent"));
    row->setProperty("path", content.path);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(11);
    h->addWidget(new ContentPreview(content, shop_.pictures, row));
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(text(content.title, 12.5, gfx::UiWeight::semibold, Palette::primary(a), false, row));
    KitCaptionInput caption = KitCaptionInput::ofType(content.type);
    // A content without an event list is captioned as one with an empty list.
    caption.events = content.on.value_or(QStringList{});
    caption.cameras = content.cameras;
    caption.screens = content.screens;
    QLabel* captionLabel = text(kitKindCaption(shop_.kitKinds(), caption), 11, gfx::UiWeight::regular, Palette::secondary(a), false, row);
    captionLabel->setObjectName(QStringLiteral("storeDetailCaption"));
    words->addWidget(captionLabel);
    h->addLayout(words, 1);
    h->addSpacing(6);
    // The slot must be nested in the row's layout before it is used: fillStates() reaches the row
    // through the slot's parentWidget().
    auto* state = new QHBoxLayout;
    h->addLayout(state);
    states_.emplace_back(content.path, state);
    v->addWidget(row);
  }
  return box;
}

// Brings the existing page up to date. A change between found and not found needs a different
// layout and goes to build(), which calls back here when the item is there. Otherwise the texts
// are set, and the actions and states are renewed in place, so the scroll position is kept.
void StoreDetail::refresh() {
  const std::optional<StoreCenter::Item> item = shop_.item(id_);
  if (item.has_value() != found_) {
    build();
    return;
  }
  if (!item) return;
  const QString problem = shop_.problems().value(id_);
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
  QString note;
  // The first match counts. An own package that is also installed gets the note about publishing,
  // and owned is reached only by a package that isn't installed here.
  if (item->mine)
    note = localized("Mağazada yayında. Taslağın değişirse Ürettiklerim'den güncellersin.");
  else if (shop_.installed().count(id_))
    note = localized("İçindekiler sahnelerine ve anlarına eklendi; yayındaki görüntü değişmedi.");
  else if (item->owned)
    note = localized("Hesabında var. İndirince bu bilgisayara kurulur; anlar Anlar'a, sahneler Sahneler'e eklenir.");
  else
    note = localized(
        "İndirince hesabına eklenir, bu bilgisayara kurulur; anlar Anlar'a, sahneler Sahneler'e, geçişler Ayarlar › "
        "Sahne Geçişi'ne eklenir.");
  note_->setText(note);
  fillActions(*item);
  fillStates(*item);
}

// Fills the action area for the current state. When the action is the same as before, the widgets
// stay, so a signal from the store doesn't close an open menu or take the focus from a button.
void StoreDetail::fillActions(const StoreCenter::Item& item) {
  const StoreDetailAction action = storeDetailAction(shop_, item);
  // The count test is needed after a rebuild: action_ may still hold the right value while the new
  // layout is empty.
  if (actions_->count() > 0 && action == action_) return;
  action_ = action;
  drop(actions_);
  // The note lives in the bottom bar, so its parent is the bar the new widgets belong in.
  QWidget* bar = note_->parentWidget();
  const Appearance a = appearanceOf(this);
  auto getButton = [&](const QString& title, bool returnKey) {
    auto* button = new HeaderButton(title, {}, true, bar);
    button->setObjectName(QStringLiteral("storeDetailGet"));
    // Return is bound for the first download but not for an update, which has to be clicked.
    if (returnKey) button->setShortcut(QKeySequence(Qt::Key_Return));
    connect(button, &QAbstractButton::clicked, this, [this] {
      // The item is looked up on the click because the button can outlast several changes of the
      // listing; if it is gone, nothing happens.
      if (const auto shown = shop_.item(id_)) (void)shop_.acquireItem(*shown);
    });
    actions_->addWidget(button);
  };
  switch (action) {
    case StoreDetailAction::spinner: {
      auto* holder = new QWidget(bar);
      holder->setObjectName(QStringLiteral("storeDetailSpinner"));
      // The fixed width keeps room for the ring, so the bar doesn't shrink to the ring's own size
      // while work is going on.
      holder->setFixedWidth(90);
      auto* hh = new QHBoxLayout(holder);
      hh->setContentsMargins(0, 0, 0, 0);
      hh->addWidget(new SpinRing(Palette::ink, holder), 0, Qt::AlignCenter);
      actions_->addWidget(holder);
      break;
    }
    case StoreDetailAction::ownMenu: {
      auto* menuButton = new QToolButton(bar);
      menuButton->setObjectName(QStringLiteral("storeDetailOwnMenu"));
      menuButton->setText(localized("Senin paketin"));
      menuButton->setAutoRaise(true);
      menuButton->setPopupMode(QToolButton::InstantPopup);
      menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
      menuButton->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
      auto* menu = new QMenu(menuButton);
      QAction* pull = menu->addAction(localized("Yayından Kaldır…"));
      pull->setObjectName(QStringLiteral("storeDetailWithdraw"));
      connect(pull, &QAction::triggered, this, [this] {
        // Passes copies of the item and of close_, so the withdrawal can finish even if this page
        // is destroyed first.
        if (const auto shown = shop_.item(id_)) (void)withdraw(&shop_, *shown, close_);
      });
      menuButton->setMenu(menu);
      actions_->addWidget(menuButton);
      break;
    }
    case StoreDetailAction::update: getButton(localized("Güncelle"), false); break;
    case StoreDetailAction::installed:
    // Both installed states share the label; the remove button is added only for the removable
    // one.
    case StoreDetailAction::installedRemovable: {
      auto* label = new QWidget(bar);
      label->setObjectName(QStringLiteral("storeDetailInstalled"));
      auto* lh = new QHBoxLayout(label);
      lh->setContentsMargins(0, 0, 0, 0);
      lh->setSpacing(5);
      lh->addWidget(new SymbolGlyph(QStringLiteral("checkmark"), 12, Palette::secondary(a), label));
      lh->addWidget(text(localized("Bu bilgisayarda kurulu"), 12, gfx::UiWeight::medium, Palette::secondary(a), false,
                         label));
      actions_->addWidget(label);
      if (action == StoreDetailAction::installedRemovable) {
        auto* remove = new HeaderButton(localized("Kaldır"), {}, false, bar);
        remove->setObjectName(QStringLiteral("storeDetailRemove"));
        remove->setToolTip(localized("Anları Önizleme'den çıkarır, paketi bu bilgisayardan siler"));
        connect(remove, &QAbstractButton::clicked, this, [this, remove] { askRemove(remove); });
        actions_->addWidget(remove);
      }
      break;
    }
    case StoreDetailAction::get: getButton(localized("İndir"), true); break;
  }
}

// Puts up the confirmation and removes the package only from its accept callback. confirmRemove_
// blocks a second request until the sheet's last callback clears it.
void StoreDetail::askRemove(QWidget* anchor) {
  Q_UNUSED(anchor);
  const auto item = shop_.item(id_);
  if (!item || confirmRemove_) return;
  confirmRemove_ = true;
  // The sheet's callbacks may run after the page has gone, so they hold a guarded pointer and test
  // it first.
  QPointer<StoreDetail> self(this);
  confirmation_ = InWindowSheet::confirm(
      this, localized("“%@” bu bilgisayardan kaldırılsın mı?", item->title),
      localized("Anları Önizleme'den ve olaylardan çıkar, dosyaları silinir. Hesabında kalır; istediğinde yeniden "
                "indirebilirsin."),
      localized("Kaldır"),
      [self] {
        // The store refuses by itself when the package became unremovable meanwhile.
        if (self) self->shop_.removeHere(self->id_);
      },
      [self] {
        if (self) self->confirmRemove_ = false;
      });
}

// Renews the state beside each content. The slots are emptied first, so after a removal, or with
// no switcher, they are simply left blank. A listed content that the installed package doesn't
// have stays blank too, for instance one that came with a newer version.
void StoreDetail::fillStates(const StoreCenter::Item& item) {
  const auto installed = shop_.installed().find(item.id);
  const Appearance a = appearanceOf(this);
  for (auto& [path, slot] : states_) {
    drop(slot);
    if (installed == shop_.installed().end() || !sw_) continue;
    const KitLibrary::Package& package = installed->second;
    const KitLibrary::Scene* scene = packageItem(package, path);
    if (!scene) continue;
    QWidget* row = slot->parentWidget();
    // The status comes from comparing the installed item with the switcher's contents: added gives
    // a plain mark, changed and fresh give a button that calls add().
    switch (lib_.itemStatus(*scene, package, *sw_)) {
      case KitLibrary::Status::added: {
        auto* done = new QWidget(row);
        done->setObjectName(QStringLiteral("storeDetailAdded"));
        auto* dh = new QHBoxLayout(done);
        dh->setContentsMargins(0, 0, 0, 0);
        dh->setSpacing(4);
        dh->addWidget(new SymbolGlyph(QStringLiteral("checkmark"), 11, Palette::secondary(a), done));
        dh->addWidget(text(localized("Eklendi"), 11, gfx::UiWeight::medium, Palette::secondary(a), false, done));
        slot->addWidget(done);
        break;
      }
      case KitLibrary::Status::changed: {
        auto* pill = new SmallPill(localized("Güncelle"), QStringLiteral("arrow.triangle.2.circlepath"), true, row);
        pill->setObjectName(QStringLiteral("storeDetailUpdateOne"));
        // The init capture makes a copy of the path. A plain capture of a structured binding isn't
        // allowed in C++17, and a reference would point into states_, which build() clears.
        connect(pill, &QAbstractButton::clicked, this, [this, path = path] {
          const auto it = shop_.installed().find(id_);
          if (it == shop_.installed().end() || !sw_) return;
          // A copy of the package, so that the scene pointer found in it stays valid whatever
          // add() does to the installed map.
          const KitLibrary::Package package = it->second;
          if (const KitLibrary::Scene* s = packageItem(package, path)) (void)lib_.add(*s, package, *sw_, false);
          // Replaces the pill whose click is being handled; drop() makes that possible by deleting
          // it later.
          refresh();
        });
        slot->addWidget(pill);
        break;
      }
      case KitLibrary::Status::fresh: {
        auto* pill = new SmallPill(localized("Ekle"), QStringLiteral("plus"), true, row);
        pill->setObjectName(QStringLiteral("storeDetailAddOne"));
        connect(pill, &QAbstractButton::clicked, this, [this, path = path] {
          const auto it = shop_.installed().find(id_);
          if (it == shop_.installed().end() || !sw_) return;
          const KitLibrary::Package package = it->second;
          // The old problem text is cleared before the new attempt, so it doesn't stand beside a
          // state it no longer describes. If add() returns a failure text, that goes to the log.
          shop_.clearProblem(id_);
          if (const KitLibrary::Scene* s = packageItem(package, path))
            if (const auto failure = lib_.add(*s, package, *sw_, false))
              logLine(QStringLiteral("[mağaza] eklenemedi: ") + *failure);
          refresh();
        });
        slot->addWidget(pill);
        break;
      }
    }
  }
}

}  // namespace pellavo
