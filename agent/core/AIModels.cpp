/*
 * Supplies the models and efforts an agent can be run with, turns stored ids into labels for
 * people, and keeps the user's choice per agent. Codex models come from a JSON cache file that is
 * filtered, sorted and parsed entry by entry, while the Claude list is fixed in code. Labels are
 * tried from the most exact source to the least, down to the raw id. AIChoiceStore loads its
 * choices from the settings in the constructor and answers from its map afterwards, and a setter
 * updates the map, signals and then writes back.
 */
#include "agent/core/AIModels.h"

#include "agent/core/AgentProcess.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace AIModels {

namespace {

// Stands in when a Codex entry names no known effort and when there is no Codex model list at all.
const QStringList kDefaultEfforts{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")};
const QStringList kClaudeEfforts{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
                                 QStringLiteral("xhigh"), QStringLiteral("max")};

// An empty text counts as unset. AIChoiceStore::persist relies on this, since it writes an empty
// text where there is no choice.
std::optional<QString> stringSetting(const Defaults& settings, const MadeKey<QString>& key) {
  std::optional<QString> value = findSetting(settings, key);
  if (value && value->isEmpty()) return std::nullopt;
  return value;
}

// A name made of the pieces after "claude-": "claude-opus-4-1-20250805" is Opus 4.1.
std::optional<QString> labelFromIdentifier(const QString& id) {
  if (!id.startsWith(QLatin1String("claude-"))) return std::nullopt;
  const QStringList pieces = id.mid(7).split(QLatin1Char('-'), Qt::SkipEmptyParts);
  // An id that is just "claude-" has no pieces to build a name from, so it comes back unchanged
  // instead of as nullopt.
  if (pieces.isEmpty()) return id;
  QString name = pieces.first().toLower();
  bool wordStart = true;
  // A digit also ends the word start, so "3x" stays "3x" and does not become "3X", while "opus"
  // becomes "Opus".
  for (QChar& c : name) {
    if (wordStart && c.isLetter()) c = c.toUpper();
    wordStart = !c.isLetterOrNumber();
  }
  QStringList version;
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    const QString& p = pieces[i];
    const bool digits = std::all_of(p.begin(), p.end(), [](QChar c) { return c.isDigit(); });
    // Version parts have one or two digits. The first longer or non-numeric piece ends the
    // version, and whatever follows it is ignored: "claude-sonnet-4-20250514" gives "Sonnet 4".
    if (p.size() > 2 || !digits) break;
    version << p;
  }
  return version.isEmpty() ? name : name + QLatin1Char(' ') + version.join(QLatin1Char('.'));
}

}  // namespace

const QStringList& knownEfforts() {
  // parseCodexModel drops efforts that are not in this list, so a new level must be added here,
  // and to effortLabel and effortNote, before it shows up with proper texts.
  static const QStringList efforts{QStringLiteral("minimal"), QStringLiteral("low"),   QStringLiteral("medium"),
                                   QStringLiteral("high"),    QStringLiteral("xhigh"), QStringLiteral("max")};
  return efforts;
}

std::vector<Model> models(AgentKind agent) {
  if (agent == AgentKind::codex) return codexModels();
  return {{QStringLiteral("fable"), QStringLiteral("Fable"), localized("En yetenekli; daha yavaş, daha çok kullanım"), kClaudeEfforts},
          {QStringLiteral("opus"), QStringLiteral("Opus"), localized("Güçlü ve dengeli"), kClaudeEfforts},
          {QStringLiteral("sonnet"), QStringLiteral("Sonnet"), localized("Hızlı ve yetenekli"), kClaudeEfforts},
          {QStringLiteral("haiku"), QStringLiteral("Haiku"), localized("En hızlı, en hafif"), kClaudeEfforts}};
}

