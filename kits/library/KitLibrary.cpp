/*
 * Manages kit package folders under one root: it lists drafts and store packages, creates drafts,
 * and keeps installed copies in a folder per package id and revision. Built-in packages are
 * scanned from the application's resources instead. Ids are checked before they become folder
 * names, and a manifest has to be readable for its folder to be listed. The version table at the
 * end decides which studio version a package requires, and draft creation draws on it for new
 * manifests.
 */
#include "kits/library/KitLibrary.h"

#include "kits/library/KitError.h"
#include "kits/validation/AssetNames.h"
#include "support/FileTree.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/Slug.h"
#include "support/Version.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

#ifndef PELLAVO_VERSION
#error "PELLAVO_VERSION comes from the top CMakeLists.txt"
#endif

namespace pellavo {

namespace {

// A link whose target is gone fails exists() yet still occupies the name, so links are asked for
// separately.
bool existsAt(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// Folders come in name order, and one whose manifest does not read is left out without a word. A
// folder that does not exist gives an empty list.
std::vector<KitLibrary::Listed> scan(const QString& folder, bool skipHidden) {
  std::vector<KitLibrary::Listed> out;
  const QDir dir(folder);
  const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    if (skipHidden && name.startsWith(QLatin1Char('.'))) continue;
    const QString path = dir.filePath(name);
    if (auto manifest = KitManifest::read(path)) out.emplace_back(std::move(*manifest), path);
  }
  return out;
}

Failure folderFailure(const QString& path) {
  return makeFailure(localized("Paket klasörü oluşturulamadı."), QStringLiteral("folder"), path);
}


}  // namespace

// Read from the environment on each call; a variable set to nothing counts as unset.
QString KitLibrary::rootURL() {
  const QByteArray env = qgetenv("PELLAVO_KIT_ROOT");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return Paths::supportDir() + QStringLiteral("/Packages");
}

std::vector<KitLibrary::Listed> KitLibrary::scanManifests() {
  auto out = scan(rootURL() + QStringLiteral("/drafts"), false);
  // The greatest update stamp comes first; the stable sort leaves drafts with equal stamps in name
  // order.
  std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
    return a.first.provenance.updated > b.first.provenance.updated;
  });
  return out;
}

std::vector<KitLibrary::Listed> KitLibrary::scanStore() {
  auto out = scan(rootURL() + QStringLiteral("/store"), true);
  // Being in the store folder is not enough: the manifest itself must give its origin as the
  // store.
  std::erase_if(out, [](const Listed& p) { return p.first.origin.kind != QLatin1String("store"); });
  return out;
}

std::vector<KitLibrary::Listed> KitLibrary::scanBuiltIn() {
  return scan(QDir(Paths::resourcesDir()).filePath(QStringLiteral("Scenes")), true);
}

std::optional<QString> KitLibrary::draftURL(const QString& id) {
  // Checked before the id joins a path, because a valid id holds no slash and no empty part
  // between dots, and so cannot lead out of the drafts folder.
  if (!isValidKitID(id)) return std::nullopt;
  const QString folder = rootURL() + QStringLiteral("/drafts/") + id;
  if (!QFileInfo::exists(folder + QStringLiteral("/manifest.json"))) return std::nullopt;
  return folder;
}

