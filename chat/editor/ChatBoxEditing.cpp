/*
 * Applies the settings panel's edits to a ChatBox and reads the box back as values for the
 * controls. lookValues builds one map from the box, the kitcontrol functions read and change
 * single entries of it, and setLookValues puts the whole map back. A setting at its default is
 * kept as a missing entry, so the write functions return none for it and write then removes the
 * entry. Older fields of the box are folded in on reading, with the newer values winning over
 * them.
 */
#include "chat/editor/ChatBoxEditing.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
const QString kBackground = QStringLiteral("background");
const QString kIcons = QStringLiteral("icons");
}  // namespace

void togglePlatform(ChatBox& box, Platform platform) {
  // An empty list means every platform, yet toggling starts from an empty set: choosing Twitch on
  // such a box leaves Twitch alone.
  QSet<QString> set(box.platforms.begin(), box.platforms.end());
  const QString id = toString(platform);
  if (set.contains(id))
    set.remove(id);
  else
    set.insert(id);
  // QSet has no order of its own, so this array fixes the stored one: adding Twitch to YouTube and
  // Kick gives YouTube, Twitch, Kick.
  const Platform order[] = {Platform::youtube, Platform::twitch, Platform::kick, Platform::x};
  std::vector<QString> out;
  for (Platform p : order)
    if (set.contains(toString(p))) out.push_back(toString(p));
  if (out.size() == 4) out.clear();
  box.platforms = out;
}

void chooseLook(ChatBox& box, const QString& lookID) {
  for (const ChatBox::Look look : {ChatBox::Look::cards, ChatBox::Look::bubbles, ChatBox::Look::clean}) {
    // A fresh box with only its look set yields the id of that built-in look, whatever the edited
    // box holds.
    ChatBox builtin;
    builtin.look = look;
    if (builtin.lookPackID() == lookID) {
      box.look = look;
      box.pack.reset();
      return;
    }
  }
  // An id that matches no built-in look is stored without a check, and look keeps its earlier
  // value.
  box.pack = lookID;
}

