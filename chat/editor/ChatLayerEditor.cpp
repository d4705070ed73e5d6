/*
 * Builds the panel's controls once and then keeps them in step with the box. A user's change goes
 * through edit(), which fetches the box, alters the copy, hands it to the binding and calls
 * refresh(), so the controls show what the binding returns and not merely what was clicked. Two
 * parts can be replaced later: the look tiles, by rebuildLooks(), and the editor of the look's own
 * settings, by refresh(). Show and hide events start and stop the sample chat, with demoOn_
 * remembering whether a start still awaits its stop.
 */
#include "chat/editor/ChatLayerEditor.h"

#include "chat/editor/ChatBoxEditing.h"
#include "chat/editor/EditorChip.h"
#include "chat/editor/KitValuesEditor.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "platform/gfx/UiFont.h"
#include "studio/dataviews/PickControls.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace pellavo {

namespace {

// The life segments' seconds, in their order.
constexpr std::array<double, 4> kLives{0, 15, 30, 60};

// The tile symbol of a look: the built-in ones have their own, a kit's look the chat mark.
QString lookSymbol(const QString& id) {
  if (id == QLatin1String("builtin:chat/kart")) return QStringLiteral("rectangle.grid.1x2");
  if (id == QLatin1String("builtin:chat/balon")) return QStringLiteral("bubble.left");
  if (id == QLatin1String("builtin:chat/sade")) return QStringLiteral("text.alignleft");
  return QStringLiteral("bubble.left.and.text.bubble.right");
}

QLabel* label(const QString& text, double px, gfx::UiWeight weight, bool secondary, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  // Plain text keeps markup in a title from being interpreted; the settings heading takes its text
  // from a look's title.
  l->setTextFormat(Qt::PlainText);
  l->setFont(gfx::uiFont(px, weight));
  QPalette palette = l->palette();
  const Appearance a = appearanceOf(parent);
  palette.setColor(QPalette::WindowText, secondary ? Palette::secondary(a) : Palette::primary(a));
  l->setPalette(palette);
  return l;
}

// A titled block of the panel.
QWidget* section(const QString& title, QVBoxLayout*& body, QWidget* parent, QLabel** titleLabel = nullptr) {
  // Returns the box for the caller to place and points `body` at the column below the heading. The
  // constructor reuses one `body` variable, so a section's controls must be added before the next
  // call moves it on.
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 12, 14, 14);
  column->setSpacing(8);
  QLabel* heading = label(title, 12, gfx::UiWeight::semibold, false, box);
  if (titleLabel) *titleLabel = heading;
  column->addWidget(heading);
  body = column;
  return box;
}

}  // namespace

