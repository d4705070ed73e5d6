/*
 * Turns the conversation into compact JSON and back, and loads, saves and clears it. The
 * constructor calls load(), which passes the history file through decode(); persist() sends the
 * current agent, session and entries through encode() into the same file. Decoding is strict: one
 * required field that is missing or of the wrong type, or one unknown enum name, refuses the whole
 * history. The field readers share an ok flag that they clear but do not set again, so a caller
 * can read several fields and test it once afterwards.
 */
#include "agent/chat/AgentChat.h"

#include "agent/core/AgentProcess.h"
#include "engine/model/StudioScene.h"
#include "support/JsonFile.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <csignal>

namespace pellavo {

namespace {

// A key that may be absent may also be null; either way it is none.
std::optional<QString> optionalText(const QJsonObject& o, const char* key, bool& ok) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  // A wrong type still returns an engaged, empty string; the cleared flag is what tells it from
  // real text, so callers must test ok before they keep the result.
  if (!v.isString()) ok = false;
  return v.toString();
}

QString requiredText(const QJsonObject& o, const char* key, bool& ok) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString()) ok = false;
  return v.toString();
}

QStringList requiredTexts(const QJsonObject& o, const char* key, bool& ok) {
  const QJsonValue v = o.value(QLatin1String(key));
  QStringList out;
  if (!v.isArray()) {
    ok = false;
    return out;
  }
  for (const QJsonValue& item : v.toArray()) {
    if (!item.isString()) ok = false;
    out << item.toString();
  }
  return out;
}

bool requiredBool(const QJsonObject& o, const char* key, bool& ok) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isBool()) ok = false;
  return v.toBool();
}

// Malformed text parses to the null id, so one test refuses it together with a well-formed id that
// is all zeros.
QUuid requiredId(const QJsonObject& o, bool& ok) {
  const QUuid id = QUuid::fromString(requiredText(o, "id", ok));
  if (id.isNull()) ok = false;
  return id;
}

QJsonObject encodeAttachment(const AgentChat::Attachment& a) {
  QJsonObject o{{QStringLiteral("id"), uuidText(a.id)},
                {QStringLiteral("name"), a.name},
                {QStringLiteral("file"), a.file},
                {QStringLiteral("video"), a.video},
                {QStringLiteral("frames"), QJsonArray::fromStringList(a.frames)}};
  if (a.seconds) o[QStringLiteral("seconds")] = *a.seconds;
  return o;
}

std::optional<AgentChat::Attachment> decodeAttachment(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  bool ok = true;
  AgentChat::Attachment a;
  a.id = requiredId(o, ok);
  a.name = requiredText(o, "name", ok);
  a.file = requiredText(o, "file", ok);
  a.video = requiredBool(o, "video", ok);
  a.frames = requiredTexts(o, "frames", ok);
  // Any JSON number counts as a double here, so 12 and 12.5 are both read. Absent and null both
  // mean no length; another type refuses the attachment.
  const QJsonValue seconds = o.value(QStringLiteral("seconds"));
  if (seconds.isDouble()) a.seconds = seconds.toDouble();
  else if (!seconds.isUndefined() && !seconds.isNull()) ok = false;
  if (!ok) return std::nullopt;
  return a;
}

}  // namespace

QString toString(AgentChat::StepState state) {
  switch (state) {
    case AgentChat::StepState::running: return QStringLiteral("running");
    case AgentChat::StepState::done: return QStringLiteral("done");
    case AgentChat::StepState::failed: return QStringLiteral("failed");
    case AgentChat::StepState::stopped: return QStringLiteral("stopped");
  }
  return {};
}

std::optional<AgentChat::StepState> stepStateFromString(const QString& text) {
  // Names are matched by running toString() over this list, so a new state has to be added here as
  // well as there; otherwise encode() writes a name that makes decode() refuse the whole history.
  for (auto s : {AgentChat::StepState::running, AgentChat::StepState::done, AgentChat::StepState::failed,
                 AgentChat::StepState::stopped})
    if (toString(s) == text) return s;
  return std::nullopt;
}