namespace {

QString colorText(const RGBA& c) {
  // Channels outside 0 to 1 are clamped after rounding: 0.5 becomes 128 and 1.2 becomes 255. Alpha
  // is not written.
  auto byte = [](double v) { return std::clamp(int(std::lround(v * 255)), 0, 255); };
  return QString::asprintf("#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
}

// The older part style of a box as look values.
KitValues partStyleValues(const PartStyle& style) {
  KitValues v;
  if (style.font) v.insert(QStringLiteral("font"), KitValue::text(*style.font));
  if (style.weight) v.insert(QStringLiteral("weight"), KitValue::number(double(int(*style.weight))));
  if (style.color) v.insert(QStringLiteral("color"), KitValue::text(colorText(*style.color)));
  // A name colour brings a second entry, names as 1, along with the colour itself.
  if (style.nameColor) {
    v.insert(QStringLiteral("namecolor"), KitValue::text(colorText(*style.nameColor)));
    v.insert(QStringLiteral("names"), KitValue::number(1));
  }
  if (style.fill) v.insert(QStringLiteral("fill"), KitValue::text(colorText(*style.fill)));
  if (style.border) v.insert(QStringLiteral("border"), KitValue::text(colorText(*style.border)));
  if (style.borderWidth) v.insert(QStringLiteral("borderwidth"), KitValue::number(*style.borderWidth));
  if (style.radius) v.insert(QStringLiteral("radius"), KitValue::number(*style.radius));
  if (style.shadow) v.insert(QStringLiteral("shadow"), KitValue::flag(*style.shadow));
  if (style.spacing) v.insert(QStringLiteral("spacing"), KitValue::number(*style.spacing));
  if (style.uppercase) v.insert(QStringLiteral("uppercase"), KitValue::flag(*style.uppercase));
  if (style.enter) v.insert(QStringLiteral("enter"), KitValue::number(double(int(*style.enter))));
  return v;
}

}  // namespace

KitValues lookValues(const ChatBox& box, const ChatLookItem& look) {
  KitValues merged = box.style ? partStyleValues(*box.style) : KitValues{};
  // Runs after the part style so that a value under the same id replaces the older one.
  if (box.values)
    for (auto it = box.values->constBegin(); it != box.values->constEnd(); ++it) merged.insert(it.key(), it.value());
  KitValues out;
  // Only ids the look declares pass, so values left from another look do not reach this one's
  // controls.
  for (const auto& setting : look.settings)
    if (merged.contains(setting.id)) out.insert(setting.id, merged.value(setting.id));
  // Asks the box's own values and not only out: a background stored there wins over the older
  // field even when this look declares no such setting.
  const bool valuesHaveBackground = box.values && box.values->contains(kBackground);
  // 0.8 is the older field's default and counts as not set. Any other value is added even if the
  // look has no background setting, since this goes past the filter above.
  if (box.background != 0.8 && !valuesHaveBackground && !out.contains(kBackground))
    out.insert(kBackground, KitValue::number(box.background));
  const bool valuesHaveIcons = box.values && box.values->contains(kIcons);
  // Icons are on by default, so only false carries information.
  if (!box.icons && !valuesHaveIcons && !out.contains(kIcons)) out.insert(kIcons, KitValue::flag(false));
  return out;
}

void setLookValues(ChatBox& box, const KitValues& values) {
  // An empty map is kept as no map at all, so a box without changed values has a single form.
  if (values.isEmpty())
    box.values.reset();
  else
    box.values = values;
  // 0.8 is what lookValues reads as not set, so after this the older field no longer adds a
  // background of its own.
  if (values.contains(kBackground) || !box.values) box.background = 0.8;
  if (values.contains(kIcons) || !box.values) box.icons = true;
}

void resetLookValues(ChatBox& box) {
  box.values.reset();
  // The part style has to go as well, or lookValues would bring its values back.
  box.style.reset();
  box.background = 0.8;
  box.icons = true;
}

namespace kitcontrol {

namespace {
// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// A stored number, a stored switch as 1 or 0, else the fallback.
double storedNumber(const std::optional<KitValue>& s, double fallback) {
  if (s) {
    if (const auto* n = std::get_if<double>(&s->value)) return *n;
    if (const auto* b = std::get_if<bool>(&s->value)) return *b ? 1 : 0;
  }
  // Reached with nothing stored and also with stored text, which has no reading as a number.
  return fallback;
}
}  // namespace

std::optional<KitValue> stored(const KitValues& values, const ChatLookSetting& setting) {
  if (auto it = values.constFind(setting.id); it != values.constEnd()) return *it;
  return std::nullopt;
}

void write(KitValues& values, const ChatLookSetting& setting, const std::optional<KitValue>& value) {
  if (value)
    values.insert(setting.id, *value);
  else
    values.remove(setting.id);
}

double sliderValue(const std::optional<KitValue>& s, const ChatLookSetting& setting) {
  // The default is clamped like a stored value. std::clamp needs min to be no greater than max.
  return std::clamp(storedNumber(s, setting.number), setting.min, setting.max);
}

std::optional<KitValue> sliderWrite(double value, const ChatLookSetting& setting) {
  // The tolerance lets a slider moved back to its default count as there despite small rounding
  // errors. The value is stored unclamped; sliderValue clamps on reading.
  if (std::abs(value - setting.number) < 0.00001) return std::nullopt;
  return KitValue::number(value);
}

std::optional<int> choicePosition(const std::optional<KitValue>& s, const ChatLookSetting& setting) {
  // Rounding comes before the range check: with three options 2.4 gives position 2, while 2.5
  // rounds to 3 and gives none.
  const double position = roundHalfAway(storedNumber(s, setting.number));
  if (position < 0 || position >= double(setting.options.size())) return std::nullopt;
  return int(position);
}

std::optional<KitValue> choiceWrite(int position, const ChatLookSetting& setting) {
  if (double(position) == setting.number) return std::nullopt;
  return KitValue::number(position);
}

QString textValue(const std::optional<KitValue>& s, const ChatLookSetting& setting) {
  if (s)
    if (const auto* t = std::get_if<QString>(&s->value)) return *t;
  return setting.string;
}

std::optional<KitValue> textWrite(const QString& typed, const ChatLookSetting& setting) {
  // The setting's max serves as a length here, in UTF-16 units. Cutting comes before the
  // comparison, so text that equals the default once cut stores nothing.
  const QString cut = typed.left(std::max(0, int(setting.max)));
  if (cut == setting.string) return std::nullopt;
  return KitValue::text(cut);
}

QColor colorValue(const std::optional<KitValue>& s, const ChatLookSetting& setting) {
  QString text = setting.color;
  if (s)
    if (const auto* t = std::get_if<QString>(&s->value)) text = *t;
  static const QRegularExpression hex(QStringLiteral("^#?[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"));
  // Text that is not a hex colour gives white, also when it is the setting's own default.
  if (!hex.match(text).hasMatch()) return Qt::white;
  const QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
  // Reads the first six digits only, so an alpha pair is accepted but ignored: "#3366CC80" gives
  // 51, 102, 204.
  const uint v = digits.left(6).toUInt(nullptr, 16);
  return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::optional<KitValue> colorWrite(const QColor& color, const ChatLookSetting& setting) {
  auto byte = [](double c) { return int(roundHalfAway(c * 255)); };
  const QString text = QString::asprintf("#%02X%02X%02X", byte(color.redF()), byte(color.greenF()), byte(color.blueF()));
  // The comparison is between texts, with the new one always as # and six capital digits.
  if (text == setting.color) return std::nullopt;
  return KitValue::text(text);
}

bool toggleValue(const std::optional<KitValue>& s, const ChatLookSetting& setting) {
  if (s) {
    if (const auto* b = std::get_if<bool>(&s->value)) return *b;
    // A stored number is on only above one half, so exactly 0.5 is off. The default below and
    // toggleWrite use the same limit, which keeps reading and writing in agreement.
    if (const auto* n = std::get_if<double>(&s->value)) return *n > 0.5;
  }
  return setting.number > 0.5;
}

std::optional<KitValue> toggleWrite(bool on, const ChatLookSetting& setting) {
  if (on == (setting.number > 0.5)) return std::nullopt;
  return KitValue::flag(on);
}

}  // namespace kitcontrol

}  // namespace pellavo
