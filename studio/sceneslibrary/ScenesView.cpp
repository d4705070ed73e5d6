/*
 * Shows the scene library as two groups of cards, those on the stage strip and the rest, with a
 * search, dragging to reorder and in-window dialogs. The connected Switcher signals and search
 * edits all end in rebuild(), which picks one of three bodies and lays the groups out anew while
 * reusing the cards held in cards_. A drag passes through beginDrag, runDrag and endDrag, called
 * by the card's hooks, with dragging_ and dragToken_ identifying it. Rename, delete and the
 * gallery share a single overlay slot, so opening one closes whichever was open.
 */
#include "studio/sceneslibrary/ScenesView.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Hairline.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/navigation/Navigation.h"
#include "studio/sceneslibrary/CardGrid.h"
#include "studio/sceneslibrary/SceneLibraryCard.h"
#include "studio/sceneslibrary/SceneReorder.h"
#include "studio/sceneslibrary/SceneSearch.h"
#include "studio/sceneslibrary/SceneTemplates.h"
#include "studio/sceneslibrary/SearchField.h"
#include "studio/sceneslibrary/TemplateGallery.h"
#include "engine/switcher/Switcher.h"
#include "studio/widgets/StudioStyle.h"
#include "studio/widgets/TintLabel.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// Labels draw with WindowText and input fields with Text, so both roles are set. Child widgets
// inherit the palette, which is how colouring a dialog panel also colours the texts in it that
// have no colour of their own.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  widget->setPalette(pal);
}

QLabel* label(const QString& text, double px, gfx::UiWeight weight, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(gfx::uiFont(px, weight));
  return l;
}

// The header row of a card group: symbol, title, count and an optional hint.
class GroupHeader : public QWidget {
 public:
  GroupHeader(QString title, QString symbol, int count, QString hint, QWidget* parent)
      : QWidget(parent), title_(std::move(title)), symbol_(std::move(symbol)), count_(count), hint_(std::move(hint)) {
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    double x = 18;
    const double mid = height() / 2.0;
    if (!symbol_.isEmpty()) {
      // x runs from left to right through the row: each part is drawn at x and then moves it on by
      // its own width plus a gap. Without a symbol the title starts at the margin of 18.
      const double side = gfx::symbolBoxForText(9);
      gfx::drawSymbol(p, QRectF(x, mid - side / 2, side, side), symbol_, Palette::secondary(a), gfx::UiWeight::bold);
      x += side + 7;
    }
    QFont title = gfx::uiFont(10.5, gfx::UiWeight::semibold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    p.setFont(title);
    p.setPen(Palette::secondary(a));
    // Measured after the letter spacing is set, since the spacing widens the text; measuring
    // earlier would let the count run into the title.
    const double titleWidth = QFontMetricsF(title).horizontalAdvance(title_);
    p.drawText(QRectF(x, 0, titleWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    x += titleWidth + 7;
    p.setFont(gfx::uiFont(10.5, gfx::UiWeight::semibold));
    p.setPen(Palette::secondary(a));
    const QString count = appLocale().toString(count_);
    gfx::drawDigitText(p, QRectF(x, 0, 60, height()), Qt::AlignLeft | Qt::AlignVCenter, count);
    x += gfx::digitTextWidth(p.font(), count) + 12;
    if (!hint_.isEmpty()) {
      p.setFont(gfx::uiFont(11));
      // The hint gets what is left up to the right margin. In a narrow header that could be
      // negative, so the width stops at 0 and the text is elided to fit.
      const QRectF box(x, 0, std::max(0.0, width() - 18 - x), height());
      p.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(hint_, Qt::ElideRight, int(box.width())));
    }
  }

 private:
  QString title_;
  QString symbol_;
  int count_;
  QString hint_;
};

// An in-window sheet: a dimmed cover with one panel in its middle. Escape and
// a click on the cover cancel.
class Overlay : public QWidget {
 public:
  Overlay(QWidget* panel, std::function<void()> cancel, QWidget* parent)
      : QWidget(parent), panel_(panel), cancel_(std::move(cancel)) {
    // Mouse events the overlay does not handle itself stop here instead of reaching the view it
    // covers.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    // The panel becomes a child of the overlay and is deleted with it, so callers create it
    // without a parent.
    panel_->setParent(this);
    setGeometry(parent->rect());
    // A child is not resized along with its parent by itself, so the overlay watches the parent
    // and places itself again on each resize.
    parent->installEventFilter(this);
  }
  void place() {
    setGeometry(parentWidget()->rect());
    // Leaves at least 20 pixels on each side: in a view of 800 by 600 the hint is capped at 760 by
    // 560, and a panel 320 wide starts at x = 240.
    const QSize hint = panel_->sizeHint().boundedTo(size() - QSize(40, 40));
    QSize size = hint;
    // Wrapped labels change height with the width, so the height is worked out again from the
    // width that was settled on.
    if (panel_->hasHeightForWidth()) size.setHeight(panel_->heightForWidth(size.width()));
    panel_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }
  void cancel() {
    if (cancel_) cancel_();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Key presses that a focused child ignores climb to its parents, so Escape is caught here
    // while the focus is inside the panel.
    if (event->key() == Qt::Key_Escape) {
      cancel();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void mousePressEvent(QMouseEvent*) override { cancel(); }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110)); }
  void showEvent(QShowEvent*) override { place(); }

 private:
  QWidget* panel_;
  std::function<void()> cancel_;
};

// The rename alert's and delete dialog's panel.
class DialogPanel : public QWidget {
 public:
  explicit DialogPanel(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    // The row has no parent yet. The code that fills the panel adds it to column() last, so the
    // buttons end up under the texts; the stretch pushes them to the right.
    buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
  }
  // The cast holds because the constructor installs a QVBoxLayout as the panel's layout; replacing
  // it with another kind would break this.
  QVBoxLayout* column() { return static_cast<QVBoxLayout*>(layout()); }
  QHBoxLayout* buttons;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    look::fillRounded(p, rect(), 12, Palette::raised.of(this));
    look::strokeInside(p, rect(), 12, Palette::track.of(this), 1);
  }
};

