/*
 * Edits the broadcast's details: title, description, cover, tags and language, then rows for the
 * destinations that are switched on, and who may write in the chat. Edits go straight into the
 * LiveCenter; its change signal, or an account's, comes back through refresh(), which corrects the
 * text fields, the warnings and the rows. To keep focus and cursor, refresh() touches a widget
 * only where its content differs, and rebuildRows() compares a key of what its rows depend on.
 * refresh() also calls startCatalogLoad(), which loads the category lists again when the set of
 * enabled platforms changes; when a list arrives, the key is cleared so the rows are built anew.
 */
#include "live/window/DetailsPane.h"

#include "platforms/feeds/CategoryCatalog.h"
#include "platforms/feeds/StreamSetup.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/planning/TagField.h"
#include "live/window/CategoryField.h"
#include "live/window/ChildWidgets.h"
#include "live/window/CoverCard.h"
#include "live/window/LiveWindowLinks.h"
#include "live/window/PaneRules.h"
#include "live/window/PlatformGlyph.h"
#include "live/window/StageGeometry.h"
#include "studio/widgets/TintLabel.h"
#include "live/window/WindowTexts.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {
namespace {

class WarningLine : public QWidget {
 public:
  WarningLine(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The left margin of 16 keeps the text clear of the symbol, which is 11 wide and painted by
    // the widget itself.
    row->setContentsMargins(16, 0, 0, 0);
    label = new TintLabel(text, 11, TintLabel::secondary(), this);
    label->setWordWrap(true);
    row->addWidget(label);
  }
  // Public so that warningTexts() can read the text back.
  QLabel* label;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    gfx::drawSymbol(p, QRectF(0, 2, 11, 11), gfx::symbol("exclamationmark.triangle.fill"), Palette::warning.of(this));
  }
};

class OptionCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, QRectF(rect()), 10, Palette::primary(a, 0.045));
    look::strokeInside(p, QRectF(rect()), 10, Palette::primary(a, 0.07), 1);
    const auto rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Starts at 1 because the first row has no neighbour above it to be divided from. Direct
    // children come in the order in which optionCard() gave them their parent, which is the order
    // from top to bottom.
    for (int i = 1; i < rows.size(); ++i) {
      const int y = rows[i]->geometry().top();
      p.fillRect(QRectF(34, y, width() - 34, 1), Palette::primary(a, 0.08));
    }
  }
};

QLabel* sectionLabel(const QString& text, QWidget* parent) {
  return new TintLabel(text, 11.5, TintLabel::secondary(), parent, gfx::UiWeight::semibold);
}

QComboBox* rowPicker(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setMaximumWidth(168);
  box->setFont(gfx::uiFont(12));
  return box;
}

// A field with the box of warning lines under it.
QWidget* withNotes(QWidget* field, QWidget* notes, QWidget* parent) {
  // The layout is installed here, and the pane's refresh() adds its lines through notes->layout();
  // a box that did not pass through this function would have none.
  new QVBoxLayout(notes);
  notes->layout()->setContentsMargins(0, 0, 0, 0);
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(field);
  column->addWidget(notes);
  return box;
}

// Reads the texts from the widgets themselves, so there is no second copy that could disagree with
// what is shown.
QStringList warningTexts(const QWidget* box) {
  QStringList texts;
  for (auto* w : childrenOfType<WarningLine>(box)) texts.append(w->label->text());
  return texts;
}

void clearLayout(QLayout* layout) {
  // takeAt() hands the item over to the caller, and deleting the item does not delete its widget,
  // so both are deleted here.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

}  // namespace

// The rows may arrive without a parent: the card takes them over, and deleting the card deletes
// them with their controls.
QWidget* optionCard(const QList<QWidget*>& rows, QWidget* parent) {
  auto* card = new OptionCard(parent);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  for (QWidget* row : rows) {
    row->setParent(card);
    column->addWidget(row);
  }
  return card;
}

