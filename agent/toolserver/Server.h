#pragma once
// The kit tool server's message handling: one JSON-RPC 2.0 request per line
// from an outside coding agent, at most one compact reply line each. Nothing
// here fails outward; problems become error replies or tool refusals.

#include "agent/toolserver/ToolState.h"
#include "agent/toolserver/kinds/KindTools.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

namespace interaction {
class InteractionLibrary;
}

class Server {
 public:
  // Takes the bytes of one whole reply line, line feed included.
  using Writer = std::function<void(const QByteArray&)>;

  // The tools draw with `previews` and check assets with `kitServices`, which
  // must outlive the server; `kinds` are the kinds whose validate, preview
  // and save tools it serves.
  Server(Writer out, KitPreviews& previews, const KitLibraryServices& kitServices, Defaults& defaults,
         KindToolRows kinds);
  ~Server();

  // One input line without its line feed.
  void handle(const QByteArray& line);
  // Nothing is written for a request the client cancelled.
  void reply(const QJsonValue& id, const QJsonObject& result);
  // An absent (undefined) id is written as null.
  void replyError(const QJsonValue& id, int code, const QString& message);
  // The client gave up on the request `id`: it is not run if it has not
  // started, and its reply is not written. Safe from any thread.
  void cancel(const QJsonValue& id);
  // The tool's result, or nothing when no tool has that name.
  std::optional<QJsonObject> callTool(const QString& name, const QJsonObject& arguments);

  // The connected client as "initialize" named it; recorded in new drafts.
  const std::optional<QString>& client() const { return client_; }
  // What the kit tools keep between calls.
  ToolState& state() { return state_; }
  // The kinds it serves and what "tools/list" answers.
  const KindToolRows& kinds() const { return kinds_; }
  const QJsonArray& catalogue() const { return catalogue_; }
  // The installed interactions, read at the first call that asks for them (on any thread).
  const interaction::InteractionLibrary& interactions();

 private:
  QJsonObject initialize(const QJsonObject& params);
  void readResource(const QJsonValue& id, const QJsonObject& params);
  void write(const QJsonObject& message);
  // True once for a cancelled id, which is then forgotten.
  bool takeCancelled(const QJsonValue& id);

  Writer out_;
  std::mutex cancelledMutex_;
  // Ids are never reused in a session, so one left by a cancel that came
  // after its reply does no harm; the oldest go past a bound.
  QSet<QByteArray> cancelled_;
  std::deque<QByteArray> cancelledOrder_;
  std::optional<QString> client_;
  ToolState state_;
  KindToolRows kinds_;
  QJsonArray catalogue_;
  std::once_flag interactionsOnce_;
  std::unique_ptr<interaction::InteractionLibrary> interactions_;
};

// The protocol versions this server speaks, newest (the one offered) first.
const QStringList& supportedProtocolVersions();
// Sent in the "initialize" result, before the note on the user's language.
QString serverInstructions();

}  // namespace pellavo
