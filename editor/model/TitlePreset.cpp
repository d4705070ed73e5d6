/*
 * Turns a preset into a title item by way of one table of fixed values. The table is indexed by
 * the enum's number, and its names serve both as the text stored in an item and as the text a
 * preset is read back from. Labels and default texts go through the translation lookup at every
 * call, so the table holds only their source strings. New titles copy their row, then add a fresh
 * id, the caller's anchor and time, and a width that depends on the picture's orientation.
 */
#include "editor/model/TitlePreset.h"

#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

namespace {

struct Shape {
  const char* name;
  const char* label;
  const char* text;
  double length;
  double size;
  TextStyle::Weight weight;
  RGBA color;
  TextStyle::Align align;
  bool shadow;
  bool upper;
  double x, y, width;
  std::optional<RGBA> background;
  const char* motion;
  double motionTime;
  double portraitWidth;
};

// Rows must stand in the order of the enum, since the preset's number is the index and nothing
// checks it: lowerThird is 1 and takes the second row.
const Shape& shape(TitlePreset preset) {
  using W = TextStyle::Weight;
  using A = TextStyle::Align;
  static const Shape shapes[] = {
      {"title", "Başlık", "Başlık", 4, 110, W::bold, kOpaqueWhite, A::center, true, false, 0.5, 0.5, 0.86,
       std::nullopt, "fade", 0.5, 0.98},
      {"lowerThird", "Alt Bant", "Ad Soyad", 5, 46, W::semibold, kOpaqueWhite, A::leading, false, false, 0.06, 0.82,
       0.62, RGBA{0, 0, 0, 0.62}, "left", 0.5, 0.74},
      {"subtitle", "Altyazı", "Altyazı metni", 3, 40, W::medium, kOpaqueWhite, A::center, false, false, 0.5, 0.88,
       0.8, RGBA{0, 0, 0, 0.55}, "fade", 0.25, 0.92},
      {"statement", "Büyük Yazı", "Büyük yazı", 3, 170, W::heavy, kOpaqueWhite, A::center, true, true, 0.5, 0.5, 0.9,
       std::nullopt, "grow", 0.5, 1.02},
      {"tag", "Etiket", "Etiket", 4, 34, W::semibold, RGBA{0.07, 0.07, 0.08, 1}, A::leading, false, false, 0.05,
       0.09, 0.42, RGBA{1, 1, 1, 0.92}, "down", 0.5, 0.54},
  };
  return shapes[size_t(preset)];
}

}  // namespace

QString toString(TitlePreset preset) { return QString::fromLatin1(shape(preset).name); }

// Matches the exact stored name, case included; any other text, the empty one too, gives no
// preset.
std::optional<TitlePreset> titlePresetFromString(const QString& text) {
  for (TitlePreset p : kTitlePresets)
    if (text == QLatin1String(shape(p).name)) return p;
  return std::nullopt;
}

QString titlePresetLabel(TitlePreset preset) { return localized(shape(preset).label); }
QString titlePresetDefaultText(TitlePreset preset) { return localized(shape(preset).text); }

EditorEdit::TitleItem makeTitle(TitlePreset preset, const std::optional<QUuid>& anchor, double at, QSize output) {
  const Shape& s = shape(preset);
  EditorEdit::TitleItem t;
  t.id = QUuid::createUuid();
  t.text = titlePresetDefaultText(preset);
  t.preset = toString(preset);
  t.style.size = s.size;
  t.style.weight = s.weight;
  t.style.color = s.color;
  t.style.align = s.align;
  t.style.shadow = s.shadow;
  t.style.uppercase = s.upper;
  t.x = s.x;
  t.y = s.y;
  // Only a picture taller than wide takes the portrait width, so a square one keeps the normal
  // width. The cap cuts title from 0.98 and statement from 1.02 to 0.92, while lowerThird keeps
  // its 0.74.
  t.width = output.height() > output.width() ? std::min(s.portraitWidth, 0.92) : s.width;
  t.background = s.background;
  t.anchor = anchor;
  t.at = at;
  t.length = s.length;
  t.motion = QString::fromLatin1(s.motion);
  t.motionTime = s.motionTime;
  return t;
}

}  // namespace pellavo

namespace pellavo {

QString captionPresetTitle(EditorEdit::CaptionStyle::Preset preset) {
  switch (preset) {
    case EditorEdit::CaptionStyle::Preset::classic: return localized("Klasik");
    case EditorEdit::CaptionStyle::Preset::bold: return localized("Vurgulu");
    case EditorEdit::CaptionStyle::Preset::clean: return localized("Sade");
    case EditorEdit::CaptionStyle::Preset::box: return localized("Kutulu");
  }
  // Reached only by a value outside the four cases, which then reads as classic.
  return localized("Klasik");
}

}  // namespace pellavo