QWidget* emptyStateWidget(QWidget* parent, std::function<void()> create) {
  auto* host = new QWidget(parent);
  const Appearance a = appearanceOf(parent);
  auto* column = new QVBoxLayout(host);
  // With equal stretches above and below, the bottom margin of 60 lifts the content 30 pixels
  // above the middle.
  column->setContentsMargins(0, 0, 0, 60);
  column->setSpacing(14);
  column->addStretch(1);
  class Badge : public QWidget {
   public:
    using QWidget::QWidget;

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::ink.of(this, 0.1));
      p.drawEllipse(rect());
      const double side = gfx::symbolBoxForText(30);
      gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                      gfx::symbol("sparkles.rectangle.stack"), Palette::ink.of(this));
    }
  };
  auto* badge = new Badge(host);
  badge->setFixedSize(76, 76);
  column->addWidget(badge, 0, Qt::AlignHCenter);
  auto* title = label(localized("İlk sahneni oluştur"), 19, gfx::UiWeight::bold, host);
  setTextColor(title, Palette::primary(a));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* text = label(localized("Sahne, yayında görünen düzendir: kamera, ekran paylaşımı, yazı ve isimlik bir arada. "
                               "Hazır bir düzenle başla, sonra dilediğin gibi değiştir."),
                     13, gfx::UiWeight::regular, host);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignHCenter);
  text->setMaximumWidth(420);
  setTextColor(text, Palette::secondary(a));
  column->addWidget(text, 0, Qt::AlignHCenter);
  auto* button = new HeaderButton(localized("Yeni Sahne"), gfx::symbol("plus"), true, host);
  // `host` is the context object, so the connection and the callback it holds go away with the
  // widget.
  QObject::connect(button, &QAbstractButton::clicked, host, std::move(create));
  column->addSpacing(2);
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return host;
}

}  // namespace