Result<KitLibrary::Listed> KitLibrary::createDraft(const DraftRequest& request, const KitKinds& kinds) {
  const QString drafts = rootURL() + QStringLiteral("/drafts");
  if (!QDir().mkpath(drafts)) return folderFailure(drafts);
  const QString base = QStringLiteral("local.") + kitSlug(request.title);
  QString id = base;
  QString folder;
  // The first try has no number and the next starts at 2: with the slug "my-show" the names are
  // local.my-show, local.my-show-2, local.my-show-3.
  for (int counter = 2;; ++counter) {
    folder = drafts + QLatin1Char('/') + id;
    // mkdir, not mkpath: two writers never end up in one folder.
    if (!existsAt(folder)) {
      if (QDir().mkdir(folder)) break;
      // When mkdir fails but the name is now taken, another writer got there first and the next
      // number is tried. When nothing is there, no number would help, and going on would loop
      // forever.
      if (!existsAt(folder)) return folderFailure(folder);
    }
    id = base + QLatin1Char('-') + QString::number(counter);
  }
  for (const QString& sub : kinds.packageFolders())
    if (!QDir().mkpath(folder + QLatin1Char('/') + sub)) return folderFailure(folder + QLatin1Char('/') + sub);

  // Taken once, so both times in the provenance are the same.
  const QString now = kitTimestamp();
  KitManifest m;
  m.kit = 1;
  m.id = id;
  m.version = QStringLiteral("0.1.0");
  m.title = request.title;
  m.summary = request.summary;
  m.author = {request.author, std::nullopt};
  m.license = QStringLiteral("personal");
  m.tags = request.tags;
  m.language = request.language;
  m.requirements = {1, kitDraftAppVersion(request.locales.has_value()), {}};
  m.provenance = {QStringLiteral("ai"), QStringLiteral("pellavo-mcp"), request.client, now, now};
  m.origin = {QStringLiteral("draft"), std::nullopt, std::nullopt};
  m.integrity = {QStringLiteral("sha256"), {}};
  m.locales = request.locales;
  if (auto written = KitManifest::writeIntegrity(m, folder, kinds); !written) return written.failure();
  logLine(QStringLiteral("[paket] taslak oluşturuldu: ") + id);
  return Listed{m, folder};
}

// The copy is named by the first 12 characters of the revision: "0123456789abcdef" goes to
// "0123456789ab". A folder already there is returned as it is, without comparing contents, so
// changed contents need a revision that differs within those 12 characters. An empty revision is
// refused by the pattern.
Result<QString> KitLibrary::installedCopy(const QString& packageFolder, const QString& revision) {
  const auto manifest = KitManifest::read(packageFolder);
  if (!manifest) return kitError(QStringLiteral("draft has no manifest"));
  // Both become folder names under the root; a manifest from elsewhere must
  // not steer the copy out of it.
  static const QRegularExpression revisionPattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
  const QString prefix = revision.left(12);
  if (!isValidKitID(manifest->id)) return kitError(QStringLiteral("the package id is not valid"));
  if (!revisionPattern.match(prefix).hasMatch()) return kitError(QStringLiteral("the item revision is not valid"));
  const QString parent = rootURL() + QStringLiteral("/installed/") + manifest->id;
  const QString target = parent + QLatin1Char('/') + prefix;
  if (existsAt(target)) return target;
  if (!QDir().mkpath(parent)) return folderFailure(parent);
  // Copied beside the target and renamed into place, so a failed copy never
  // leaves a partial folder that a later call would take as complete.
  const QString temporary = parent + QStringLiteral("/.kopya-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  if (!copyTree(packageFolder, temporary)) {
    QDir(temporary).removeRecursively();
    return makeFailure(localized("Paket kopyalanamadı."), QStringLiteral("copy"), packageFolder);
  }
  if (!QDir().rename(temporary, target)) {
    QDir(temporary).removeRecursively();
    // Another process may have made the same copy meanwhile.
    if (existsAt(target)) return target;
    return makeFailure(localized("Paket kopyalanamadı."), QStringLiteral("copy"), target);
  }
  return target;
}

// The name must pass one of the file-name tests before it is looked for. None stands both for a
// name of no asset type and for a file that is not there.
std::optional<QString> KitLibrary::assetURL(const QString& packageFolder, const QString& name) {
  const bool asset = isImageFileName(name) || isVideoFileName(name) || isSoundFileName(name) ||
                     isShaderFileName(name) || isLUTFileName(name) || isScriptFileName(name) ||
                     isFontFileName(name) || isModelFileName(name);
  if (!asset) return std::nullopt;
  const QString path = packageFolder + QStringLiteral("/assets/") + name;
  if (!existsAt(path)) return std::nullopt;
  return path;
}