OptionRow::OptionRow(Platform platform, const QString& title, QWidget* control, QWidget* parent)
    : QWidget(parent), platform_(platform), title_(title) {
  setMinimumHeight(36);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(9);
  row->addWidget(new PlatformGlyph(platform, 16, this));
  auto* label = new QLabel(title, this);
  label->setFont(gfx::uiFont(12));
  // Shows the title literally; the default format would interpret text that looks like markup.
  label->setTextFormat(Qt::PlainText);
  row->addWidget(label);
  row->addStretch(1);
  row->addSpacing(8);
  // The control may be null, which leaves a row with just glyph and title. Otherwise the row
  // becomes its owner and keeps it at its natural size at the right edge.
  if (control) {
    control->setParent(this);
    control->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(control);
  }
}

DetailsPane::DetailsPane(LiveCenter& lc, CategoryCatalog& catalog, const LiveWindowServices& links,
                         std::function<std::optional<bool>()> canSetTwitchChat, QWidget* parent)
    : QWidget(parent), lc_(lc), catalog_(catalog), links_(links), canSetTwitchChat_(std::move(canSetTwitchChat)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // On a short window the fields run below the pane: the bar shows there is more.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  form_ = new QWidget(content);
  auto* fields = new QVBoxLayout(form_);
  fields->setContentsMargins(14, 6, 14, 0);
  fields->setSpacing(18);
  column->addWidget(form_);

  title_ = new QLineEdit(lc_.title(), form_);
  title_->setPlaceholderText(localized("Bugün ne yayınlıyorsun?"));
  title_->setMinimumHeight(32);
  // textEdited fires for the user's typing and not for setText(), so the update in refresh() does
  // not come back here as an edit.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) { lc_.setTitle(t); });
  titleWarnings_ = new QWidget(form_);
  section(localized("Başlık"), withNotes(title_, titleWarnings_, form_), fields);

  details_ = new QPlainTextEdit(lc_.details(), form_);
  details_->setPlaceholderText(localized("İzleyicilere yayından kısaca bahset"));
  const int line = QFontMetrics(details_->font()).lineSpacing();
  // The field grows from 3 to 6 lines: with a line spacing of 16 it is between 60 and 108 high,
  // the 12 being room around the text.
  details_->setMinimumHeight(3 * line + 12);
  details_->setMaximumHeight(6 * line + 12);
  connect(details_, &QPlainTextEdit::textChanged, this, [this] {
    // QPlainTextEdit has no signal for user edits alone: setPlainText() in refresh() fires this
    // one too. The comparison stops that echo, since the text then equals the stored one.
    if (details_->toPlainText() != lc_.details()) lc_.setDetails(details_->toPlainText());
  });
  detailsWarnings_ = new QWidget(form_);
  section(localized("Açıklama"), withNotes(details_, detailsWarnings_, form_), fields);

  cover_ = new CoverCard(lc_, links_, form_);
  section(localized("Kapak"), cover_, fields);

  tags_ = new TagField(lc_.tags(), [this](const QStringList& tags) { lc_.setTags(tags); }, form_);
  tagHints_ = new QWidget(form_);
  section(localized("Etiketler"), withNotes(tags_, tagHints_, form_), fields);

  language_ = new QComboBox(form_);
  // This entry carries no data, which is how "not specified" is told from a language code here, in
  // the handler below and in languageCodes().
  language_->addItem(localized("Belirtilmedi"));
  language_->insertSeparator(1);
  for (const QString& code : languageOrder()) language_->addItem(languageName(code), code);
  const auto chosen = lc_.language();
  // findData() returns -1 for a code that is not in the list; the entry for "not specified" is
  // then selected, as it is when no language is chosen.
  language_->setCurrentIndex(chosen ? std::max(0, language_->findData(*chosen)) : 0);
  connect(language_, &QComboBox::activated, this, [this](int index) {
    const QVariant code = language_->itemData(index);
    lc_.setLanguage(code.isValid() ? std::optional<QString>(code.toString()) : std::nullopt);
  });
  section(localized("Yayın dili"), language_, fields);

  destinationSection_ = new QWidget(form_);
  auto* destinationColumn = new QVBoxLayout(destinationSection_);
  destinationColumn->setContentsMargins(0, 0, 0, 0);
  destinationColumn->setSpacing(7);
  destinationColumn->addWidget(sectionLabel(localized("Hedeflere özel"), destinationSection_));
  fields->addWidget(destinationSection_);

  // A child of content and not of form_, so the chat settings stay usable when refresh() disables
  // the form during a broadcast.
  chatSection_ = new QWidget(content);
  auto* chatColumn = new QVBoxLayout(chatSection_);
  chatColumn->setContentsMargins(14, 18, 14, 0);
  chatColumn->setSpacing(7);
  chatColumn->addWidget(sectionLabel(localized("Sohbete kimler yazabilir"), chatSection_));
  column->addWidget(chatSection_);
  column->addSpacing(20);
  column->addStretch(1);

  connect(&lc_, &LiveCenter::changed, this, &DetailsPane::refresh);
  for (PlatformAccount* a : lc_.destinations().accounts()) connect(a, &PlatformAccount::changed, this, &DetailsPane::refresh);
  // The key does not include the catalogs, so a newly loaded list alone would change nothing. A
  // cleared key cannot equal the one rebuildRows() makes, which always has entries, so the rows
  // are rebuilt.
  const auto catalogChanged = [this] {
    rowKey_.clear();
    refresh();
  };
  connect(&catalog_, &CategoryCatalog::youtubeChanged, this, catalogChanged);
  connect(&catalog_, &CategoryCatalog::xChanged, this, catalogChanged);
  refresh();
}