ScenesView::ScenesView(Switcher& sw, SceneTemplateSource* templates, QWidget* parent)
    : QWidget(parent), sw_(sw), templates_(templates) {
  // templates_ is dereferenced when the gallery opens, so it must not stay null. ownTemplates_
  // keeps the substitute alive as long as the view.
  if (!templates_) {
    ownTemplates_ = std::make_shared<SceneTemplateSource>();
    templates_ = ownTemplates_.get();
  }
  setAutoFillBackground(false);
  const Appearance a = appearanceOf(this);
  // A hidden parent where cards wait while the groups around them are replaced. New cards start
  // here as well, until a grid takes them.
  cardsHome_ = new QWidget(this);
  cardsHome_->hide();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The section header: title and subtitle, then the search and "Yeni Sahne".
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(18, 16, 18, 12);
  row->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = label(localized("Sahneler"), 20, gfx::UiWeight::bold, header);
  setTextColor(title, Palette::primary(a));
  subtitle_ = label({}, 12, gfx::UiWeight::regular, header);
  setTextColor(subtitle_, Palette::secondary(a));
  texts->addWidget(title);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  search_ = new SearchField(localized("Sahne ara"), header);
  search_->setFixedWidth(196);
  row->addWidget(search_, 0, Qt::AlignVCenter);
  newScene_ = new HeaderButton(localized("Yeni Sahne"), gfx::symbol("plus"), true, header);
  newScene_->setToolTip(localized("Hazır bir düzenle yeni sahne oluştur"));
  row->addWidget(newScene_, 0, Qt::AlignVCenter);
  column->addWidget(header);

  emptyState_ = emptyStateWidget(this, [this] { openGallery(); });
  column->addWidget(emptyState_, 1);

  noResult_ = new QWidget(this);
  {
    auto* c = new QVBoxLayout(noResult_);
    c->setContentsMargins(0, 0, 0, 60);
    c->setSpacing(12);
    c->addStretch(1);
    class Glass : public QWidget {
     public:
      using QWidget::QWidget;

     protected:
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        gfx::drawSymbol(p, rect(), gfx::symbol("magnifyingglass"), secondaryTone(this));
      }
    };
    auto* glass = new Glass(noResult_);
    glass->setFixedSize(28, 28);
    c->addWidget(glass, 0, Qt::AlignHCenter);
    noResultTitle_ = label({}, 15, gfx::UiWeight::semibold, noResult_);
    setTextColor(noResultTitle_, Palette::primary(a));
    c->addWidget(noResultTitle_, 0, Qt::AlignHCenter);
    auto* where = label(localized("Sahnelerin adında ve içlerindeki öğelerin adlarında arandı."), 12,
                        gfx::UiWeight::regular, noResult_);
    setTextColor(where, Palette::secondary(a));
    c->addWidget(where, 0, Qt::AlignHCenter);
    auto* clear = new HeaderButton(localized("Aramayı Temizle"), {}, false, noResult_);
    connect(clear, &QAbstractButton::clicked, this, [this] { clearSearch(); });
    c->addSpacing(2);
    c->addWidget(clear, 0, Qt::AlignHCenter);
    c->addStretch(1);
  }
  column->addWidget(noResult_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  connect(newScene_, &QAbstractButton::clicked, this, [this] { openGallery(); });
  // Changing the text is all that setQuery and clearSearch do; the rebuild follows from this
  // signal.
  connect(search_, &SearchField::textChanged, this, [this] { rebuild(); });
  auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    // With no scenes the field is hidden, and the shortcut then does nothing.
    if (searchShown()) search_->setFocused(true);
  });

  // Membership of the strip, the order of scenes and the texts all derive from this state, so each
  // change rebuilds the whole body instead of patching single cards. The call after the
  // connections fills the view for the first time.
  connect(&sw_.sceneList(), &SceneList::scenesChanged, this, [this] { rebuild(); });
  connect(&sw_, &Switcher::stageHiddenChanged, this, [this] { rebuild(); });
  connect(&sw_.program(), &ProgramPreview::programSceneIDChanged, this, [this] { rebuild(); });
  connect(&sw_.program(), &ProgramPreview::studioModeChanged, this, [this] { rebuild(); });
  rebuild();
}

ScenesView::~ScenesView() = default;

QString ScenesView::query() const { return search_->text(); }

void ScenesView::setQuery(const QString& query) { search_->setText(query); }

QString ScenesView::subtitle() const { return subtitle_->text(); }

