// A stand-in for the outside coding agents in tests. It answers as `claude`
// or `codex` by the name it was started under (a link named after the agent),
// or by FAKE_AGENT_KIND.
//
//   --version                         prints FAKE_AGENT_VERSION (or a default)
//   auth status / login status        prints FAKE_AGENT_STATUS, exits FAKE_AGENT_STATUS_EXIT
//   mcp add [--scope user] NAME -- …  writes the agent's registration file under HOME
//                                     (FAKE_AGENT_MCP_FAIL: that text on stderr, exit 1;
//                                     FAKE_AGENT_MCP_DELAY_MS: waits first)
//   anything else                     a turn: standard input is read to its end for a
//                                     chat turn ("-p" or "exec"; not with
//                                     FAKE_AGENT_SKIP_STDIN), then FAKE_AGENT_SCRIPT is replayed
//
// FAKE_AGENT_SCRIPTS names a file of rules, one JSON object per line:
// {"task": prefix, "contains": text (optional), "script": path}. A turn whose
// task text (the first text of a stream-json message, or standard input as
// it is) has a first line starting with the prefix, and holds the text when
// one is given, replays that script; the first matching rule wins, and
// without one FAKE_AGENT_SCRIPT is replayed.
//
// FAKE_AGENT_RECORD names a file that gets one JSON line per start (arguments,
// working folder, environment, standard input), one per signal received and
// one when the replay has ended.
//
// Script steps, one JSON object per line:
//   {"out": text or object}  a line on standard output (objects written compactly)
//   {"raw": text}            bytes on standard output without a line feed
//   {"err": text}            a line on standard error
//   {"sleepMs": n}           waits, signals or not
//   {"ignore": ["INT", "TERM"]}  records those signals instead of dying of them
//   {"hang": true}           waits for ever
//   {"exit": n}              ends with that status
//   {"lastMessage": text}    writes text to the file named after --output-last-message
//   {"stream": text or object, "pieces": n}  the text (objects written compactly) as claude's
//                            streamed answer: a content block start, then n input_json_delta
//                            lines of about equal length (n defaults to 3)
//   {"thinking": true}       a thinking content block starts

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace {

int recordFd = -1;

void writeAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= n;
  }
}

