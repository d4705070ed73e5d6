#pragma once
// The packages root and the package folders under it: drafts (made, found,
// listed newest first), installed store packages, and the frozen copies that
// items added to the studio are read from.
//
//   <root>/drafts/<id>/                   drafts
//   <root>/installed/<id>/<revision 12>/  frozen copies, never refreshed
//   <root>/store/<listing>/               store packages (".kurulum-…" while installing)
//   <root>/review/<submission>/           review copies (".acilis-…" while unpacking)
//   <root>/<kind>.json                    the runtime libraries' index files

#include "kits/library/KitManifest.h"
#include "support/Result.h"
#include "support/Slug.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

struct KitLibrary {
  using Listed = std::pair<KitManifest, QString>;  // manifest and folder

  // PELLAVO_KIT_ROOT when set and not empty, else the support folder's
  // "Packages". Not created here.
  static QString rootURL();

  // Drafts with a readable manifest, newest `updated` first (ties keep the
  // folder order).
  static std::vector<Listed> scanManifests();
  // Store packages (origin "store"), hidden folders skipped.
  static std::vector<Listed> scanStore();
  // The draft's folder when the id is valid and its manifest exists.
  static std::optional<QString> draftURL(const QString& id);

  struct DraftRequest {
    QString title;
    QString summary;
    QString author;
    QStringList tags;
    QString language;
    std::optional<QString> client;
    std::optional<std::map<QString, KitManifest::Localized>> locales;
  };
  // "local." + the title's slug ("-2", "-3"… when taken), the twelve folders
  // and a stamped manifest. The returned manifest is the unstamped one.
  static Result<Listed> createDraft(const DraftRequest& request);

  // The frozen copy of a package for one item revision, made when missing.
  static Result<QString> installedCopy(const QString& packageFolder, const QString& revision);

  // <package>/assets/<name> when `name` is an asset name of any kind and the
  // file is there.
  static std::optional<QString> assetURL(const QString& packageFolder, const QString& name);

  // The text of a kit document or shader, or none when it cannot be read or
  // is not valid UTF-8 throughout (a stray byte is refused, not replaced).
  static std::optional<QString> readUtf8(const QString& path);
};

// At most 80 characters of lower-case words joined by "-", in parts joined by ".".
bool isValidKitID(const QString& id);
// The studio version new drafts require and installs compare against.
QString kitAppVersion();
// Item titles per language that the kit tool server collects during one call
// and finalising a draft takes. Only the tool server's request path uses it.
QMap<QString, QString>& pendingItemTitles();

}  // namespace pellavo
