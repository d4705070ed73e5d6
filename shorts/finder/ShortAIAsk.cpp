// The agent runner of the shorts search: one agent process per call, its
// standard input from a file (the task, and for claude the labelled frame
// sheets as one stream-json message), its standard output read line by
// line, no tool server, a JSON schema for the answer and a time limit.

#include "shorts/finder/ShortAI.h"

#include "agent/core/AgentCommandLine.h"
#include "agent/core/AgentParser.h"
#include "agent/core/AgentProcess.h"
#include "agent/core/AgentSetup.h"
#include "agent/core/ChildOutput.h"
#include "support/Defaults.h"
#include "support/LineReader.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace pellavo::shorts {

namespace {

// Splits a stream into lines for the caller's handler and keeps claude's
// result lines. A line without a line feed is bounded like the chat's: past
// the limit it is dropped whole, and the lines after it are read on.
class Lines {
 public:
  // The handler runs inside feed() and finish(), on the thread that calls them; in ask that is the
  // thread reading standard output. An empty handler is allowed.
  explicit Lines(std::function<void(const QByteArray&)> handler) : handler_(std::move(handler)) {}
  void feed(const char* data, size_t size) {
    reader_.feed(QByteArrayView(data, static_cast<qsizetype>(size)), take_, [] {});
  }
  // Call it once the stream has ended, so that a last line without a line feed still reaches
  // take_. Claude's result line may be that last line.
  void finish() { reader_.finish(take_); }
  // Filled by the reading thread without a lock, so ask looks at it only after joining that
  // thread.
  const QList<QByteArray>& results() const { return results_; }

 private:
  std::function<void(const QByteArray&)> handler_;
  QList<QByteArray> results_;
  // The lambda holds `this`, so the object must stay where it was built: a copy or a moved-to
  // object would still write into the first one. Blank lines reach neither the handler nor
  // results_.
  const LineReader::Line take_ = [this](const QByteArray& line) {
    if (line.trimmed().isEmpty()) return;
    if (handler_) handler_(line);
    // A cheap text test that keeps the many partial-message lines out of memory. It may let
    // through lines of another type that merely contain the word, so claudeAnswer, claudeError and
    // rememberClaudeModel each parse the line and check its type again.
    if (line.contains("\"result\"")) results_ << line;
  };
  LineReader reader_{AgentParser::kLineLimit};
};

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// The object inside a text answer: fences and talk around it stripped.
std::optional<QByteArray> objectInText(const QString& text) {
  // Takes the span from the first opening to the last closing brace: 'Here: {"a":1} done' gives
  // {"a":1}. Text with two separate objects gives a span holding both, which fails to parse and so
  // yields none.
  const qsizetype open = text.indexOf(QLatin1Char('{'));
  const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
  if (open < 0 || close <= open) return std::nullopt;
  const QByteArray bytes = text.mid(open, close - open + 1).toUtf8();
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return bytes;
}

// Builds one user message: the task first, then each label directly before its image, so that the
// model reads the label as belonging to the picture after it.
QByteArray claudeInput(const QString& task, const QStringList& images, const QStringList& labels) {
  QJsonArray content;
  content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), task}});
  for (qsizetype i = 0; i < images.size(); ++i) {
    QFile file(images[i]);
    // An unreadable sheet is left out together with its label; otherwise the label would seem to
    // describe the next picture.
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString label = i < labels.size() ? labels[i] : QString();
    if (!label.isEmpty())
      content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), label}});
    content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                               {QStringLiteral("source"),
                                QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                            {QStringLiteral("media_type"), QStringLiteral("image/jpeg")},
                                            {QStringLiteral("data"), QString::fromLatin1(file.readAll().toBase64())}}}});
  }
  const QJsonObject line{{QStringLiteral("type"), QStringLiteral("user")},
                         {QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                                 {QStringLiteral("content"), content}}}};
  // Compact JSON has no line breaks of its own, so the line feed added here ends the message, as
  // stream-json expects one message per line.
  return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

