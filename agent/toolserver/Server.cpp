#include "agent/toolserver/Server.h"

#include "agent/toolserver/ToolCatalogue.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/overlays/guide/KitDocs.h"
#include "support/LogLine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace pellavo {

namespace {

const QString kGuidePrefix = QStringLiteral("pellavo://guide/");
constexpr size_t kMaxCancelled = 1024;

// JSON-RPC ids are strings or numbers without a fraction (null is allowed by
// JSON-RPC but names no request here); anything else is no id at all.
bool isRequestID(const QJsonValue& id) {
  if (id.isString()) return true;
  if (!id.isDouble()) return false;
  const double v = id.toDouble();
  return std::isfinite(v) && std::trunc(v) == v;
}

// A bare JSON value (5, "x", true, null): the same text read as the one
// element of an array. "1,2" reads as two elements and is no one value.
bool isOneJsonValue(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument wrapped = QJsonDocument::fromJson("[" + line + "]", &error);
  return error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
}

// Their JSON text tells a string id from a number id.
std::optional<QByteArray> idKey(const QJsonValue& id) {
  if (!isRequestID(id)) return std::nullopt;
  return QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
}

}  // namespace

const QStringList& supportedProtocolVersions() {
  static const QStringList versions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"),
                                    QStringLiteral("2024-11-05")};
  return versions;
}

QString serverInstructions() {
  return QStringLiteral(
      "You can make three things for Pellavo: scenes (what is on air), moments (short effects the streamer "
      "triggers: zooms, color, falling images, text, sound; see get_guide topic \"moments\" and the *_moment "
      "tools) and shaders (small GPU programs for anything the other two cannot express, used inside a moment "
      "or as a scene background; topic \"shaders\" and add_shader). You can also design chat looks (how the "
      "live chat looks and moves on stream: topic \"chats\", add_chat_script, preview_chat, save_chat) and "
      "alerts (the card and sound for follows, subscriptions, gifts, Super Chats and tips: topic \"alerts\", "
      "add_alert_script, preview_alert, save_alert). Design scenes for Pellavo, a live-streaming studio for "
      "Linux. Call get_guide first. Then: create_draft, add_asset (only for images), preview_scene, save_scene. "
      "preview_scene returns two pictures, landscape and portrait (9:16): look at both, fix what is wrong and "
      "preview again; a first attempt always has something to improve. Drafts never change what is on air; the "
      "user adds them in the app under Mağaza › Ürettiklerim. One rule holds for everything you make: every "
      "text a person will read (titles, summaries, tags, names, notes, on-screen text, setting names and "
      "options, labels) is written in Turkish and in English, as {\"tr\": \"…\", \"en\": \"…\"}, whatever "
      "language the user writes in; the tools refuse plain text there. The store shows each item with a cover "
      "and a small looping preview video, and each package with a promo video, all drawn by the app from the "
      "items themselves when the user publishes (get_guide topic \"package\"); you never make them by hand. ");
}

Server::Server(Writer out, KitPreviews& previews, const KitLibraryServices& kitServices, Defaults& defaults,
               KindToolRows kinds)
    : out_(std::move(out)),
      state_(previews, kitServices, defaults),
      kinds_(std::move(kinds)),
      catalogue_(toolCatalogue(kinds_)) {}

Server::~Server() = default;

const interaction::InteractionLibrary& Server::interactions() {
  std::call_once(interactionsOnce_, [this] {
    interactions_ = std::make_unique<interaction::InteractionLibrary>(KitLibrary::rootURL());
  });
  return *interactions_;
}

void Server::write(const QJsonObject& message) {
  // Compact JSON holds no line break, and Qt never escapes "/".
  QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
  if (bytes.isEmpty()) return;  // could not be serialised: the request stays unanswered
  bytes.append('\n');
  if (out_) out_(bytes);
}

