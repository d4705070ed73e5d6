// Native Twitch polls of interaction scripts: opened and ended through Helix
// with the connected account, progress handed back to the owning script.
#include "onair/interactions/InteractionCenter.h"

#include "platforms/feeds/TwitchAPI.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace pellavo::interaction {

namespace {

// A failure as the request layer describes it: its message and its status.
QString pollFailureText(const Failure& failure) {
  return failure.message + QStringLiteral(" (") + QString::number(failure.status) + QLatin1Char(')');
}

}  // namespace

// Cuts the request to fixed limits instead of refusing it: a sixth choice is left out, longer
// titles are truncated, and a duration of 5 seconds becomes 15 while 4000 becomes 1800.
QJsonObject InteractionCenter::pollBody(const QString& broadcaster, const Engine::PollRequest& poll) {
  QJsonArray choices;
  for (qsizetype i = 0; i < poll.choices.size() && i < 5; ++i)
    choices.append(QJsonObject{{QStringLiteral("title"), poll.choices[i].left(25)}});
  return QJsonObject{{QStringLiteral("broadcaster_id"), broadcaster},
                     {QStringLiteral("title"), poll.title.left(60)},
                     {QStringLiteral("choices"), choices},
                     {QStringLiteral("duration"), qint64(std::clamp<int64_t>(poll.seconds, 15, 1800))}};
}

// Acts on one snapshot of the engine's outputs. A new poll is opened only while the run holds no
// poll id, and only the first request of the snapshot is used. Without a usable Twitch account the
// run gets an error text instead.
void InteractionCenter::pumpPolls(Run* run, const Engine::OutputSnapshot& out) {
  if (!out.polls.empty() && !run->platformPollID()) {
    if (links_.twitchUsable && links_.twitchUsable())
      (void)openTwitchPoll(QPointer<Run>(run), out.polls.front());
    else
      run->setError(localized("Twitch anketi için Twitch hesabını bağla"));
  }
  if (out.endPolls && run->platformPollID()) {
    // The id is copied out before the run forgets it, since clearing the optional would leave
    // nothing to send. From then on a second end request finds no id, and pollUpdate no longer
    // matches this run.
    const QString id = *run->platformPollID();
    run->setPlatformPollID(std::nullopt);
    (void)endTwitchPoll(id);
  }
}

// The run comes as a QPointer and the request by value, because the coroutine outlasts its caller:
// the snapshot may be gone and the run destroyed while a reply is awaited.
QCoro::Task<void> InteractionCenter::openTwitchPoll(QPointer<Run> run, Engine::PollRequest poll) {
  const QString clientID = links_.twitchClientID ? links_.twitchClientID() : QString();
  // Every failing step ends here. The log line is written in any case, the error only if the run
  // still exists.
  const auto fail = [run](const Failure& failure) {
    const QString text = pollFailureText(failure);
    if (run) run->setError(localized("Twitch anketi açılamadı: %@", text));
    logLine(QStringLiteral("[etkileşim] Twitch anketi açılamadı: ") + text);
  };
  if (!links_.twitchToken || !links_.endpoints) {
    fail(makeFailure(localized("Twitch anketi açılamadı")));
    co_return;
  }
  // Endpoints and client id are copied out of links_ before the first wait, so the later requests
  // all work with the same values.
  const FeedEndpoints endpoints = links_.endpoints();
  const Result<QString> token = co_await links_.twitchToken();
  if (!token) {
    fail(token.failure());
    co_return;
  }
  // The broadcaster id is looked up with the token itself, so the poll is opened for the account
  // the token belongs to.
  const Result<TwitchAPI::User> user = co_await TwitchAPI::currentUser(endpoints, *token, clientID);
  if (!user) {
    fail(user.failure());
    co_return;
  }
  const Result<QJsonValue> reply = co_await TwitchAPI::helix(endpoints, QStringLiteral("POST"), QStringLiteral("/polls"),
                                                             {}, *token, clientID, pollBody(user->id, poll));
  if (!reply) {
    fail(reply.failure());
    co_return;
  }
  // The path walks into the first element of the reply's data array: {"data":[{"id":"abc"}]} gives
  // abc. A reply without a non-empty string there counts as a failure even though the request
  // succeeded.
  const auto id = jsonValue(*reply, QStringLiteral("data.0.id"));
  if (!id || !id->isString() || id->toString().isEmpty()) {
    fail(makeFailure(localized("Twitch anketi açılamadı")));
    co_return;
  }
  // The run may have ended during the requests, and then there is no object left to keep the id.
  if (!run) co_return;
  run->setPlatformPollID(id->toString());
  logLine(QStringLiteral("[etkileşim] Twitch anketi açıldı: ") + run->item.id);
}

// Needs only the id and no run, so it can finish after the run is gone. It stops quietly at the
// first failing step: no error is set and no line is logged.
QCoro::Task<void> InteractionCenter::endTwitchPoll(QString pollID) {
  if (!links_.twitchToken || !links_.endpoints) co_return;
  const FeedEndpoints endpoints = links_.endpoints();
  const QString clientID = links_.twitchClientID ? links_.twitchClientID() : QString();
  const Result<QString> token = co_await links_.twitchToken();
  if (!token) co_return;
  const Result<TwitchAPI::User> user = co_await TwitchAPI::currentUser(endpoints, *token, clientID);
  if (!user) co_return;
  const QJsonObject body{{QStringLiteral("broadcaster_id"), user->id},
                         {QStringLiteral("id"), pollID},
                         {QStringLiteral("status"), QStringLiteral("TERMINATED")}};
  (void)co_await TwitchAPI::helix(endpoints, QStringLiteral("PATCH"), QStringLiteral("/polls"), {}, *token, clientID, body);
}

void InteractionCenter::endPlatformPoll(Run* run) {
  if (!run || !run->platformPollID()) return;
  const QString id = *run->platformPollID();
  run->setPlatformPollID(std::nullopt);
  (void)endTwitchPoll(id);
}

// Builds one map and hands it to the script as a single argument. Runs are matched by poll id
// alone, and a run without a poll never matches, because an empty optional differs from any
// string.
void InteractionCenter::pollUpdate(const QString& platform, const QString& pollID,
                                   const QList<QPair<QString, int64_t>>& choices, bool ended) {
  QVariantList list;
  for (const auto& [title, votes] : choices)
    list.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("votes"), qint64(votes)}});
  const QVariantMap poll{{QStringLiteral("platform"), platform},
                         {QStringLiteral("id"), pollID},
                         {QStringLiteral("ended"), ended},
                         {QStringLiteral("choices"), list}};
  for (Run* run : std::as_const(runs_)) {
    if (run->platformPollID() != pollID) continue;
    // The input is recorded before the script is called, with the same argument the script gets.
    run->engine().recordInput(QStringLiteral("platformPoll"), {poll});
    run->engine().callScript(QStringLiteral("platformPoll"), {poll});
  }
}

}  // namespace pellavo::interaction
