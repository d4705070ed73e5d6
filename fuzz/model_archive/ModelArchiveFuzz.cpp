// Model archives as they come from a download server: any bytes, unpacked
// into a fresh folder inside a scratch folder. Whatever the outcome, the
// folder holds only regular files and folders, and nothing lands beside it.

#include "platform/vision/ModelStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString& scratch() {
  // Never destroyed, so that the clean-up at exit can still read it.
  static const QString* folder = [] {
    auto* f = new QString(QDir::tempPath() + QStringLiteral("/pellavo-fuzz-model-%1").arg(::getpid()));
    QDir(*f).removeRecursively();
    QDir().mkpath(*f);
    std::atexit([] { QDir(scratch()).removeRecursively(); });
    return f;
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString root = scratch();
  const QString archive = root + QStringLiteral("/model.zip");
  const QString work = root + QStringLiteral("/work");
  QDir(work).removeRecursively();
  QDir().mkpath(work);
  {
    QFile f(archive);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  (void)pellavo::ModelStore::unpackZip(archive, work);
  const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  if (beside.size() != 2) std::abort();  // model.zip and work only
  QDirIterator it(work, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(it.next()).constData(), &st) != 0) std::abort();
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) std::abort();
  }
  return 0;
}
