/*
 * Turns what is known about one camera into small chips and shows them in the widest row that
 * fits. A helper for each subject returns a chip, or nothing when the camera gives no value for
 * it. cameraChips then chooses and orders these for one variant, and chipRow makes a widget of the
 * result. setCamera does this for the three variants, from fullest to barest, and hands the rows
 * to the FirstFitting base, which picks among them by width.
 */
#include "studio/widgets/cameras/CameraStatusChips.h"

#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include <QHBoxLayout>

#include <optional>

namespace pellavo {
namespace {

using Tone = InfoChip::Tone;

// The whole format is looked up, not just the number, so a language decides where the sign goes:
// Turkish gives %80.
QString percent(int p) { return localized("%%%lld", static_cast<long long>(p)); }

// Symbol and tone have separate limits: 19 already shows battery.25 but is still bad, and 35 shows
// the same symbol in the normal tone. Charging overrides both, so 5 % on the charger is good.
std::optional<ChipSpec> batteryChip(const CameraInfo& c) {
  if (!c.battery) return std::nullopt;
  const int p = *c.battery;
  QString symbol;
  if (c.charging) symbol = gfx::symbol("bolt.fill");
  else if (p >= 86) symbol = gfx::symbol("battery.100");
  else if (p >= 61) symbol = gfx::symbol("battery.75");
  else if (p >= 36) symbol = gfx::symbol("battery.50");
  else if (p >= 16) symbol = gfx::symbol("battery.25");
  else symbol = gfx::symbol("battery.0");
  const Tone tone = c.charging ? Tone::good : p < 20 ? Tone::bad : p < 35 ? Tone::warn : Tone::normal;
  return ChipSpec{symbol, percent(p), tone};
}

// The case has no warning step: 25 is normal here, where the camera's own battery at 25 would
// warn. The full form puts a word before the number so the two batteries can be told apart.
std::optional<ChipSpec> caseChip(const CameraInfo& c, bool fullForm) {
  if (!c.podBattery) return std::nullopt;
  const int q = *c.podBattery;
  const QString symbol = c.podCharging ? gfx::symbol("bolt.fill") : gfx::symbol("rectangle.portrait.fill");
  const QString text = fullForm ? localized("Kasa %%%lld", q) : percent(q);
  const Tone tone = c.podCharging ? Tone::good : q < 20 ? Tone::bad : Tone::normal;
  return ChipSpec{symbol, text, tone};
}

// Simulation is tested first, so a simulated camera shows the test chip whatever its link or
// status. For a real camera, standby hides even a known link.
std::optional<ChipSpec> linkChip(const CameraInfo& c) {
  if (c.isSimulated) return ChipSpec{gfx::symbol("sparkles"), QStringLiteral("Test"), Tone::accent};
  const bool standby = std::holds_alternative<CameraInfo::Status::Standby>(c.status.value);
  if (c.link == CameraInfo::Link::none || standby) return std::nullopt;
  QString symbol;
  switch (c.link) {
    case CameraInfo::Link::wifi: symbol = gfx::symbol("wifi"); break;
    case CameraInfo::Link::usb: symbol = gfx::symbol("cable.connector"); break;
    case CameraInfo::Link::bluetooth: symbol = gfx::symbol("dot.radiowaves.right"); break;
    case CameraInfo::Link::builtIn: symbol = gfx::symbol("laptopcomputer"); break;
    // Link::none has already returned above the switch.
    case CameraInfo::Link::none: return std::nullopt;
  }
  return ChipSpec{symbol, label(c.link), Tone::normal};
}

ChipSpec overheatingChip() { return {gfx::symbol("flame.fill"), localized("Isınma"), Tone::bad}; }

// Overheating comes before a number, and a number before the coarse heat level. Heat::hot without
// a reading gives no chip.
std::optional<ChipSpec> temperatureChip(const CameraInfo& c) {
  if (c.overheating) return overheatingChip();
  if (!c.temperature) {
    if (!c.heat) return std::nullopt;
    switch (*c.heat) {
      case CameraInfo::Heat::normal: return ChipSpec{gfx::symbol("thermometer.medium"), QStringLiteral("Normal"), Tone::normal};
      case CameraInfo::Heat::cold: return ChipSpec{gfx::symbol("snowflake"), localized("Soğuk"), Tone::warn};
      case CameraInfo::Heat::hot: return std::nullopt;
    }
    return std::nullopt;
  }
  const int t = *c.temperature;
  return ChipSpec{gfx::symbol("thermometer.medium"), QString::number(t) + QChar(0x00B0), t < 75 ? Tone::normal : Tone::warn};
}

// Only the most telling value is shown: a note hides the minutes, and the minutes hide the free
// space.
std::optional<ChipSpec> storageChip(const CameraInfo& c) {
  const QString symbol = gfx::symbol("sdcard.fill");
  if (c.storageNote) return ChipSpec{symbol, *c.storageNote, Tone::bad};
  if (c.recordMinutes) {
    const int m = *c.recordMinutes;
    // Integer division drops the started hour, so 119 stays in minutes while both 120 and 179 read
    // as 2 hours.
    const QString text = m < 120 ? localized("%lld dk", m) : localized("%lld sa", m / 60);
    return ChipSpec{symbol, text, m < 10 ? Tone::warn : Tone::normal};
  }
  if (c.freeGB) {
    const double g = *c.freeGB;
    // From 10 up the fraction is cut off (10.9 gives 10 GB). Below that one decimal is rounded, so
    // 9.96 reads 10.0 GB.
    const QString text = g >= 10 ? QString::number(static_cast<long long>(g)) + QStringLiteral(" GB")
                                 : QString::asprintf("%.1f GB", g);
    return ChipSpec{symbol, text, g < 2 ? Tone::warn : Tone::normal};
  }
  return std::nullopt;
}

QWidget* chipRow(const std::vector<ChipSpec>& chips) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  for (const ChipSpec& chip : chips) layout->addWidget(new InfoChip(chip.symbol, chip.text, chip.tone));
  return row;
}

}  // namespace

