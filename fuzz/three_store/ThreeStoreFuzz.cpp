// A 3D store file is read back at every start of its item; whatever it holds
// (another program's write, a cut-off file), the store either takes an object
// of texts or starts empty, and its byte count matches what it took.

#include "kits/scripthost/three/ThreeStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const bool root = [] {
    qputenv("PELLAVO_KIT_ROOT", (dir.path() + "/Packages").toLocal8Bit());
    return QDir().mkpath(dir.path() + "/Packages/data");
  }();
  (void)root;
  const QString key = QStringLiteral("interaction:fuzz");
  {
    QFile file(pellavo::three::ThreeStore::fileFor(key));
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  auto store = pellavo::three::ThreeStore::create(key, std::nullopt);
  qint64 bytes = 0;
  const auto values = store->values();
  for (auto it = values.begin(); it != values.end(); ++it) bytes += it.key().toUtf8().size() + it.value().toUtf8().size();
  if (bytes != store->bytes()) std::abort();
  store->put(QStringLiteral("k"), QStringLiteral("v"));
  return 0;
}
