/*
 * Shows one block for each interaction in the library, or a card leading to the store when there
 * are none. A block starts, tries out and ends its interaction through the InteractionCenter, and
 * edits its place, size and chat permission. Those edits are saved under the item's id and also
 * handed to a run in progress, so they take effect without a restart. The list is built anew when
 * the moment center reports a new revision, while a block refreshes its own buttons when runs or
 * the streaming state change.
 */
#include "app/settings/InteractionSettings.h"

#include "app/settings/ItemSettingsCard.h"
#include "app/settings/MomentsSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "app/settings/SettingsControls.h"
#include "onair/interactions/views/InteractionsSection.h"
#include "onair/moments/center/MomentCenter.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/interactions/PlaceStore.h"
#include "kits/library/ItemSettings.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/TintLabel.h"
#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellavo {

using interaction::InteractionCenter;
using interaction::InteractionItem;
using interaction::InteractionRun;

namespace {

QPushButton* interactionSmallButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFont(gfx::uiFont(11.5));
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

// The item's symbol in a fixed frame before its title.
class ItemSymbol : public QWidget {
 public:
  ItemSymbol(QString symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) { setFixedSize(18, 18); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = gfx::symbolBoxForText(13);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const QColor color = secondaryTone(this);
    // drawSymbol() reports whether it could draw the name; if not, the speech bubbles stand in, so
    // the frame isn't left empty.
    if (!gfx::drawSymbol(p, box, symbol_, color, gfx::UiWeight::medium))
      gfx::drawSymbol(p, box, gfx::symbol("bubble.left.and.text.bubble.right.fill"), color, gfx::UiWeight::medium);
  }

 private:
  QString symbol_;
};

}  // namespace

// These names are what the picker stores in a place, and their order is the order of its entries.
// The constructor and its handler turn an index into a name and back through this list, so the two
// must stay aligned.
const QStringList& interactionPlaceNames() {
  static const QStringList names{QStringLiteral("topLeft"),    QStringLiteral("top"),    QStringLiteral("topRight"),
                                 QStringLiteral("left"),       QStringLiteral("center"), QStringLiteral("right"),
                                 QStringLiteral("bottomLeft"), QStringLiteral("bottom"), QStringLiteral("bottomRight")};
  return names;
}

// The last line serves "bottomRight" and also any unknown name, so a name added to the list needs
// a case here.
QString interactionPlaceLabel(const QString& name) {
  if (name == QLatin1String("topLeft")) return localized("Sol üst");
  if (name == QLatin1String("top")) return localized("Üst");
  if (name == QLatin1String("topRight")) return localized("Sağ üst");
  if (name == QLatin1String("left")) return localized("Sol");
  if (name == QLatin1String("center")) return localized("Orta");
  if (name == QLatin1String("right")) return localized("Sağ");
  if (name == QLatin1String("bottomLeft")) return localized("Sol alt");
  if (name == QLatin1String("bottom")) return localized("Alt");
  return localized("Sağ alt");
}