const std::vector<Model>& codexModels() {
  // The lambda runs at the first call. If the file cannot be opened then, the list stays empty
  // until the process ends, so callers have to cope with an empty list.
  static const std::vector<Model> list = [] {
    QFile file(userHome() + QStringLiteral("/.codex/models_cache.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::vector<Model>{};
    return codexModelsFrom(file.readAll());
  }();
  return list;
}

std::vector<Model> codexModelsFrom(const QByteArray& cacheFile) {
  const QJsonDocument doc = QJsonDocument::fromJson(cacheFile);
  // Broken JSON gives a null document whose object() is empty, so the value is undefined and the
  // check below returns no models.
  const QJsonValue list = doc.object().value(QStringLiteral("models"));
  if (!doc.isObject() || !list.isArray()) return {};
  std::vector<QJsonObject> listed;
  for (const QJsonValue& v : list.toArray())
    if (v.isObject() && v.toObject().value(QStringLiteral("visibility")) == QJsonValue(QStringLiteral("list")))
      listed.push_back(v.toObject());
  // Lower numbers sort first. A missing, non-numeric, fractional or huge priority counts as 99: 3
  // stays 3, but 2.5 becomes 99.
  const auto priority = [](const QJsonObject& o) -> int64_t {
    const QJsonValue p = o.value(QStringLiteral("priority"));
    const double d = p.toDouble();
    // A whole number past int64's range (1e34) cannot be cast at all.
    if (!p.isDouble() || std::fabs(d) >= 9.2e18 || d != std::trunc(d)) return 99;
    return static_cast<int64_t>(d);
  };
  // The stable sort keeps the cache's own order among equal priorities, including the entries that
  // fell back to 99.
  std::stable_sort(listed.begin(), listed.end(),
                   [&](const QJsonObject& a, const QJsonObject& b) { return priority(a) < priority(b); });
  std::vector<Model> out;
  for (const QJsonObject& o : listed)
    if (std::optional<Model> m = parseCodexModel(o)) out.push_back(*m);
  return out;
}

// The slug is the one required field, and an entry without a text slug is dropped. A missing title
// falls back to the slug and a missing description to an empty text.
std::optional<Model> parseCodexModel(const QJsonObject& entry) {
  const QJsonValue slug = entry.value(QStringLiteral("slug"));
  if (!slug.isString()) return std::nullopt;
  Model m;
  m.id = slug.toString();
  const QJsonValue title = entry.value(QStringLiteral("display_name"));
  m.title = title.isString() ? title.toString() : m.id;
  const QJsonValue detail = entry.value(QStringLiteral("description"));
  m.detail = detail.isString() ? detail.toString() : QString();
  // toArray() and toObject() give empty results for values of another type, so malformed levels
  // are passed over without a separate check.
  for (const QJsonValue& level : entry.value(QStringLiteral("supported_reasoning_levels")).toArray()) {
    const QJsonValue effort = level.toObject().value(QStringLiteral("effort"));
    if (effort.isString() && knownEfforts().contains(effort.toString())) m.efforts << effort.toString();
  }
  if (m.efforts.isEmpty()) m.efforts = kDefaultEfforts;
  return m;
}

QString effortLabel(const QString& effort) {
  if (effort == QLatin1String("minimal")) return localized("En düşük");
  if (effort == QLatin1String("low")) return localized("Düşük");
  if (effort == QLatin1String("medium")) return localized("Orta düzey");
  if (effort == QLatin1String("high")) return localized("Yüksek");
  if (effort == QLatin1String("xhigh")) return localized("Çok yüksek");
  if (effort == QLatin1String("max")) return localized("En yüksek");
  return effort;
}

QString effortNote(const QString& effort) {
  if (effort == QLatin1String("minimal") || effort == QLatin1String("low")) return localized("Hızlı yanıt, hafif düşünme");
  if (effort == QLatin1String("medium")) return localized("Hız ve derinlik dengede");
  if (effort == QLatin1String("high")) return localized("Daha derin düşünür, daha uzun sürer");
  if (effort == QLatin1String("xhigh")) return localized("Çok derin düşünür; daha uzun sürer, limiti daha hızlı kullanır");
  if (effort == QLatin1String("max")) return localized("En derin düşünme; çok daha uzun sürer ve kullanımı katlar");
  return {};
}

std::optional<QString> seenModel(AgentKind agent, const Defaults& settings) {
  // The general key wins over the one of the shorts engine, which is read when the first is unset
  // or empty.
  if (auto seen = stringSetting(settings, keys::aiSeenModel.at(toString(agent)))) return seen;
  return stringSetting(settings, keys::shortsSeenModel.at(toString(agent)));
}

QString claudeModelLabel(AgentKind agent, const QString& model, const Defaults& settings) {
  if (auto label = labelFromIdentifier(model)) return *label;
  if (agent == AgentKind::claude) {
    const std::optional<QString> seen = seenModel(agent, settings);
    // A short id such as "opus" is refined by the remembered one: with "claude-opus-4-1-20250805"
    // seen, the label is "Opus 4.1" instead of "Opus". The trailing dash makes the short id match
    // a whole piece, not just the start of one.
    if (seen && seen->startsWith(QStringLiteral("claude-") + model + QLatin1Char('-')))
      if (auto label = labelFromIdentifier(*seen)) return *label;
  }
  for (const Model& m : models(agent))
    if (m.id == model) return m.title;
  return model;
}

QString agentModelTitle(AgentKind agent, const Defaults& settings) {
  if (const std::optional<QString> seen = seenModel(agent, settings)) return claudeModelLabel(agent, *seen, settings);
  // With no remembered model, the first Codex entry in priority order lends its title. An empty
  // list leads to the generic text below.
  if (agent == AgentKind::codex && !codexModels().empty()) return codexModels().front().title;
  return agent == AgentKind::claude ? localized("Claude Code'un modeli") : localized("Codex'in modeli");
}

QString choiceLabel(AgentKind agent, const std::optional<QString>& model, const std::optional<QString>& effort,
                    const QString& unsetEffort, const Defaults& settings) {
  // With no model chosen, the label names what the agent is expected to use by itself. An unset
  // effort shows the caller's own wording.
  const QString modelPart = model ? claudeModelLabel(agent, *model, settings) : agentModelTitle(agent, settings);
  return modelPart + QStringLiteral(" · ") + (effort ? effortLabel(*effort) : unsetEffort);
}

}  // namespace AIModels

AIChoiceKeys AIChoiceStore::chatKeys() { return {keys::aichatModel, keys::aichatEffort}; }

AIChoiceKeys AIChoiceStore::shortsKeys() { return {keys::shortsModel, keys::shortsEffort}; }

// The settings are held by reference and must outlive the store.
AIChoiceStore::AIChoiceStore(Defaults& settings, AIChoiceKeys keys, QObject* parent)
    : QObject(parent), settings_(settings), keys_(keys) {
  for (AgentKind agent : kAgentKinds) {
    AIModels::Choice choice;
    choice.model = AIModels::stringSetting(settings_, keys_.model.at(toString(agent)));
    choice.effort = AIModels::stringSetting(settings_, keys_.effort.at(toString(agent)));
    choices_[agent] = choice;
  }
}

// An agent without an entry gets an empty choice, and the lookup adds nothing to the map.
AIModels::Choice AIChoiceStore::currentChoice(AgentKind agent) const {
  const auto it = choices_.find(agent);
  return it == choices_.end() ? AIModels::Choice{} : it->second;
}

// Changing the model may also clear the effort. With "max" chosen, a model that offers low, medium
// and high resets it. An unset model, or an id missing from the list, leaves the effort as it was.
void AIChoiceStore::setModel(const std::optional<QString>& model, AgentKind agent) {
  AIModels::Choice choice = currentChoice(agent);
  if (model && choice.effort) {
    for (const AIModels::Model& m : AIModels::models(agent))
      if (m.id == *model) {
        if (!m.efforts.contains(*choice.effort)) choice.effort.reset();
        break;
      }
  }
  choice.model = model;
  choices_[agent] = choice;
  // Directly connected listeners run before persist(), so at that moment currentChoice() has the
  // new value while the settings still hold the old one.
  emit choicesChanged();
  persist(agent);
}

// The effort is stored as given, without a check against the chosen model's list.
void AIChoiceStore::setEffort(const std::optional<QString>& effort, AgentKind agent) {
  AIModels::Choice choice = currentChoice(agent);
  choice.effort = effort;
  choices_[agent] = choice;
  emit choicesChanged();
  persist(agent);
}

void AIChoiceStore::persist(AgentKind agent) {
  // Read again from the map, so a change made by a listener during the signal is what gets
  // written.
  const AIModels::Choice choice = currentChoice(agent);
  (void)writeSetting(settings_, keys_.model.at(toString(agent)), choice.model.value_or(QString()));
  (void)writeSetting(settings_, keys_.effort.at(toString(agent)), choice.effort.value_or(QString()));
}

QStringList AIChoiceStore::availableEfforts(AgentKind agent) const {
  const AIModels::Choice choice = currentChoice(agent);
  const std::vector<AIModels::Model> list = AIModels::models(agent);
  if (choice.model)
    for (const AIModels::Model& m : list)
      if (m.id == *choice.model) return m.efforts;
  // With no model chosen, or one not in the list, Claude offers its full set, while Codex below
  // takes the efforts of its first model.
  if (agent == AgentKind::claude) return AIModels::kClaudeEfforts;
  return list.empty() ? AIModels::kDefaultEfforts : list.front().efforts;
}

}  // namespace pellavo
