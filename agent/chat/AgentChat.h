#pragma once
// The one conversation with an outside coding agent: its entries, the phase
// of the turn in progress, the agent and session it belongs to, attachments
// waiting for the next message, and the history file that keeps it across
// launches. Main thread only; the agent process's output is read on threads
// of its own and handed here batch by batch, tagged with its run.

#include "agent/core/AgentAttachment.h"
#include "agent/core/AgentEvent.h"
#include "agent/core/AgentKind.h"
#include "agent/core/AgentSetup.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class AIChoiceStore;
class ProcessBox;

class AgentChat : public QObject {
  Q_OBJECT

 public:
  enum class Phase { idle, running, stopping };
  enum class StepState { running, done, failed, stopped };
  using Attachment = AgentAttachment;

  struct Entry {
    enum class Kind { user, text, step, error };
    QUuid id;
    Kind kind = Kind::text;
    QString text;
    std::optional<QString> tool;
    std::optional<QString> arg;
    std::optional<StepState> state;
    QStringList images;  // absolute paths
    bool live = false;
    std::optional<std::vector<Attachment>> attachments;
    bool operator==(const Entry&) const = default;
  };

  struct Saved {
    std::optional<AgentKind> agent;
    std::optional<QString> session;
    std::vector<Entry> entries;
  };

  // One agent process of a turn; compared by identity.
  struct Run {
    std::shared_ptr<ProcessBox> box;
    bool stopped = false;
  };

  static constexpr int kHistoryLimit = 400;
  static constexpr int kMaxAttachments = 6;

  // `folder` is the chat's own folder (agentChatFolder() for the studio's);
  // the history is read from it at once. A turn runs with the model and
  // effort `choices` holds for its agent.
  AgentChat(QString folder, const AIChoiceStore& choices, QObject* parent = nullptr);
  ~AgentChat() override;

  // After a tool that writes drafts succeeded, so that the studio lists the
  // draft at once; empty where no studio lists them.
  std::function<void()> draftsChanged;

  const std::vector<Entry>& entries() const { return entries_; }
  Phase phase() const { return phase_; }
  std::optional<AgentKind> agent() const { return agent_; }
  const std::vector<Attachment>& pending() const { return pending_; }
  int preparing() const { return preparing_; }
  const std::optional<QString>& notice() const { return notice_; }
  const std::optional<QString>& session() const { return session_; }

  void send(const QString& text, const AgentInstall& install, const QString& path);
  void retry(const AgentInstall& install, const QString& path);
  void stop();
  void clear();
  void persist();

  void addAttachments(const QStringList& files);
  void removeAttachment(const QUuid& id);
  QStringList framePaths(const Attachment& attachment) const;

  QString folder(const QString& name) const;
  QString workFolder() const { return folder(QStringLiteral("work")); }
  QString imagesFolder() const { return folder(QStringLiteral("images")); }
  QString attachmentsFolder() const { return folder(QStringLiteral("attachments")); }
  QString historyFile() const { return folder(QStringLiteral("chat.json")); }

  // Applies one event of `run`; events of a run that is no longer current are dropped.
  void apply(const AgentEvent& event, const std::shared_ptr<Run>& run);
  void flushStream();
  void endLiveText();

  // Batches and ends of runs that were no longer current when they arrived.
  int staleDeliveries() const { return staleDeliveries_; }
  // The run in progress (for tests that drive events without a process).
  std::shared_ptr<Run> currentRun() const { return run_; }
  void adoptRunForTesting(std::shared_ptr<Run> run);

  static QByteArray encode(const Saved& saved);
  static std::optional<Saved> decode(const QByteArray& bytes);
  // The attachment made of one file, or none; background only.
  static std::optional<Attachment> prepareAttachment(const QString& file, const QString& attachmentsFolder, bool video);

 signals:
  void changed();

 private:
  void load();
  void startTurn(const QString& text, const std::vector<Attachment>& attachments, const AgentInstall& install,
                 const QString& path);
  void launch(const QString& prompt, const QStringList& pictures, const AgentInstall& install, const QString& path);
  void deliver(const std::shared_ptr<Run>& run, const std::vector<AgentEvent>& events);
  // Where the model labels read it: the settings of the chat's choices.
  void rememberAnsweringModel(const QString& model);
  // `unreadable`: the agent wrote nothing the parser could read (AgentParser::unreadable).
  void finishRun(const std::shared_ptr<Run>& run, int status, const QString& tail, bool unreadable = false);
  void finishPreparing(const std::optional<Attachment>& result, const QString& file);
  void appendEntry(Entry::Kind kind, const QString& text);
  Entry* stepFor(const QString& callId);

  QString folder_;
  const AIChoiceStore& choices_;
  std::vector<Entry> entries_;
  Phase phase_ = Phase::idle;
  std::optional<AgentKind> agent_;
  std::vector<Attachment> pending_;
  int preparing_ = 0;
  std::optional<QString> notice_;
  std::optional<QString> session_;
  std::shared_ptr<Run> run_;
  std::map<QString, QUuid> steps_;
  QString streamBuffer_;
  bool flushQueued_ = false;
  bool turnFailed_ = false;
  bool resumed_ = false;
  int staleDeliveries_ = 0;
};

QString toString(AgentChat::StepState state);
std::optional<AgentChat::StepState> stepStateFromString(const QString& text);
QString toString(AgentChat::Entry::Kind kind);
std::optional<AgentChat::Entry::Kind> entryKindFromString(const QString& text);

}  // namespace pellavo