// `looks` is kept as a reference, so the library must outlive the panel. The sections are created
// from top to bottom, and refresh() comes last because it touches controls from all of them.
ChatLayerEditor::ChatLayerEditor(Binding binding, Services hooks, const ChatLibrary& looks, Switcher* sw,
                                 QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), hooks_(std::move(hooks)), looks_(looks), sw_(sw) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Which chat.
  QVBoxLayout* body = nullptr;
  column->addWidget(section(localized("Hangi Sohbet"), body, this));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  auto* all = new EditorChip(localized("Hepsi"), this);
  all->setToolTip(localized("Bütün platformların sohbeti"));
  // An empty platform list stands for all platforms, so this chip clears the list instead of
  // filling it.
  connect(all, &EditorChip::clicked, this, [this] { edit([](ChatBox& b) { b.platforms.clear(); }); });
  chips->addWidget(all);
  // The missing platform marks this chip for refresh(), which lights it when the list is empty.
  chips_.push_back({all, std::nullopt});
  for (Platform platform : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x}) {
    auto* chip = new EditorChip(displayName(platform), this);
    chip->setPlatform(platform);
    chip->setToolTip(localized("%@ sohbeti", displayName(platform)));
    connect(chip, &EditorChip::clicked, this, [this, platform] { edit([platform](ChatBox& b) { togglePlatform(b, platform); }); });
    chips->addWidget(chip);
    chips_.push_back({chip, platform});
  }
  chips->addStretch(1);
  body->addLayout(chips);
  events_ = new SwitchRow(localized("Olaylar da görünsün"), this);
  events_->setCheckable(true);
  connect(events_, &SwitchRow::clicked, this, [this](bool on) { edit([on](ChatBox& b) { b.events = on; }); });
  body->addWidget(events_);
  auto* eventsNote = label(localized("Takip, abonelik, Süper Sohbet ve hediyeler renkli olarak akışa girer."), 10.5,
                           gfx::UiWeight::regular, true, this);
  eventsNote->setWordWrap(true);
  body->addWidget(eventsNote);

  // Appearance. The title follows the language directly.
  column->addWidget(section(runningLanguage() == QLatin1String("en") ? QStringLiteral("Appearance")
                                                                   : QStringLiteral("Görünüm"),
                            body, this));
  tiles_ = new QWidget(this);
  new QGridLayout(tiles_);
  tiles_->layout()->setContentsMargins(0, 0, 0, 0);
  body->addWidget(tiles_);
  auto* store = new EditorChip(localized("Mağazadan görünüm ekle"), this);
  store->setSymbol(QStringLiteral("bag"));
  // clang-format off
  store->setToolTip(localized("Mağaza › Sohbetler'i açar; yapay zekanla kendi görünümünü de tasarlayabilirsin (Ürettiklerim)."));
  // clang-format on
  connect(store, &EditorChip::clicked, this, [this] {
    if (hooks_.openStore) hooks_.openStore();
  });
  body->addWidget(store, 0, Qt::AlignLeft);
  size_ = inkSlider(localized("Yazı Boyu"), 18, 60, this);
  // Makes the slider's preferred height its minimum, so a tight layout cannot squeeze it.
  size_->setMinimumHeight(size_->sizeHint().height());
  connect(size_, &StudioSlider::valueEdited, this, [this](double v) {
    size_->setValueText(QString::asprintf("%.0f px", v));
    edit([v](ChatBox& b) { b.size = v; });
  });
  body->addWidget(size_);
  auto* alignRow = new QHBoxLayout;
  alignRow->addWidget(label(localized("Yaslama"), 11.5, gfx::UiWeight::medium, true, this));
  alignRow->addStretch(1);
  align_ = new SegmentedPicker({QStringLiteral("text.alignleft"), QStringLiteral("text.alignright")}, this);
  align_->setSymbols(true);
  align_->setObjectName(QStringLiteral("alignment"));
  align_->setAccessibleName(localized("Yaslama"));
  connect(align_, &SegmentedPicker::picked, this, [this](int i) { edit([i](ChatBox& b) { b.alignRight = i == 1; }); });
  alignRow->addWidget(align_);
  body->addLayout(alignRow);

  // The look's own settings, present when the look declares any.
  settingsSection_ = section(QString(), body, this, &settingsTitle_);
  // The section starts with an empty heading and no controls; refresh() fills it when the current
  // look has settings and hides it otherwise.
  column->addWidget(settingsSection_);

  // Messages.
  column->addWidget(section(localized("Mesajlar"), body, this));
  // The label beside the picker when both fit the panel's width, else above it.
  QLabel* lifeLabel = label(localized("Kaybolsun"), 11.5, gfx::UiWeight::medium, true, this);
  // These segments and kLives are matched by position: picking the third one, index 2, stores 30
  // seconds. A segment added here needs its number of seconds at the same place there.
  life_ = new SegmentedPicker({localized("Hiç"), localized("15 sn"), localized("30 sn"), localized("1 dk")}, this);
  life_->setObjectName(QStringLiteral("life"));
  life_->setAccessibleName(localized("Kaybolsun"));
  connect(life_, &SegmentedPicker::picked, this,
          [this](int i) { edit([i](ChatBox& b) { b.life = kLives[static_cast<size_t>(i)]; }); });
  // The 28 is the section's left and right margins of 14 each, and the 8 a gap between label and
  // picker, which leaves 260 to share. A label of 60 and a picker of 200 need 268 and are
  // therefore stacked.
  if (lifeLabel->sizeHint().width() + 8 + life_->sizeHint().width() <= 288 - 28) {
    auto* lifeRow = new QHBoxLayout;
    lifeRow->addWidget(lifeLabel);
    lifeRow->addStretch(1);
    lifeRow->addWidget(life_);
    body->addLayout(lifeRow);
  } else {
    body->addWidget(lifeLabel);
    life_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body->addWidget(life_);
  }
  auto* test = new EditorChip(localized("Deneme mesajı gönder"), this);
  test->setSymbol(QStringLiteral("text.bubble"));
  connect(test, &EditorChip::clicked, this, [this] {
    if (hooks_.sendTestMessage) hooks_.sendTestMessage();
  });
  body->addWidget(test, 0, Qt::AlignLeft);
  // clang-format off
  auto* note = label(localized("Bu öğe seçiliyken örnek mesajlar akar. Yayında YouTube, Kick ve X sohbeti buraya kendiliğinden gelir; yenisi alttan girer, eskiler yukarıda silinir."),
                     10.5, gfx::UiWeight::regular, true, this);
  // clang-format on
  note->setWordWrap(true);
  body->addWidget(note);
  // Takes up spare height at the bottom, so the sections stay together at the top.
  column->addStretch(1);
  refresh();
}