QStringList claudeArguments(const ShortAI::Ask& r) {
  // An empty server list together with "--strict-mcp-config" keeps the servers of the user's own
  // configuration out of the run. The empty value after "--tools" turns the built-in tools off in
  // the same way.
  const QJsonObject noServers{{QStringLiteral("mcpServers"), QJsonObject{}}};
  QStringList a{QStringLiteral("-p"),
                QStringLiteral("--output-format"),
                QStringLiteral("stream-json"),
                QStringLiteral("--verbose"),
                QStringLiteral("--include-partial-messages"),
                QStringLiteral("--mcp-config"),
                compact(noServers),
                QStringLiteral("--strict-mcp-config"),
                QStringLiteral("--tools"),
                QString(),
                QStringLiteral("--permission-mode"),
                QStringLiteral("dontAsk"),
                QStringLiteral("--append-system-prompt"),
                r.systemPrompt,
                QStringLiteral("--json-schema"),
                r.schema};
  // Must follow the same condition as the choice of input in ask: with images standard input is a
  // JSON message, without them it is the bare task text.
  if (!r.images.isEmpty()) a << QStringLiteral("--input-format") << QStringLiteral("stream-json");
  if (r.model) a << QStringLiteral("--model") << *r.model;
  if (!r.effort.isEmpty()) a << QStringLiteral("--effort") << r.effort;
  return a;
}

QStringList codexArguments(const ShortAI::Ask& r, const QString& schemaFile, const QString& answerFile,
                           const QString& folder) {
  QStringList a{QStringLiteral("exec")};
  for (const QString& image : r.images) a << QStringLiteral("--image") << image;
  // Values after "-c" are read as TOML, hence the quotes inside the sandbox value and codexQuoted
  // around free text such as the system prompt.
  a << QStringLiteral("--json") << QStringLiteral("--skip-git-repo-check") << QStringLiteral("--ignore-user-config")
    << QStringLiteral("--ignore-rules") << QStringLiteral("-c") << QStringLiteral("sandbox_mode=\"read-only\"")
    << QStringLiteral("--disable") << QStringLiteral("shell_tool") << QStringLiteral("--disable")
    << QStringLiteral("unified_exec") << QStringLiteral("-c")
    << QStringLiteral("developer_instructions=") + AgentCommand::codexQuoted(r.systemPrompt);
  if (r.model) a << QStringLiteral("-m") << *r.model;
  if (!r.effort.isEmpty())
    a << QStringLiteral("-c") << QStringLiteral("model_reasoning_effort=") + AgentCommand::codexQuoted(r.effort);
  // The closing "-" makes codex read its prompt from standard input. The answer goes to
  // answerFile, which ask reads once the process has ended.
  a << QStringLiteral("--output-schema") << schemaFile << QStringLiteral("--output-last-message") << answerFile
    << QStringLiteral("-C") << folder << QStringLiteral("-");
  return a;
}

// The words are matched loosely, "authenticat" covering both "authenticate" and "authentication".
// Ask tries this only after it has found no usable answer, because a good answer may well contain
// "login".
bool signedOut(const QString& text) {
  const QString t = text.toLower();
  return t.contains(QLatin1String("not logged in")) || t.contains(QLatin1String("login")) ||
         t.contains(QLatin1String("authenticat"));
}

void rememberClaudeModel(const QList<QByteArray>& results, Defaults& seenModels) {
  for (const QByteArray& line : results) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.value(QStringLiteral("type")).toString() != QLatin1String("result")) continue;
    const QJsonObject usage = o.value(QStringLiteral("modelUsage")).toObject();
    // One run can list several models under modelUsage. An entry replaces the best so far when
    // AgentParser::usage says so for the pair, and a result without entries leaves the remembered
    // model as it was.
    std::optional<std::pair<QString, QJsonValue>> best;
    for (auto it = usage.begin(); it != usage.end(); ++it) {
      std::pair<QString, QJsonValue> entry{it.key(), it.value()};
      if (!best || AgentParser::usage(*best, entry)) best = entry;
    }
    if (best) (void)writeSetting(seenModels, keys::aiSeenModel.at(u"claude"), best->first);
  }
}

