// Kit documents come from the outside agent and from packages: the field
// readers and the settings reader take any JSON. Every reading must end with
// findings, never a crash, and the settings read must give sixteen finite
// numbers and moment modifiers for any stored values.

#include "kits/library/KitSetting.h"
#include "kits/library/MomentMods.h"
#include "support/JsonFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// fontconfig keeps a few hundred bytes from its first use until FcFini: the
// font check runs once before fuzzing and the library is closed at exit, so
// the leak checker sees only what the readers themselves keep.
extern "C" void FcFini(void);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)pellavo::matchFont(QStringLiteral("Inter-Bold"));
  (void)pellavo::matchFont(QStringLiteral("NoSuchFont"));
  std::atexit(FcFini);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json || !json->isObject()) return 0;
  const QJsonObject doc = json->toObject();
  using pellavo::KitSetting;
  pellavo::KitSetting::Moment moment;
  moment.tracks = {"zoom", "flash", "fx", "tint"};
  moment.emitters = 2;
  moment.sprites = 1;
  moment.hasText = moment.hasTint = moment.hasVoice = true;
  for (bool asMoment : {false, true}) {
    auto report = std::make_shared<pellavo::KitReport>();
    pellavo::KitObject top(doc, QString(), report);
    const auto settings = KitSetting::validate(
        top, asMoment ? std::optional(moment) : std::nullopt,
        asMoment ? KitSetting::Limits::moment() : KitSetting::Limits::interaction());
    top.text("name", false, std::nullopt, 60);
    top.strings("tags", std::nullopt, 8, 24);
    top.color("color", false);
    top.rejectUnknownFields();
    (void)report->summary();
    const QJsonObject values = doc.value("values").toObject();
    const auto set = KitSetting::shaderValues(settings, values);
    for (float v : set)
      if (!std::isfinite(v)) std::abort();
    (void)KitSetting::textValue(settings, values);
    (void)KitSetting::summary(settings);
    (void)KitSetting::variations(settings);
    (void)pellavo::MomentMods::make(settings, std::vector<float>(set.begin(), set.end()));
  }
  return 0;
}
