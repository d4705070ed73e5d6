#pragma once
// The models each agent offers with their reasoning efforts, their labels,
// and the user's choice of model and effort per agent.

#include "agent/core/AgentKind.h"
#include "support/SettingKey.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

namespace AIModels {

struct Model {
  QString id;
  QString title;
  QString detail;
  QStringList efforts;
  bool operator==(const Model&) const = default;
};

struct Choice {
  std::optional<QString> model;
  std::optional<QString> effort;
  bool operator==(const Choice&) const = default;
};

const QStringList& knownEfforts();

std::vector<Model> models(AgentKind agent);
// Read from the agent's cache once per process.
const std::vector<Model>& codexModels();
// The cache file's models, listed and in priority order.
std::vector<Model> codexModelsFrom(const QByteArray& cacheFile);
std::optional<Model> parseCodexModel(const QJsonObject& entry);

QString effortLabel(const QString& effort);
QString effortNote(const QString& effort);
// The model the agent last answered with, as remembered in `settings`.
std::optional<QString> seenModel(AgentKind agent, const Defaults& settings);
QString claudeModelLabel(AgentKind agent, const QString& model, const Defaults& settings);
QString agentModelTitle(AgentKind agent, const Defaults& settings);
QString choiceLabel(AgentKind agent, const std::optional<QString>& model, const std::optional<QString>& effort,
                    const QString& unsetEffort, const Defaults& settings);

}  // namespace AIModels

// The keys of one context's choices, per agent.
struct AIChoiceKeys {
  KeyFamily<QString> model;
  KeyFamily<QString> effort;
};

// The choices of one context (the chat, the shorts engine), kept in the
// settings store it is made with. Main thread.
class AIChoiceStore : public QObject {
  Q_OBJECT

 public:
  // The keys of the agent chat's choices and of the shorts engine's.
  static AIChoiceKeys chatKeys();
  static AIChoiceKeys shortsKeys();

  AIChoiceStore(Defaults& settings, AIChoiceKeys keys, QObject* parent = nullptr);

  // Where the choices are kept, with what the agents last answered with.
  Defaults& settings() const { return settings_; }

  AIModels::Choice currentChoice(AgentKind agent) const;
  void setModel(const std::optional<QString>& model, AgentKind agent);
  void setEffort(const std::optional<QString>& effort, AgentKind agent);
  QStringList availableEfforts(AgentKind agent) const;

 signals:
  void choicesChanged();

 private:
  void persist(AgentKind agent);

  Defaults& settings_;
  AIChoiceKeys keys_;
  std::map<AgentKind, AIModels::Choice> choices_;
};

}  // namespace pellavo
