/*
 * Checks the settings a kit item declares and combines them with the user's stored values into a
 * shader's number block, a text to draw or a plain value map. validate reads the declarations,
 * reports problems as it goes and gives each setting its place in a block of 16 numbers;
 * shaderValues and summary rely on those places, so they need the settings as validate made them.
 * When values are resolved, a stored one of the wrong type gives way to the setting's default
 * instead of failing. Two further functions make sample values that differ from the defaults and
 * label them.
 */
#include "kits/library/KitSetting.h"

#include "engine/model/values/Graphemes.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// Counts line feed through carriage return, the next-line character and Unicode's line and
// paragraph separators, not just "\n".
bool isLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool hasLineBreak(const QString& text) { return std::any_of(text.begin(), text.end(), isLineBreak); }

// Every user-perceived character that starts with a line break becomes one
// space (so "\r\n" is one space too).
QString breaksAsSpaces(const QString& text) {
  QString out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype at = 0;
  for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
    // Only the first unit of each character is tested. In "a\r\nb" the boundaries fall at 1, 3 and
    // 4, so the pieces are "a", one space and "b".
    if (next > at) out += isLineBreak(text[at]) ? QString(QLatin1Char(' ')) : text.mid(at, next - at);
    at = next;
  }
  return out;
}

// Numbers come from documents: one beyond int (or not a number) must not be
// converted as it is, which is undefined; the callers clamp the result.
int roundedIndex(double v) {
  // clamp would let NaN through unchanged, so it is caught first. 1e300 becomes 1000000000, which
  // still fits an int, and 1.5 becomes 2.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::round(std::clamp(v, -1e9, 1e9)));
}

// The alpha is dropped and each channel is clamped, then padded to two digits: 1, 0.5 and 0 give
// 255, 128 and 0, so "#FF8000".
QString hexOf(const RGBA& c) {
  auto byte = [](double v) { return static_cast<int>(std::round(std::clamp(v, 0.0, 1.0) * 255)); };
  return QStringLiteral("#%1%2%3")
      .arg(byte(c.r), 2, 16, QLatin1Char('0'))
      .arg(byte(c.g), 2, 16, QLatin1Char('0'))
      .arg(byte(c.b), 2, 16, QLatin1Char('0'))
      .toUpper();
}

// Gives nothing for a missing value, a text or a bool, so the caller takes the setting's default;
// "3" as text is not converted.
std::optional<double> storedNumber(const QJsonObject& values, const QString& id) {
  const QJsonValue v = values.value(id);
  if (!v.isDouble() || !std::isfinite(v.toDouble())) return std::nullopt;
  return v.toDouble();
}

