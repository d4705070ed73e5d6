/*
 * Prepares what one turn of an agent's command-line program needs, and makes a readable message
 * from what it prints when it fails. commandLine() registers the same pellavo tool server with
 * both agents, as a JSON config for Claude and as TOML overrides for Codex. Prompt texts and
 * pictures are built by separate functions that share no state, so they can be called in any
 * order. No process is started here.
 */
#include "agent/core/AgentCommandLine.h"

#include "support/Localized.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::AgentCommand {

namespace {

// Passed to the server by both agents, as a JSON array for Claude and as a quoted TOML array for
// Codex.
const QStringList kServerArguments{QStringLiteral("--mcp"), QStringLiteral("-cameras.added"), QStringLiteral("()")};

QString compact(const QJsonObject& object) {
  // Qt writes "/" unescaped and never fails on an object of texts.
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

std::optional<QString> studioKitRoot() {
  const QString root = qEnvironmentVariable("PELLAVO_KIT_ROOT");
  // A variable that is set but empty counts as unset.
  if (root.isEmpty()) return std::nullopt;
  return root;
}

QString codexQuoted(const QString& text) {
  QString s = text;
  // Backslashes must be doubled first, or the ones added for quotes and line feeds would be
  // doubled too. The text a"b becomes "a\"b" with its outer quotes.
  s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
  s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

QStringList commandLine(const TurnInputs& in) {
  // An empty root is treated as none, so the server gets no PELLAVO_KIT_ROOT entry at all instead
  // of an empty one.
  const std::optional<QString> kitRoot = in.kitRoot && !in.kitRoot->isEmpty() ? in.kitRoot : std::nullopt;
  QStringList a;
  if (in.kind == AgentKind::claude) {
    QJsonObject server{{QStringLiteral("command"), in.serverExecutable},
                       {QStringLiteral("args"), QJsonArray::fromStringList(kServerArguments)}};
    if (kitRoot) server[QStringLiteral("env")] = QJsonObject{{QStringLiteral("PELLAVO_KIT_ROOT"), *kitRoot}};
    const QJsonObject config{{QStringLiteral("mcpServers"), QJsonObject{{QStringLiteral("pellavo"), server}}}};
    // Under -p, stream-json output needs --verbose. --strict-mcp-config leaves out servers from
    // the user's own configuration. Nobody can answer a permission prompt in this mode, so the
    // pellavo tools are allowed up front. The empty text is the value of --tools and must stay
    // right behind it.
    a << QStringLiteral("-p") << QStringLiteral("--output-format") << QStringLiteral("stream-json")
      << QStringLiteral("--verbose") << QStringLiteral("--include-partial-messages") << QStringLiteral("--mcp-config")
      << compact(config) << QStringLiteral("--strict-mcp-config") << QStringLiteral("--tools") << QString()
      << QStringLiteral("--allowedTools") << QStringLiteral("mcp__pellavo") << QStringLiteral("--permission-mode")
      << QStringLiteral("dontAsk") << QStringLiteral("--append-system-prompt") << in.systemPrompt;
    // With this option standard input must carry JSON lines of the kind imagePayload() makes, not
    // plain text.
    if (in.picturesOnInput) a << QStringLiteral("--input-format") << QStringLiteral("stream-json");
    if (in.model) a << QStringLiteral("--model") << *in.model;
    if (in.effort) a << QStringLiteral("--effort") << *in.effort;
    if (in.conversation) a << QStringLiteral("--resume") << *in.conversation;
    return a;
  }
  a << QStringLiteral("exec");
  // resume is a subcommand of exec, so it has to come before the options.
  if (in.conversation) a << QStringLiteral("resume");
  // --image can take several values, so an option has to follow the pictures before a positional
  // argument does. Here --json does that.
  for (const QString& image : in.images) a << QStringLiteral("--image") << image;
  // The user's config file is ignored, so the server and the prompt are handed over through -c.
  // Codex reads these values as TOML, which is why texts carry their own quotes.
  a << QStringLiteral("--json") << QStringLiteral("--skip-git-repo-check") << QStringLiteral("--ignore-user-config")
    << QStringLiteral("--ignore-rules") << QStringLiteral("-c") << QStringLiteral("sandbox_mode=\"read-only\"")
    << QStringLiteral("--disable") << QStringLiteral("shell_tool") << QStringLiteral("--disable")
    << QStringLiteral("unified_exec") << QStringLiteral("-c")
    << QStringLiteral("mcp_servers.pellavo.command=") + codexQuoted(in.serverExecutable);
  QStringList quoted;
  for (const QString& arg : kServerArguments) quoted << codexQuoted(arg);
  // The result reads args=["--mcp", "-cameras.added", "()"], a TOML array of quoted texts.
  a << QStringLiteral("-c") << QStringLiteral("mcp_servers.pellavo.args=[") + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
  a << QStringLiteral("-c") << QStringLiteral("developer_instructions=") + codexQuoted(in.systemPrompt);
  if (kitRoot) a << QStringLiteral("-c") << QStringLiteral("mcp_servers.pellavo.env.PELLAVO_KIT_ROOT=") + codexQuoted(*kitRoot);
  if (in.model) a << QStringLiteral("-m") << *in.model;
  if (in.effort) a << QStringLiteral("-c") << QStringLiteral("model_reasoning_effort=") + codexQuoted(*in.effort);
  // A resumed conversation is named by a positional id, which must come before the final dash. A
  // new one gets the work folder instead.
  if (in.conversation) a << *in.conversation;
  else a << QStringLiteral("-C") << in.workFolder;
  // The dash tells Codex to read the prompt from standard input. It stays last, because after
  // resume the first positional argument is the conversation id.
  a << QStringLiteral("-");
  return a;
}

// Joins fixed English text with a few parts that depend on the app's language. A language other
// than "en" is handled as Turkish, both for the default reply language and for the name of the
// Drafts list.
QString systemPrompt() {
  const bool english = appLanguage() == QLatin1String("en");
  QString p = QStringLiteral(
      "You are the creative assistant inside Pellavo, a live-streaming studio for this computer. The user chats with "
      "you in the app's My Creations page (Mağaza › Ürettiklerim) to make items for their streams and the Pellavo "
      "store: moments, scenes, transitions, looks, lenses, animated backgrounds, page views, interactions, chat looks "
      "(how the live chat looks and moves on stream) and alerts (the card and sound for follows, subscriptions, gifts "
      "and tips).\n"
      "You can only use the pellavo tools. You have no shell and cannot read or write files; never ask the user to "
      "run commands or to connect anything, the tools are already connected.\n"
      "Before you make something, read get_guide (topic \"start\", then the topic for that kind of item). Then "
      "create_draft, preview, look at the pictures, fix what is wrong and preview again, and save the item into the "
      "draft. A saved item appears at once in the Drafts list next to this chat, where the user adds it with one "
      "click or trashes it; drafts never change what is on air, so save as soon as the preview looks right instead "
      "of asking for permission, unless the user asked to approve first.\n"
      "The user sees every preview picture you draw right here in the chat, so do not describe the pictures at "
      "length.\n"
      "Reply in ");
  p += english ? QStringLiteral("English") : QStringLiteral("Turkish");
  p += QStringLiteral(
      " unless the user writes in another language. Keep replies short: a few sentences, plain text, at most a short "
      "list. Never paste JSON, shader code or tool output unless the user asks for it. When you saved something, name "
      "it and say it is in ");
  p += english ? QStringLiteral("Drafts") : QStringLiteral("Taslaklar");
  p += QStringLiteral(".\n");
  // The prompt above mostly uses English names for items and screens, so a Turkish app adds this
  // glossary to make replies match the labels the user sees.
  if (!english)
    p += QStringLiteral(
        "The app is in Turkish; call its screens and buttons by their Turkish names: Taslaklar (Drafts), Ekle (Add), "
        "Ürettiklerim (My Creations), Mağaza (Store), Anlar (Moments), Sahneler (Scenes), Geçişler (Transitions), "
        "Filtre (Filter), Mercek (Lens), Arka Plan (Background), Sayfa Görünümü (Page view), Etkileşimler "
        "(Interactions), Sohbetler (Chats), Uyarılar (Alerts), Önizleme (Preview), Ayarlar (Settings), Düzenle (Edit).");
  return p;
}

QString referenceText(const QString& text, const std::vector<AgentAttachment>& attachments,
                      const QString& attachmentsFolder) {
  // Without attachments the user's text goes out untouched. With them, an empty text is replaced
  // by a short sentence so the message still opens with a request.
  if (attachments.empty()) return text;
  QStringList lines{text.isEmpty() ? QStringLiteral("Here are reference files.") : text, QString(),
                    QStringLiteral("Reference files the user attached (their pictures are attached to this message, in "
                                   "this order):")};
  for (const AgentAttachment& a : attachments) {
    const QString path = attachmentsFolder + QLatin1Char('/') + a.file;
    // A video of 12.34 seconds with 8 frames reads "12.3 s long; 8 frames", and an unknown length
    // prints as 0.0. The values go into one arg() call, so a "%2" inside a file name is not
    // replaced in turn.
    if (a.video)
      lines << QStringLiteral("- %1: a video, %2 s long; %3 frames from it in time order. File on this computer: %4")
                   .arg(a.name, QString::asprintf("%.1f", a.seconds.value_or(0)), QString::number(a.frames.size()), path);
    else
      lines << QStringLiteral("- %1: an image. File on this computer: %2").arg(a.name, path);
  }
  lines << QStringLiteral(
      "Use them the way the user asks: as a reference to match, or inside the item. To put one into a draft (an "
      "image, a looping video or a sound), call add_asset with its file_path.");
  return lines.join(QLatin1Char('\n'));
}

// Builds one user message as a single line of JSON, with the pictures in their given order and the
// text last. The media type is fixed, so the paths must lead to JPEG files.
QByteArray imagePayload(const QString& text, const QStringList& pictures) {
  QJsonArray content;
  for (const QString& path : pictures) {
    QFile file(path);
    // A picture that cannot be opened is left out, and the message still goes out with the rest.
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                               {QStringLiteral("source"),
                                QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                            {QStringLiteral("media_type"), QStringLiteral("image/jpeg")},
                                            {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}}}});
  }
  content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}});
  const QJsonObject line{{QStringLiteral("type"), QStringLiteral("user")},
                         {QStringLiteral("message"),
                          QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), content}}}};
  // Compact JSON escapes line feeds inside the text, so the one added here is the only real one
  // and marks the end of the message.
  return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Gives nullopt for a null image or a failed write, so a caller does not receive partly written
