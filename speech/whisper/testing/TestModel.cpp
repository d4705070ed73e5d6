#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace pellavo::hubtest {

QString tinyModel(QString* why) {
  static QString folder, reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    QProcess fetch;
    fetch.start(QStringLiteral("bash"), {QStringLiteral(PELLAVO_SOURCE_DIR "/scripts/fetch-test-model.sh"),
                                         QStringLiteral("openai/whisper-tiny")});
    fetch.waitForFinished(15 * 60 * 1000);
    if (fetch.exitStatus() == QProcess::NormalExit && fetch.exitCode() == 0)
      folder = QString::fromUtf8(fetch.readAllStandardOutput()).trimmed();
    else
      reason = QString::fromUtf8(fetch.readAllStandardError()).trimmed();
  }
  if (why) *why = reason;
  return folder;
}

QString modelFolderWith(const QString& path, const std::vector<QString>& files) {
  QDir().mkpath(path);
  for (const QString& name : files) {
    QFile file(QDir(path).filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write("x");
  }
  return path;
}

}  // namespace pellavo::hubtest
