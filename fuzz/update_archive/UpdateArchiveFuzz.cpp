// Release archives and their manifests as they come from a server: any bytes.
// The bytes are read as a manifest and unpacked as an archive into a fresh
// folder; whatever the outcome, the folder may only hold regular files and
// folders with the modes the unpacker allows, and a manifest that reads must
// read back the same after writing.

#include "app/updater/ReleaseArchive.h"
#include "app/updater/ReleaseManifest.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellavo::updater;

namespace {

const QString& scratch() {
  // Never destroyed, so that the clean-up at exit can still read it.
  static const QString* folder = [] {
    auto* f = new QString(QDir::tempPath() + QStringLiteral("/pellavo-fuzz-update-%1").arg(::getpid()));
    QDir(*f).removeRecursively();
    QDir().mkpath(*f);
    std::atexit([] { QDir(scratch()).removeRecursively(); });
    return f;
  }();
  return *folder;
}

void checkFolder(const QString& folder) {
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(it.next()).constData(), &st) != 0) std::abort();
    const mode_t perm = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) {
      if (perm & 07022) std::abort();
    } else if (S_ISREG(st.st_mode)) {
      if (perm != 0755 && perm != 0644) std::abort();
    } else {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto manifest = parseReleaseManifest(input)) {
    if (manifest->version.isEmpty()) std::abort();
    if (parseReleaseManifest(encodeReleaseManifest(*manifest)) != manifest) std::abort();
  }
  const QString target = scratch() + QStringLiteral("/out");
  QDir(target).removeRecursively();
  (void)unpackReleaseBytes(input, target, UnpackLimits{200, 4 << 20});
  checkFolder(scratch());
  QDir(target).removeRecursively();
  return 0;
}