// bytes.
std::optional<QByteArray> jpegData(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  // The buffer writes straight into bytes, which therefore holds the finished picture once the
  // writer succeeds.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(85);
  if (!writer.write(image)) return std::nullopt;
  return bytes;
}

// Prefers the program's own last words to the exit status, which appears in the message just when
// no useful line is left.
QString exitProblem(const QString& standardError, int status) {
  QStringList kept;
  for (QString line : standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Trim blanks but keep line breaks other than the line feed.
    qsizetype s = 0, e = line.size();
    while (s < e && line[s].isSpace() && line[s] != u'\r') ++s;
    while (e > s && line[e - 1].isSpace() && line[e - 1] != u'\r') --e;
    line = line.mid(s, e - s);
    // Known noise goes before the last lines are counted, so it cannot push a real error out of
    // the tail.
    if (line.isEmpty() || line.contains(QLatin1String("failed to load skill")) ||
        line.startsWith(QLatin1String("Reading additional input")))
      continue;
    kept << line;
  }
  // Keeps the last four lines: with six kept, the cut starts at index 2. The max() holds the start
  // at 0 when there are fewer than four.
  const QString tail = kept.mid(std::max<qsizetype>(0, kept.size() - 4)).join(QLatin1Char('\n'));
  // An option the installed program does not know suggests a version mismatch, so advice to update
  // comes first and the program's own lines follow in full.
  if (tail.contains(QLatin1String("unknown option"), Qt::CaseInsensitive) ||
      tail.contains(QLatin1String("unexpected argument"), Qt::CaseInsensitive))
    return localized("Bu sürüm sohbetin kullandığı seçenekleri tanımıyor. Komutu güncelleyip yeniden dene.") +
           QLatin1Char('\n') + tail;
  // Cut from the front to 600 characters, so the newest output survives.
  if (!tail.isEmpty()) return tail.right(600);
  return localized("Yapay zeka beklenmedik biçimde durdu (çıkış %lld).", status);
}

}  // namespace pellavo::AgentCommand