// Covers a panel destroyed while still shown: by the time the QWidget base is torn down, the
// hideEvent() override here can no longer be reached, so the sample chat has to be stopped now.
ChatLayerEditor::~ChatLayerEditor() {
  if (demoOn_ && hooks_.demoStop) hooks_.demoStop();
}

// The box is fetched anew for each change, so fields altered elsewhere since the last refresh are
// kept. refresh() then runs inside the signal handler of the control that was used, which is why
// it must not delete that control.
void ChatLayerEditor::edit(const std::function<void(ChatBox&)>& change) {
  ChatBox box = binding_.get();
  change(box);
  binding_.set(box);
  refresh();
}

// Replaces the look tiles with those the library returns for the box's current look. Deleting a
// tile also takes it out of the grid, since Qt layouts drop destroyed widgets. Selection is left
// to refresh(), which marks the current tile right after calling this.
void ChatLayerEditor::rebuildLooks() {
  auto* grid = static_cast<QGridLayout*>(tiles_->layout());
  for (auto& [tile, id] : lookTiles_) delete tile;
  lookTiles_.clear();
  const ChatBox box = binding_.get();
  const auto looks = looks_.looks(box.lookPackID());
  // Columns of at least 74 points with 4 between them.
  const int columns = std::max(1, ((tiles_->width() > 0 ? tiles_->width() : 260) + 4) / (74 + 4));
  // The extra 4 in the column count makes up for the last column having no gap after it: a width
  // of 260 gives 264 / 78, so 3 columns. A width of 60 would give 0, which is raised to 1 to keep
  // the divisions below valid.
  grid->setSpacing(4);
  int i = 0;
  for (const auto& look : looks) {
    // The handler holds its own copy of the id because `look` refers to an element of a local list
    // that is gone when a click arrives.
    auto* tile = new IconChoice(lookSymbol(look.id), look.title, false,
                                [this, id = look.id] { edit([&id](ChatBox& b) { chooseLook(b, id); }); }, tiles_);
    // Fills row by row: with 3 columns the fifth tile, i = 4, lands in row 1, column 1.
    grid->addWidget(tile, i / columns, i % columns);
    lookTiles_.push_back({tile, look.id});
    ++i;
  }
}