// Reports each problem and carries on, so one pass can find several. The setting is filled in even
// when errors were reported.
void readText(KitObject& o, KitSetting& s, const KitSetting::Limits& limits, int textSettingsBefore) {
  KitReport& report = o.report();
  if (!limits.allowText)
    KitObject::error(report, o.childPath("type"), QStringLiteral("a text setting is only for transitions and interactions"));
  // The count leaves out the current setting: with a maximum of 1, the second text setting arrives
  // with 1 before it and is refused.
  if (textSettingsBefore >= limits.maxTextSettings)
    KitObject::error(report, o.childPath("type"),
                     limits.maxTextSettings == 1 ? QStringLiteral("one text setting per item")
                                                 : QStringLiteral("at most %1 text settings").arg(limits.maxTextSettings));
  KitSetting::Text text;
  s.lines = o.boolean("lines").value_or(false);
  int limit = limits.singleLineLimit;
  // A multiLineLimit of 0 means the item takes no multi-line text at all.
  if (s.lines && limits.multiLineLimit == 0) {
    KitObject::error(report, o.childPath("lines"), QStringLiteral("multi-line text is only for interactions"));
    limit = 1;
  } else if (s.lines) {
    limit = std::max(limits.multiLineLimit, 1);
  }
  // A fraction is cut, so 12.9 becomes 12. Without the key, the default of Text stands.
  if (auto max = o.number("max", false, 1, limit)) text.max = static_cast<int>(std::trunc(*max));
  // Looked up in the raw object because the value_or below makes a missing default and an empty
  // one look the same, and only the missing one is an error.
  const QJsonValue given = o.dict().value("default");
  if (given.isUndefined() || given.isNull())
    KitObject::error(report, o.childPath("default"),
                     QStringLiteral("required: the text shown until the user types their own (\"\" for none)"));
  s.string = o.text("default", false, std::nullopt, text.max).value_or(QString());
  if (!s.lines && hasLineBreak(s.string))
    KitObject::error(report, o.childPath("default"),
                     QStringLiteral("one line; no line breaks (\"lines\": true for several lines)"));
  if (auto font = o.text("font", false, std::nullopt, 80)) {
    text.font = *font;
    const FontMatch match = matchFont(*font);
    // Either the PostScript name or the family may match, in any letter case. When neither does,
    // another font was substituted; that is only a warning, and the setting keeps the name as
    // given.
    if (match.postScriptName.compare(*font, Qt::CaseInsensitive) != 0 &&
        match.family.compare(*font, Qt::CaseInsensitive) != 0)
      KitObject::warning(report, o.childPath("font"),
                         QStringLiteral("\"%1\" is not installed on this computer; %2 is used instead. Fonts the studio "
                                        "installs are safe (Inter-Bold, DejaVuSans-Bold, NotoSans-Bold)")
                             .arg(*font, match.postScriptName));
  }
  text.size = o.number("size", false, 0.02, 0.3).value_or(0.06);
  text.sceneWhenEmpty =
      o.text("empty", false, QStringList{"none", "scene"}, 5).value_or(QStringLiteral("none")) == QLatin1String("scene");
  text.upper = o.boolean("upper").value_or(false);
  s.kind = text;
}

}  // namespace

