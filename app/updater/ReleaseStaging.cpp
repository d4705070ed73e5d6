/*
 * Unpacks a release archive into a staging folder, checks that what came out is the announced
 * release of this program, and renames it to its final name. The version and build are checked
 * before a path made from them is touched, and the contents before the rename. A failure from
 * unpacking onwards clears the staging folder again.
 */
#include "app/updater/ReleaseStaging.h"

#include "app/updater/ReleaseManifest.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <sys/stat.h>

namespace pellavo::updater {

QString releaseFolderName(const Release& release) {
  // Version 2.1 gives 2.1-0 without a build and 2.1-57 with build 57.
  const QString build = release.build && !release.build->isEmpty() ? *release.build : QStringLiteral("0");
  return release.version + QLatin1Char('-') + build;
}

namespace {

Result<void> checkStaged(const QString& staging, const StageRequest& r) {
  QFile file(staging + QLatin1Char('/') + QLatin1String(kManifestName));
  struct stat st {};
  // lstat does not follow links, so a symbolic link in the manifest's place is refused even when
  // it leads to a regular file.
  const bool regular = ::lstat(QFile::encodeName(file.fileName()).constData(), &st) == 0 && S_ISREG(st.st_mode);
  std::optional<ReleaseManifest> manifest;
  // One byte more than the limit is read, so that an oversized file fails the parser's size test
  // instead of being cut short and parsed.
  if (regular && file.open(QIODevice::ReadOnly)) manifest = parseReleaseManifest(file.read(kManifestLimit + 1));
  if (!manifest || manifest->app != r.appId)
    return makeFailure(localized("Arşivdeki uygulama Pellavo değil."), QStringLiteral("identity"),
                       manifest ? QStringLiteral("app ") + manifest->app : QStringLiteral("no readable manifest"));
  const Release found = manifest->release();
  if (found.version != r.release.version || found.build.value_or(QString()) != r.release.build.value_or(QString()))
    return makeFailure(localized("Arşivdeki sürüm (%@) duyurulan sürüm değil.", label(found)), QStringLiteral("version"));
  // The running version may be staged again; only an older one is refused.
  const bool same = found.version == r.running.version && found.build.value_or(QString()) == r.running.build.value_or(QString());
  if (!same && !isNewerVersion(found, r.running))
    return makeFailure(localized("Arşivdeki sürüm (%@) bu uygulamadan eski.", label(found)), QStringLiteral("older"));
  struct stat program {};
  const QByteArray programPath = QFile::encodeName(staging + QStringLiteral("/bin/pellavo"));
  if (::lstat(programPath.constData(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR))
    return makeFailure(localized("Arşivde Pellavo bulunamadı."), QStringLiteral("program"));
  return success();
}

}  // namespace

Result<QString> stageRelease(const StageRequest& r) {
  const QString releases = r.plan.releasesFolder();
  const QString base = releaseFolderName(r.release);
  if (!isSafeNamePart(r.release.version) || (r.release.build && !r.release.build->isEmpty() && !isSafeNamePart(*r.release.build)))
    return makeFailure(localized("Arşivdeki uygulama Pellavo değil."), QStringLiteral("identity"), QStringLiteral("unsafe version"));
  // It lies inside releases/ so that the later rename stays within one folder and happens in one
  // step.
  const QString staging = releases + QStringLiteral("/.staging-") + base;
  QDir(staging).removeRecursively();
  if (auto unpacked = unpackRelease(r.archive, staging, r.limits); !unpacked.ok()) {
    QDir(staging).removeRecursively();
    return unpacked.failure();
  }
  if (auto checked = checkStaged(staging, r); !checked.ok()) {
    QDir(staging).removeRecursively();
    return checked.failure();
  }
  // A folder of the same name that the studio still stands on gets a sibling instead.
  QString name = base;
  // With 2.1-57 occupied the name becomes 2.1-57.2, then 2.1-57.3 and so on.
  for (int n = 2; r.occupied.contains(name); ++n) name = base + QLatin1Char('.') + QString::number(n);
  const QString target = releases + QLatin1Char('/') + name;
  // A link is removed as a link; deleting recursively through it would empty the folder it points
  // to.
  if (QFileInfo(target).isSymLink()) QFile::remove(target);
  // rename cannot replace a folder that still has files in it.
  QDir(target).removeRecursively();
  if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
    // errno is read before the cleanup below can change it.
    const QString detail = target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    QDir(staging).removeRecursively();
    return makeFailure(localized("Güncelleme arşivi açılamadı."), QStringLiteral("rename"), detail);
  }
  return name;
}

}  // namespace pellavo::updater
