#include "agent/toolserver/AssetTools.h"

#include "agent/core/AgentSetup.h"
#include "agent/toolserver/ToolArgs.h"
#include "kits/library/KitLibrary.h"
#include "kits/validation/AssetNames.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "kits/library/KitLibraryServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellavo {

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString seconds(double value) { return QString::asprintf("%.1f", value); }

QString expandHome(const QString& path) {
  if (path == QLatin1String("~")) return QDir::homePath();
  if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
  return path;
}

// After a store the manifest's digests must cover the new file; a draft whose
// manifest cannot be rewritten keeps the file all the same.
void refreshIntegrity(const QString& folder, const KitKinds& kinds) {
  if (const auto manifest = KitManifest::read(folder)) (void)KitManifest::writeIntegrity(*manifest, folder, kinds);
}

QJsonObject storeAsset(const QString& folder, const QByteArray& bytes, const QString& name,
                       const KitLibraryServices& checks) {
  const QString x = QString::fromUtf8("×");
  if (isVideoFileName(name)) {
    const auto added = KitLibrary::addVideo(folder, bytes, name);
    if (!added) return toolText(QStringLiteral("Could not add the video: ") + added.failure().message, true);
    refreshIntegrity(folder, checks.kinds);
    const QString n = added->name;
    return toolText(QStringLiteral("Added video ") + quoted(n) + QStringLiteral(" (") + QString::number(added->width) +
                        x + QString::number(added->height) + QStringLiteral(", ") + seconds(added->seconds) +
                        QStringLiteral(" s). Use it like an image: {\"type\": \"image\", \"asset\": \"") + n +
                        QStringLiteral("\"} or as an image background. It loops, without sound. A transition reads it "
                                       "with \"video\": {\"asset\": \"") +
                        n + QStringLiteral("\"} (topic \"transitions\")."),
                    false);
  }
  if (isLUTFileName(name)) {
    const auto added = KitLibrary::addLUT(checks, folder, bytes, name);
    if (!added) return toolText(QStringLiteral("Could not add the LUT: ") + added.failure().message, true);
    refreshIntegrity(folder, checks.kinds);
    const QString edge = QString::number(*added);
    return toolText(QStringLiteral("Added 3D LUT ") + quoted(name) + QStringLiteral(" (") + edge + x + edge + x + edge +
                        QStringLiteral("). Use it in a look as a grade step: {\"op\": \"lut\", \"asset\": \"") + name +
                        QStringLiteral("\"}. It must be a display LUT (Rec.709 / sRGB in, Rec.709 / sRGB out); a LUT "
                                       "made for log footage will look washed out or crushed on a webcam."),
                    false);
  }
  if (isModelFileName(name) && !isImageFileName(name) && !isFontFileName(name)) {
    const auto added = KitLibrary::addModelFile(folder, bytes, name);
    if (!added) return toolText(QStringLiteral("Could not add the 3D file: ") + added.failure().message, true);
    refreshIntegrity(folder, checks.kinds);
    const QString n = *added;
    return toolText(QStringLiteral("Added 3D file ") + quoted(n) + QStringLiteral(" (") +
                        QString::number(bytes.size() / 1024) +
                        QString::fromUtf8(" KB). List it in the 3D interaction's \"files\" and load it in the script: "
                                          "S.gltf(\"") +
                        n + QString::fromUtf8("\") for a model, new THREE.RGBELoader().load(\"") + n +
                        QString::fromUtf8("\", …) for an HDR, fetch(\"") + n + QStringLiteral("\") or S.asset(\"") + n +
                        QStringLiteral("\") for raw bytes (topic \"3d\")."),
                    false);
  }
  if (isSoundFileName(name)) {
    const auto added = KitLibrary::addSound(folder, bytes, name);
    if (!added) return toolText(QStringLiteral("Could not add the sound: ") + added.failure().message, true);
    refreshIntegrity(folder, checks.kinds);
    return toolText(QStringLiteral("Added sound ") + quoted(added->name) + QStringLiteral(" (") +
                        seconds(added->seconds) + QStringLiteral(" s). Use it in a moment as \"sound\": {\"asset\": \"") +
                        added->name + QStringLiteral("\"}."),
                    false);
  }
  const auto added = KitLibrary::addImage(folder, bytes, name);
  if (!added) return toolText(QStringLiteral("Could not add the image: ") + added.failure().message, true);
  refreshIntegrity(folder, checks.kinds);
  return toolText(QStringLiteral("Added asset ") + quoted(added->name) + QStringLiteral(" (") +
                      QString::number(added->width) + x + QString::number(added->height) +
                      QStringLiteral(" px). Use it as {\"type\": \"image\", \"asset\": \"") + added->name +
                      QStringLiteral("\"}; pass this draft_id to preview_scene so the image is drawn."),
                  false);
}