// A setting with errors is still added, so later ones are checked against it and take their proper
// slots. The caller therefore has to look at the report before it uses the result. An absent or
// empty list gives no settings.
std::vector<KitSetting> KitSetting::validate(KitObject& object, const std::optional<Moment>& moment,
                                             const Limits& limits) {
  auto list = object.objects("settings", false, limits.maxSettings);
  if (!list || list->empty()) return {};
  static const QRegularExpression idPattern(QStringLiteral("^[a-z][a-z0-9_]{0,19}$"));
  std::vector<KitSetting> out;
  int total = 0;
  for (KitObject& o : *list) {
    KitReport& report = o.report();
    KitSetting s;
    s.id = o.text("id", true, std::nullopt, 20).value_or(QString());
    if (!idPattern.match(s.id).hasMatch())
      KitObject::error(report, o.childPath("id"),
                       QStringLiteral("lowercase letters, digits and _ (1 to 20 characters, starting with a letter)"));
    // Stored values are looked up by id, so two settings sharing one would read the same value.
    // Two settings that both lack an id also meet here, as empty texts.
    if (std::any_of(out.begin(), out.end(), [&](const KitSetting& e) { return e.id == s.id; }))
      KitObject::error(report, o.childPath("id"), QStringLiteral("\"%1\" is used twice").arg(s.id));
    s.name = o.text("name", true, std::nullopt, 30).value_or(QString()).trimmed();
    if (s.name.isEmpty())
      KitObject::error(report, o.childPath("name"), QStringLiteral("the label the user sees; 1 to 30 characters"));
    // A missing type is handled as a slider, so the rest of the setting is still checked.
    const QString type =
        o.text("type", true, QStringList{"slider", "color", "toggle", "choice", "text"}, 10).value_or("slider");

    if (type == QLatin1String("slider")) {
      Slider slider;
      slider.min = o.number("min", false, -1000, 1000).value_or(0);
      slider.max = o.number("max", false, -1000, 1000).value_or(1);
      if (slider.min >= slider.max) {
        KitObject::error(report, o.childPath("max"), QStringLiteral("must be greater than min"));
        // Restores a usable range for the test of the default: min 3 and max 3 become 3 to 3.0001,
        // so a default of 3 draws no second error.
        slider.max = slider.min + 0.0001;
      }
      s.number = o.number("default", true, -1000, 1000).value_or(slider.min);
      if (s.number < slider.min || s.number > slider.max)
        KitObject::error(report, o.childPath("default"), QStringLiteral("must be between min and max"));
      s.kind = slider;
    } else if (type == QLatin1String("color")) {
      if (auto c = o.color("default", true)) s.color = hexOf(*c);
      s.kind = Color{};
    } else if (type == QLatin1String("toggle")) {
      const QJsonValue given = o.dict().value("default");
      if (given.isUndefined() || given.isNull()) {
        o.markUsed("default");
        KitObject::error(report, o.childPath("default"), QStringLiteral("required: true or false"));
      } else {
        // Kept as 0 or 1 in the same member as slider and choice defaults, which lets shaderValues
        // treat the three alike.
        s.number = o.boolean("default").value_or(false) ? 1 : 0;
      }
      s.kind = Toggle{};
    } else if (type == QLatin1String("choice")) {
      Choice choice;
      choice.options = o.strings("options", std::nullopt, 6, 24).value_or(QStringList());
      if (choice.options.size() < 2)
        KitObject::error(report, o.childPath("options"), QStringLiteral("give 2 to 6 option names"));
      const int index = roundedIndex(o.number("default", false, 0, 5).value_or(0));
      const auto count = choice.options.size();
      // The range 0 to 5 above fits the largest list; this tests the real one. With three options
      // an index of 3 is refused. With none, 0 still passes, so a missing list is not reported a
      // second time here.
      if (count > 0 ? index >= count : index >= 1)
        KitObject::error(report, o.childPath("default"),
                         QStringLiteral("the index of the default option, 0…%1").arg(std::max<qsizetype>(count - 1, 0)));
      s.number = index;
      s.kind = choice;
    } else {
      const auto textsBefore = std::count_if(out.begin(), out.end(), [](const KitSetting& e) {
        return std::holds_alternative<Text>(e.kind);
      });
      readText(o, s, limits, static_cast<int>(textsBefore));
    }

    const QJsonValue drives = o.dict().value("drives");
    // Comes after the type branches because readDrives is handed the setting with its kind and
    // default in place. A null counts as given here, unlike a missing key.
    if (!drives.isUndefined()) {
      if (moment) {
        s.drives = readDrives(o, s, *moment);
      } else {
        // The key was read from the raw object, so it is marked by hand before rejectUnknownFields
        // runs.
        o.markUsed("drives");
        KitObject::error(report, o.childPath("drives"),
                         QStringLiteral("only moments have `drives`; a transition reads its settings in the shader (`KitSet s`)"));
      }
    }
    s.note = o.text("note", false, std::nullopt, 240).value_or(QString()).trimmed();
    o.rejectUnknownFields();
    // Slots are dealt in list order: a slider, a color and a toggle start at 0, 1 and 4, since the
    // color takes three. Reordering the settings moves the numbers a shader reads.
    s.slot = total;
    total += s.slotCount();
    out.push_back(std::move(s));
  }
  if (total > 16 && !limits.skipVectorCheck)
    KitObject::error(object.report(), object.childPath("settings"),
                     QStringLiteral("the settings need %1 numbers; at most 16 (a color takes three)").arg(total));
  return out;
}