// Puts a heading over a field and appends both to the column as one box. The content is moved into
// that box, whatever parent it was made with.
QWidget* DetailsPane::section(const QString& label, QWidget* content, QVBoxLayout* into) {
  auto* box = new QWidget(form_);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  column->addWidget(sectionLabel(label, box));
  content->setParent(box);
  column->addWidget(content);
  into->addWidget(box);
  return box;
}

void DetailsPane::refresh() {
  // Title, cover, tags and the other fields of the form can be edited only while the broadcast is
  // idle.
  form_->setEnabled(lc_.broadcast().phase().isIdle());
  // Setting the same text again would still move the cursor to the end and drop the undo history,
  // in the middle of typing. The description below is compared for the same reason.
  if (title_->text() != lc_.title()) title_->setText(lc_.title());
  if (details_->toPlainText() != lc_.details()) details_->setPlainText(lc_.details());
  tags_->setTags(lc_.tags());
  // Replaces the lines of a box only if the texts differ. An empty box is hidden, so that the
  // spacing under its field disappears with it.
  const auto fill = [](QWidget* box, const QStringList& texts) {
    if (warningTexts(box) != texts) {
      clearLayout(box->layout());
      for (const QString& t : texts) box->layout()->addWidget(new WarningLine(t, box));
    }
    box->setVisible(!texts.isEmpty());
  };
  // checkTitle() serves both texts: the flag is true for the title and false for the description.
  fill(titleWarnings_, lc_.checkTitle(lc_.title(), true));
  fill(detailsWarnings_, lc_.checkTitle(lc_.details(), false));
  fill(tagHints_, tagHints(lc_));
  rebuildRows();
  startCatalogLoad();
}