void Server::cancel(const QJsonValue& id) {
  const std::optional<QByteArray> key = idKey(id);
  if (!key) return;
  std::lock_guard lock(cancelledMutex_);
  if (cancelled_.contains(*key)) return;
  cancelled_.insert(*key);
  cancelledOrder_.push_back(*key);
  if (cancelledOrder_.size() > kMaxCancelled) {
    cancelled_.remove(cancelledOrder_.front());
    cancelledOrder_.pop_front();
  }
}

bool Server::takeCancelled(const QJsonValue& id) {
  const std::optional<QByteArray> key = idKey(id);
  if (!key) return false;
  std::lock_guard lock(cancelledMutex_);
  if (!cancelled_.remove(*key)) return false;
  std::erase(cancelledOrder_, *key);
  return true;
}

void Server::reply(const QJsonValue& id, const QJsonObject& result) {
  if (takeCancelled(id)) return;
  write(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                    {QStringLiteral("result"), result}});
}

void Server::replyError(const QJsonValue& id, int code, const QString& message) {
  if (takeCancelled(id)) return;
  const QJsonValue written = id.isUndefined() ? QJsonValue(QJsonValue::Null) : id;
  write(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                    {QStringLiteral("id"), written},
                    {QStringLiteral("error"),
                     QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
}

void Server::handle(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    // Only a line that is not JSON is a parse error. Valid JSON that is not an
    // object (a batch, which this protocol does not have, an empty array, a
    // bare number or string) is an invalid request; the document reader takes
    // objects and arrays only, so a bare value is read inside an array.
    const bool json = error.error == QJsonParseError::NoError || isOneJsonValue(line);
    if (json)
      replyError(QJsonValue(QJsonValue::Null), -32600, QStringLiteral("Invalid Request: a request is one JSON object"));
    else
      replyError(QJsonValue(QJsonValue::Null), -32700, QStringLiteral("Parse error"));
    return;
  }
  const QJsonObject request = document.object();
  const QJsonValue methodValue = request.value(QLatin1String("method"));
  const QJsonValue id = request.value(QLatin1String("id"));
  // Without "jsonrpc": "2.0" the line is not of this protocol; an earlier
  // version's client must not be answered as if it were understood.
  if (request.value(QLatin1String("jsonrpc")) != QJsonValue(QStringLiteral("2.0"))) {
    replyError(QJsonValue(QJsonValue::Null), -32600, QStringLiteral("Invalid Request: jsonrpc must be \"2.0\""));
    return;
  }
  if (!methodValue.isString()) {
    // A response carries no method; this server asks nothing, and a
    // response is never answered.
    if (!request.contains(QLatin1String("result")) && !request.contains(QLatin1String("error")))
      replyError(idKey(id) ? id : QJsonValue(QJsonValue::Null), -32600, QStringLiteral("Invalid Request"));
    return;
  }
  // A notification has no id member at all; an id of null is a request
  // that cannot be answered by its id, and a client sending one waits for a
  // reply: it gets the error, not silence.
  if (request.contains(QLatin1String("id")) && id.isNull()) {
    replyError(QJsonValue(QJsonValue::Null), -32600, QStringLiteral("Invalid Request: the id must not be null"));
    return;
  }
  // An id of another type ({}, true, 1.5) cannot be answered by it: the
  // clients' own readers refuse such a reply.
  if (!id.isUndefined() && !isRequestID(id)) {
    replyError(QJsonValue(QJsonValue::Null), -32600,
               QStringLiteral("Invalid Request: the id must be a string or a whole number"));
    return;
  }
  const QString method = methodValue.toString();
  const QJsonValue paramsValue = request.value(QLatin1String("params"));
  const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();
  // A notification: nothing runs, whatever it asks for.
  if (id.isUndefined()) {
    if (method == QLatin1String("notifications/cancelled")) cancel(params.value(QLatin1String("requestId")));
    return;
  }
  // Cancelled while it waited: the client no longer wants it run.
  if (takeCancelled(id)) return;

  if (method == QLatin1String("initialize")) {
    reply(id, initialize(params));
  } else if (method == QLatin1String("ping")) {
    reply(id, QJsonObject());
  } else if (method == QLatin1String("tools/list")) {
    reply(id, QJsonObject{{QStringLiteral("tools"), catalogue_}});
  } else if (method == QLatin1String("tools/call")) {
    const QJsonValue nameValue = params.value(QLatin1String("name"));
    const QString name = nameValue.isString() ? nameValue.toString() : QString();
    const QJsonValue argumentsValue = params.value(QLatin1String("arguments"));
    const QJsonObject arguments = argumentsValue.isObject() ? argumentsValue.toObject() : QJsonObject();
    logLine(QStringLiteral("[mcp] araç: ") + name);
    if (const auto result = callTool(name, arguments))
      reply(id, *result);
    else
      replyError(id, -32602, QStringLiteral("Unknown tool: ") + name);
  } else if (method == QLatin1String("resources/list")) {
    QJsonArray resources;
    for (const QString& topic : guideTopics()) resources.append(guideResource(topic));
    reply(id, QJsonObject{{QStringLiteral("resources"), resources}});
  } else if (method == QLatin1String("resources/read")) {
    readResource(id, params);
  } else if (method == QLatin1String("resources/templates/list")) {
    reply(id, QJsonObject{{QStringLiteral("resourceTemplates"), QJsonArray()}});
  } else if (method == QLatin1String("prompts/list")) {
    reply(id, QJsonObject{{QStringLiteral("prompts"), QJsonArray()}});
  } else {
    replyError(id, -32601, QStringLiteral("Method not found: ") + method);
  }
}

QJsonObject Server::initialize(const QJsonObject& params) {
  const QJsonValue versionValue = params.value(QLatin1String("protocolVersion"));
  const QString requested = versionValue.isString() ? versionValue.toString() : QString();
  const QJsonValue info = params.value(QLatin1String("clientInfo"));
  if (info.isObject() && info.toObject().value(QLatin1String("name")).isString()) {
    const QJsonObject object = info.toObject();
    QString client = object.value(QLatin1String("name")).toString();
    const QJsonValue version = object.value(QLatin1String("version"));
    if (version.isString()) client += QLatin1Char(' ') + version.toString();
    client_ = client;
  }
  logLine(QStringLiteral("[mcp] bağlandı: ") + client_.value_or(QStringLiteral("bilinmeyen istemci")) +
          QStringLiteral(" · protokol ") + requested);
  const QString offered =
      supportedProtocolVersions().contains(requested) ? requested : supportedProtocolVersions().first();
  return QJsonObject{
      {QStringLiteral("protocolVersion"), offered},
      {QStringLiteral("capabilities"),
       QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}},
                   {QStringLiteral("resources"),
                    QJsonObject{{QStringLiteral("listChanged"), false}, {QStringLiteral("subscribe"), false}}}}},
      {QStringLiteral("serverInfo"),
       QJsonObject{{QStringLiteral("name"), QStringLiteral("pellavo")},
                   {QStringLiteral("title"), QStringLiteral("Pellavo")},
                   {QStringLiteral("version"), kitAppVersion()}}},
      {QStringLiteral("instructions"), serverInstructions() + KitDocs::languageNote()},
  };
}

void Server::readResource(const QJsonValue& id, const QJsonObject& params) {
  const QJsonValue uriValue = params.value(QLatin1String("uri"));
  const QString uri = uriValue.isString() ? uriValue.toString() : QString();
  const std::optional<QString> text =
      uri.startsWith(kGuidePrefix) ? KitDocs::text(uri.mid(kGuidePrefix.size())) : std::nullopt;
  if (!text) {
    replyError(id, -32002, QStringLiteral("Resource not found"));
    return;
  }
  const QJsonObject content{{QStringLiteral("uri"), uri},
                            {QStringLiteral("mimeType"), QStringLiteral("text/markdown")},
                            {QStringLiteral("text"), *text}};
  reply(id, QJsonObject{{QStringLiteral("contents"), QJsonArray{content}}});
}

}  // namespace pellavo
