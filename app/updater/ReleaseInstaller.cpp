/*
 * Handles the installed tree root/releases/name/bin/program and the link beside "releases" that
 * selects a release. The layout is worked out from the executable's path alone, and installPlan()
 * accepts it only where an update could be written. The other functions read a release's manifest,
 * switch the link, start the next process and clear old folders. No state is kept between calls;
 * everything is read from the disk again.
 */
#include "app/updater/ReleaseInstaller.h"

#include "app/updater/ReleaseManifest.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pellavo::updater {

namespace {

// Checks the real user's rights, and only for the folder itself, not for what lies in it.
bool writable(const QString& path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; }

}  // namespace

// "/opt/x/releases/1.2.0/bin/app" gives "1.2.0". Links are not resolved, so a path that runs
// through the link has no "releases" parent and gives an empty text. Names with a leading dot are
// refused, which covers staging folders.
QString releaseFolderOf(const QString& executable) {
  const QFileInfo exe(executable);
  const QDir bin = exe.dir();
  if (bin.dirName() != QLatin1String("bin")) return {};
  QDir release = bin;
  if (!release.cdUp()) return {};
  const QString name = release.dirName();
  QDir releases = release;
  if (!releases.cdUp() || releases.dirName() != QLatin1String("releases")) return {};
  if (name.startsWith(QLatin1Char('.')) || !isSafeNamePart(name)) return {};
  return name;
}

std::optional<InstallPlan> installPlan(const QString& executable) {
  if (releaseFolderOf(executable).isEmpty()) return std::nullopt;
  // The three steps up lead from bin to the release, to "releases" and to the root.
  // releaseFolderOf() has already confirmed that shape.
  QDir root = QFileInfo(executable).dir();
  root.cdUp();
  root.cdUp();
  root.cdUp();
  InstallPlan plan{root.absolutePath()};
  if (!writable(plan.root) || !writable(plan.releasesFolder())) return std::nullopt;
  struct stat st {};
  // A missing link is fine, as pointLink() creates it. A real file or folder in its place rules
  // the plan out, so it is not replaced.
  if (::lstat(QFile::encodeName(plan.currentLink()).constData(), &st) == 0 && !S_ISLNK(st.st_mode)) return std::nullopt;
  return plan;
}

bool isBuildTree(const QString& executable) {
  QDir dir = QFileInfo(executable).dir();
  // Looks in the executable's folder and the two above it: for /b/app/bin/x these are /b/app/bin,
  // /b/app and /b.
  for (int up = 0; up < 3; ++up) {
    if (QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt")))) return true;
    if (!dir.cdUp()) break;
  }
  return false;
}

std::optional<Release> releaseInFolder(const QString& folder, const QString& appId) {
  QFile file(folder + QLatin1Char('/') + QLatin1String(kManifestName));
  if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  // One byte beyond the limit is read, so an overlong file arrives as overlong instead of cut to
  // an acceptable length, and memory use stays bounded.
  const auto manifest = parseReleaseManifest(file.read(kManifestLimit + 1));
  if (!manifest || manifest->app != appId) return std::nullopt;
  return manifest->release();
}

// A link to "releases/1.2.0" gives "1.2.0"; a path that is missing or not a link gives an empty
// text.
QString linkTarget(const QString& link) {
  const QString target = QFile::symLinkTarget(link);
  if (target.isEmpty()) return {};
  return QFileInfo(target).fileName();
}

// The new link is made under a temporary name and renamed over the old one. Since rename replaces
// in one step, the link names either the old release or the new one and is never absent in
// between. A leftover temporary link is removed first, or symlink would fail.
Result<void> pointLink(const QString& link, const QString& folder) {
  const QString fresh = link + QStringLiteral(".new");
  const QByteArray freshName = QFile::encodeName(fresh);
  ::unlink(freshName.constData());
  // Relative to the link's own folder, so the whole tree can be moved without breaking it.
  const QByteArray target = QFile::encodeName(QStringLiteral("releases/") + folder);
  if (::symlink(target.constData(), freshName.constData()) != 0 ||
      ::rename(freshName.constData(), QFile::encodeName(link).constData()) != 0) {
    // The text is taken before the clean-up, whose unlink could overwrite errno.
    const QString detail = link + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(freshName.constData());
    return makeFailure(localized("Yeni sürüm etkinleştirilemedi."), QStringLiteral("link"), detail);
  }
  return success();
}

Result<void> startSuccessor(const QString& program, const QStringList& arguments, qint64 predecessorPid) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Tells the new process which one it replaces. Success here means only that it was launched, not
  // that it came up properly.
  env.insert(QStringLiteral("PELLAVO_RELAUNCH_OF"), QString::number(predecessorPid));
  process.setProcessEnvironment(env);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (!process.startDetached())
    return makeFailure(localized("Yeni sürüm başlatılamadı."), QStringLiteral("relaunch"), program + QStringLiteral(": ") + process.errorString());
  return success();
}

void pruneReleases(const InstallPlan& plan, const QStringList& keep, const QString& appId) {
  QDir releases(plan.releasesFolder());
  // Hidden folders are included because staging folders begin with a dot; links are left out.
  const auto entries = releases.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QFileInfo& entry : entries) {
    if (keep.contains(entry.fileName())) continue;
    // Folders that are neither staging nor carry this app's manifest are left alone. The caller
    // must put the running release, and any staging folder still in use, into keep.
    const bool ours = entry.fileName().startsWith(QStringLiteral(".staging-")) || releaseInFolder(entry.absoluteFilePath(), appId);
    if (ours) QDir(entry.absoluteFilePath()).removeRecursively();
  }
}

}  // namespace pellavo::updater
