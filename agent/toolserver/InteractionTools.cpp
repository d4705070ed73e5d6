/*
 * Lets an agent read and change the settings of installed interactions. Listing renders each
 * item's settings with their current values; setting finds one item, checks every given value
 * against its setting's kind, and stores the values together or not at all. After saving, the
 * item's script is started once offline with what was stored, and its error or published data
 * joins the answer. The descriptions and the checks walk the setting kinds in the same order, so
 * the forms shown to the agent are the forms accepted back. The shared settings object is created
 * on first use.
 */
#include "agent/toolserver/InteractionTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "agent/toolserver/ToolState.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/library/ItemSettings.h"
#include "support/Defaults.h"
#include "support/KitLanguage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <variant>

namespace pellavo {

using interaction::InteractionItem;
using interaction::InteractionLibrary;
using interaction::InteractionReplay;

namespace {

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Tells the agent which values a setting takes. The kinds are tried one after another and whatever
// is left counts as a toggle, as in checkValue; a new kind needs a branch in both, or it is
// described and checked as true / false.
QString kindDescription(const KitSetting& setting) {
  if (const auto* slider = std::get_if<KitSetting::Slider>(&setting.kind))
    return QStringLiteral("slider ") + kitNumberText(slider->min) + QString::fromUtf8("…") + kitNumberText(slider->max);
  if (const auto* choice = std::get_if<KitSetting::Choice>(&setting.kind)) {
    QStringList options;
    // The number before each label is the zero-based index that checkValue accepts and that is
    // stored, so the order of the options is part of the saved data.
    for (qsizetype i = 0; i < choice->options.size(); ++i)
      options << QString::number(i) + QStringLiteral(" = ") + quoted(choice->options[i]);
    return QStringLiteral("choice: ") + options.join(QStringLiteral(", "));
  }
  if (const auto* text = std::get_if<KitSetting::Text>(&setting.kind))
    return (setting.lines ? QStringLiteral("text, several lines") : QStringLiteral("text, one line")) +
           QStringLiteral(", at most ") + QString::number(text->max) + QStringLiteral(" characters");
  if (setting.isColor()) return QStringLiteral("color #RRGGBB");
  return QStringLiteral("toggle (true / false)");
}

// Formats a current value for the list: numbers through plainNumber, so an integer 5 reads "5.0"
// like a double, and other values as quoted text.
QString valueText(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int) return plainNumber(value.toDouble());
  QString text = value.toString();
  // The length is read before the assignment, so it is that of the whole text: 750 characters end
  // in "… (750 characters)". It counts UTF-16 units, unlike the grapheme limit in checkValue.
  if (text.size() > 600) text = text.left(600) + QString::fromUtf8("… (") + QString::number(text.size()) +
                                QStringLiteral(" characters)");
  // Text with line breaks gets a fenced block of its own, since inline backticks hold one line.
  // The test runs on the shortened text, so a break beyond the cut does not count.
  if (text.contains(QLatin1Char('\n'))) return QStringLiteral("\n```\n") + text + QStringLiteral("\n```");
  return QLatin1Char('`') + text + QLatin1Char('`');
}

// The stored form of an accepted value, or none for a reset; else the error line.
using Checked = std::variant<std::optional<QJsonValue>, QString>;

// Covers the Unicode line and paragraph separators as well as the ASCII breaks, so a one-line
// setting cannot receive a second line by way of U+2028 or U+0085.
bool hasLineBreak(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\n' || u == '\v' || u == '\f' || u == '\r' || u == 0x85 || u == 0x2028 || u == 0x2029) return true;
  }
  return false;
}