// Lowercase letters and digits, with single dots or hyphens only between them: "local.my-show-2"
// passes, while "My-show", "a..b", "a--b", "-a" and an empty id fail. The limit is 80 characters.
bool isValidKitID(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*(\\.[a-z0-9]+(-[a-z0-9]+)*)*$"));
  return id.size() <= 80 && pattern.match(id).hasMatch();
}

// Each row gives the lowest studio version for what it names: item types, features, whether both
// must match, whether it is about locales, and the version. Row order does not matter, since the
// highest version among the matching rows wins.
const std::vector<KitRequirement>& kitRequirements() {
  static const std::vector<KitRequirement> rows{
      {{"transition"}, {"tracking", "history", "voice"}, false, false, "0.2.7"},
      {{}, {"settings"}, false, false, "0.2.9"},
      {{"background", "page"}, {"background", "dataSources"}, false, false, "0.2.16"},
      {{}, {}, false, true, "0.2.17"},
      {{"interaction"}, {}, false, false, "0.20.0"},
      {{"chat", "alert"}, {}, false, false, "0.27.0"},
      {{"lens"}, {}, false, false, "0.2.14"},
      {{"look"}, {}, false, false, "0.2.12"},
      {{"transition"}, {"tracking", "history"}, true, false, "0.2.11"},
      {{}, {"drives"}, false, false, "0.2.10"},
      {{}, {"text"}, false, false, "0.15.0"},
      {{"moment"}, {"text"}, true, false, "0.20.0"},
      {{"lens"}, {"blur"}, true, false, "0.17.0"},
      {{}, {"feedback"}, false, false, "0.2.8"},
      {{"transition"}, {"video"}, true, false, "0.22.0"},
  };
  return rows;
}

QString kitAppVersion() {
  static const QString version = [] {
    QString v = QStringLiteral(PELLAVO_VERSION);
    for (const KitRequirement& row : kitRequirements())
      if (isVersionLower(v, QString::fromLatin1(row.app))) v = QString::fromLatin1(row.app);
    return v;
  }();
  return version;
}

// Only ever raises `app`, so it can be called for one item after another on the same value.
// Starting from 0.2.0, a lens gives 0.2.14, and a lens with the "blur" feature gives 0.17.0.
void raiseKitRequirement(QString& app, const QString& type, const std::set<QString>& features, bool locales) {
  const auto any = [](const std::vector<const char*>& names, auto matches) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return matches(QString::fromLatin1(n)); });
  };
  for (const KitRequirement& row : kitRequirements()) {
    // The locales row looks at nothing but the flag; its empty type and feature lists could never
    // match.
    bool holds = row.locales && locales;
    if (!row.locales) {
      const bool typed = !type.isEmpty() && any(row.types, [&](const QString& t) { return type == t; });
      const bool featured = any(row.features, [&](const QString& f) { return features.count(f) > 0; });
      // With `both` set, a type alone is not enough: "moment" without "text" gets nothing from the
      // moment row.
      holds = row.both ? typed && featured : typed || featured;
    }
    const QString needed = QString::fromLatin1(row.app);
    if (holds && isVersionLower(app, needed)) app = needed;
  }
}

// A new draft has no items yet, so only locales can raise it: a build of 0.2.10 gives 0.2.17 with
// locales and 0.2.10 without.
QString kitDraftAppVersion(bool locales) {
  QString v = QStringLiteral(PELLAVO_VERSION);
  raiseKitRequirement(v, {}, {}, locales);
  return v;
}

std::optional<QString> KitLibrary::readUtf8(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Stateless makes a character cut off at the end of the file an error, where the decoder would
  // otherwise wait for more bytes.
  auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(file.readAll());
  // Asked only after decoding, which is what sets the error. An empty file gives an empty text,
  // not none.
  if (decode.hasError()) return std::nullopt;
  return text;
}

}  // namespace pellavo
