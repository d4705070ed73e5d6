// Store archives are outside input from end to end: any bytes, installed
// with their own digest so that every check after the digest runs. An
// install must never write outside its listing's folder, must leave no
// temporary folder behind, and what it installs must be intact.

#include "app/wiring/KitKindRegistry.h"
#include "kits/library/KitLibrary.h"
#include "support/HexDigest.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr const char* kFuzzListing = "0f0e0d0c-0b0a-0908-0706-050403020100";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  static QTemporaryDir root;
  static const bool rooted = [] { return qputenv("PELLAVO_KIT_ROOT", (root.path() + "/Packages").toLocal8Bit()); }();
  if (!rooted) std::abort();
  // The package folders are the studio's registered kinds'.
  const KitKinds kinds = registeredKitKinds();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const Result<QString> installed =
      KitLibrary::installFromStore(bytes, QString::fromLatin1(kFuzzListing), hexDigest(sha256(bytes)), kinds);
  const QString store = root.path() + "/Packages/store";
  const QString target = store + "/" + QString::fromLatin1(kFuzzListing);
  QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const bool inside = path == root.path() + "/Packages" || path == store || path == target || path.startsWith(target + "/");
    if (!inside) std::abort();
  }
  if (installed.ok()) {
    const auto manifest = KitManifest::read(*installed);
    if (!manifest || !KitManifest::isIntact(*manifest, *installed, kinds)) std::abort();
  }
  QDir(target).removeRecursively();
  return 0;
}
