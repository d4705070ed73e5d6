#include "speech/whisper/testing/TestModel.h"

#include "speech/whisper/WhisperDecode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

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

std::vector<float> beepingTone(double seconds) {
  std::vector<float> out(size_t(seconds * 16000), 0.0f);
  for (size_t i = 0; i < out.size(); ++i)
    if ((i / 1600) % 2 == 0) out[i] = 0.3f * float(std::sin(2 * M_PI * 440 * double(i) / 16000));
  return out;
}

bool holdsLoop(const QString& text) {
  static const QRegularExpression inWord(QStringLiteral("(\\w{2,4})\\1{3,}"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  QString plain;
  for (const QChar c : text.toLower()) plain += c.isLetterOrNumber() || c.isSpace() ? c : QChar(u' ');
  return whisperLongestRepeat(text) >= 4 || inWord.match(plain).hasMatch();
}

}  // namespace pellavo::hubtest