InteractionItemBlock::InteractionItemBlock(InteractionItem item, InteractionCenter& ic,
                                           const InteractionSettingsServices& links, Switcher* sw, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), ic_(ic), links_(links) {
  // With defaults, the saved place is loaded with the item's own place as the fallback; a center
  // without defaults uses the item's place directly.
  if (Defaults* defaults = ic_.defaults()) place_ = interaction::loadPlace(*defaults, item_.id, item_.place);
  else place_ = item_.place;
  chat_ = interaction::interactionChatAllowed(ic_.defaults(), item_.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 0, 0, 0);
  header->setSpacing(8);
  header->addWidget(new ItemSymbol(item_.symbol, this));
  auto* title = new ToneLabel(item_.title, 13, ToneLabel::Tone::primary, this);
  title->setFont(gfx::uiFont(13, gfx::UiWeight::semibold));
  header->addWidget(title);
  header->addStretch(1);
  end_ = interactionSmallButton(localized("Bitir"), this);
  trial_ = interactionSmallButton(localized("Sahte Sohbetle Dene"), this);
  start_ = new SolidButton(localized("Başlat"), ControlSize::small, this);
  header->addWidget(end_);
  header->addWidget(trial_);
  header->addWidget(start_);
  column->addLayout(header);
  connect(end_, &QPushButton::clicked, this, [this] {
    // The run is looked up at the click, as it may have ended since the buttons were last
    // refreshed.
    if (InteractionRun* r = run()) ic_.end(r);
  });
  connect(trial_, &QPushButton::clicked, this, [this] { start(true); });
  connect(start_, &QAbstractButton::clicked, this, [this] { start(false); });

  if (!item_.note.isEmpty()) {
    auto* note = new ToneLabel(item_.note, 11.5, ToneLabel::Tone::secondary, this);
    note->setWordWrap(true);
    // Lines the note up with the title: 4 of header margin, 18 for the symbol and 8 of spacing
    // make 30.
    note->setContentsMargins(30, 0, 0, 0);
    column->addWidget(note);
  }
  // The values live in the centre's item settings; a centre without them has none to show.
  if (ItemSettings* stored = ic_.itemSettings(); stored && !item_.settings.empty()) {
    ItemSettingsCard::Options options;
    options.hasSound = !item_.sounds.empty();
    options.soundLevel = true;
    column->addWidget(new ItemSettingsCard(*stored, item_.id, item_.settings, options, {}, sw, this));
  }

  auto* card = new SettingsCard(this);
  picker_ = new QComboBox;
  picker_->setFont(gfx::uiFont(11.5));
  picker_->setFixedWidth(150);
  picker_->setAccessibleName(localized("Ekrandaki yeri"));
  for (const QString& name : interactionPlaceNames()) picker_->addItem(interactionPlaceLabel(name), name);
  // A saved name that isn't in the list gives index -1, which is raised to 0, so the picker shows
  // the first entry.
  picker_->setCurrentIndex(std::max(0, int(interactionPlaceNames().indexOf(place_.at))));
  card->addRow(new SettingsRow(localized("Ekrandaki yeri"), std::nullopt, picker_));
  // activated fires only for the user's own choice, so setting the index in code saves no place.
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < interactionPlaceNames().size()) choosePlace(interactionPlaceNames()[index]);
  });
  // The slider with its value beside it, as a kit's own sliders show theirs.
  auto* sizeControl = new QWidget;
  auto* sizeLine = new QHBoxLayout(sizeControl);
  sizeLine->setContentsMargins(0, 0, 0, 0);
  sizeLine->setSpacing(10);
  size_ = new SettingsSmallSlider(0.6, 1.5, 170, sizeControl);
  size_->setValue(sizeValue());
  sizeText_ = new ToneLabel(sizeText(sizeValue()), 12, ToneLabel::Tone::secondary, sizeControl);
  sizeText_->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  // A fixed width keeps the slider from shifting when the text goes from two digits to three.
  sizeText_->setFixedWidth(44);
  sizeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sizeLine->addWidget(size_);
  sizeLine->addWidget(sizeText_);
  card->addRow(new SettingsRow(localized("Boyu"), std::nullopt, sizeControl));
  connect(size_, &SettingsSmallSlider::valueEdited, this, &InteractionItemBlock::setSize);
  // Only items that ask for the chat permission get this toggle, so other methods must test
  // chatToggle_ before using it.
  if (item_.permissions.contains(QStringLiteral("chat"))) {
    chatToggle_ = new SettingsToggle(localized("Sohbete yazabilir"),
                                     localized("Etkileşim sonucu ya da duyuruyu bağlı hesaplarınla sohbete yazar."),
                                     chat_);
    card->addRow(chatToggle_);
    connect(chatToggle_, &SettingsToggle::toggled, this, &InteractionItemBlock::setChat);
  }
  column->addWidget(card);

  connect(&ic_, &InteractionCenter::runsChanged, this, &InteractionItemBlock::refresh);
  if (links_.watchStreaming) links_.watchStreaming(this, [this] { refresh(); });
  refresh();
}

// Matches by item id and returns null when the item isn't running. Callers look it up each time
// and don't keep the pointer, since runs come and go with the center.
InteractionRun* InteractionItemBlock::run() const {
  for (InteractionRun* r : ic_.runs())
    if (r->item.id == item_.id) return r;
  return nullptr;
}

void InteractionItemBlock::refresh() {
  const bool running = run() != nullptr;
  end_->setVisible(running);
  trial_->setVisible(!running);
  start_->setVisible(!running);
  // If no streaming check was supplied, the studio counts as not streaming and trials stay
  // possible.
  const bool streaming = links_.streaming && links_.streaming();
  trial_->setEnabled(!streaming);
  trial_->setToolTip(streaming ? localized("Yayındayken denenmez: deneme yayın görüntüsüne düşer.")
                               : localized("Uydurma izleyicilerle yayın görüntüsünde dener; gerçek sohbete ve "
                                           "platformlara bir şey gitmez."));
}

void InteractionItemBlock::start(bool simulated) {
  // Repeats the test behind the disabled button, because the stream may have started since the
  // last refresh. A real start is not held back by it.
  if (simulated && links_.streaming && links_.streaming()) return;
  ic_.start(item_, std::nullopt, simulated, interaction::interactionChatAllowed(ic_.defaults(), item_.id), true);
}

// The scale is the current height over the item's own: 0.3 against 0.2 gives 1.5. An item with no
// height gives 1, which avoids dividing by zero.
double InteractionItemBlock::sizeValue() const { return item_.place.h > 0 ? place_.h / item_.place.h : 1; }

