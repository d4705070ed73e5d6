// Store and review archives turned into package folders: checked against the
// expected digest, unpacked into a hidden folder, checked again file by file,
// given their local identity and only then moved into place.

#include "kits/library/KitError.h"
#include "kits/library/KitLibrary.h"
#include "kits/overlays/archive/KitArchive.h"
#include "support/HexDigest.h"
#include "support/Localized.h"
#include "support/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace pellavo {

namespace {

// Checks length and alphabet but not where the hyphens stand. The id becomes a folder name and
// part of the manifest id, and uppercase digits are refused.
bool isArchiveIdentifier(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f-]{36}$"));
  return pattern.match(id).hasMatch();
}

QString newUuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Failure installFailure(const QString& message, const QString& detail = {}) {
  return makeFailure(message, QStringLiteral("kit"), detail.isEmpty() ? message : detail);
}

}  // namespace

// The old installation is set aside rather than removed, so a failed move
// puts it back and the user never loses a package that worked.
Result<void> KitLibrary::replaceFolder(const QString& temporary, const QString& target) {
  const QString parent = QFileInfo(target).absolutePath();
  std::optional<QString> aside;
  // exists() follows links and reports false for a dangling one, so the link test is needed to
  // move that aside too.
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    aside = parent + QStringLiteral("/.eski-") + newUuidText();
    if (!QDir().rename(target, *aside))
      return installFailure(localized("Eski paket kenara alınamadı."), target);
  }
  if (!QDir().rename(temporary, target)) {
    // Putting the old package back is a best effort. Its result is ignored, and the caller hears
    // about the move that failed first.
    if (aside) (void)QDir().rename(*aside, target);
    return installFailure(localized("Paket yerine taşınamadı."), target);
  }
  if (aside) {
    // A link is deleted as a link, so the folder it points to keeps its contents. The new package
    // is already in place here, so a failed cleanup does not fail the call.
    const QFileInfo old(*aside);
    if (old.isDir() && !old.isSymLink())
      QDir(*aside).removeRecursively();
    else
      QFile::remove(*aside);
  }
  return success();
}

namespace {

// Filled by position in the two callers below, so the order of the four texts matters: swapping
// two would still compile and show the wrong message.
struct InstallTexts {
  QString badID, digestDiffers, newerKit, integrity;
  bool store;
};

// Shared by both kinds of install; texts.store picks the parent folder, the extra completeness
// check and the identity. Nothing at the final path changes before replaceFolder, so an earlier
// failure leaves an existing installation alone. Returns the final folder.
Result<QString> installArchive(const QByteArray& archive, const QString& id, const QString& expectedDigest,
                               const KitKinds& kinds, const InstallTexts& texts) {
  if (!isArchiveIdentifier(id)) return installFailure(texts.badID);
  // Lowered so that a digest given in uppercase still matches. The lowered form is also what the
  // manifest's origin records.
  const QString expected = expectedDigest.toLower();
  if (hexDigest(sha256(archive)) != expected) return installFailure(texts.digestDiffers);
  const QString parent = KitLibrary::rootURL() + (texts.store ? QStringLiteral("/store") : QStringLiteral("/review"));
  if (!QDir().mkpath(parent)) return installFailure(localized("Paket klasörü oluşturulamadı."), parent);
  // The temporary folder sits beside the target, so the last step is a rename within one
  // directory. The fresh UUID keeps two runs from sharing a folder.
  const QString temporary =
      parent + (texts.store ? QStringLiteral("/.kurulum-") : QStringLiteral("/.acilis-")) + newUuidText();
  if (auto unpacked = KitArchive::unpackPackage(archive, temporary); !unpacked) return unpacked.failure();

  // From here on each failure goes through this helper, which deletes the unpacked folder before
  // passing the failure on.
  auto fail = [&](const Failure& failure) -> Result<QString> {
    QDir(temporary).removeRecursively();
    return failure;
  };
  std::optional<KitManifest> manifest = KitManifest::read(temporary);
  if (!manifest) return fail(installFailure(localized("Paketin manifesti okunamadı.")));
  // Format 1 is the highest accepted, so a manifest with kit 2 stops here, before its other fields
  // are judged.
  if (manifest->kit > 1) return fail(installFailure(texts.newerKit));
  // Review refuses what no user could install, so nothing is approved that fails later.
  if (isVersionLower(kitAppVersion(), manifest->requirements.app))
    return fail(installFailure(
        localized("Bu paket Pellavo %@ ya da sonrasını istiyor. Uygulamayı güncelleyince kurabilirsin.",
                  manifest->requirements.app),
        QString::fromLatin1(kNewerStudioDetail)));
  // The digests are computed again from the unpacked files and the whole maps compared, so a
  // changed file, an unrecorded one or a recorded one that is absent all refuse the package.
  if (manifest->integrity.algorithm != QLatin1String("sha256") ||
      manifest->integrity.files != KitManifest::fileDigests(temporary, kinds))
    return fail(installFailure(texts.integrity));
  // The recorded files were just matched against the disk, so finding an item's path among them
  // also shows its document was unpacked. A package with no items is refused.
  if (texts.store) {
    bool complete = !manifest->contents.empty();
    for (const KitManifest::Item& item : manifest->contents)
      complete = complete && manifest->integrity.files.count(item.path) > 0;
    if (!complete) return fail(installFailure(localized("Paketin içeriği eksik; kurulmadı.")));
    // Whatever id the archive carried is replaced, so the local id follows from the listing:
    // listing X becomes "store.X".
    manifest->id = QStringLiteral("store.") + id;
    manifest->origin = {QStringLiteral("store"), id, expected};
  } else {
    manifest->id = QStringLiteral("review.") + id;
    manifest->origin = {QStringLiteral("review"), std::nullopt, expected};
  }
  // Has to follow the comparison above, which needs the record as it arrived; stamping earlier
  // would make the check compare the files with themselves.
  if (auto written = KitManifest::writeIntegrity(*manifest, temporary, kinds); !written) return fail(written.failure());
  const QString target = parent + QLatin1Char('/') + id;
  if (auto moved = KitLibrary::replaceFolder(temporary, target); !moved) return fail(moved.failure());
  return target;
}

}  // namespace

Result<QString> KitLibrary::installFromStore(const QByteArray& archive, const QString& listingID,
                                             const QString& expectedDigest, const KitKinds& kinds) {
  return installArchive(archive, listingID, expectedDigest, kinds,
                        {localized("Paket kimliği geçersiz."), localized("İnen paket mağazadakiyle aynı değil; kurulmadı."),
                         localized("Bu paket Pellavo'nun daha yeni bir sürümü için hazırlanmış. Uygulamayı güncelleyince kurabilirsin."),
                         localized("Paketin dosyaları bütünlük kaydıyla uyuşmuyor; kurulmadı."), true});
}

Result<QString> KitLibrary::installForReview(const QByteArray& archive, const QString& submissionID,
                                             const QString& expectedDigest, const KitKinds& kinds) {
  return installArchive(archive, submissionID, expectedDigest, kinds,
                        {localized("Gönderim kimliği geçersiz."), localized("İnen paket gönderimle aynı değil."),
                         localized("Bu paket Pellavo'nun daha yeni bir sürümü için hazırlanmış."),
                         localized("Paketin dosyaları bütünlük kaydıyla uyuşmuyor."), false});
}

}  // namespace pellavo