QString toString(AgentChat::Entry::Kind kind) {
  switch (kind) {
    case AgentChat::Entry::Kind::user: return QStringLiteral("user");
    case AgentChat::Entry::Kind::text: return QStringLiteral("text");
    case AgentChat::Entry::Kind::step: return QStringLiteral("step");
    case AgentChat::Entry::Kind::error: return QStringLiteral("error");
  }
  return {};
}

std::optional<AgentChat::Entry::Kind> entryKindFromString(const QString& text) {
  // The same dependence as for step states: a kind left out of this list could be saved but not
  // loaded.
  for (auto k : {AgentChat::Entry::Kind::user, AgentChat::Entry::Kind::text, AgentChat::Entry::Kind::step,
                 AgentChat::Entry::Kind::error})
    if (toString(k) == text) return k;
  return std::nullopt;
}

// Quitting during a turn stops the agent with every other child of the
// studio (its process is tied to the studio's lifetime); nothing is saved then.
AgentChat::AgentChat(QString folder, const AIChoiceStore& choices, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), choices_(choices) {
  load();
}

AgentChat::~AgentChat() = default;

QString AgentChat::folder(const QString& name) const { return folder_ + QLatin1Char('/') + name; }

QByteArray AgentChat::encode(const Saved& saved) {
  QJsonArray entries;
  // Only the newest kHistoryLimit entries are written: with 450 entries first is 50, and entries
  // 50 to 449 are saved. The sizes are compared before the subtraction because they are unsigned
  // and a shorter list would wrap around. The list in memory keeps its full length.
  const size_t first = saved.entries.size() > kHistoryLimit ? saved.entries.size() - kHistoryLimit : 0;
  for (size_t i = first; i < saved.entries.size(); ++i) {
    const Entry& e = saved.entries[i];
    QJsonObject o{{QStringLiteral("id"), uuidText(e.id)},
                  {QStringLiteral("kind"), toString(e.kind)},
                  {QStringLiteral("text"), e.text},
                  {QStringLiteral("images"), QJsonArray::fromStringList(e.images)},
                  {QStringLiteral("live"), e.live}};
    if (e.tool) o[QStringLiteral("tool")] = *e.tool;
    if (e.arg) o[QStringLiteral("arg")] = *e.arg;
    if (e.state) o[QStringLiteral("state")] = toString(*e.state);
    // An engaged but empty list is written as [] and reads back engaged, so it stays distinct from
    // no list at all.
    if (e.attachments) {
      QJsonArray list;
      for (const Attachment& a : *e.attachments) list.append(encodeAttachment(a));
      o[QStringLiteral("attachments")] = list;
    }
    entries.append(o);
  }
  QJsonObject top{{QStringLiteral("entries"), entries}};
  if (saved.agent) top[QStringLiteral("agent")] = toString(*saved.agent);
  if (saved.session) top[QStringLiteral("session")] = *saved.session;
  return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

std::optional<AgentChat::Saved> AgentChat::decode(const QByteArray& bytes) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject top = doc.object();
  bool ok = true;
  Saved saved;
  if (const std::optional<QString> agent = optionalText(top, "agent", ok)) {
    saved.agent = agentKindFromString(*agent);
    // A name that is present but unknown refuses the file, while a missing one just leaves the
    // chat without an agent.
    if (!saved.agent) return std::nullopt;
  }
  saved.session = optionalText(top, "session", ok);
  const QJsonValue list = top.value(QStringLiteral("entries"));
  if (!ok || !list.isArray()) return std::nullopt;
  for (const QJsonValue& v : list.toArray()) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    Entry e;
    e.id = requiredId(o, ok);
    const std::optional<Entry::Kind> kind = entryKindFromString(requiredText(o, "kind", ok));
    if (!kind) return std::nullopt;
    e.kind = *kind;
    e.text = requiredText(o, "text", ok);
    e.tool = optionalText(o, "tool", ok);
    e.arg = optionalText(o, "arg", ok);
    if (const std::optional<QString> state = optionalText(o, "state", ok)) {
      e.state = stepStateFromString(*state);
      if (!e.state) return std::nullopt;
    }
    e.images = requiredTexts(o, "images", ok);
    e.live = requiredBool(o, "live", ok);
    const QJsonValue attachments = o.value(QStringLiteral("attachments"));
    if (attachments.isArray()) {
      std::vector<Attachment> items;
      for (const QJsonValue& a : attachments.toArray()) {
        std::optional<Attachment> item = decodeAttachment(a);
        if (!item) return std::nullopt;
        items.push_back(*item);
      }
      e.attachments = std::move(items);
    } else if (!attachments.isUndefined() && !attachments.isNull()) {
      return std::nullopt;
    }
    // One test covers the flagged reads of this entry, optional fields of a wrong type included;
    // the entries read before it are given up too.
    if (!ok) return std::nullopt;
    saved.entries.push_back(std::move(e));
  }
  return saved;
}