void DetailsPane::rebuildRows() {
  const auto on = [this](Platform p) { return lc_.destinations().account(p).enabled(); };
  // "Connected" here means switched on and publishing through an account; a destination used with
  // a stream key alone does not count. chatOK asks for a token as well.
  const auto connected = [this](Platform p) {
    const PlatformAccount& a = lc_.destinations().account(p);
    return a.enabled() && a.useAccount();
  };
  const auto chatOK = [this](Platform p) {
    const PlatformAccount& a = lc_.destinations().account(p);
    return a.enabled() && a.useAccount() && a.token().has_value();
  };
  // Unknown counts as held: the hint shows only when the token is known to lack the scope.
  const bool scopeHeld = canSetTwitchChat_ ? canSetTwitchChat_().value_or(true) : true;
  // Rows are rebuilt only when what they show changes, so a field keeps its focus.
  QStringList key;
  // Each condition that adds, removes or changes a row below belongs in this key: without it a
  // change would return early and leave the old rows standing. At the first call rowKey_ is still
  // empty, so the rows are built.
  key << QString::number(connected(Platform::youtube)) << QString::number(connected(Platform::twitch))
      << QString::number(on(Platform::kick)) << QString::number(connected(Platform::x))
      << QString::number(chatOK(Platform::twitch)) << QString::number(chatOK(Platform::x))
      << QString::number(scopeHeld) << QString::number(lc_.destinations().account(Platform::twitch).token().has_value())
      << QString::number(lc_.destinations().account(Platform::kick).token().has_value())
      << lc_.youtubeCategory().value_or(QString()) << lc_.xCategory().value_or(QString());
  if (key == rowKey_) return;
  rowKey_ = key;

  // Deleting the card deletes its rows and takes it out of the section's layout. The pointers are
  // reset because no new card may follow, and destinationRowTitles() and chatRowTitles() test them
  // for null.
  delete destinationCard_;
  destinationCard_ = nullptr;
  delete chatCard_;
  chatCard_ = nullptr;

  // Builds a picker from a catalog and the stored choice. An entry without an id carries no data
  // and is passed to `set` as no category.
  const auto categoryMenu = [](const QList<CategoryItem>& catalog, const std::optional<QString>& stored,
                               std::function<void(std::optional<QString>)> set) {
    QComboBox* box = rowPicker(nullptr);
    const QList<CategoryEntry> entries = categoryEntries(catalog, stored);
    for (int i = 0; i < entries.size(); ++i) {
      box->addItem(entries[i].name, entries[i].id ? QVariant(*entries[i].id) : QVariant());
      // The separator is inserted right after the first entry, so the later ones follow behind it:
      // three entries end up at 0, 2 and 3. Items are therefore found by their data and not by
      // their position in `entries`.
      if (i == 0 && entries.size() > 1) box->insertSeparator(1);
    }
    // A stored id that is not among the items selects the first entry instead of leaving the
    // picker blank.
    box->setCurrentIndex(stored ? std::max(0, box->findData(*stored)) : 0);
    connect(box, &QComboBox::activated, box, [box, set](int index) {
      const QVariant id = box->itemData(index);
      set(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
    });
    return box;
  };

  QList<QWidget*> rows;
  if (connected(Platform::youtube)) {
    QComboBox* privacy = rowPicker(nullptr);
    privacy->addItem(localized("Herkese açık"), QStringLiteral("public"));
    privacy->addItem(localized("Liste dışı"), QStringLiteral("unlisted"));
    privacy->addItem(privateText(), QStringLiteral("private"));
    // A stored value that is none of the three selects the public entry, which agrees with the
    // fallback in cardStatus().
    privacy->setCurrentIndex(std::max(0, privacy->findData(lc_.privacy())));
    connect(privacy, &QComboBox::activated, this,
            [this, privacy](int index) { lc_.setPrivacy(privacy->itemData(index).toString()); });
    rows.append(new OptionRow(Platform::youtube, localized("Görünürlük"), privacy));
    rows.append(new OptionRow(Platform::youtube, localized("Kategori"),
                              categoryMenu(catalog_.youtube(), lc_.youtubeCategory(),
                                           [this](std::optional<QString> id) { lc_.setYoutubeCategory(id); })));
  }
  const auto categoryField = [this](Platform p) {
    const bool twitch = p == Platform::twitch;
    CategoryField::Setup setup;
    setup.title = twitch ? localized("Twitch kategorisi") : localized("Kick kategorisi");
    setup.placeholder = twitch ? localized("Ör. Software and Game Development") : localized("Ör. Just Chatting");
    // Depends on the token and not on the switch, so both tokens are part of the key above.
    setup.connected = lc_.destinations().account(p).token().has_value();
    setup.glyph = p;
    auto search = links_.searchCategories;
    setup.search = [search, p](QString query) -> QCoro::Task<QList<CategoryItem>> {
      // Calling an empty std::function throws; without a search function the field gets an empty
      // result instead.
      if (!search) co_return QList<CategoryItem>();
      co_return co_await search(p, query);
    };
    if (twitch) {
      // The two callbacks write to separate values: picking an entry sets the category's id,
      // typing sets its text.
      setup.pick = [this](std::optional<QString> id) { lc_.setTwitchCategoryID(id); };
      setup.textEdited = [this](const QString& t) { lc_.setTwitchCategory(t); };
    } else {
      setup.pick = [this](std::optional<QString> id) { lc_.setKickCategoryID(kickCategoryID(id)); };
      setup.textEdited = [this](const QString& t) { lc_.setKickCategory(t); };
    }
    // Needs links_.timers to be set, since it is dereferenced here.
    auto* field = new CategoryField(std::move(setup), twitch ? lc_.twitchCategory() : lc_.kickCategory(),
                                    *links_.timers);
    // This field is not an OptionRow and has no title() to ask; destinationRowTitles() reads this
    // property instead.
    field->setProperty("rowTitle", twitch ? localized("Twitch kategorisi") : localized("Kick kategorisi"));
    return field;
  };
  if (connected(Platform::twitch)) rows.append(categoryField(Platform::twitch));
  // Kick needs only to be switched on for its row, while Twitch above also has to publish through
  // the account.
  if (on(Platform::kick)) rows.append(categoryField(Platform::kick));
  if (connected(Platform::x)) {
    rows.append(new OptionRow(Platform::x, localized("Kategori"),
                              categoryMenu(catalog_.x(), lc_.xCategory(),
                                           [this](std::optional<QString> id) { lc_.setXCategory(id); })));
    auto* announce = new SwitchRow(QString());
    // Set before the signal is connected, so that showing the stored value does not write it back.
    announce->setChecked(lc_.announceOnX());
    announce->setFixedSize(announce->sizeHint());
    announce->setToolTip(localized("Yayın başlayınca takipçilerine bir gönderi düşer."));
    connect(announce, &QAbstractButton::toggled, this, [this](bool v) { lc_.setAnnounceOnX(v); });
    rows.append(new OptionRow(Platform::x, localized("Duyuru gönderisi"), announce));
  }
  if (!rows.isEmpty()) {
    destinationCard_ = optionCard(rows, destinationSection_);
    destinationSection_->layout()->addWidget(destinationCard_);
  }
  // Without rows the heading would stand alone, so the whole section goes.
  destinationSection_->setVisible(!rows.isEmpty());

  QList<QWidget*> chats;
  if (chatOK(Platform::twitch)) {
    QWidget* control = nullptr;
    // Without the permission the row offers a hint in place of the picker, so a setting that could
    // not be applied is not offered.
    if (!scopeHeld) {
      auto* hint = new TintLabel(localized("Hesabı yeniden bağla"), 11, TintLabel::warning());
      hint->setToolTip(localized("Bu ayar Twitch'te yeni bir izin ister: hedef kartından hesabı bir kez yeniden bağla."));
      control = hint;
    } else {
      QComboBox* box = rowPicker(nullptr);
      for (TwitchChatAudience audience : kTwitchChatAudiences) box->addItem(label(audience), int(audience));
      // Selects by the enum's numeric value, while the handler below looks the choice up by
      // position. Both agree only as long as each value equals its place in kTwitchChatAudiences.
      box->setCurrentIndex(int(lc_.twitchChat()));
      box->setToolTip(localized("Twitch kanalının kalıcı ayarını değiştirir."));
      connect(box, &QComboBox::activated, this,
              [this](int index) { lc_.setTwitchChat(kTwitchChatAudiences[size_t(index)]); });
      control = box;
    }
    chats.append(new OptionRow(Platform::twitch, QStringLiteral("Twitch"), control));
  }
  if (chatOK(Platform::x)) {
    QComboBox* box = rowPicker(nullptr);
    for (XChatAudience audience : kXChatAudiences) box->addItem(label(audience));
    // Searches for the position, so here the order of the list is free of the enum's numeric
    // values.
    for (size_t i = 0; i < kXChatAudiences.size(); ++i)
      if (kXChatAudiences[i] == lc_.xChat()) box->setCurrentIndex(int(i));
    connect(box, &QComboBox::activated, this, [this](int index) { lc_.setXChat(kXChatAudiences[size_t(index)]); });
    chats.append(new OptionRow(Platform::x, QStringLiteral("X"), box));
  }
  if (!chats.isEmpty()) {
    chatCard_ = optionCard(chats, chatSection_);
    chatSection_->layout()->addWidget(chatCard_);
  }
  chatSection_->setVisible(!chats.isEmpty());
}

void DetailsPane::startCatalogLoad() {
  // Runs at each refresh(), so it must return cheaply when the enabled platforms are the same as
  // last time. The counter lets the first call through even if no platform is enabled and the list
  // equals the still empty loadedFor_.
  const QList<Platform> open = enabledPlatforms(lc_);
  if (open == loadedFor_ && catalogLoads_ > 0) return;
  loadedFor_ = open;
  ++catalogLoads_;
  // A newer load makes older ones stale. If load 1 still waits for YouTube when X is switched on,
  // load 2 starts; load 1 then finds the number changed and ends without loading X a second time.
  const uint64_t generation = ++loadGeneration_;
  if (!links_.loadCatalog) return;
  auto load = links_.loadCatalog;
  const bool youtube = open.contains(Platform::youtube), x = open.contains(Platform::x);
  QPointer<DetailsPane> self(this);
  // The lambda captures nothing on purpose: the closure is gone once this call returns, while
  // parameters are copied into the coroutine and live as long as it does.
  auto task = [](QPointer<DetailsPane> self, uint64_t generation, decltype(load) load, bool youtube,
                 bool x) -> QCoro::Task<> {
    if (youtube) co_await load(Platform::youtube);
    // The pane may have been destroyed during the wait, so `self` is tested before its member is
    // read.
    if (!self || generation != self->loadGeneration_) co_return;
    if (x) co_await load(Platform::x);
  };
  QCoro::connect(task(self, generation, load, youtube, x), this, [] {});
}

QStringList DetailsPane::titleWarnings() const { return warningTexts(titleWarnings_); }
QStringList DetailsPane::detailsWarnings() const { return warningTexts(detailsWarnings_); }
QStringList DetailsPane::tagHintTexts() const { return warningTexts(tagHints_); }

QStringList DetailsPane::destinationRowTitles() const {
  QStringList titles;
  if (!destinationCard_) return titles;
  // Direct children keep the order of the rows and leave out the labels and controls inside them.
  for (QWidget* w : destinationCard_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (auto* row = qobject_cast<OptionRow*>(w)) titles.append(row->title());
    else if (w->property("rowTitle").isValid()) titles.append(w->property("rowTitle").toString());
  }
  return titles;
}

QStringList DetailsPane::chatRowTitles() const {
  QStringList titles;
  if (!chatCard_) return titles;
  for (auto* row : chatCard_->findChildren<OptionRow*>(QString(), Qt::FindDirectChildrenOnly)) titles.append(row->title());
  return titles;
}

QStringList DetailsPane::languageCodes() const {
  QStringList codes;
  for (int i = 0; i < language_->count(); ++i)
    if (language_->itemData(i).isValid()) codes.append(language_->itemData(i).toString());
  return codes;
}

bool DetailsPane::formEnabled() const { return form_->isEnabled(); }

}  // namespace pellavo