void InteractionItemBlock::choosePlace(const QString& name) {
  place_.at = name;
  applyPlace();
}

QString InteractionItemBlock::shownSize() const { return sizeText_->text(); }

// The doubled percent sign prints one, and the number follows it: 1.25 becomes "%125".
// Translations can move the sign, as the whole pattern is localized.
QString InteractionItemBlock::sizeText(double v) { return localized("%%%@", QString::number(qRound(v * 100))); }

// Scales from the item's own size and not from the current one, so repeated moves don't add up.
// With an own height of 0.2, a step to 1.5 gives 0.3 and a later one to 0.6 gives 0.12. Width and
// height take the same factor, which keeps the proportions.
void InteractionItemBlock::setSize(double v) {
  place_.w = item_.place.w * v;
  place_.h = item_.place.h * v;
  size_->setValue(v);
  sizeText_->setText(sizeText(v));
  applyPlace();
}

// Saves first, then updates a run in progress. The run and its engine are each given the place,
// and both must have it before the center publishes the places.
void InteractionItemBlock::applyPlace() {
  if (Defaults* defaults = ic_.defaults()) interaction::savePlace(*defaults, place_, item_.id);
  if (InteractionRun* r = run()) {
    r->setPlace(place_);
    r->engine().setPlace(place_);
    ic_.publishPlaces();
  }
}

// The choice is written only if there are defaults and they aren't frozen, but the block and a run
// in progress follow it in either case.
void InteractionItemBlock::setChat(bool on) {
  chat_ = on;
  if (Defaults* defaults = ic_.defaults(); defaults && !defaultsFrozen)
    (void)writeSetting(*defaults, keys::interactionChat.at(item_.id), on);
  // The user's consent alone isn't enough: for an item that doesn't ask for "chat", even
  // setChat(true) passes false to the run.
  if (InteractionRun* r = run()) r->setAllowChat(on && item_.permissions.contains(QStringLiteral("chat")));
  if (chatToggle_ && chatToggle_->isOn() != on) chatToggle_->setOn(on);
}

InteractionSettings::InteractionSettings(InteractionCenter& ic, MomentCenter* mc,
                                         interaction::InteractionLibrary& library, InteractionSettingsServices links,
                                         Switcher* sw, QWidget* parent)
    : QWidget(parent), ic_(ic), library_(library), links_(std::move(links)), sw_(sw) {
  setObjectName(QStringLiteral("interactionSettings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(body_);
  column->addWidget(new SettingsFootnote(
      localized("İzleyiciler YouTube, Twitch, Kick ve X sohbetinden katılır. Destekler (Süper Sohbet, Bits, KICKs, "
                "abonelik, üyelik) ortak puana çevrilir: 1 puan yaklaşık 1 ABD senti. Yalnız yayın anahtarıyla "
                "bağlanan platformların sohbeti uygulamaya gelmez."),
      this));
  column->addStretch(1);
  // The moment center may be null; the list is then built once and not refreshed by it.
  if (mc) connect(mc, &MomentCenter::revisionChanged, this, &InteractionSettings::rebuild);
  rebuild();
}

// Searches only the current content, so blocks of a replaced list that still wait for deletion
// aren't returned.
QList<InteractionItemBlock*> InteractionSettings::blocks() const {
  return content_ ? content_->findChildren<InteractionItemBlock*>() : QList<InteractionItemBlock*>{};
}

void InteractionSettings::rebuild() {
  // deleteLater() removes the old list only when control is back in the event loop. Hiding it
  // first keeps it from showing together with the new one.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  // The old empty card goes with the old content, so the pointer is cleared before it could
  // dangle; it is set again only if the library is still empty.
  empty_ = nullptr;
  content_ = new QWidget(this);
  auto* stack = new QVBoxLayout(content_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(14);
  const std::vector<InteractionItem> items = library_.items();
  if (items.empty()) {
    auto* card = new SettingsCard(content_);
    // The moments pane's own store button, so the two sibling panes match.
    auto* go = new HeaderButton(localized("Mağazaya Git"), QStringLiteral("bag"), false, card);
    connect(go, &QAbstractButton::clicked, this, [this] {
      if (links_.openStore) links_.openStore();
    });
    card->addRow(new SettingsRow(localized("Henüz etkileşim yok"),
                                 localized("Anket, çekiliş ve sohbetle oynanan oyunlar mağazada."), go));
    stack->addWidget(card);
    empty_ = card;
  }
  for (const InteractionItem& item : items) stack->addWidget(new InteractionItemBlock(item, ic_, links_, sw_, content_));
  body_->addWidget(content_);
  // A child made while its parent is already on screen starts hidden, so a rebuild of a visible
  // pane shows it explicitly.
  content_->show();
}

}  // namespace pellavo