// Waits for the child until `deadline`; then asks it to stop and, 5 s later, kills it.
bool waitOrStop(ProcessBox& box, std::chrono::steady_clock::time_point deadline) {
  // True when the child has ended, false when `until` passes with it still running. It serves both
  // the deadline and the grace period after SIGTERM.
  const auto waitUntil = [&](std::chrono::steady_clock::time_point until) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      // One last look at the child, so that one ending just as the time runs out still counts as
      // finished.
      if (left.count() <= 0) return !box.isRunning();
      // Without a pidfd (an old kernel) there is nothing to wait on: look again soon.
      const int64_t step = box.pidfd() >= 0 ? 60'000 : 100;
      // A pidfd becomes readable when its process ends. Poll ignores a negative descriptor, so
      // without a pidfd the call is simply a sleep of at most 100 ms.
      pollfd fd{box.pidfd(), POLLIN, 0};
      // Waits for the shorter of the time left and the step: with 90,000 ms left it waits up to
      // 60,000, then up to about 30,000. The step also keeps a very long limit within the range of
      // int.
      const int ready = ::poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), step)));
      if (ready > 0 || !box.isRunning()) return true;
      // An interrupted poll goes round again, and the time left is computed afresh, so signals do
      // not lengthen the wait.
      if (ready < 0 && errno != EINTR) return !box.isRunning();
    }
  };
  if (waitUntil(deadline)) return true;
  box.signal(SIGTERM);
  const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(kToolKillGrace * 1000));
  if (!waitUntil(grace)) box.signal(SIGKILL);
  // False even when the child ended within the grace period, since the deadline was missed and ask
  // reports a timeout. After SIGKILL nothing is waited for here; ask does that with box->wait().
  return false;
}

// The text of claude's failed result line ("is_error"), when it has one.
std::optional<QString> claudeError(const QList<QByteArray>& lines) {
  // Searched from the end, so the last result line decides: if that one is no error, an earlier
  // error is not reported. Lines that fail to parse become empty objects and are passed over.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const QJsonObject o = QJsonDocument::fromJson(*it).object();
    if (o.value(QStringLiteral("type")).toString() != QLatin1String("result")) continue;
    if (!o.value(QStringLiteral("is_error")).toBool()) return std::nullopt;
    const QString text = o.value(QStringLiteral("result")).toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Keeps the last 600 characters of a long message.
    return text.right(600);
  }
  return std::nullopt;
}

}  // namespace

std::vector<ShortEngine> availableShortEngines(const std::vector<AgentInstall>& installs) {
  std::vector<ShortEngine> out;
  for (AgentKind kind : kAgentKinds) {
    const auto found = std::find_if(installs.begin(), installs.end(), [&](const AgentInstall& i) { return i.kind == kind; });
    // An unknown sign-in state passes this test. Each kind other than claude is turned into codex
    // below, so a new agent kind needs a case of its own here.
    if (found != installs.end() && found->signedIn != false)
      out.push_back(kind == AgentKind::claude ? ShortEngine::claude : ShortEngine::codex);
  }
  out.push_back(ShortEngine::device);
  return out;
}

std::optional<QByteArray> ShortAI::claudeAnswer(const QList<QByteArray>& lines) {
  // The last line of type "result" decides. An error there means no answer, even if an earlier
  // line held one.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*it, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) continue;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("type")).toString() != QLatin1String("result")) continue;
    if (o.value(QStringLiteral("is_error")).toBool()) return std::nullopt;
    const QJsonValue structured = o.value(QStringLiteral("structured_output"));
    // The output checked against the schema is preferred; the plain result text is searched for an
    // object only when this field is not an object.
    if (structured.isObject()) return QJsonDocument(structured.toObject()).toJson(QJsonDocument::Compact);
    if (o.value(QStringLiteral("result")).isString()) return objectInText(o.value(QStringLiteral("result")).toString());
    return std::nullopt;
  }
  return std::nullopt;
}