void record(const QJsonObject& line) {
  if (recordFd >= 0) writeAll(recordFd, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void noteSignal(int signo) {
  // Only async-signal-safe calls here.
  if (recordFd < 0) return;
  // JSON numbers have no leading zero: one digit or two.
  char one[] = "{\"signal\":0}\n";
  char two[] = "{\"signal\":00}\n";
  ssize_t ignored;
  if (signo < 10) {
    one[10] = static_cast<char>('0' + signo);
    ignored = ::write(recordFd, one, sizeof one - 1);
  } else {
    two[10] = static_cast<char>('0' + signo / 10);
    two[11] = static_cast<char>('0' + signo % 10);
    ignored = ::write(recordFd, two, sizeof two - 1);
  }
  (void)ignored;
}

void recordAndDie(int signo) {
  noteSignal(signo);
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

void sleepMs(qint64 ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

QByteArray readAllStdin() {
  QByteArray all;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) all.append(buffer, n);
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  return all;
}

QString env(const char* name, const char* fallback = "") {
  const QByteArray v = qgetenv(name);
  return v.isNull() ? QString::fromUtf8(fallback) : QString::fromLocal8Bit(v);
}

int registerServer(bool claude, const QStringList& args) {
  if (const QString delay = env("FAKE_AGENT_MCP_DELAY_MS"); !delay.isEmpty()) sleepMs(delay.toLongLong());
  if (const QString fail = env("FAKE_AGENT_MCP_FAIL"); !fail.isEmpty()) {
    writeAll(STDERR_FILENO, fail.toUtf8() + '\n');
    return 1;
  }
  const qsizetype dash = args.indexOf(QStringLiteral("--"));
  if (dash < 1 || dash + 1 >= args.size()) return 2;
  const QString name = args[dash - 1];
  const QStringList command = args.mid(dash + 1);
  if (claude) {
    QFile file(QDir::homePath() + QStringLiteral("/.claude.json"));
    QJsonObject top;
    if (file.open(QIODevice::ReadOnly)) top = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject servers = top.value(QStringLiteral("mcpServers")).toObject();
    servers[name] = QJsonObject{{QStringLiteral("type"), QStringLiteral("stdio")},
                                {QStringLiteral("command"), command.first()},
                                {QStringLiteral("args"), QJsonArray::fromStringList(command.mid(1))}};
    top[QStringLiteral("mcpServers")] = servers;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    file.write(QJsonDocument(top).toJson());
  } else {
    const QString codexHome = env("CODEX_HOME");
    const QString dir = codexHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.codex") : codexHome;
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/config.toml"));
    if (!file.open(QIODevice::Append)) return 1;
    QStringList quoted;
    for (const QString& a : command.mid(1)) quoted << QLatin1Char('"') + a + QLatin1Char('"');
    file.write(QStringLiteral("\n[mcp_servers.%1]\ncommand = \"%2\"\nargs = [%3]\n")
                   .arg(name, command.first(), quoted.join(QStringLiteral(", ")))
                   .toUtf8());
  }
  writeAll(STDOUT_FILENO, QByteArray("Added stdio MCP server ") + name.toUtf8() + '\n');
  return 0;
}

int replay(const QString& path, const QStringList& args) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (const QByteArray& line : lines) {
    const QJsonObject step = QJsonDocument::fromJson(line).object();
    if (step.isEmpty()) continue;
    if (step.contains(QStringLiteral("out"))) {
      const QJsonValue out = step.value(QStringLiteral("out"));
      writeAll(STDOUT_FILENO, (out.isObject() ? QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact)
                                              : out.toString().toUtf8()) +
                                  '\n');
    } else if (step.contains(QStringLiteral("raw"))) {
      writeAll(STDOUT_FILENO, step.value(QStringLiteral("raw")).toString().toUtf8());
    } else if (step.contains(QStringLiteral("err"))) {
      writeAll(STDERR_FILENO, step.value(QStringLiteral("err")).toString().toUtf8() + '\n');
    } else if (step.contains(QStringLiteral("sleepMs"))) {
      sleepMs(step.value(QStringLiteral("sleepMs")).toInteger());
    } else if (step.contains(QStringLiteral("ignore"))) {
      for (const QJsonValue& name : step.value(QStringLiteral("ignore")).toArray()) {
        const int signo = name.toString() == QLatin1String("INT") ? SIGINT : SIGTERM;
        struct sigaction action {};
        action.sa_handler = noteSignal;
        ::sigaction(signo, &action, nullptr);
      }
    } else if (step.contains(QStringLiteral("lastMessage"))) {
      const qsizetype at = args.indexOf(QStringLiteral("--output-last-message"));
      if (at >= 0 && at + 1 < args.size()) {
        QFile answer(args[at + 1]);
        if (answer.open(QIODevice::WriteOnly | QIODevice::Truncate))
          answer.write(step.value(QStringLiteral("lastMessage")).toString().toUtf8());
      }
    } else if (step.contains(QStringLiteral("stream"))) {
      const QJsonValue value = step.value(QStringLiteral("stream"));
      const QString text = value.isObject() ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
                                            : value.toString();
      const qsizetype pieces = std::max<qsizetype>(1, step.value(QStringLiteral("pieces")).toInt(3));
      const auto event = [](const QJsonObject& e) {
        const QJsonObject line{{QStringLiteral("type"), QStringLiteral("stream_event")}, {QStringLiteral("event"), e}};
        writeAll(STDOUT_FILENO, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
      };
      event({{QStringLiteral("type"), QStringLiteral("content_block_start")},
             {QStringLiteral("index"), 0},
             {QStringLiteral("content_block"), QJsonObject{{QStringLiteral("type"), QStringLiteral("tool_use")}}}});
      const qsizetype size = (text.size() + pieces - 1) / pieces;
      for (qsizetype at = 0; at < text.size(); at += std::max<qsizetype>(size, 1))
        event({{QStringLiteral("type"), QStringLiteral("content_block_delta")},
               {QStringLiteral("index"), 0},
               {QStringLiteral("delta"), QJsonObject{{QStringLiteral("type"), QStringLiteral("input_json_delta")},
                                                    {QStringLiteral("partial_json"), text.mid(at, size)}}}});
    } else if (step.contains(QStringLiteral("thinking"))) {
      const QJsonObject line{
          {QStringLiteral("type"), QStringLiteral("stream_event")},
          {QStringLiteral("event"), QJsonObject{{QStringLiteral("type"), QStringLiteral("content_block_start")},
                                                {QStringLiteral("index"), 0},
                                                {QStringLiteral("content_block"),
                                                 QJsonObject{{QStringLiteral("type"), QStringLiteral("thinking")}}}}}};
      writeAll(STDOUT_FILENO, QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    } else if (step.contains(QStringLiteral("hang"))) {
      for (;;) ::pause();
    } else if (step.contains(QStringLiteral("exit"))) {
      record({{QStringLiteral("end"), true}});
      return step.value(QStringLiteral("exit")).toInt();
    }
  }
  record({{QStringLiteral("end"), true}});
  return 0;
}

// The task text of a turn: the first text of a stream-json user message, or the input as it is.
QString taskText(const QByteArray& input) {
  const QJsonObject line = QJsonDocument::fromJson(input.split('\n').first()).object();
  for (const QJsonValue& part : line.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toArray())
    if (part.toObject().value(QStringLiteral("type")).toString() == QLatin1String("text"))
      return part.toObject().value(QStringLiteral("text")).toString();
  return QString::fromUtf8(input);
}

QString scriptFor(const QByteArray& input) {
  const QString rules = env("FAKE_AGENT_SCRIPTS");
  if (rules.isEmpty()) return env("FAKE_AGENT_SCRIPT");
  QFile file(rules);
  if (!file.open(QIODevice::ReadOnly)) return env("FAKE_AGENT_SCRIPT");
  const QString task = taskText(input);
  const QString first = task.section(QLatin1Char('\n'), 0, 0);
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QJsonObject rule = QJsonDocument::fromJson(line).object();
    if (rule.isEmpty() || !first.startsWith(rule.value(QStringLiteral("task")).toString())) continue;
    const QString contains = rule.value(QStringLiteral("contains")).toString();
    if (!contains.isEmpty() && !task.contains(contains)) continue;
    return rule.value(QStringLiteral("script")).toString();
  }
  return env("FAKE_AGENT_SCRIPT");
}

}  // namespace

int main(int argc, char** argv) {
  if (const QString path = env("FAKE_AGENT_RECORD"); !path.isEmpty())
    recordFd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  for (int signo : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    action.sa_handler = recordAndDie;
    ::sigaction(signo, &action, nullptr);
  }
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromUtf8(argv[i]);
  QString kind = env("FAKE_AGENT_KIND");
  if (kind.isEmpty()) kind = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
  const bool claude = kind != QLatin1String("codex");

  if (args == QStringList{QStringLiteral("--version")}) {
    writeAll(STDOUT_FILENO, env("FAKE_AGENT_VERSION", claude ? "2.1.3 (Claude Code)" : "codex-cli 0.46.0").toUtf8() + '\n');
    return 0;
  }
  if (args == QStringList{claude ? QStringLiteral("auth") : QStringLiteral("login"), QStringLiteral("status")}) {
    writeAll(STDOUT_FILENO,
             env("FAKE_AGENT_STATUS", claude ? "{\"loggedIn\": true, \"authMethod\": \"claude.ai\"}" : "Logged in using ChatGPT")
                     .toUtf8() +
                 '\n');
    return env("FAKE_AGENT_STATUS_EXIT", "0").toInt();
  }
  if (args.size() >= 2 && args[0] == QLatin1String("mcp") && args[1] == QLatin1String("add")) {
    record({{QStringLiteral("args"), QJsonArray::fromStringList(args)}});
    return registerServer(claude, args);
  }
  const bool turn = !args.isEmpty() && args[0] == (claude ? QLatin1String("-p") : QLatin1String("exec"));
  const QByteArray input = turn && env("FAKE_AGENT_SKIP_STDIN").isEmpty() ? readAllStdin() : QByteArray();
  QJsonObject environment;
  for (char** e = environ; *e; ++e) {
    const QString entry = QString::fromLocal8Bit(*e);
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq > 0) environment[entry.left(eq)] = entry.mid(eq + 1);
  }
  record({{QStringLiteral("args"), QJsonArray::fromStringList(args)},
          {QStringLiteral("cwd"), QDir::currentPath()},
          {QStringLiteral("env"), environment},
          {QStringLiteral("stdin"), QString::fromUtf8(input)}});
  return replay(scriptFor(input), args);
}
