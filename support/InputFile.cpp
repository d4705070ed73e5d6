#include "support/InputFile.h"

#include "support/Localized.h"

#include <QFile>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace pellavo {

namespace {

Failure refusal(const QString& why, const char* code, const QString& path) {
  return makeFailure(why, QString::fromLatin1(code), path);
}

}  // namespace

Result<void> checkInputFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat s {};
  // stat, not lstat: a link is judged by what it points at.
  if (name.isEmpty() || ::stat(name.constData(), &s) != 0) return refusal(localized("Dosya bulunamadı."), "missing", path);
  if (S_ISDIR(s.st_mode)) return refusal(localized("Bu bir klasör, dosya değil."), "folder", path);
  if (!S_ISREG(s.st_mode)) return refusal(localized("Bu bir dosya değil (kanal, aygıt ya da soket)."), "special", path);
  if (::access(name.constData(), R_OK) != 0) return refusal(localized("Dosya okunamadı."), "unreadable", path);
  if (s.st_size == 0) return refusal(localized("Dosya boş."), "empty", path);
  return success();
}

Result<void> checkInputFolder(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat s {};
  if (name.isEmpty() || ::stat(name.constData(), &s) != 0) return refusal(localized("Klasör bulunamadı."), "missing", path);
  if (!S_ISDIR(s.st_mode)) return refusal(localized("Bu bir klasör değil."), "not-folder", path);
  if (::access(name.constData(), R_OK | X_OK) != 0) return refusal(localized("Klasör okunamadı."), "unreadable", path);
  return success();
}

bool reusableLabFile(const QString& path) {
  const Result<void> checked = checkInputFile(path);
  if (checked.ok()) return true;
  const QString& code = checked.failure().code;
  if (code != QLatin1String("missing") && code != QLatin1String("folder")) (void)QFile::remove(path);
  return false;
}

QString modeInputRefusal(const QString& flag, const QString& word, const QString& why) {
  return QStringLiteral("pellavo %1: %2: %3").arg(flag, word, why);
}

int refuseModeInput(const QString& flag, const QString& word, const QString& why) {
  const QByteArray line = modeInputRefusal(flag, word, why).toUtf8() + '\n';
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
  return 1;
}

}  // namespace pellavo