// Brings the controls in line with the box as the binding returns it now. Call it after the box
// has been changed from outside; edit() does so itself.
void ChatLayerEditor::refresh() {
  const ChatBox box = binding_.get();
  for (auto& [chip, platform] : chips_) {
    // A platform chip is on when its name is listed, the chip without a platform when the list is
    // empty. With {"kick"} Kick alone is lit; with an empty list only the first chip is.
    const bool on = platform ? std::find(box.platforms.begin(), box.platforms.end(), toString(*platform)) !=
                                   box.platforms.end()
                             : box.platforms.empty();
    chip->setSelected(on);
  }
  events_->setChecked(box.events);
  const QString current = box.lookPackID();
  // Tiles are rebuilt when there are none yet or the current look is not among them. Choosing a
  // look that already has a tile keeps them all, so the clicked tile survives its own handler.
  if (lookTiles_.empty() || std::none_of(lookTiles_.begin(), lookTiles_.end(),
                                         [&](const auto& t) { return t.second == current; }))
    rebuildLooks();
  for (auto& [tile, id] : lookTiles_) tile->setSelected(id == current);
  size_->setValue(box.size);
  size_->setValueText(QString::asprintf("%.0f px", box.size));
  align_->setSelection(box.alignRight ? 1 : 0);
  // A stored life that matches no segment, such as 20, leaves the picker without a selection
  // instead of showing a wrong one; the box keeps its value until a segment is picked.
  const auto life = std::find(kLives.begin(), kLives.end(), box.life);
  if (life == kLives.end())
    life_->clearSelection();
  else
    life_->setSelection(static_cast<int>(life - kLives.begin()));

  // The library may have no item for this id; the section is then hidden just as for a look
  // without settings.
  const auto look = looks_.item(current);
  const bool hasSettings = look && !look->settings.empty();
  settingsSection_->setVisible(hasSettings);
  if (hasSettings) {
    settingsTitle_->setText(localized("%@ ayarları", look->title));
    // The editor is replaced only when another look's settings are to be shown. A change made in
    // it, or a reset, keeps the look id and takes the other branch, so the control in use is not
    // deleted during its own signal. When the section is merely hidden the editor stays, ready for
    // a return to the same look.
    if (!values_ || valuesLook_ != look->id) {
      delete values_;
      delete reset_;
      // A copy, because the editor's getter goes on using the item after `look` has gone out of
      // scope.
      const ChatLookItem item = *look;
      // The nested editor sees only the look's values: its reads go through lookValues(), its
      // writes through edit() and setLookValues(). Since edit() ends in refresh(), a write there
      // comes back to values_->refresh(). The editor already calls the getter while it is being
      // constructed, before values_ is assigned.
      values_ = new KitValuesEditor(
          look->settings,
          {[this, item] { return lookValues(binding_.get(), item); },
           [this](const KitValues& v) { edit([&v](ChatBox& b) { setLookValues(b, v); }); }},
          sw_, settingsSection_);
      settingsSection_->layout()->addWidget(values_);
      reset_ = new EditorChip(localized("Varsayılana Dön"), settingsSection_);
      reset_->setToolTip(localized("Görünümün kendi değerlerine döner."));
      connect(reset_, &EditorChip::clicked, this, [this] { edit(resetLookValues); });
      // The cast gives access to the alignment argument, which QLayout::addWidget lacks. It holds
      // because section() gives its box a QVBoxLayout.
      static_cast<QVBoxLayout*>(settingsSection_->layout())->addWidget(reset_, 0, Qt::AlignLeft);
      valuesLook_ = look->id;
    } else {
      values_->refresh();
    }
    // Depends on stored look values alone: a box that has just a style set does not bring up the
    // button.
    reset_->setVisible(box.values.has_value());
  }
}

void ChatLayerEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can receive further show events, for instance when restored after being minimised;
  // the flag prevents a second start without a stop in between.
  if (!demoOn_ && hooks_.demoStart) {
    demoOn_ = true;
    hooks_.demoStart();
  }
}

void ChatLayerEditor::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (demoOn_ && hooks_.demoStop) {
    demoOn_ = false;
    hooks_.demoStop();
  }
}

void ChatLayerEditor::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // In the dark appearance this fixed grey is the background; otherwise the window colour is
  // painted over it.
  p.fillRect(rect(), QColor(44, 44, 44));
  if (appearanceOf(this) != Appearance::dark) p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}

}  // namespace pellavo