// Checks one value by its setting's kind and turns it into the stored form. Each success is
// wrapped in an optional explicitly, which selects the first alternative of Checked; a plain
// QString selects the error line.
Checked checkValue(const KitSetting& setting, const QString& id, const QJsonValue& value) {
  // JSON null is the request for a reset and is accepted for every kind before the kind is looked
  // at.
  if (value.isNull()) return std::optional<QJsonValue>();
  if (const auto* slider = std::get_if<KitSetting::Slider>(&setting.kind)) {
    std::optional<double> number;
    if (value.isDouble()) {
      // Agents may send numbers as strings, so "0.5" is read like 0.5. A string that does not
      // parse leaves the number empty and ends in the range message.
      number = value.toDouble();
    } else if (value.isString()) {
      bool ok = false;
      const double read = value.toString().toDouble(&ok);
      if (ok) number = read;
    }
    if (number && std::isfinite(*number) && *number >= slider->min && *number <= slider->max)
      return std::optional<QJsonValue>(*number);
    return id + QStringLiteral(": a number from ") + kitNumberText(slider->min) + QStringLiteral(" to ") +
           kitNumberText(slider->max);
  }
  if (const auto* choice = std::get_if<KitSetting::Choice>(&setting.kind)) {
    const qsizetype count = choice->options.size();
    if (value.isDouble()) {
      // A fraction is cut off, not rounded: with three options 2.9 selects index 2, while 3 is
      // refused. The comparison is made in double, so a huge number is refused without an integer
      // conversion that could overflow.
      const double index = std::trunc(value.toDouble());
      if (index >= 0 && index < double(count)) return std::optional<QJsonValue>(index);
    } else if (value.isString()) {
      // A string is matched against the labels, not read as an index: "1" is accepted here only if
      // some label folds to "1". Of two labels that fold alike, the first wins.
      const QString wanted = foldedText(value.toString());
      for (qsizetype i = 0; i < count; ++i)
        if (foldedText(choice->options[i]) == wanted) return std::optional<QJsonValue>(double(i));
    }
    QStringList options;
    for (qsizetype i = 0; i < count; ++i) options << QString::number(i) + QLatin1Char(' ') + quoted(choice->options[i]);
    return id + QStringLiteral(": one of ") + options.join(QStringLiteral(", "));
  }
  if (const auto* text = std::get_if<KitSetting::Text>(&setting.kind)) {
    if (!value.isString()) return id + QStringLiteral(": a string");
    QString given = value.toString();
    // Windows line ends become "\n" before the checks, so the stored text has one form of them.
    given.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!setting.lines && hasLineBreak(given)) return id + QStringLiteral(": one line, no line breaks");
    // The limit is in graphemes, so a letter with combining marks counts as one character towards
    // it.
    const qsizetype length = graphemeCount(given);
    if (length > text->max)
      return id + QStringLiteral(": ") + QString::number(length) + QStringLiteral(" characters; at most ") +
             QString::number(text->max);
    return std::optional<QJsonValue>(given);
  }
  if (setting.isColor()) {
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // Upper case gives each color a single stored spelling: "#ffc94a" is saved as "#FFC94A".
    if (value.isString() && hex.match(value.toString()).hasMatch())
      return std::optional<QJsonValue>(value.toString().toUpper());
    return id + QStringLiteral(": a color like #FFC94A");
  }
  std::optional<bool> on;
  if (value.isBool()) on = value.toBool();
  else if (value.isString() && value.toString().toLower() == QLatin1String("true")) on = true;
  else if (value.isString() && value.toString().toLower() == QLatin1String("false")) on = false;
  if (!on) return id + QStringLiteral(": true or false");
  // A toggle is stored as the number 1 or 0, not as a JSON boolean.
  return std::optional<QJsonValue>(*on ? 1.0 : 0.0);
}

