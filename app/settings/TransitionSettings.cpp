#include "app/settings/TransitionSettings.h"

#include "app/settings/SettingsBlocks.h"
#include "app/settings/SettingsServices.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

QString transitionOriginLine(const InstalledTransition& item, const TransitionKitServices& kits) {
  if (!item.origin) return {};
  if (const auto creator = kits.creator(*item.origin))
    return creator->official ? localized("Pellavo'nun resmî paketi") : localized("Mağazadan: %@", creator->displayName);
  return item.origin->startsWith(QLatin1String("store.")) ? localized("Mağazadan") : localized("Ürettiklerim");
}

namespace {

// The slider works in tenths of a second.
constexpr int kLowestTenths = 2;
constexpr int kHighestTenths = 30;

class DurationLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(secondaryTone(this));
    gfx::drawDigitText(p, rect(), Qt::AlignRight | Qt::AlignVCenter, text());
  }
};

}  // namespace

TransitionSettings::TransitionSettings(Switcher& sw, TransitionKitServices& kits, QWidget* parent)
    : QWidget(parent), sw_(sw), kits_(kits) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  styleCard_ = new SettingsCard(this);
  picker_ = new QComboBox;
  picker_->setFont(gfx::uiFont(11.5));
  picker_->setFixedWidth(176);
  picker_->setAccessibleName(localized("Geçiş stili"));
  styleRow_ = new SettingsRow(localized("Geçiş stili"), std::nullopt, picker_, styleCard_);
  auto* durationBox = new QWidget;
  auto* durationLine = new QHBoxLayout(durationBox);
  durationLine->setContentsMargins(0, 0, 0, 0);
  durationLine->setSpacing(10);
  slider_ = new QSlider(Qt::Horizontal, durationBox);
  slider_->setRange(kLowestTenths, kHighestTenths);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setFixedWidth(170);
  slider_->setAccessibleName(localized("Süre"));
  durationLabel_ = new DurationLabel(durationBox);
  durationLabel_->setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  durationLabel_->setFixedWidth(44);
  durationLine->addWidget(slider_, 0, Qt::AlignVCenter);
  durationLine->addWidget(durationLabel_, 0, Qt::AlignVCenter);
  durationRow_ = new SettingsRow(localized("Süre"), localized("Geçişin ne kadar süreceği."), durationBox, styleCard_);
  styleCard_->addRow(styleRow_);
  styleCard_->addRow(durationRow_);
  column->addWidget(styleCard_);

  kitPart_ = new QWidget(this);
  auto* kitColumn = new QVBoxLayout(kitPart_);
  kitColumn->setContentsMargins(0, 0, 0, 0);
  kitColumn->setSpacing(14);
  column->addWidget(kitPart_);
  column->addWidget(new SettingsFootnote(
      localized("Başka geçişler mağazadaki Geçişler bölümünde. Kendi yapay zekanla da üretebilirsin: Mağaza › "
                "Ürettiklerim."),
      this));

  connect(picker_, &QComboBox::activated, this, [this](int index) { pick(picker_->itemData(index).toString()); });
  connect(slider_, &QSlider::valueChanged, this, [this](int tenths) {
    if (filling_) return;
    sw_.program().setDuration(tenths / 10.0);
  });
  connect(&sw.program(), &ProgramPreview::transitionStyleChanged, this, &TransitionSettings::refresh);
  connect(&sw.program(), &ProgramPreview::transitionChanged, this, &TransitionSettings::refresh);
  connect(&sw.program(), &ProgramPreview::durationChanged, this, &TransitionSettings::refreshDuration);
  refresh();
}

QString TransitionSettings::pickerValue() const {
  const QString chosen = sw_.program().transitionStyle();
  for (const TransitionStyle& style : sw_.program().transitionStyles())
    if (style.id == chosen) return chosen;
  return QStringLiteral("fade");
}

void TransitionSettings::pick(const QString& id) { sw_.program().setTransitionStyle(id); }

void TransitionSettings::remove(const QString& id) {
  if (sw_.program().transitionStyle() == id) sw_.program().setTransitionStyle(QStringLiteral("fade"));
  kits_.remove(id);
  ++revision_;
  refresh();
}

void TransitionSettings::refresh() {
  filling_ = true;
  const std::vector<TransitionStyle> styles = sw_.program().transitionStyles();
  bool same = picker_->count() == int(styles.size());
  for (int i = 0; same && i < picker_->count(); ++i)
    same = picker_->itemData(i).toString() == styles[i].id && picker_->itemText(i) == styles[i].title;
  if (!same) {
    picker_->clear();
    for (const TransitionStyle& style : styles) picker_->addItem(style.title, style.id);
  }
  picker_->setCurrentIndex(picker_->findData(pickerValue()));
  // An unknown id reads as the fade, whose note is the first style's.
  std::optional<QString> note;
  for (const TransitionStyle& style : styles)
    if (style.id == pickerValue()) note = style.note;
  styleRow_->setNote(note);
  durationRow_->setVisible(sw_.program().transition() == TransitionKind::fade);
  filling_ = false;
  refreshDuration();
  rebuildKitPart();
}

void TransitionSettings::refreshDuration() {
  filling_ = true;
  slider_->setValue(static_cast<int>(std::lround(sw_.program().duration() * 10)));
  durationLabel_->setText(localized("%.1f sn", sw_.program().duration()));
  filling_ = false;
}

void TransitionSettings::rebuildKitPart() {
  auto* column = static_cast<QVBoxLayout*>(kitPart_->layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const std::vector<InstalledTransition> installed = kits_.installed();
  // The chosen kit's own settings, when it has any.
  if (sw_.program().transition() == TransitionKind::fade)
    for (const InstalledTransition& item : installed)
      if (item.id == sw_.program().transitionStyle() && (item.hasClip || item.settingsCount > 0))
        if (QWidget* card = kits_.makeItemSettings(item.id, [this] { sw_.updateCompositor(); }, kitPart_)) {
          column->addWidget(settingsSectionTitle(localized("%@ ayarları", item.title), kitPart_));
          column->addWidget(card);
        }
  if (!installed.empty()) {
    column->addWidget(settingsSectionTitle(localized("Eklediğin geçişler"), kitPart_));
    auto* card = new SettingsCard(kitPart_);
    for (const InstalledTransition& item : installed) {
      auto* button = new QPushButton(localized("Kaldır"));
      button->setFont(gfx::uiFont(11.5));
      button->setToolTip(localized("Geçişi bu bilgisayardan siler; mağazadan yeniden ekleyebilirsin"));
      button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      auto* row = new SettingsRow(item.title, transitionOriginLine(item, kits_), button, card);
      row->setObjectName(item.id);
      const QString id = item.id;
      connect(button, &QPushButton::clicked, this, [this, id] { remove(id); });
      card->addRow(row);
    }
    column->addWidget(card);
  }
  kitPart_->setVisible(column->count() > 0);
}

}  // namespace pellavo