// Writes the request to files, starts the agent, reads both its pipes on two threads while this
// one waits, and judges the outcome after both threads are joined. The order of the checks at the
// end decides which failure the caller sees.
std::variant<QByteArray, ShortAI::Failure> ShortAI::ask(const Ask& r) {
  if (r.engine == ShortEngine::device)
    return Failure{Failed{localized("Bu bilgisayardaki seçici yapay zeka ajanı çalıştırmaz.")}};
  const bool claude = r.engine == ShortEngine::claude;

  // Filled only when the caller names no work folder, or an empty one. It is removed with its
  // contents when ask returns, while a folder given by the caller stays.
  std::optional<QTemporaryDir> ownFolder;
  QString folder = r.workFolder.value_or(QString());
  if (folder.isEmpty()) {
    ownFolder.emplace(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kAgentRunFolderPrefix) +
                      QStringLiteral("kisa-XXXXXX"));
    if (!ownFolder->isValid()) return Failure{Failed{localized("Geçici klasör açılamadı.")}};
    folder = ownFolder->path();
  } else {
    QDir().mkpath(folder);
  }
  // The call's own files live in a private folder of their own, so two calls
  // at once never read each other's answer.
  QTemporaryDir files(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kAgentRunFolderPrefix) +
                      QStringLiteral("kisa-cagri-XXXXXX"));
  if (!files.isValid()) return Failure{Failed{localized("Geçici klasör açılamadı.")}};
  const QString schemaFile = files.filePath(QStringLiteral("sema.json"));
  const QString answerFile = files.filePath(QStringLiteral("yanit.json"));
  const QString inputFile = files.filePath(QStringLiteral("istek"));

  QByteArray input;
  if (claude) {
    input = r.images.isEmpty() ? r.task.toUtf8() : claudeInput(r.task, r.images, r.labels);
  } else {
    // Codex takes its images as arguments, with no place for a label between them, so the labels
    // go before the task: "A" and "B" give "A", "B", a blank line, then the task.
    const QStringList labels = nonEmpty(r.labels);
    input = (labels.isEmpty() ? r.task : labels.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + r.task).toUtf8();
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::WriteOnly) || schema.write(r.schema.toUtf8()) != r.schema.toUtf8().size())
      return Failure{Failed{localized("Geçici klasör açılamadı.")}};
  }
  {
    // The inner block closes the file, and so flushes it, before it is opened again below as the
    // child's standard input.
    QFile in(inputFile);
    if (!in.open(QIODevice::WriteOnly) || in.write(input) != input.size())
      return Failure{Failed{localized("Geçici klasör açılamadı.")}};
  }
  const QStringList arguments = claude ? claudeArguments(r) : codexArguments(r, schemaFile, answerFile, folder);

  // The run's guard removes these when the studio dies during the run.
  QStringList ownFolders{files.path()};
  if (ownFolder) ownFolders << ownFolder->path();
  const int in = ::open(QFile::encodeName(inputFile).constData(), O_RDONLY | O_CLOEXEC);
  int output[2] = {-1, -1}, errors[2] = {-1, -1};
  // The chain stops at the first failure and leaves unopened descriptors at -1, which is why the
  // clean-up loops test for it. O_CLOEXEC keeps the pipe ends from leaking into other children
  // started at the same time, which could hold a pipe open after this agent has ended.
  const bool piped = in >= 0 && ::pipe2(output, O_CLOEXEC) == 0 && ::pipe2(errors, O_CLOEXEC) == 0;
  // Saved at once, because later calls may change errno. It has a meaning only when `piped` is
  // false.
  const int pipeError = errno;
  Result<std::shared_ptr<ProcessBox>> started =
      piped ? spawnProcess(r.agentPath, arguments, AgentSetup::environment(r.searchPath), folder,
                           {in, output[1], errors[1]}, {r.token, false, ownFolders})
            : Result<std::shared_ptr<ProcessBox>>(makeFailure(QString::fromLocal8Bit(std::strerror(pipeError))));
  // The child has its own copies by now. A pipe reports its end only when no write end is left
  // open, so keeping these here could leave the reading threads waiting.
  for (int fd : {in, output[1], errors[1]})
    if (fd >= 0) ::close(fd);
  if (!started.ok()) {
    for (int fd : {output[0], errors[0]})
      if (fd >= 0) ::close(fd);
    return Failure{Failed{localized("%@ başlatılamadı: %@", agentDisplayName(claude ? AgentKind::claude : AgentKind::codex),
                                    started.failure().message)}};
  }
  const std::shared_ptr<ProcessBox> box = started.value();
  logLine(QStringLiteral("[kisa] %1 çalıştı").arg(toString(r.engine)));

  // Each tail, and `lines`, is written by one reading thread alone and read here after the joins,
  // so none of them needs a lock.
  ChildOutputTail errTail(16384), outTail(16384);
  Lines lines(r.onLine);
  // Both pipes must be drained at the same time: a child blocked on a full error pipe would stop
  // writing its answer too. The threads refer to locals of ask, so no return may come before the
  // joins.
  std::thread errReader([&, fd = errors[0]] {
    readChildOutput(fd, *box, [&](const char* d, size_t n) { errTail.append(d, n); });
    ::close(fd);
  });
  std::thread outReader([&, fd = output[0]] {
    readChildOutput(fd, *box, [&](const char* d, size_t n) {
      outTail.append(d, n);
      lines.feed(d, n);
    });
    lines.finish();
    ::close(fd);
  });
  // A negative limit counts as 0. The default of 20 minutes gives 1,200,000 ms.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int64_t>(std::max(0.0, r.limit) * 1000));
  const bool inTime = waitOrStop(*box, deadline);
  const int status = box->wait();
  outReader.join();
  errReader.join();
  // Checked first, since an agent stopped by the token also ends without an answer and would
  // otherwise be reported as a timeout or a failed run.
  if (r.token && r.token->cancelled()) return Failure{Failed{localized("Durduruldu.")}};
  if (!inTime) {
    logLine(QStringLiteral("[kisa] %1 süre aşımı").arg(toString(r.engine)));
    return Failure{Failed{localized("Yapay zeka zamanında yanıt vermedi.")}};
  }

  std::optional<QByteArray> answer;
  if (claude) {
    answer = claudeAnswer(lines.results());
    // Claude names the models it used in its result lines. For codex the requested model is stored
    // instead, so a codex run without one stores nothing.
    if (answer && r.seenModels) rememberClaudeModel(lines.results(), *r.seenModels);
  } else if (status == 0) {
    QFile file(answerFile);
    if (file.open(QIODevice::ReadOnly)) {
      // A file holding only white space counts as no answer.
      const QByteArray bytes = file.readAll().trimmed();
      if (!bytes.isEmpty()) answer = bytes;
    }
    if (answer && r.model && r.seenModels) (void)writeSetting(*r.seenModels, keys::aiSeenModel.at(u"codex"), *r.model);
  }
  // An answer counts only with exit status 0; for claude this drops one that was printed before a
  // failing exit.
  if (answer && status == 0) return *answer;
  const QString err = errTail.text();
  // Both streams are searched, as the agent may report a missing sign-in on either.
  if (signedOut(err) || signedOut(outTail.text())) return Failure{NotConnected{}};
  logLine(QStringLiteral("[kisa] %1 yanıtsız bitti: çıkış %2").arg(toString(r.engine)).arg(status));
  // Claude's own error text is used when standard error is blank. Otherwise the message is built
  // from standard error and the exit status.
  if (claude)
    if (const std::optional<QString> text = claudeError(lines.results()); text && err.trimmed().isEmpty())
      return Failure{Failed{*text}};
  return Failure{Failed{AgentCommand::exitProblem(err, status)}};
}

}  // namespace pellavo::shorts