// Asks for the field's own hidden flag. isVisible() would also be false while the view itself is
// not on screen.
bool ScenesView::searchShown() const { return !search_->isHidden(); }

QString ScenesView::noResultTitle() const { return noResultTitle_->text(); }

SceneLibraryCard* ScenesView::card(const QUuid& id) const { return cards_.value(id); }

void ScenesView::clearSearch() { search_->setText({}); }

// Derives everything shown from the switcher and the query. The filtered scenes are split by the
// hidden set without changing their order, cards of removed scenes are dropped, and buildGroups
// then places the rest.
void ScenesView::rebuild() {
  const std::vector<StudioScene>& scenes = sw_.sceneList().scenes();
  const QString q = trimmedQuery(query());
  const bool searching = !q.isEmpty();
  subtitle_->setText(librarySubtitle(scenes, sw_.stageHidden(), q));
  search_->setVisible(!scenes.empty());
  const std::vector<StudioScene> filtered = filteredScenes(scenes, q);
  std::vector<StudioScene> strip, other;
  // The conditional picks the target list: scenes in the hidden set go to `other`, the rest to
  // `strip`.
  for (const StudioScene& scene : filtered) (isStageHidden(sw_.stageHidden(), scene.id) ? other : strip).push_back(scene);

  // An empty library is tested first, because its filtered list is empty too and would otherwise
  // be reported as a search without results.
  body_ = scenes.empty() ? Body::empty : filtered.empty() ? Body::noResult : Body::groups;
  emptyState_->setVisible(body_ == Body::empty);
  noResult_->setVisible(body_ == Body::noResult);
  scroll_->setVisible(body_ == Body::groups);
  noResultTitle_->setText(localized("\"%@\" için sahne bulunamadı", q));

  // Cards of scenes gone from the list go; the others are kept so that a drag
  // in progress keeps its card.
  QSet<QUuid> present;
  // Filled from the full list, not the filtered one, so a card that the search leaves out survives
  // and returns when the search is cleared.
  for (const StudioScene& scene : scenes) present.insert(scene.id);
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (!present.contains(it.key())) {
      it.value()->hide();
      // Deletion waits for the event loop, so a call from this card that is still on the stack
      // does not return into a destroyed object.
      it.value()->deleteLater();
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  // A drag cannot outlive its scene. Once dragging_ is empty, the dragEnter hook ignores whatever
  // is still under way.
  if (dragging_ && !present.contains(*dragging_)) dragging_.reset();
  buildGroups(strip, other, searching);
  showDimming();
}

// Returns the one card kept for this scene, creating it on first use. The hooks are made anew each
// time because they depend on whether a search is active, and they capture the id by value since
// `scene` is just a reference for this call.
SceneLibraryCard* ScenesView::cardFor(const StudioScene& scene, bool searching) {
  const QUuid id = scene.id;
  SceneLibraryCard::Services hooks;
  hooks.rename = [this, id] { requestRename(id); };
  hooks.remove = [this, id] {
    // Looks the scene up at the moment of the click, so the dialog works on its current state; if
    // it is gone, nothing opens.
    if (auto scene = sw_.sceneList().sceneWithID(id)) requestDelete(*scene);
  };
  // During a search the drag hooks stay empty. Since setHooks replaces the whole set, a card that
  // could be dragged before loses them too.
  if (!searching) {
    hooks.dragStart = [this, id] { beginDrag(id); };
    hooks.dragExec = [this] { runDrag(); };
    hooks.dragEnd = [this] { endDrag(); };
    hooks.dragEnter = [this, id](const QMimeData* data) {
      const std::optional<SceneDrag> drag = readSceneDrag(data);
      // Accepts a drag only while one is running here and both its token and its scene id agree
      // with it. A scene drag from elsewhere, or an older one, fails on the token.
      if (!drag || !dragging_ || drag->token != dragToken_ || drag->id != *dragging_) return;
      // The move happens on entering a card, not on the drop, so the list is already in its new
      // order when the button is released and the drop hook has just the dimming to clear.
      reorderScenes(sw_, dragging_, id);
    };
    hooks.drop = [this](const QMimeData*) {
      dragging_.reset();
      showDimming();
    };
  }
  SceneLibraryCard* card = cards_.value(id);
  if (!card) {
    card = new SceneLibraryCard(sw_, scene, matchNote(scene, query()), hooks, cardsHome_);
    cards_.insert(id, card);
  } else {
    card->setScene(scene, matchNote(scene, query()));
    card->setHooks(hooks);
  }
  return card;
}

void ScenesView::buildGroups(const std::vector<StudioScene>& strip, const std::vector<StudioScene>& other,
                             bool searching) {
  // Must come before setWidget below. Cards still inside the old host would be destroyed with it,
  // leaving dangling pointers in cards_.
  for (SceneLibraryCard* card : std::as_const(cards_)) card->setParent(cardsHome_);
  groups_.clear();
  auto* host = new QWidget;
  host->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(0, 0, 0, 20);
  column->setSpacing(0);
  const Appearance a = appearanceOf(this);
  // Fills one grid and records the scene ids in the same order as the widgets, so group.cards
  // mirrors what is on screen.
  const auto grid = [&](const std::vector<StudioScene>& list, Group& group) {
    auto* cards = new CardGrid(184, 260, 14, 16, 18, host);
    std::vector<QWidget*> widgets;
    for (const StudioScene& scene : list) {
      widgets.push_back(cardFor(scene, searching));
      group.cards.push_back(scene.id);
    }
    cards->setCards(widgets);
    column->addWidget(cards);
  };
  // An empty strip keeps its header and explains the pin, but during a search it is left out, as
  // an empty result there says nothing about the strip.
  const bool stripShown = !(strip.empty() && searching);
  if (stripShown) {
    Group group{localized("ÖNİZLEME'DE"), int(strip.size()), {}, false, {}, {}};
    if (!searching && !strip.empty()) group.hint = localized("Şeritteki sıra · 1 – 9 kısayolları");
    column->addWidget(new GroupHeader(group.title, gfx::symbol("pin.fill"), group.count, group.hint, host));
    if (strip.empty()) {
      group.emptyText = localized("Önizleme'de sahne yok. Bir sahnenin üstündeki iğneye basınca burada ve "
                                  "Önizleme'deki şeritte durur.");
      auto* text = label(group.emptyText, 12, gfx::UiWeight::regular, host);
      text->setWordWrap(true);
      text->setContentsMargins(18, 0, 18, 4);
      setTextColor(text, Palette::secondary(a));
      column->addWidget(text);
    } else {
      grid(strip, group);
    }
    groups_.push_back(group);
  }
  if (!other.empty()) {
    // stripShown also goes into the group itself, matching the line drawn below: the second group
    // has a divider when there is a first one above it.
    Group group{localized("DİĞER SAHNELER"), int(other.size()), {}, stripShown, {}, {}};
    if (!searching) group.hint = localized("İğneyle Önizleme'ye eklenir");
    if (stripShown) {
      column->addSpacing(16);
      column->addWidget(new Hairline(host));
    }
    column->addWidget(new GroupHeader(group.title, {}, group.count, group.hint, host));
    grid(other, group);
    groups_.push_back(group);
  }
  column->addStretch(1);
  // setWidget puts the scroll bar back to 0, so the offset is read before and restored after;
  // otherwise each rebuild would jump to the top. setValue limits it to the bar's current range.
  const int scrollY = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  scroll_->setWidget(host);  // deletes the previous host; the cards were moved out of it
  groupsHost_ = host;
  if (scroll_->verticalScrollBar()) scroll_->verticalScrollBar()->setValue(scrollY);
}

void ScenesView::showDimming() {
  // Compares an optional with the key: without a drag it is false for each card, so the same call
  // also removes the dimming.
  for (auto it = cards_.begin(); it != cards_.end(); ++it) it.value()->setDimmed(dragging_ == it.key());
}

// First step of a drag. It must run before runDrag, which does nothing without dragging_, and it
// draws a new 64-bit random token so that data from an earlier drag no longer matches.
void ScenesView::beginDrag(const QUuid& id) {
  dragging_ = id;
  dragToken_ = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
  showDimming();
}

void ScenesView::runDrag() {
  if (!dragging_) return;
  auto* drag = new QDrag(this);
  // QDrag takes ownership of the data, hence the release.
  drag->setMimeData(dragData().release());
  // The picture keeps its proportions: a card of 240 by 180 becomes 160 by 120.
  if (SceneLibraryCard* card = cards_.value(*dragging_)) drag->setPixmap(card->grab().scaledToWidth(160, Qt::SmoothTransformation));
  // Returns once the drag is over. Events are handled meanwhile, so the hooks may reorder scenes
  // and rebuild the view before this line finishes.
  drag->exec(Qt::MoveAction);
}

std::unique_ptr<QMimeData> ScenesView::dragData() const {
  if (!dragging_) return nullptr;
  return std::unique_ptr<QMimeData>(sceneDragData({*dragging_, dragToken_}));
}

// Repeats what the drop hook may have done already, which is harmless, and also clears the token,
// which the drop leaves in place.
void ScenesView::endDrag() {
  // However the drag ended (on a card, outside every card, or cancelled), it is over.
  dragging_.reset();
  dragToken_.clear();
  showDimming();
}

// --- Overlays.

QWidget* ScenesView::openOverlay(QWidget* panel, std::function<void()> cancel) {
  // One overlay at a time: the previous one is closed directly, without running its cancel
  // callback.
  closeOverlay();
  auto* overlay = new Overlay(panel, std::move(cancel), this);
  overlay_ = overlay;
  overlay->show();
  overlay->raise();
  // If the view is not on screen yet, show() brings no show event, so the position is set here as
  // well.
  overlay->place();
  return overlay;
}

// Usually reached from a button or key handler inside the overlay itself, so it is hidden at once
// and deleted later. Clearing overlay_ immediately makes the slot free and lets gallery() report
// null without waiting for the deletion.
void ScenesView::closeOverlay() {
  if (overlay_) {
    overlay_->hide();
    overlay_->deleteLater();
  }
  overlay_ = nullptr;
}

void ScenesView::requestRename(const QUuid& id) {
  const std::optional<StudioScene> scene = sw_.sceneList().sceneWithID(id);
  if (!scene) return;
  auto* panel = new DialogPanel;
  setTextColor(panel, Palette::primary(appearanceOf(this)));
  panel->column()->addWidget(label(localized("Sahnenin Adı"), 14, gfx::UiWeight::bold, panel));
  auto* field = new QLineEdit(scene->name, panel);
  field->setPlaceholderText(localized("Ad"));
  field->setAccessibleName(localized("Ad"));
  field->setFont(gfx::uiFont(13));
  panel->column()->addWidget(field);
  auto* cancel = new QPushButton(localized("Vazgeç"), panel);
  auto* save = new QPushButton(localized("Kaydet"), panel);
  save->setDefault(true);
  panel->buttons->addWidget(cancel);
  panel->buttons->addWidget(save);
  panel->column()->addLayout(panel->buttons);
  connect(cancel, &QPushButton::clicked, this, [this] { cancelRename(); });
  connect(save, &QPushButton::clicked, this, [this] { saveRename(); });
  // Return in the field takes the same path as the save button.
  connect(field, &QLineEdit::returnPressed, this, [this] { saveRename(); });
  openOverlay(panel, [this] { cancelRename(); });
  renaming_ = id;
  nameField_ = field;
  field->setFocus();
  // With the whole name selected, typing replaces it.
  field->selectAll();
}

bool ScenesView::renameOpen() const { return renaming_.has_value(); }

QLineEdit* ScenesView::nameField() const { return nameField_; }

// Fetches the scene again and changes its name alone, so other changes made while the dialog was
// open are kept. A blank name or a scene that has since gone changes nothing, and the dialog
// closes in each case.
void ScenesView::saveRename() {
  if (renaming_ && nameField_) {
    const QString name = nameField_->text().trimmed();
    std::optional<StudioScene> scene = sw_.sceneList().sceneWithID(*renaming_);
    if (scene && !name.isEmpty()) {
      scene->name = name;
      sw_.sceneList().updateScene(*scene);
    }
  }
  cancelRename();
}

void ScenesView::cancelRename() {
  renaming_.reset();
  closeOverlay();
}

// Opens the question and keeps a copy of the scene in deleting_; the deletion itself waits for
// confirmDelete.
void ScenesView::requestDelete(const StudioScene& scene) {
  auto* panel = new DialogPanel;
  const Appearance a = appearanceOf(this);
  setTextColor(panel, Palette::primary(a));
  auto* title = label(localized("\"%@\" silinsin mi?", scene.name), 14, gfx::UiWeight::bold, panel);
  title->setWordWrap(true);
  // The warning depends on whether the scene is on program at the moment the dialog opens.
  auto* message = label(sw_.program().programSceneID() == scene.id
                            ? localized("Bu sahne şu an ekranda. Silinirse yayına ilk sahne gelir. Bu işlem geri alınamaz.")
                            : localized("Bu işlem geri alınamaz."),
                        12, gfx::UiWeight::regular, panel);
  message->setWordWrap(true);
  setTextColor(message, Palette::secondary(a));
  panel->column()->addWidget(title);
  panel->column()->addWidget(message);
  auto* cancel = new QPushButton(localized("Vazgeç"), panel);
  auto* remove = new QPushButton(localized("Sahneyi Sil"), panel);
  markDestructive(remove);
  panel->buttons->addWidget(cancel);
  panel->buttons->addWidget(remove);
  panel->column()->addLayout(panel->buttons);
  connect(cancel, &QPushButton::clicked, this, [this] { cancelDelete(); });
  connect(remove, &QPushButton::clicked, this, [this] { confirmDelete(); });
  openOverlay(panel, [this] { cancelDelete(); });
  deleting_ = scene;
  deleteTitle_ = title;
  deleteMessage_ = message;
  // The focus starts on the cancel button, so a stray press of Space closes the dialog instead of
  // deleting the scene.
  cancel->setFocus();
}

bool ScenesView::deleteOpen() const { return deleting_.has_value(); }

QString ScenesView::deleteTitle() const { return deleteTitle_ ? deleteTitle_->text() : QString(); }

QString ScenesView::deleteMessage() const { return deleteMessage_ ? deleteMessage_->text() : QString(); }

void ScenesView::confirmDelete() {
  // Copied first, because cancelDelete empties deleting_. The dialog is closed before the
  // deletion, whose change signal can rebuild the view.
  const std::optional<StudioScene> scene = deleting_;
  cancelDelete();
  if (scene) sw_.sceneList().deleteScene(scene->id);
}

void ScenesView::cancelDelete() {
  deleting_.reset();
  closeOverlay();
}

void ScenesView::openGallery() {
  // The gallery gets two callbacks: one opens the scene with the given id in the editor, the other
  // closes the overlay.
  auto* gallery = new TemplateGallery(
      sw_, *templates_, [this](QUuid id) { Navigation::of(sw_).editScene(id); }, [this] { closeOverlay(); });
  gallery_ = gallery;
  openOverlay(gallery, [this] { closeOverlay(); });
  gallery->setFocus();
}

// A closed gallery exists until its deferred deletion runs, so overlay_ is tested first to report
// it as gone at once.
TemplateGallery* ScenesView::gallery() const { return overlay_ ? gallery_.data() : nullptr; }

// --- Showing.

void ScenesView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QPointer<ScenesView> self(this);
  // Nothing, the search field included, starts with the keyboard focus.
  QTimer::singleShot(50, this, [self] {
    // Runs after a short delay so that focus given out while the window is being shown is cleared
    // too; `self` is null if the view was deleted in between.
    if (!self) return;
    if (QWidget* window = self->window(); window && window->focusWidget()) window->focusWidget()->clearFocus();
  });
  const QHash<QString, QString>& directives = uiSnapshotOptions();
  // This event comes with each showing of the view, so a gallery that is already open is left
  // alone.
  if (directives.contains(QStringLiteral("gallery")) && !gallery()) openGallery();
  if (directives.contains(QStringLiteral("search"))) setQuery(directives.value(QStringLiteral("search")));
}

void ScenesView::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void ScenesView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::window.of(this)); }

}  // namespace pellavo
