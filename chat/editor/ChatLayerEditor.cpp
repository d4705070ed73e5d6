#include "chat/editor/ChatLayerEditor.h"

#include "chat/editor/ChatBoxEditing.h"
#include "chat/editor/EditorChip.h"
#include "chat/editor/KitValuesEditor.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {

namespace {

QLabel* label(const QString& text, double px, gfx::UiWeight weight, bool secondary, QWidget* parent) {
  auto* l = new QLabel(text, parent);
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

ChatLayerEditor::ChatLayerEditor(Binding binding, Services hooks, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), hooks_(std::move(hooks)) {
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
  connect(all, &EditorChip::clicked, this, [this] { edit([](ChatBox& b) { b.platforms.clear(); }); });
  chips->addWidget(all);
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
  column->addWidget(section(appLanguage() == QLatin1String("en") ? QStringLiteral("Appearance")
                                                                   : QStringLiteral("Görünüm"),
                            body, this));
  tiles_ = new QWidget(this);
  new QGridLayout(tiles_);
  tiles_->layout()->setContentsMargins(0, 0, 0, 0);
  body->addWidget(tiles_);
  auto* store = new EditorChip(localized("Mağazadan görünüm ekle"), this);
  // clang-format off
  store->setToolTip(localized("Mağaza › Sohbetler'i açar; yapay zekanla kendi görünümünü de tasarlayabilirsin (Ürettiklerim)."));
  // clang-format on
  connect(store, &EditorChip::clicked, this, [this] {
    if (hooks_.openStore) hooks_.openStore();
  });
  body->addWidget(store, 0, Qt::AlignLeft);
  size_ = new StudioSlider(localized("Yazı Boyu"), 18, 60, this);
  size_->setMinimumHeight(size_->sizeHint().height());
  connect(size_, &StudioSlider::valueEdited, this, [this](double v) {
    size_->setValueText(QString::asprintf("%.0f px", v));
    edit([v](ChatBox& b) { b.size = v; });
  });
  body->addWidget(size_);
  auto* alignRow = new QHBoxLayout;
  alignRow->addWidget(label(localized("Yaslama"), 11.5, gfx::UiWeight::medium, true, this));
  alignRow->addStretch(1);
  alignLeft_ = new EditorChip(localized("Sol"), this);
  alignRight_ = new EditorChip(localized("Sağ"), this);
  connect(alignLeft_, &EditorChip::clicked, this, [this] { edit([](ChatBox& b) { b.alignRight = false; }); });
  connect(alignRight_, &EditorChip::clicked, this, [this] { edit([](ChatBox& b) { b.alignRight = true; }); });
  alignRow->addWidget(alignLeft_);
  alignRow->addWidget(alignRight_);
  body->addLayout(alignRow);

  // The look's own settings, present when the look declares any.
  settingsSection_ = section(QString(), body, this, &settingsTitle_);
  column->addWidget(settingsSection_);

  // Messages.
  column->addWidget(section(localized("Mesajlar"), body, this));
  // The label beside the picker when both fit the panel's width, else above it.
  QLabel* lifeLabel = label(localized("Kaybolsun"), 11.5, gfx::UiWeight::medium, true, this);
  auto* picker = new QHBoxLayout;
  picker->setSpacing(4);
  int pickerWidth = 0;
  for (auto [title, seconds] : {std::pair{localized("Hiç"), 0.0}, std::pair{localized("15 sn"), 15.0},
                                std::pair{localized("30 sn"), 30.0}, std::pair{localized("1 dk"), 60.0}}) {
    auto* segment = new EditorChip(title, this);
    connect(segment, &EditorChip::clicked, this, [this, s = seconds] { edit([s](ChatBox& b) { b.life = s; }); });
    picker->addWidget(segment);
    pickerWidth += segment->sizeHint().width() + 4;
    lives_.push_back({segment, seconds});
  }
  if (lifeLabel->sizeHint().width() + 8 + pickerWidth <= 288 - 28) {
    auto* lifeRow = new QHBoxLayout;
    lifeRow->addWidget(lifeLabel);
    lifeRow->addStretch(1);
    lifeRow->addLayout(picker);
    body->addLayout(lifeRow);
  } else {
    body->addWidget(lifeLabel);
    body->addLayout(picker);
  }
  auto* test = new EditorChip(localized("Deneme mesajı gönder"), this);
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
  column->addStretch(1);
  refresh();
}

ChatLayerEditor::~ChatLayerEditor() {
  if (demoOn_ && hooks_.demoStop) hooks_.demoStop();
}

void ChatLayerEditor::edit(const std::function<void(ChatBox&)>& change) {
  ChatBox box = binding_.get();
  change(box);
  binding_.set(box);
  refresh();
}

void ChatLayerEditor::rebuildLooks() {
  auto* grid = static_cast<QGridLayout*>(tiles_->layout());
  for (auto& [tile, id] : lookTiles_) delete tile;
  lookTiles_.clear();
  const ChatBox box = binding_.get();
  const auto looks = ChatLibrary::shared().looks(box.lookPackID());
  const int columns = std::max(1, (tiles_->width() > 0 ? tiles_->width() : 260) / 78);
  int i = 0;
  for (const auto& look : looks) {
    auto* tile = new EditorChip(look.title, tiles_);
    tile->setTall(44);
    connect(tile, &EditorChip::clicked, this, [this, id = look.id] { edit([&id](ChatBox& b) { chooseLook(b, id); }); });
    grid->addWidget(tile, i / columns, i % columns);
    lookTiles_.push_back({tile, look.id});
    ++i;
  }
}

void ChatLayerEditor::refresh() {
  const ChatBox box = binding_.get();
  for (auto& [chip, platform] : chips_) {
    const bool on = platform ? std::find(box.platforms.begin(), box.platforms.end(), toString(*platform)) !=
                                   box.platforms.end()
                             : box.platforms.empty();
    chip->setSelected(on);
  }
  events_->setChecked(box.events);
  const QString current = box.lookPackID();
  if (lookTiles_.empty() || std::none_of(lookTiles_.begin(), lookTiles_.end(),
                                         [&](const auto& t) { return t.second == current; }))
    rebuildLooks();
  for (auto& [tile, id] : lookTiles_) tile->setSelected(id == current);
  size_->setValue(box.size);
  size_->setValueText(QString::asprintf("%.0f px", box.size));
  alignLeft_->setSelected(!box.alignRight);
  alignRight_->setSelected(box.alignRight);
  for (auto& [segment, seconds] : lives_) segment->setSelected(box.life == seconds);

  const auto look = ChatLibrary::shared().item(current);
  const bool hasSettings = look && !look->settings.empty();
  settingsSection_->setVisible(hasSettings);
  if (hasSettings) {
    settingsTitle_->setText(localized("%@ ayarlar", look->title));
    if (!values_ || valuesLook_ != look->id) {
      delete values_;
      delete reset_;
      const ChatLookItem item = *look;
      values_ = new KitValuesEditor(
          look->settings,
          {[this, item] { return lookValues(binding_.get(), item); },
           [this](const KitValues& v) { edit([&v](ChatBox& b) { setLookValues(b, v); }); }},
          settingsSection_);
      settingsSection_->layout()->addWidget(values_);
      reset_ = new EditorChip(localized("Varsayılana Dön"), settingsSection_);
      reset_->setToolTip(localized("Görünümün kendi değerlerine döner."));
      connect(reset_, &EditorChip::clicked, this, [this] { edit(resetLookValues); });
      static_cast<QVBoxLayout*>(settingsSection_->layout())->addWidget(reset_, 0, Qt::AlignLeft);
      valuesLook_ = look->id;
    } else {
      values_->refresh();
    }
    reset_->setVisible(box.values.has_value());
  }
}

void ChatLayerEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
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
  p.fillRect(rect(), QColor(44, 44, 44));
  if (appearanceOf(this) != Appearance::dark) p.fillRect(rect(), Palette::window.in(appearanceOf(this)));
}

}  // namespace pellavo
