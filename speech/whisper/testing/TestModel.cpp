#include "speech/whisper/testing/TestModel.h"

#include "speech/whisper/WhisperDecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include <map>

namespace pellavo::hubtest {

QString testModel(const QString& repo, QString* why) {
  struct Fetched {
    QString folder, reason;
  };
  static std::map<QString, Fetched> fetched;
  auto it = fetched.find(repo);
  if (it == fetched.end()) {
    Fetched f;
    QProcess fetch;
    fetch.start(QStringLiteral("bash"), {QStringLiteral(PELLAVO_SOURCE_DIR "/scripts/fetch-test-model.sh"), repo});
    fetch.waitForFinished(15 * 60 * 1000);
    if (fetch.exitStatus() == QProcess::NormalExit && fetch.exitCode() == 0)
      f.folder = QString::fromUtf8(fetch.readAllStandardOutput()).trimmed();
    else
      f.reason = QString::fromUtf8(fetch.readAllStandardError()).trimmed();
    it = fetched.emplace(repo, std::move(f)).first;
  }
  if (why) *why = it->second.reason;
  return it->second.folder;
}

QString tinyModel(QString* why) { return testModel(QStringLiteral("openai/whisper-tiny"), why); }

QString speechSamples(QString* why) {
  const QString script = QStringLiteral(PELLAVO_SOURCE_DIR "/scripts/fetch-speech-samples.sh");
  if (!QFileInfo::exists(script)) {
    if (why) *why = QStringLiteral("scripts/fetch-speech-samples.sh is not in this tree");
    return {};
  }
  QProcess fetch;
  fetch.start(QStringLiteral("bash"), {script});
  fetch.waitForFinished(15 * 60 * 1000);
  if (fetch.exitStatus() == QProcess::NormalExit && fetch.exitCode() == 0)
    return QString::fromUtf8(fetch.readAllStandardOutput()).trimmed();
  if (why) *why = QString::fromUtf8(fetch.readAllStandardError()).trimmed();
  return {};
}

QString musicRecordings(QString* why) {
  static const std::pair<QString, QString> fetched = [] {
    const QString cache = qEnvironmentVariable("PELLAVO_TEST_MODELS", QDir::homePath() + QStringLiteral("/.cache/pellavo/test-models"));
    const QString folder = QDir(cache).filePath(QStringLiteral("music"));
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("SOURCES.md")))) return std::pair{folder, QString()};
    QProcess fetch;
    fetch.start(QStringLiteral("bash"), {QStringLiteral(PELLAVO_SOURCE_DIR "/bench/whisper/fetch-music.sh"), folder});
    fetch.waitForFinished(15 * 60 * 1000);
    if (fetch.exitStatus() == QProcess::NormalExit && fetch.exitCode() == 0) return std::pair{folder, QString()};
    return std::pair{QString(), QString::fromUtf8(fetch.readAllStandardError()).trimmed()};
  }();
  if (why) *why = fetched.second;
  return fetched.first;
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

QString linkedModel(const QString& cache, const QString& parent) {
  const QString folder = QDir(parent).filePath(QStringLiteral("model"));
  QDir().mkpath(folder);
  for (const QString& name : QDir(cache).entryList(QDir::Files))
    if (name != QLatin1String(kWhisperPackName))
      QFile::link(QDir(cache).filePath(name), QDir(folder).filePath(name));
  return folder;
}

void writeWaveHeader(QIODevice& out, uint32_t samples) {
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // integer PCM
  u16(1);
  u32(16000);
  u32(32000);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
}

std::optional<double> childPeakMiB(const std::string& filter, const std::string& prefix,
                                   const std::vector<std::string>& vars) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*e);
  env.insert(env.end(), vars.begin(), vars.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toStdString();
  std::string only = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), only.data(), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace pellavo::hubtest