void AgentChat::load() {
  QFile file(historyFile());
  // With no file yet, as on a first launch, the chat starts empty; the same happens when the file
  // cannot be opened, and nothing is moved aside.
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  file.close();
  std::optional<Saved> saved = decode(bytes);
  if (!saved) {
    // The next save would replace it: kept aside, so nothing of it is lost.
    const Result<QString> aside = moveAside(historyFile(), QStringLiteral(".broken-"));
    logLine(aside.ok() ? QStringLiteral("[ai] sohbet geçmişi okunamadı, %1 olarak kenara alındı").arg(aside.value())
                       : QStringLiteral("[ai] sohbet geçmişi okunamadı ve kenara alınamadı"));
    return;
  }
  agent_ = saved->agent;
  session_ = saved->session;
  entries_ = std::move(saved->entries);
  // The process behind these entries belonged to an earlier launch, so no event can finish them
  // now. Live text is closed so that flushStream() does not append new output to it. Entries
  // without a state compare unequal to running and keep none.
  for (Entry& e : entries_) {
    e.live = false;
    if (e.state == StepState::running) e.state = StepState::stopped;
  }
}

void AgentChat::persist() {
  const QByteArray bytes = encode(Saved{agent_, session_, entries_});
  QDir().mkpath(folder_);
  // QSaveFile writes to a temporary file and replaces the history only in commit(); after a short
  // write the commit is skipped and the previous file stays.
  QSaveFile file(historyFile());
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) (void)file.commit();
}

void AgentChat::clear() {
  // stop() needs run_ and the running phase, so it comes before both are reset. Its timer has its
  // own hold on the process, which can therefore still be ended after the run is forgotten here.
  if (phase_ == Phase::running) stop();
  // From here on, deliver() and finishRun() find that the old run differs from run_ and drop what
  // it brings, so its late output cannot refill the emptied chat.
  run_.reset();
  phase_ = Phase::idle;
  entries_.clear();
  session_.reset();
  agent_.reset();
  steps_.clear();
  streamBuffer_.clear();
  pending_.clear();
  notice_.reset();
  QDir(imagesFolder()).removeRecursively();
  QDir(attachmentsFolder()).removeRecursively();
  // Saves the empty state over the old history; without this the cleared entries would be back at
  // the next launch.
  persist();
  emit changed();
}

// The run may come without a process box; stop() then changes the phase and sends no signal. A
// null run puts the chat back to idle.
void AgentChat::adoptRunForTesting(std::shared_ptr<Run> run) {
  run_ = std::move(run);
  phase_ = run_ ? Phase::running : Phase::idle;
  steps_.clear();
  turnFailed_ = false;
}

}  // namespace pellavo