KitSet KitSetting::shaderValues(const std::vector<KitSetting>& settings, const QJsonObject& values) {
  // Starts at zero, so slots that no setting fills read as 0.
  KitSet out{};
  for (const KitSetting& s : settings) {
    // A setting that does not fit whole is left out: a color at slot 13 ends exactly at 16 and is
    // written, one at 14 would end at 17 and is skipped. Such slots can occur when skipVectorCheck
    // is set.
    if (s.slot < 0 || s.slot + s.slotCount() > 16) continue;
    const auto stored = storedNumber(values, s.id);
    const double number = stored.value_or(s.number);
    if (const auto* slider = std::get_if<Slider>(&s.kind)) {
      // The inner max keeps the upper bound from falling below the lower one, for which clamp is
      // undefined.
      out[s.slot] = static_cast<float>(std::clamp(number, slider->min, std::max(slider->min, slider->max)));
    } else if (const auto* choice = std::get_if<Choice>(&s.kind)) {
      const int last = std::max(static_cast<int>(choice->options.size()) - 1, 0);
      // A stored index can lie beyond the options, so 4 with three options becomes 2; an empty
      // list gives 0.
      out[s.slot] = static_cast<float>(std::clamp(roundedIndex(number), 0, last));
    } else if (std::holds_alternative<Toggle>(s.kind)) {
      // A toggle is expected as a number in the stored values. A JSON true is not one, so
      // storedNumber passes it over and the default counts.
      out[s.slot] = number > 0.5 ? 1.f : 0.f;
    } else if (s.isColor()) {
      const QJsonValue v = values.value(s.id);
      // Tries the stored text, then the declared default, then white, so three channels are
      // written whatever the two texts hold.
      std::optional<RGBA> c = v.isString() ? parseHexColor(v.toString()) : std::nullopt;
      if (!c) c = parseHexColor(s.color);
      if (!c) c = RGBA{1, 1, 1, 1};
      out[s.slot] = static_cast<float>(c->r);
      out[s.slot + 1] = static_cast<float>(c->g);
      out[s.slot + 2] = static_cast<float>(c->b);
    } else if (auto text = currentText(s, values)) {
      // Counts user-perceived characters, not UTF-16 units, so an emoji made of several units
      // counts once.
      out[s.slot] = static_cast<float>(graphemeCount(text->resolvedText(std::nullopt)));
    }
  }
  return out;
}

std::optional<KitSetting::TextValue> KitSetting::currentText(const KitSetting& setting, const QJsonObject& values) {
  const auto* text = std::get_if<Text>(&setting.kind);
  if (!text) return std::nullopt;
  const QJsonValue v = values.value(setting.id);
  // A stored empty text is kept as the user's choice; only a missing value or one of another type
  // brings the default back.
  const QString stored = v.isString() ? v.toString() : setting.string;
  // Breaks become spaces even for settings that allow several lines; kitSettingValues is where
  // they survive. With a max of 3, "ab\ncd" gives "ab" and a space.
  return TextValue{graphemeLeft(breaksAsSpaces(stored), text->max), text->font, text->size, text->upper,
                   text->sceneWhenEmpty};
}

std::optional<KitSetting::TextValue> KitSetting::textValue(const std::vector<KitSetting>& settings,
                                                           const QJsonObject& values) {
  // Stops at the first text setting, so later ones have to be read through currentText or
  // kitSettingValues.
  for (const KitSetting& s : settings)
    if (std::holds_alternative<Text>(s.kind)) return currentText(s, values);
  return std::nullopt;
}

QString KitSetting::summary(const std::vector<KitSetting>& settings) {
  QStringList lines;
  for (const KitSetting& s : settings) {
    const QString v = QStringLiteral("s.v[%1]").arg(s.slot);
    QString line;
    if (const auto* slider = std::get_if<Slider>(&s.kind)) {
      line = QStringLiteral("%1 → %2 (%3…%4)").arg(s.id, v, kitNumberText(slider->min), kitNumberText(slider->max));
    } else if (const auto* choice = std::get_if<Choice>(&s.kind)) {
      // The option names are filled in last, so a "%1" inside one of them is not taken for a
      // placeholder.
      line = QStringLiteral("%1 → %2 (0…%3: %4)")
                 .arg(s.id, v)
                 .arg(choice->options.size() - 1)
                 .arg(choice->options.join(QStringLiteral(", ")));
    } else if (const auto* text = std::get_if<Text>(&s.kind)) {
      line = QStringLiteral("%1 → text of up to %2 letters: %3 = TEXTN(s) letters, drawn with TEXTGLYPH(s, i, q) "
                            "(topic \"transitions\", section \"Text the user types\")")
                 .arg(s.id)
                 .arg(text->max)
                 .arg(v);
    } else if (s.isColor()) {
      // Both places marked %2 take the first slot: a color at slot 1 is listed as s.v[1], s.v[2],
      // s.v[3] and SETC(s, 1).
      line = QStringLiteral("%1 → s.v[%2], s.v[%3], s.v[%4] (r, g, b; or SETC(s, %2))")
                 .arg(s.id)
                 .arg(s.slot)
                 .arg(s.slot + 1)
                 .arg(s.slot + 2);
    } else {
      line = QStringLiteral("%1 → %2 (0 or 1)").arg(s.id, v);
    }
    if (!s.drives.empty()) {
      QStringList targets;
      for (const KitDrive& d : s.drives) targets << d.target;
      line += QStringLiteral("; drives ") + targets.join(QStringLiteral(", "));
    }
    lines << line;
  }
  return lines.join(QStringLiteral(" · "));
}

