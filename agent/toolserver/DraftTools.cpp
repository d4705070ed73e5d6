#include "agent/toolserver/DraftTools.h"

#include "agent/toolserver/ToolArgs.h"
#include "kits/library/KitLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pellavo {

namespace {

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString assetsBlock(const QString& folder) {
  QStringList names = visibleNames(
      QDir(folder + QStringLiteral("/assets"))
          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort));
  if (names.isEmpty()) return QStringLiteral("Assets: none");
  std::sort(names.begin(), names.end());
  return QStringLiteral("Assets: ") + names.join(QStringLiteral(", "));
}

QString itemBlock(const QString& folder, const KitManifest::Item& item, const KitKinds& kinds) {
  QString type = item.type;
  if (!type.isEmpty()) type[0] = type[0].toUpper();
  std::optional<QString> text;
  if (isDraftItemPath(item.path, kinds)) {
    const QString file = folder + QLatin1Char('/') + item.path;
    if (!QFileInfo(file).isSymLink()) text = KitLibrary::readUtf8(file);
  }
  return QStringLiteral("## ") + type + QLatin1Char(' ') + quoted(item.title) + QStringLiteral(" (") + item.path +
         QStringLiteral(")\n```json\n") + text.value_or(QStringLiteral("(missing)")) + QStringLiteral("\n```");
}

}  // namespace

QString draftLine(const KitManifest& manifest) {
  QString line = QStringLiteral("- ") + manifest.id + QStringLiteral(": ") + quoted(manifest.title);
  if (manifest.contents.empty()) {
    line += QStringLiteral(" (empty)");
  } else {
    QStringList items;
    for (const KitManifest::Item& item : manifest.contents) items << item.type + QLatin1Char(' ') + quoted(item.title);
    line += QStringLiteral(" · ") + items.join(QStringLiteral(", "));
  }
  return line + QStringLiteral(" · updated ") + manifest.provenance.updated;
}

QStringList visibleNames(const QStringList& names) {
  QStringList visible;
  for (const QString& name : names)
    if (!name.startsWith(QLatin1Char('.'))) visible << name;
  return visible;
}

bool isDraftItemPath(const QString& path, const KitKinds& kinds) {
  const QStringList parts = path.split(QLatin1Char('/'));
  if (parts.size() != 2 || !kinds.packageFolders().contains(parts[0])) return false;
  const QString& name = parts[1];
  return !name.isEmpty() && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char('\0'));
}

QJsonObject createDraft(const QJsonObject& arguments, const std::optional<QString>& client, const KitKinds& kinds) {
  const auto title = bilingualPair(arguments.value(QLatin1String("title")));
  if (!title || graphemeCount(title->tr) > 60 || graphemeCount(title->en) > 60)
    return toolText(QString::fromUtf8("`title` is required in both languages, at most 60 characters each: "
                                      "{\"tr\": \"Kış Paketi\", \"en\": \"Winter Pack\"}."),
                    true);
  const auto summary = bilingualPair(arguments.value(QLatin1String("summary")));
  if (!summary || graphemeCount(summary->tr) > 300 || graphemeCount(summary->en) > 300)
    return toolText(QString::fromUtf8("`summary` is required in both languages, at most 300 characters each: "
                                      "{\"tr\": \"…\", \"en\": \"…\"}. It is the description people read in "
                                      "the store."),
                    true);
  const QJsonValue tags = arguments.value(QLatin1String("tags"));
  const QStringList trTags = bilingualWords(QStringLiteral("tr"), tags);
  const QStringList enTags = bilingualWords(QStringLiteral("en"), tags);
  if (trTags.isEmpty() || enTags.isEmpty() || trTags.size() != enTags.size())
    return toolText(QString::fromUtf8("`tags` is required in both languages, the same number of words in each: "
                                      "{\"tr\": [\"kış\", \"kar\"], \"en\": [\"winter\", \"snow\"]}. They are "
                                      "what people type to find the package."),
                    true);
  KitLibrary::DraftRequest request;
  request.title = title->tr;
  request.summary = summary->tr;
  request.author = graphemeLeft(textArgument(arguments, QStringLiteral("author")), 80);
  request.tags = trTags;
  request.language = QStringLiteral("tr");
  request.client = client;
  KitManifest::Localized tr{title->tr, summary->tr, trTags, std::nullopt};
  KitManifest::Localized en{title->en, summary->en, enTags, std::nullopt};
  request.locales = std::map<QString, KitManifest::Localized>{{QStringLiteral("tr"), tr}, {QStringLiteral("en"), en}};
  const auto made = KitLibrary::createDraft(request, kinds);
  if (!made) return toolText(QStringLiteral("Could not create the draft: ") + made.failure().message, true);
  const auto& [manifest, folder] = made.value();
  return toolText(QStringLiteral("Draft created.\ndraft_id: ") + manifest.id + QStringLiteral("\nfolder: ") + folder +
                      QStringLiteral("\nNext: preview_scene until the picture is right, then save_scene with this "
                                     "draft_id."),
                  false);
}

QJsonObject listDrafts() {
  const auto drafts = KitLibrary::scanManifests();
  if (drafts.empty()) return toolText(QStringLiteral("No drafts yet. Create one with create_draft."), false);
  QStringList lines;
  for (const auto& [manifest, folder] : drafts) lines << draftLine(manifest);
  return toolText(lines.join(QLatin1Char('\n')), false);
}

QJsonObject getDraft(const QJsonObject& arguments, const KitKinds& kinds) {
  const DraftArgument draft = draftArgument(arguments, true);
  if (!draft.folder) return toolText(draft.refusal.value_or(QString()), true);
  const auto manifest = KitManifest::read(*draft.folder);
  if (!manifest) return toolText(QStringLiteral("The draft has no manifest."), true);
  QStringList blocks{QStringLiteral("# ") + manifest->title + QStringLiteral(" (") + manifest->id + QLatin1Char(')'),
                     manifest->summary, assetsBlock(*draft.folder)};
  const QStringList& features = manifest->requirements.features;
  blocks << (features.isEmpty() ? QStringLiteral("Requires: nothing special")
                                : QStringLiteral("Requires: ") + features.join(QStringLiteral(", ")));
  for (const KitManifest::Item& item : manifest->contents) blocks << itemBlock(*draft.folder, item, kinds);
  return toolText(blocks.join(QStringLiteral("\n\n")), false);
}

}  // namespace pellavo
