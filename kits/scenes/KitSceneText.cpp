// Text styles of kit scene layers: readability on a stream (size, contrast,
// fonts, style members the chosen look ignores) and whether a text fits its frame.

#include "kits/scenes/KitScene.h"
#include "kits/scenes/KitSceneParts.h"

#include "engine/text/FontLibrary.h"
#include "engine/textfit/TextFit.h"
#include "support/KitLanguage.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace kitscene {

// Reads the "style" object of layers, warns about text that viewers could not read, and sets a
// text layer's frame to its measured text. parseTextStyle serves plain text, parsePartStyle chat
// and captions; both go through readWeight and readFont, and a member that gives no value leaves
// the default or stays unset while reading goes on. fitTextFrame measures the layer it is given,
// so text and style must be in place before it runs. kitLocalizedText stands apart and picks one
// string from a value that may hold several languages.
bool fontInstalled(const QString& family, TextStyle::Weight weight) {
  return FontLibrary::font(family, weight, 20).has_value();
}

QString missingFontMessage(const QString& family) {
  return QStringLiteral("\"%1\" is not installed on this computer; the system font (Inter) is used instead. Kit "
                        "version 1 does not bundle fonts.")
      .arg(family);
}

}  // namespace kitscene

namespace {

// These names must also be known to enumFromString<TextStyle::Weight>: one that it does not know
// would pass the reader and still come out as no weight.
const QStringList& weightNames() {
  static const QStringList names{"regular", "medium", "semibold", "bold", "heavy"};
  return names;
}

std::optional<TextStyle::Weight> readWeight(KitObject& style) {
  const auto text = style.text(QStringLiteral("weight"), false, weightNames(), 500);
  return text ? enumFromString<TextStyle::Weight>(*text) : std::nullopt;
}

// The font family as written when the studio can draw it; a warning otherwise.
std::optional<QString> readFont(KitObject& style, TextStyle::Weight weight) {
  const auto family = style.text(QStringLiteral("font"), false, std::nullopt, 80);
  if (!family) return std::nullopt;
  // Tested at the weight passed in, since the answer is for a family and weight together.
  if (kitscene::fontInstalled(*family, weight)) return family;
  KitObject::warning(style.report(), style.childPath(QStringLiteral("font")), kitscene::missingFontMessage(*family));
  return std::nullopt;
}

// The three factors add up to 1, so channels from 0 to 1 give a result from 0 (black) to 1
// (white), with green counting most.
double luminance(const RGBA& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// Assumed behind the text when the style gives no "fill". Its luminance is about 0.05, which puts
// white text at about 10.4 : 1.
constexpr RGBA kDarkCard{0.05, 0.05, 0.07, 1};
constexpr RGBA kNearBlack{0.07, 0.07, 0.09, 1};

// Without a color the text is taken as white on a background of luminance up to 0.55 and as near
// black above that. The warning goes to "color" if the style sets one, otherwise to "fill".
// Example: a fill of luminance 0.5 and no color gives 1.05 / 0.55 = 1.9, a warning on "fill".
void checkContrast(KitObject& style, const RGBA& behind, const std::optional<RGBA>& color) {
  const double back = luminance(behind);
  const RGBA text = color ? *color : (back <= 0.55 ? kOpaqueWhite : kNearBlack);
  const double front = luminance(text);
  // The lighter side is on top, so the ratio is at least 1 whichever of the two is the text; the
  // 0.05 keeps the divisor above zero for pure black.
  const double ratio = (std::max(back, front) + 0.05) / (std::min(back, front) + 0.05);
  if (ratio >= 3) return;
  const double shown = std::round(ratio * 10) / 10;
  KitObject::warning(style.report(), style.childPath(color ? QStringLiteral("color") : QStringLiteral("fill")),
                     QStringLiteral("the text and what is behind it are too close in brightness (contrast %1 : 1; at "
                                    "least 3 : 1, better 4.5 : 1): viewers cannot read it on a compressed stream")
                         .arg(kitNumberText(shown)));
}

qint64 pixels(double value) { return static_cast<qint64>(std::round(value)); }

}  // namespace

KitSceneResult::ReadTextStyle KitSceneResult::parseTextStyle(KitObject& layer, double defaultSize) {
  ReadTextStyle out;
  // Set before the early return, so a layer without "style" also gets the caller's size and no
  // shadow.
  out.style.size = defaultSize;
  out.style.shadow = false;
  auto style = layer.object(QStringLiteral("style"), false);
  if (!style) return out;
  if (auto size = style->number(QStringLiteral("size"), false, kKitTextSize.min, kKitTextSize.max)) {
    out.style.size = *size;
    // The size is kept as written; this only warns, and 24 itself passes.
    if (*size < 24)
      KitObject::warning(style->report(), style->childPath(QStringLiteral("size")),
                         QStringLiteral("%1 px is hard to read on a 1080p stream; 28 or more is safer")
                             .arg(kitNumberText(*size)));
  }
  // Has to come before readFont below, which checks the family at this weight.
  if (auto weight = readWeight(*style)) out.style.weight = *weight;
  if (auto color = style->color(QStringLiteral("color"), false)) out.style.color = *color;
  const QStringList aligns{QStringLiteral("leading"), QStringLiteral("center"), QStringLiteral("trailing")};
  if (auto align = style->text(QStringLiteral("align"), false, aligns, 500))
    out.style.align = enumFromString<TextStyle::Align>(*align).value_or(TextStyle::Align::leading);
  const QStringList valigns{QStringLiteral("top"), QStringLiteral("center"), QStringLiteral("bottom")};
  // Vertical alignment borrows the horizontal enum: leading is top and trailing is bottom. The
  // switch in fitTextFrame relies on the same mapping.
  if (auto valign = style->text(QStringLiteral("valign"), false, valigns, 500))
    out.valign = *valign == QLatin1String("top")      ? TextStyle::Align::leading
                 : *valign == QLatin1String("bottom") ? TextStyle::Align::trailing
                                                      : TextStyle::Align::center;
  out.style.font = readFont(*style, out.style.weight);
  out.style.uppercase = style->boolean(QStringLiteral("uppercase")).value_or(false);
  out.style.shadow = style->boolean(QStringLiteral("shadow")).value_or(false);
  out.wrap = style->boolean(QStringLiteral("wrap")).value_or(false);
  if (out.wrap) out.style.fixedWidth = true;
  style->rejectUnknownFields();
  return out;
}

// One reader for two vocabularies: isChat chooses between "nameColor" and "translationColor",
// "border" and "outline", "borderWidth" and "outlineWidth", which share fields in PartStyle.
// lookDrawsNothingBehind comes from the caller: look "clean" for chat, any look but "box" for
// captions.
std::optional<PartStyle> KitSceneResult::parsePartStyle(KitObject& layer, bool isChat, bool lookDrawsNothingBehind) {
  auto style = layer.object(QStringLiteral("style"), false);
  if (!style) return std::nullopt;
  PartStyle out;
  out.font = readFont(*style, TextStyle::Weight::semibold);
  out.weight = readWeight(*style);
  out.color = style->color(QStringLiteral("color"), false);
  out.nameColor = style->color(isChat ? QStringLiteral("nameColor") : QStringLiteral("translationColor"), false);
  out.fill = style->color(QStringLiteral("fill"), false);
  out.border = style->color(isChat ? QStringLiteral("border") : QStringLiteral("outline"), false);
  out.borderWidth =
      style->number(isChat ? QStringLiteral("borderWidth") : QStringLiteral("outlineWidth"), false, 0, 12);
  out.radius = style->number(QStringLiteral("radius"), false, 0, 1);
  out.shadow = style->boolean(QStringLiteral("shadow"));
  out.uppercase = style->boolean(QStringLiteral("uppercase"));
  // Chat only; in a caption style these two are not read and are left for rejectUnknownFields.
  if (isChat) {
    out.spacing = style->number(QStringLiteral("spacing"), false, 0.3, 3);
    const QStringList enters{QStringLiteral("rise"), QStringLiteral("slide"), QStringLiteral("pop")};
    if (auto enter = style->text(QStringLiteral("enter"), false, enters, 500))
      out.enter = enumFromString<PartStyle::Enter>(*enter);
  }

  // The notices below ask what the document contains, not what was read into `out`, so a member
  // whose value was refused is still named as having no effect.
  const QJsonObject& members = style->dict();
  auto has = [&](const char* key) { return members.contains(QLatin1String(key)); };
  auto warnAt = [&](const char* key, const QString& message) {
    KitObject::warning(style->report(), style->childPath(QLatin1String(key)), message);
  };
  // Neither this branch nor the next checks contrast: with no card or strip there is no known
  // color behind the text.
  if (isChat && lookDrawsNothingBehind) {
    const QString ignored =
        QStringLiteral("has no effect with look \"clean\" (no card is drawn); use look \"cards\" or \"bubbles\"");
    if (has("fill")) warnAt("fill", ignored);
    if (has("radius")) warnAt("radius", ignored);
    // One warning covers both members and sits at "border", even if only "borderWidth" was
    // written.
    if (has("border") || has("borderWidth"))
      warnAt("border", QStringLiteral("has no effect with look \"clean\" (no card is drawn)"));
  } else if (!isChat && lookDrawsNothingBehind) {
    const QString ignored = QStringLiteral("has no effect with this look (no strip is drawn); use look \"box\"");
    if (has("fill")) warnAt("fill", ignored);
    if (has("radius")) warnAt("radius", ignored);
  } else if (!isChat) {
    if (has("outline") || has("outlineWidth"))
      warnAt("outline", QStringLiteral("has no effect with look \"box\" (the strip carries the text); use look "
                                       "\"clean\" or \"highlight\""));
    checkContrast(*style, out.fill.value_or(kDarkCard), out.color);
  } else {
    // Bubbles are white unless filled, the other looks dark. White text on unfilled bubbles
    // therefore gives 1.05 / 1.05, a contrast of 1 : 1, and a warning.
    const bool bubbles = layer.dict().value(QStringLiteral("look")).toString() == QLatin1String("bubbles");
    checkContrast(*style, out.fill.value_or(bubbles ? kOpaqueWhite : kDarkCard), out.color);
  }
  style->rejectUnknownFields();
  // A style that changes nothing is returned like a missing one.
  if (out.isDefault()) return std::nullopt;
  return out;
}

// The frame arguments describe the frame to fit into; layer.frame is replaced by the measured box,
// moved vertically by valign. If nothing can be measured, the layer stays as it was.
void KitSceneResult::fitTextFrame(Layer& layer, TextStyle::Align valign, bool wrap, const QString& layerPath,
                                  KitReport& report, double frameY, double frameWidth, double frameHeight) {
  const std::optional<NRect> box = TextFit::fittedFrame(layer);
  if (!box) return;
  const qint64 textWidth = pixels(1920 * box->w), frameWidthPx = pixels(1920 * frameWidth);
  const qint64 textHeight = pixels(1080 * box->h), frameHeightPx = pixels(1080 * frameHeight);
  // The slack absorbs small measuring differences: a frame of width 0.25 (480 px) allows up to
  // 0.257, about 493 px. Wrapped text is exempt here, but its height is still checked below.
  if (!wrap && box->w > frameWidth * 1.02 + 0.002)
    KitObject::warning(report, layerPath,
                       QStringLiteral("the text is %1 px wide but its frame is %2 px: it overflows the frame. Lower "
                                      "style.size, shorten the text, widen the frame, or set style.wrap to true.")
                           .arg(textWidth)
                           .arg(frameWidthPx));
  if (box->h > frameHeight * 1.08 + 0.004)
    KitObject::warning(report, layerPath,
                       QStringLiteral("the text needs %1 px of height but its frame is %2 px: it overflows the frame.")
                           .arg(textHeight)
                           .arg(frameHeightPx));
  NRect frame{box->x, box->y, box->w, box->h};
  // With frameY 0.4, frameHeight 0.2 and a box 0.1 high, center gives 0.45 and bottom 0.5. Text
  // higher than its frame spills equally at both ends when centered, and upwards when set to the
  // bottom.
  switch (valign) {
    case TextStyle::Align::leading: frame.y = box->y; break;
    case TextStyle::Align::center: frame.y = frameY + (frameHeight - box->h) * 0.5; break;
    case TextStyle::Align::trailing: frame.y = frameY + frameHeight - box->h; break;
  }
  layer.frame = frame;
}

// A plain string serves every language. In an object the wanted language is tried first, then
// "tr", then "en": with "de" wanted, {"en": "Hi"} gives "Hi". An empty string counts as found; an
// object with none of these as a string gives nothing.
std::optional<QString> kitLocalizedText(const QJsonValue& value, const std::optional<QString>& language) {
  if (value.isString()) return value.toString();
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QString wanted = language.value_or(kitLanguage());
  for (const QString& key : {wanted, QStringLiteral("tr"), QStringLiteral("en")})
    if (const QJsonValue member = object.value(key); member.isString()) return member.toString();
  return std::nullopt;
}

}  // namespace pellavo