struct ScriptWords {
  const char* example;
  const char* what;
  const char* document;
  const char* next;
  Result<void> (*add)(const KitLibraryServices&, const QString&, const QString&, const QString&);
};

ScriptWords scriptWords(ScriptKind kind) {
  switch (kind) {
    case ScriptKind::page:
      return {"page.js", "page script", "a page document", "preview_page to see the page drawn.",
              &KitLibrary::addPageScript};
    case ScriptKind::interaction:
      return {"poll.js", "interaction script", "an interaction document", "preview_interaction.",
              [](const KitLibraryServices&, const QString& package, const QString& source, const QString& name) {
                // An interaction script is only parsed, with no runtime to ask.
                return KitLibrary::addInteractionScript(package, source, name);
              }};
    case ScriptKind::chat:
      return {"chat.js", "chat look script", "a chat look document", "preview_chat.", &KitLibrary::addChatScript};
    case ScriptKind::alert:
      break;
  }
  return {"chat.js", "alert script", "an alert document", "preview_alert.", &KitLibrary::addAlertScript};
}

}  // namespace

qint64 assetPathLimit(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  const bool video = suffix == QLatin1String("mp4") || suffix == QLatin1String("mov") || suffix == QLatin1String("m4v");
  return (video ? 40 : 12) * kMiB;
}

std::optional<QString> assetsFolderRefusal(const QString& draftFolder, const QString& name) {
  const QString assets = draftFolder + QStringLiteral("/assets");
  const QFileInfo info(assets);
  if (!info.exists() && !info.isSymLink()) return std::nullopt;
  // A name with a "/" is the library's to refuse by its name rule.
  if (!name.contains(QLatin1Char('/')) && QFileInfo(assets + QLatin1Char('/') + name).isSymLink())
    return QStringLiteral("An asset of that name is a link; nothing was written.");
  const QString draft = QFileInfo(draftFolder).canonicalFilePath();
  const QString resolved = info.canonicalFilePath();
  if (info.isSymLink() || !info.isDir() || draft.isEmpty() || resolved != draft + QStringLiteral("/assets"))
    return QStringLiteral("The draft's assets folder is not a plain folder inside the draft; nothing was written.");
  return std::nullopt;
}

std::optional<QString> assetSourceRefusal(const QString& file, const QString& draftFolder, Defaults& defaults) {
  // The agent is told it cannot read files: a path is taken only from where
  // the user put files for it, never from anywhere this account can read (a
  // key, a browser's data), which a published draft would then carry away.
  QStringList roots{draftFolder, agentChatFolder() + QStringLiteral("/attachments")};
  defaults.reload(keys::aiAssetFolders.key());  // the studio may have shared one since this server started
  roots << readSetting(defaults, keys::aiAssetFolders);
  const QString real = QFileInfo(file).canonicalFilePath();
  for (const QString& root : roots) {
    const QString folder = QFileInfo(root).canonicalFilePath();
    if (!folder.isEmpty() && !real.isEmpty() && (real == folder || real.startsWith(folder + QLatin1Char('/'))))
      return std::nullopt;
  }
  return file + QStringLiteral(
                    " is not in the draft, among the files attached in the chat or in a folder the user shared with "
                    "the assistant in Pellavo, so it was not added. Ask the user to attach it in the chat or to share "
                    "its folder (the chat's menu, Share a Folder with the Assistant).");
}