// Each object changes one setting and leaves the others to their defaults, so combinations are not
// covered. Colors add none.
std::vector<QJsonObject> KitSetting::variations(const std::vector<KitSetting>& settings) {
  std::vector<QJsonObject> out;
  for (const KitSetting& s : settings) {
    if (const auto* slider = std::get_if<Slider>(&s.kind)) {
      out.push_back({{s.id, slider->min}});
      out.push_back({{s.id, slider->max}});
    } else if (const auto* choice = std::get_if<Choice>(&s.kind)) {
      const int last = std::max(static_cast<int>(choice->options.size()) - 1, 0);
      // Picks the last option, or the first when the last is already the default, so with two or
      // more options the value differs from the default.
      out.push_back({{s.id, roundedIndex(s.number) == last ? 0 : last}});
    } else if (const auto* text = std::get_if<Text>(&s.kind)) {
      // Tries the text at its full length in a wide letter, then the opposite of the default:
      // empty, or one letter when the default is empty.
      out.push_back({{s.id, QString(text->max, QLatin1Char('W'))}});
      out.push_back({{s.id, s.string.isEmpty() ? QStringLiteral("W") : QString()}});
    } else if (std::holds_alternative<Toggle>(s.kind)) {
      out.push_back({{s.id, s.number > 0.5 ? 0 : 1}});
    }
  }
  // The first settings win: five sliders make ten objects, and the fifth slider's two are cut.
  if (out.size() > 8) out.resize(8);
  return out;
}

QStringList KitSetting::variantLabel(const QJsonObject& values) {
  QStringList out;
  for (auto it = values.begin(); it != values.end(); ++it) {
    const QJsonValue v = it.value();
    QString shown;
    if (v.isDouble()) {
      // Fifteen significant digits hide binary rounding, so 0.1 is shown as 0.1 and a whole 3 as
      // 3.
      shown = QString::number(v.toDouble(), 'g', 15);
    } else if (v.isBool()) {
      shown = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else {
      shown = v.toString();
    }
    out << it.key() + QStringLiteral(" = ") + shown;
  }
  return out;
}

// Unlike shaderValues, this neither clamps a slider, rounds a choice nor shortens a text: a stored
// 99 passes through even when the slider ends at 1. Toggles come out as real booleans, true above
// 0.5.
QVariantMap kitSettingValues(const std::vector<KitSetting>& settings, const QJsonObject& stored) {
  QVariantMap s;
  for (const KitSetting& setting : settings) {
    const QJsonValue v = stored.value(setting.id);
    if (std::holds_alternative<KitSetting::Slider>(setting.kind) || std::holds_alternative<KitSetting::Choice>(setting.kind))
      s.insert(setting.id, v.isDouble() ? v.toDouble() : setting.number);
    else if (std::holds_alternative<KitSetting::Text>(setting.kind))
      s.insert(setting.id, v.isString() ? v.toString() : setting.string);
    else if (std::holds_alternative<KitSetting::Color>(setting.kind))
      s.insert(setting.id, v.isString() ? v.toString() : setting.color);
    else
      s.insert(setting.id, (v.isDouble() ? v.toDouble() : setting.number) > 0.5);
  }
  return s;
}

}  // namespace pellavo