// Takes the values as an object or as a string holding the JSON text of one. A missing argument,
// broken JSON or an array gives none, which setInteractionSettings answers like an empty object.
std::optional<QJsonObject> valuesArgument(const QJsonObject& arguments) {
  const QJsonValue value = arguments.value(QLatin1String("values"));
  if (value.isObject()) return value.toObject();
  if (!value.isString()) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

// What one offline start with the saved values reports: its error, then what
// it published. Nothing when there is no script or no script machine.
QStringList trialRun(const InteractionItem& item, const InteractionLibrary& library, const QJsonObject& stored) {
  const auto source = library.script(item.id);
  if (!source) return {};
  auto replay = InteractionReplay::create(item, *source, kitLanguage(), 42,
                                          InteractionItem::settingsValues(item.settings, stored), true,
                                          InteractionReplay::kSimulatorState);
  if (!replay) return {};
  // The replay is advanced once, by 1.0, with a landscape and a portrait size; the error and data
  // read below are the state after that single step.
  replay->advance(1.0, QSize(1920, 1080), QSize(1080, 1920));
  QStringList lines;
  if (replay->error) lines << QStringLiteral("The script reported an error with these values: ") + *replay->error;
  QJsonObject published;
  for (auto it = replay->data.constBegin(); it != replay->data.constEnd(); ++it)
    if (!it.key().startsWith(QLatin1Char('_'))) published.insert(it.key(), QJsonValue::fromVariant(it.value()));
  if (!published.isEmpty())
    lines << QStringLiteral("Started once with them; it published: ") +
                 QString::fromUtf8(QJsonDocument(published).toJson(QJsonDocument::Compact));
  return lines;
}

}  // namespace

// Adds ".0" to a finite number whose shortest form has neither a point nor an exponent: 5 becomes
// "5.0", while 1e300 stays "1e+300" and infinity stays as it is.
QString plainNumber(double value) {
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
    text += QStringLiteral(".0");
  return text;
}

// Decomposes the text, drops the marks and folds case last. "Işık" loses the cedilla of its ş and
// has its ı replaced, giving "isik", so "ISIK" and "ışık" match it too.
QString foldedText(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString folded;
  folded.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    folded += c == QChar(0x131) ? QChar(u'i') : c;  // the dotless i has no mark to drop
  }
  return folded.toCaseFolded();
}

QString describeInteraction(const InteractionItem& item, const QJsonObject& stored) {
  QStringList lines{QStringLiteral("## ") + item.title + QStringLiteral(" (id: ") + item.id + QLatin1Char(')'), item.note,
                    QStringLiteral("Settings:")};
  // The current values come from settingsValues over the item's settings and its saved values, the
  // same call trialRun makes, so the agent reads what a trial would start with.
  const QVariantMap now = InteractionItem::settingsValues(item.settings, stored);
  for (const KitSetting& setting : item.settings) {
    QString line = QStringLiteral("- `") + setting.id + QStringLiteral("` ") + quoted(setting.name) +
                   QStringLiteral(": ") + kindDescription(setting);
    if (!setting.note.isEmpty()) line += QStringLiteral(". ") + setting.note;
    lines << line + QStringLiteral("\n  now: ") + valueText(now.value(setting.id));
  }
  return lines.join(QLatin1Char('\n'));
}

QJsonObject listInteractions(const InteractionLibrary& library, const ItemSettings& settings) {
  const std::vector<InteractionItem> items = library.items();
  if (items.empty())
    return toolText(QString::fromUtf8("No interactions are installed. The user adds them from Mağaza › Etkileşimler "
                                      "in Pellavo."),
                    false);
  QStringList blocks;
  for (const InteractionItem& item : items) blocks << describeInteraction(item, settings.values(item.id));
  return toolText(blocks.join(QStringLiteral("\n\n")), false);
}

