#include "app/settings/MomentsSettings.h"

#include "app/settings/SettingsBlocks.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/views/MomentTable.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "platform/gfx/ShortcutText.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo {

namespace {

const std::vector<MomentCenter::StampPlace>& stampPlaces() {
  static const std::vector<MomentCenter::StampPlace> places{
      MomentCenter::StampPlace::top, MomentCenter::StampPlace::middle, MomentCenter::StampPlace::bottom};
  return places;
}

// The design's key signs as this platform's menus show them.
QString momentKeysForLinux(QString text) {
  return text.replace(QStringLiteral("⌃1–⌃9"), linuxShortcutText(QStringLiteral("⌃1")) + QStringLiteral(" – ") +
                                                    linuxShortcutText(QStringLiteral("⌃9")));
}

}  // namespace

SettingsSmallSlider::SettingsSmallSlider(double lower, double upper, int width, QWidget* parent)
    : QWidget(parent), lower_(lower), upper_(upper), value_(lower) {
  setFixedSize(width, 18);
  setCursor(Qt::PointingHandCursor);
}

void SettingsSmallSlider::setValue(double value) {
  value_ = std::clamp(value, lower_, upper_);
  update();
}

double SettingsSmallSlider::valueAt(double x) const {
  const double knob = 14, span = std::max(1.0, width() - knob);
  const double t = std::clamp((x - knob / 2) / span, 0.0, 1.0);
  return lower_ + t * (upper_ - lower_);
}

void SettingsSmallSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const double v = valueAt(event->position().x());
  emit valueEdited(v);
}

void SettingsSmallSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  emit valueEdited(valueAt(event->position().x()));
}

void SettingsSmallSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const double knob = 14, span = width() - knob;
  const double t = upper_ > lower_ ? (value_ - lower_) / (upper_ - lower_) : 0;
  const double cy = height() / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::track.in(a));
  p.drawRoundedRect(QRectF(knob / 2, cy - 2, span, 4), 2, 2);
  p.setBrush(Palette::ink.in(a));
  p.drawRoundedRect(QRectF(knob / 2, cy - 2, span * t, 4), 2, 2);
  const QRectF k(span * t, cy - knob / 2, knob, knob);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(k.translated(0, 0.5));
  p.setBrush(QColor(0xFF, 0xFF, 0xFF));
  p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
  p.drawEllipse(k.adjusted(0.5, 0.5, -0.5, -0.5));
}

MomentsSettings::MomentsSettings(MomentCenter& mc, MomentLibrary& library, DataSources& data,
                                 const MomentRowServices& rows, std::function<void()> onOpenStore, QWidget* parent,
                                 std::optional<std::pair<int, double>> presetDrag)
    : QWidget(parent), mc_(mc) {
  setObjectName(QStringLiteral("momentsSettings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  table_ = new MomentTable(mc, library, data, rows, std::move(onOpenStore), this, std::move(presetDrag));
  column->addWidget(table_);
  column->addWidget(new SettingsFootnote(
      momentKeysForLinux(localized("Tutamaçtan sürükleyerek sırala; Önizleme ve ⌃1–⌃9 bu sırayı izler. İşareti kaldırılan an gizlenir "
                "ama silinmez: sesle çalmaz, olaylara yine bağlanabilir. Birden çok sesli komut için araya virgül koy.")),
      this));

  auto* switches = new SettingsCard(this);
  voice_ = new SettingsToggle(localized("Sesle tetikle"),
                              localized("Sesli komutu söyleyince o an çalar. Konuşma bu bilgisayarda, altyazıların konuşma dilinde tanınır."),
                              mc.voice());
  shout_ = new SettingsToggle(localized("Bağırınca sarsıntı"),
                              localized("Ses bir anda çok yükselirse Sarsıntı kendiliğinden çalar (deneysel)."),
                              mc.autoShout());
  switches->addRow(voice_);
  switches->addRow(shout_);
  column->addWidget(switches);
  connect(voice_, &SettingsToggle::toggled, &mc, &MomentCenter::setVoice);
  connect(shout_, &SettingsToggle::toggled, &mc, &MomentCenter::setAutoShout);

  auto* sound = new SettingsCard(this);
  auto* volumeControl = new QWidget;
  auto* volumeLine = new QHBoxLayout(volumeControl);
  volumeLine->setContentsMargins(0, 0, 0, 0);
  volumeLine->setSpacing(10);
  volume_ = new SettingsSmallSlider(0, 1, 170, volumeControl);
  volumeValue_ = new ToneLabel({}, 12, ToneLabel::Tone::secondary, volumeControl);
  QFont digits = gfx::uiFont(12, gfx::UiWeight::medium);
  volumeValue_->setFont(digits);
  volumeValue_->setFixedWidth(38);
  volumeValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  volumeLine->addWidget(volume_);
  volumeLine->addWidget(volumeValue_);
  sound->addRow(new SettingsRow(localized("Efekt sesi"), localized("Anların yayındaki ses düzeyi."), volumeControl));
  hear_ = new SettingsToggle(
      localized("Sesi ben de duyayım"),
      localized("Kulaklık dinlemesi kapalıyken efekt sesi bu bilgisayardan da çalar; yayına iki kez gitmez."),
      mc.hearLocally());
  sound->addRow(hear_);
  column->addWidget(sound);
  connect(volume_, &SettingsSmallSlider::valueEdited, &mc, &MomentCenter::setVolume);
  connect(hear_, &SettingsToggle::toggled, &mc, &MomentCenter::setHearLocally);

  auto* placeCard = new SettingsCard(this);
  QStringList labels;
  for (MomentCenter::StampPlace place : stampPlaces()) labels << MomentCenter::stampPlaceLabel(place);
  place_ = new SegmentedPicker(labels);
  placeCard->addRow(new SettingsRow(
      localized("Ekran yazısının yeri"),
      localized("Sahnenin kendi başlığı alttaysa yazı onun üstüne binmesin diye üst ya da orta seçilir."), place_));
  column->addWidget(placeCard);
  connect(place_, &SegmentedPicker::picked, &mc, [&mc](int index) {
    if (index >= 0 && index < int(stampPlaces().size())) mc.setStampPlace(stampPlaces()[size_t(index)]);
  });

  connect(&mc, &MomentCenter::settingsChanged, this, &MomentsSettings::readCentre);
  readCentre();
}

QString MomentsSettings::volumeText() const { return volumeValue_->text(); }

void MomentsSettings::readCentre() {
  voice_->setOn(mc_.voice());
  shout_->setOn(mc_.autoShout());
  hear_->setOn(mc_.hearLocally());
  volume_->setValue(mc_.volume());
  volumeValue_->setText(volumePercent(mc_.volume()));
  const auto& places = stampPlaces();
  place_->setSelection(int(std::find(places.begin(), places.end(), mc_.stampPlace()) - places.begin()));
}

}  // namespace pellavo
