/*
 * Checks the chips as plain data first, then the widget that chooses between the rows. The battery
 * test walks the limits of symbol and tone, and the variant table compares the full, medium and
 * minimal lists for one change to a camera at a time. The last test fills in all five subjects,
 * checks their order, and narrows a real row until it falls back to the smallest variant.
 * ChipSpec's equality covers symbol, text and tone, so a difference in one of them fails a case.
 */
#include "studio/widgets/cameras/CameraStatusChips.h"

#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace pellavo;
using Tone = InfoChip::Tone;

namespace {

// Checks in the source language, whatever the machine's.
struct TurkishTexts {
  // Read before the constructor body changes the language, so the destructor restores what was set
  // before the test.
  QString was = runningLanguage();
  TurkishTexts() { forTesting::setRunningLanguage(QStringLiteral("tr")); }
  ~TurkishTexts() { forTesting::setRunningLanguage(was); }
};

ChipSpec chip(const char* symbol, const QString& text, Tone tone) { return {QString::fromLatin1(symbol), text, tone}; }

}  // namespace

TEST(CameraStatusChips, BatteryLevelsAndTones) {
  struct Case { int battery; bool charging; const char* symbol; Tone tone; };
  // The values sit in pairs on both sides of a limit: 19 and 20 for bad to warn, 34 and 35 for
  // warn to normal, 35 and 36, 60 and 61, 85 and 86 for the symbol. The last two show that
  // charging ignores the level.
  const Case cases[] = {
      {15, false, "battery.0", Tone::bad},     {19, false, "battery.25", Tone::bad},
      {20, false, "battery.25", Tone::warn},   {34, false, "battery.25", Tone::warn},
      {35, false, "battery.25", Tone::normal}, {36, false, "battery.50", Tone::normal},
      {60, false, "battery.50", Tone::normal}, {61, false, "battery.75", Tone::normal},
      {85, false, "battery.75", Tone::normal}, {86, false, "battery.100", Tone::normal},
      {100, true, "bolt.fill", Tone::good},    {5, true, "bolt.fill", Tone::good},
  };
  for (const Case& c : cases) {
    CameraInfo camera;
    camera.battery = c.battery;
    camera.charging = c.charging;
    // The minimal variant holds nothing but batteries and no case battery is set, so the list must
    // be exactly this one chip.
    EXPECT_EQ(cameraChips(camera, ChipVariant::minimal),
              std::vector<ChipSpec>{chip(c.symbol, QString::number(c.battery) + QLatin1Char('%'), c.tone)})
        << c.battery;
  }
}

