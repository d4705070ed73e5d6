// The 3D files an agent hands to add_asset are judged by their bytes: an OBJ
// or MTL must be lines of their statements, a glTF buffer must not read as
// text. Any bytes under any of those names give an answer, never a crash.

#include "kits/library/KitLibrary.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Under /proc no folder can be made, so an accepted file is never written.
  const QString package = QStringLiteral("/proc/pellavo-fuzz/package");
  for (const char* name : {"model.obj", "model.mtl", "buffer.bin", "scene.gltf", "model.glb", "sky.hdr"})
    (void)pellavo::KitLibrary::addModelFile(package, bytes, QString::fromLatin1(name));
  return 0;
}