// The medium row drops the link, normal temperatures and remaining capacity but keeps the
// overheating and storage note alarms. The minimal row has the batteries alone.
std::vector<ChipSpec> cameraChips(const CameraInfo& c, ChipVariant variant) {
  std::vector<ChipSpec> chips;
  const auto add = [&chips](const std::optional<ChipSpec>& chip) {
    if (chip) chips.push_back(*chip);
  };
  switch (variant) {
    case ChipVariant::full:
      add(linkChip(c));
      add(batteryChip(c));
      add(caseChip(c, true));
      add(temperatureChip(c));
      add(storageChip(c));
      break;
    case ChipVariant::medium:
      if (c.isSimulated) add(ChipSpec{gfx::symbol("sparkles"), QStringLiteral("Sim"), Tone::accent});
      add(batteryChip(c));
      add(caseChip(c, false));
      if (c.overheating) add(overheatingChip());
      if (c.storageNote) add(ChipSpec{gfx::symbol("sdcard.fill"), *c.storageNote, Tone::bad});
      break;
    case ChipVariant::minimal:
      add(batteryChip(c));
      add(caseChip(c, false));
      break;
  }
  return chips;
}

CameraStatusChips::CameraStatusChips(const CameraInfo& camera, QWidget* parent) : FirstFitting(parent) {
  setCamera(camera);
}

// The old rows go first, or they would stay in the choice beside the new ones. The order of adding
// is the order of preference: index 0 is the full row.
void CameraStatusChips::setCamera(const CameraInfo& camera) {
  clearVariants();
  for (ChipVariant v : {ChipVariant::full, ChipVariant::medium, ChipVariant::minimal}) addVariant(chipRow(cameraChips(camera, v)));
}

}  // namespace pellavo