QByteArray decodeBase64Loosely(const QString& text) {
  QByteArray kept;
  kept.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/' || u == '=')
      kept.append(char(u));
  }
  auto decoded = QByteArray::fromBase64Encoding(kept, QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? *decoded : QByteArray();
}

QJsonObject addAsset(const QJsonObject& arguments, const KitLibraryServices& checks, Defaults& defaults) {
  const DraftArgument draft = draftArgument(arguments, true);
  if (!draft.folder) return toolText(draft.refusal.value_or(QString()), true);
  QString name = textArgument(arguments, QStringLiteral("name"));
  QByteArray bytes;
  const QString path = textArgument(arguments, QStringLiteral("file_path"));
  if (!path.isEmpty()) {
    const QString file = expandHome(path);
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) return toolText(QStringLiteral("No file at ") + file + QLatin1Char('.'), true);
    if (const auto refusal = assetSourceRefusal(file, *draft.folder, defaults)) return toolText(*refusal, true);
    const qint64 limit = assetPathLimit(file);
    const QString told = limit > 12 * kMiB ? QStringLiteral("40") : QStringLiteral("12");
    if (info.size() > limit) return toolText(QStringLiteral("The file is larger than ") + told + QStringLiteral(" MB."), true);
    QFile input(file);
    // A file that grows after the size was seen is still held to the limit.
    if (input.open(QIODevice::ReadOnly)) bytes = input.read(limit + 1);
    if (bytes.size() > limit) return toolText(QStringLiteral("The file is larger than ") + told + QStringLiteral(" MB."), true);
    if (name.isEmpty()) name = info.fileName().replace(QLatin1Char(' '), QLatin1Char('-'));
  } else if (arguments.value(QLatin1String("data_base64")).isString()) {
    bytes = decodeBase64Loosely(arguments.value(QLatin1String("data_base64")).toString());
  }
  if (bytes.isEmpty() || name.isEmpty())
    return toolText(QStringLiteral("Give file_path, or data_base64 together with name."), true);
  if (const auto refusal = assetsFolderRefusal(*draft.folder, name)) return toolText(*refusal, true);
  return storeAsset(*draft.folder, bytes, name, checks);
}

QJsonObject addScript(ScriptKind kind, const QJsonObject& arguments, const KitLibraryServices& checks) {
  const ScriptWords words = scriptWords(kind);
  const DraftArgument draft = draftArgument(arguments, true);
  if (!draft.folder) return toolText(draft.refusal.value_or(QString()), true);
  const QString name = textArgument(arguments, QStringLiteral("name"));
  if (!isScriptFileName(name))
    return toolText(QStringLiteral("`name` must end in .js and use letters, digits, . _ - only, like \"") +
                        QString::fromLatin1(words.example) + QStringLiteral("\"."),
                    true);
  const QString source = textArgument(arguments, QStringLiteral("source"));
  if (source.trimmed().isEmpty()) return toolText(QStringLiteral("`source` is required: the script's code."), true);
  if (const auto refusal = assetsFolderRefusal(*draft.folder, name)) return toolText(*refusal, true);
  if (const auto added = words.add(checks, *draft.folder, source, name); !added)
    return toolText(QStringLiteral("The script was not added.\n") + added.failure().message, true);
  refreshIntegrity(*draft.folder, checks.kinds);
  return toolText(QStringLiteral("Added ") + QString::fromLatin1(words.what) + QLatin1Char(' ') + quoted(name) +
                      QStringLiteral(" (") + QString::number(graphemeCount(source)) +
                      QStringLiteral(" characters). Use it in ") + QString::fromLatin1(words.document) +
                      QStringLiteral(" as \"script\": {\"asset\": \"") + name + QStringLiteral("\"}, then call ") +
                      QString::fromLatin1(words.next),
                  false);
}

}  // namespace pellavo