TEST(CameraStatusChips, VariantTable) {
  // The expected texts below are the Turkish ones, such as Kasa, dk and sa, so the language must
  // be set before a chip is made.
  TurkishTexts turkish;
  // Made once outside the table; the standby case is the one setter that captures, and it takes
  // this by reference.
  const auto standby = CameraInfo::Status::standby(QStringLiteral("Uyku"));
  // set changes a default camera, and the three lists are what each variant must then give. An
  // empty list means that the variant shows no chip at all.
  struct Case {
    const char* name;
    std::function<void(CameraInfo&)> set;
    std::vector<ChipSpec> full, medium, minimal;
  };
  // Some cases set two values to prove which one wins: simulation over a USB link, overheating
  // over 80 degrees, a storage note over 50 minutes. Others stand on a limit: 74 and 75 degrees,
  // 119 and 120 minutes. The medium list is often empty where the full one is not, because links,
  // plain temperatures and remaining capacity are left out there.
  const Case cases[] = {
      {"nothing known", [](CameraInfo&) {}, {}, {}, {}},
      {"simulated, never a link chip",
       [](CameraInfo& c) { c.isSimulated = true; c.link = CameraInfo::Link::usb; c.status = CameraInfo::Status::live(); },
       {chip("sparkles", "Test", Tone::accent)}, {chip("sparkles", "Sim", Tone::accent)}, {}},
      {"standby hides a known link",
       [&](CameraInfo& c) { c.link = CameraInfo::Link::wifi; c.status = standby; }, {}, {}, {}},
      {"live link",
       [](CameraInfo& c) { c.link = CameraInfo::Link::bluetooth; c.status = CameraInfo::Status::live(); },
       {chip("dot.radiowaves.right", "Bluetooth", Tone::normal)}, {}, {}},
      {"built-in",
       [](CameraInfo& c) { c.link = CameraInfo::Link::builtIn; c.status = CameraInfo::Status::connecting(); },
       {chip("laptopcomputer", "Dahili", Tone::normal)}, {}, {}},
      {"case battery, no warning level",
       [](CameraInfo& c) { c.podBattery = 25; },
       {chip("rectangle.portrait.fill", "Kasa %25", Tone::normal)}, {chip("rectangle.portrait.fill", "%25", Tone::normal)},
       {chip("rectangle.portrait.fill", "%25", Tone::normal)}},
      {"case low", [](CameraInfo& c) { c.podBattery = 19; },
       {chip("rectangle.portrait.fill", "Kasa %19", Tone::bad)}, {chip("rectangle.portrait.fill", "%19", Tone::bad)},
       {chip("rectangle.portrait.fill", "%19", Tone::bad)}},
      {"case charging", [](CameraInfo& c) { c.podBattery = 50; c.podCharging = true; },
       {chip("bolt.fill", "Kasa %50", Tone::good)}, {chip("bolt.fill", "%50", Tone::good)}, {chip("bolt.fill", "%50", Tone::good)}},
      {"overheating beats the temperature", [](CameraInfo& c) { c.overheating = true; c.temperature = 80; },
       {chip("flame.fill", "Isınma", Tone::bad)}, {chip("flame.fill", "Isınma", Tone::bad)}, {}},
      {"temperature 74", [](CameraInfo& c) { c.temperature = 74; },
       {chip("thermometer.medium", QStringLiteral("74°"), Tone::normal)}, {}, {}},
      {"temperature 75", [](CameraInfo& c) { c.temperature = 75; },
       {chip("thermometer.medium", QStringLiteral("75°"), Tone::warn)}, {}, {}},
      {"hot without a reading", [](CameraInfo& c) { c.heat = CameraInfo::Heat::hot; }, {}, {}, {}},
      {"cold", [](CameraInfo& c) { c.heat = CameraInfo::Heat::cold; }, {chip("snowflake", "Soğuk", Tone::warn)}, {}, {}},
      {"normal heat", [](CameraInfo& c) { c.heat = CameraInfo::Heat::normal; },
       {chip("thermometer.medium", "Normal", Tone::normal)}, {}, {}},
      {"storage note", [](CameraInfo& c) { c.storageNote = QStringLiteral("Kart yok"); c.recordMinutes = 50; },
       {chip("sdcard.fill", "Kart yok", Tone::bad)}, {chip("sdcard.fill", "Kart yok", Tone::bad)}, {}},
      {"119 minutes", [](CameraInfo& c) { c.recordMinutes = 119; }, {chip("sdcard.fill", "119 dk", Tone::normal)}, {}, {}},
      {"120 minutes", [](CameraInfo& c) { c.recordMinutes = 120; }, {chip("sdcard.fill", "2 sa", Tone::normal)}, {}, {}},
      {"179 minutes", [](CameraInfo& c) { c.recordMinutes = 179; }, {chip("sdcard.fill", "2 sa", Tone::normal)}, {}, {}},
      {"9 minutes", [](CameraInfo& c) { c.recordMinutes = 9; }, {chip("sdcard.fill", "9 dk", Tone::warn)}, {}, {}},
      {"9.96 GB", [](CameraInfo& c) { c.freeGB = 9.96; }, {chip("sdcard.fill", "10.0 GB", Tone::normal)}, {}, {}},
      {"10.9 GB", [](CameraInfo& c) { c.freeGB = 10.9; }, {chip("sdcard.fill", "10 GB", Tone::normal)}, {}, {}},
      {"1.5 GB", [](CameraInfo& c) { c.freeGB = 1.5; }, {chip("sdcard.fill", "1.5 GB", Tone::warn)}, {}, {}},
  };
  for (const Case& c : cases) {
    // A new camera for each case, so a value set by one setter can't reach the next.
    CameraInfo camera;
    c.set(camera);
    EXPECT_EQ(cameraChips(camera, ChipVariant::full), c.full) << c.name;
    EXPECT_EQ(cameraChips(camera, ChipVariant::medium), c.medium) << c.name;
    EXPECT_EQ(cameraChips(camera, ChipVariant::minimal), c.minimal) << c.name;
  }
}

TEST(CameraStatusChips, FullRowOrderAndFitToWidth) {
  TurkishTexts turkish;
  CameraInfo camera;
  // Standby would hide the link chip and leave four instead of five.
  camera.status = CameraInfo::Status::live();
  camera.link = CameraInfo::Link::wifi;
  camera.battery = 80;
  camera.podBattery = 60;
  camera.temperature = 41;
  // 200 minutes is 3 hours and 20 minutes; the text keeps the whole hours only.
  camera.recordMinutes = 200;
  const auto full = cameraChips(camera, ChipVariant::full);
  // Stops the test here when the count is wrong, since the lines below index up to 4.
  ASSERT_EQ(full.size(), 5u);
  EXPECT_EQ(full[0].text, QStringLiteral("Wi-Fi"));
  EXPECT_EQ(full[1].text, QStringLiteral("%80"));
  EXPECT_EQ(full[2].text, QStringLiteral("Kasa %60"));
  EXPECT_EQ(full[3].text, QStringLiteral("41°"));
  EXPECT_EQ(full[4].text, QStringLiteral("3 sa"));

  CameraStatusChips row(camera);
  // Exactly the hinted width still holds the full row, so the limit itself counts as fitting.
  row.resize(row.sizeHint().width(), row.sizeHint().height());
  EXPECT_EQ(row.shownIndex(), 0);
  // One pixel less is enough to move on to the medium row.
  row.resize(row.sizeHint().width() - 1, row.sizeHint().height());
  EXPECT_EQ(row.shownIndex(), 1);
  // Even a row too narrow for the minimal variant shows it.
  row.resize(10, row.sizeHint().height());
  EXPECT_EQ(row.shownIndex(), 2);
}