// Works in three stages: find the item, check every value, then save and try. Nothing is written
// before the checks are through, so a refused call leaves the settings as they were.
QJsonObject setInteractionSettings(const QJsonObject& arguments, const InteractionLibrary& library,
                                   ItemSettings& settings) {
  QString wanted = textArgument(arguments, QStringLiteral("interaction"));
  while (!wanted.isEmpty() && (wanted.front() == u' ' || wanted.front() == u'\t')) wanted.remove(0, 1);
  while (!wanted.isEmpty() && (wanted.back() == u' ' || wanted.back() == u'\t')) wanted.chop(1);
  const std::vector<InteractionItem> items = library.items();
  // An exact id goes before any title, so an item whose title folds to another item's id cannot
  // take its place. Among titles that fold alike the first in library order is used.
  auto found = std::find_if(items.begin(), items.end(), [&](const InteractionItem& i) { return i.id == wanted; });
  if (found == items.end())
    found = std::find_if(items.begin(), items.end(),
                         [&](const InteractionItem& i) { return foldedText(i.title) == foldedText(wanted); });
  if (found == items.end()) {
    QStringList installed;
    for (const InteractionItem& i : items) installed << i.title + QStringLiteral(" (") + i.id + QLatin1Char(')');
    return toolText(QStringLiteral("No installed interaction is called ") + quoted(wanted) +
                        QStringLiteral(". Installed: ") +
                        (installed.isEmpty() ? QStringLiteral("none") : installed.join(QStringLiteral(", "))),
                    true);
  }
  // This refers into the local `items`, which must stay alive and unchanged until the trial run at
  // the end.
  const InteractionItem& item = *found;
  const auto values = valuesArgument(arguments);
  if (!values || values->isEmpty())
    return toolText(QString::fromUtf8("Give values: an object of setting id → value."), true);

  // QJsonObject keeps its keys sorted, the order the checks report in.
  std::vector<std::pair<QString, std::optional<QJsonValue>>> accepted;
  // Errors are gathered instead of returned at the first, so the agent can correct them all in one
  // further call.
  QStringList errors;
  for (auto it = values->begin(); it != values->end(); ++it) {
    const auto setting = std::find_if(item.settings.begin(), item.settings.end(),
                                      [&](const KitSetting& s) { return s.id == it.key(); });
    if (setting == item.settings.end()) {
      QStringList ids;
      for (const KitSetting& s : item.settings) ids << s.id;
      errors << it.key() + QStringLiteral(": no such setting (") + ids.join(QStringLiteral(", ")) + QLatin1Char(')');
      continue;
    }
    Checked checked = checkValue(*setting, it.key(), it.value());
    if (auto* error = std::get_if<QString>(&checked)) errors << *error;
    else accepted.emplace_back(it.key(), std::get<std::optional<QJsonValue>>(checked));
  }
  if (!errors.isEmpty())
    return toolText(QStringLiteral("Nothing was saved:\n- ") + errors.join(QStringLiteral("\n- ")), true);

  // An empty optional passes the reset on to the store. The announcement follows the loop, once
  // for the whole set and not once per value.
  for (const auto& [key, value] : accepted) settings.change(item.id, key, value);
  settings.announce();
  const qsizetype count = qsizetype(accepted.size());
  QStringList lines{QStringLiteral("Saved ") + QString::number(count) +
                    (count == 1 ? QStringLiteral(" setting") : QStringLiteral(" settings")) + QStringLiteral(" of ") +
                    item.title + QStringLiteral(". Pellavo uses them the next time it starts.")};
  // The trial reads the values back from the store after saving. A script error it finds is
  // reported in the text, but the values stay saved and the call still counts as a success.
  lines << trialRun(item, library, settings.values(item.id));
  return toolText(lines.join(QLatin1Char('\n')), false);
}

// Creates the settings on the first call and returns the same object afterwards. moveToThread must
// be called from the thread that owns the object, which holds here because it was just created on
// the calling thread; without an application it stays there.
ItemSettings& ToolState::itemSettings() {
  if (!itemSettings_) {
    itemSettings_ = std::make_shared<ItemSettings>(defaults, true);
    // Other processes' changes arrive on the main thread.
    if (auto* app = QCoreApplication::instance()) itemSettings_->moveToThread(app->thread());
  }
  return *itemSettings_;
}

}  // namespace pellavo
