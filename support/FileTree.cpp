#include "support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pellavo {

bool copyTree(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return false;
  const QDir source(from);
  for (const QFileInfo& entry :
       source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + entry.fileName();
    if (entry.isSymLink()) continue;
    if (entry.isDir()) {
      if (!copyTree(entry.filePath(), target)) return false;
    } else if (entry.isFile()) {
      if (!QFile::copy(entry.filePath(), target)) return false;
    }
  }
  return true;
}

}  // namespace pellavo
