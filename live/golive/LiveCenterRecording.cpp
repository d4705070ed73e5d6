/*
 * Chooses the file a recording is written to, estimates how many hours fit beside it, and checks
 * the folder rules against a real centre. A remembered folder wins while it can be written to;
 * otherwise the default takes over and a notice says so. The estimate reads the same folder
 * preference and the rendition plan of the enabled destinations.
 */
#include "live/golive/LiveCenter.h"

#include "engine/recording/RecordCenter.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

QString LiveCenter::defaultRecordFolder() const {
  // Worked out once per process, so later calls return the same string and the comparison in
  // recordingFilePath() holds.
  static const QString folder = pellavo::defaultRecordFolder();
  return folder;
}

QString LiveCenter::recordFolderPath() const { return recordFolder_ ? *recordFolder_ : defaultRecordFolder(); }

// More than a query: it resets the notice, may probe the chosen folder and may create the default
// one. The file itself is not created, so a repeated call within the minute returns the same path
// until that file exists.
QString LiveCenter::recordingFilePath() {
  QString folder = recordFolderPath();
  // Cleared first, so a warning from an earlier attempt does not outlive a folder that works
  // again.
  setRecordNotice(std::nullopt);
  if (recordFolder_ && !probeWritable(folder)) {
    setRecordNotice(localized("\"%@\" klasörüne yazılamadı; kayıt Videolar › Pellavo'ya yapılıyor.",
                              QFileInfo(folder).fileName()));
    logLine(u"[kayıt] seçilen klasöre yazılamadı; varsayılan klasör kullanılıyor"_s);
    folder = defaultRecordFolder();
  }
  // Only the default folder is created. A chosen folder that has gone, such as one on an unplugged
  // disk, must not be made anew at its old path.
  if (folder == defaultRecordFolder()) QDir().mkpath(folder);
  const QString name =
      localized("Yayın %@", environment_.now().toLocalTime().toString(u"yyyy-MM-dd HH.mm"_s));
  const QDir dir(folder);
  QString file = dir.filePath(name + u".mp4"_s);
  // Numbering starts at 2, since the plain name counts as the first: "name.mp4", then "name
  // (2).mp4", then "name (3).mp4".
  for (int n = 2; QFileInfo::exists(file); ++n) file = dir.filePath(name + u" ("_s + QString::number(n) + u").mp4"_s);
  return file;
}

std::optional<RecordingSpace> LiveCenter::recordingSpace() const {
  QString folder = recordFolderPath();
  // A folder not yet created has no volume to ask about, so its parent stands in for it.
  if (!QFileInfo::exists(folder)) folder = QFileInfo(folder).absolutePath();
  const QStorageInfo storage(folder);
  if (!storage.isValid() || !storage.isReady()) return std::nullopt;
  RecordingSpace space;
  space.freeBytes = storage.bytesAvailable();
  QList<Platform> enabled;
  for (const PlatformAccount* a : destinations_.accounts())
    if (a->enabled()) enabled << a->platform();
  const RenditionPlan plan = planRenditions(enabled);
  // Hours stay unset when no destination is enabled. Otherwise free bytes become bits and are
  // divided by the first rendition's video rate plus 192 kbps: 100 GB at 6000 kbps is 8e11 /
  // 6,192,000 / 3600, about 35.9 hours.
  if (!plan.isEmpty())
    space.hours = static_cast<double>(space.freeBytes) * 8.0 / ((plan.front().settings.videoKbps + 192) * 1000.0) / 3600.0;
  return space;
}

// Returns the number of rules that failed, 0 when all hold. It changes the centre's own folder
// setting on the way and puts it back at the end.
int recordFolderSelfCheck(LiveCenter& center) {
  setDryRun();
  const std::optional<QString> remembered = center.recordFolder();
  const QString defaultFolder = center.defaultRecordFolder();
  // Noted before the first fallback, because recordingFilePath() creates the default folder and
  // the cleanup may remove it only if this run made it.
  const bool defaultExisted = QFileInfo::exists(defaultFolder);
  const QString scratch =
      QDir(QDir::tempPath()).filePath(u"pellavo-kayit-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(6));
  QDir().mkpath(scratch);

  int failures = 0;
  auto rule = [&](bool holds, const QString& name) {
    logLine((holds ? u"[kayıtlab] tamam · "_s : u"[kayıtlab] HATA · "_s) + name);
    if (!holds) ++failures;
  };
  auto folderOf = [](const QString& file) { return QDir::cleanPath(QFileInfo(file).absolutePath()); };
  const QString scratchClean = QDir::cleanPath(scratch);

  rule(probeWritable(scratch), u"var olan klasöre yazılır"_s);
  rule(!probeWritable(QDir(scratch).filePath(u"yok"_s)), u"olmayan klasöre yazılmaz"_s);
  {
    const QDir dir(scratch);
    // Hidden and system entries are listed too, so a leftover probe file of either kind would fail
    // the rule.
    rule(dir.exists() && dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty(),
         u"yazma denemesi iz bırakmaz"_s);
  }
  center.setRecordFolder(scratch);
  const QString a = center.recordingFilePath();
  rule(folderOf(a) == scratchClean && !center.recordNotice(), u"seçilen klasör kullanılır"_s);
  {
    // An empty file takes the first name, which forces the next call on to "(2)".
    QFile touch(a);
    (void)touch.open(QIODevice::WriteOnly);
  }
  const QString b = center.recordingFilePath();
  rule(b != a && QFileInfo(b).fileName().endsWith(u"(2).mp4"_s), u"aynı dakikada ikinci kayıt ayrı ad alır"_s);
  const QString missing = QDir(scratch).filePath(u"çıkarılmış-disk"_s);
  center.setRecordFolder(missing);
  const QString c = center.recordingFilePath();
  rule(folderOf(c) == QDir::cleanPath(defaultFolder) && center.recordNotice().has_value() && !QFileInfo::exists(missing),
       u"klasör yoksa varsayılana yazılır ve söylenir"_s);
  center.setRecordFolder(std::nullopt);
  const QString d = center.recordingFilePath();
  rule(folderOf(d) == QDir::cleanPath(defaultFolder) && !center.recordNotice(), u"seçim yoksa varsayılan, uyarısız"_s);

  center.setRecordFolder(remembered);
  center.setRecordNotice(std::nullopt);
  QDir(scratch).removeRecursively();
  if (!defaultExisted) QDir().rmdir(defaultFolder);  // only when empty
  logLine(failures == 0 ? u"[kayıtlab] hepsi tamam"_s : u"[kayıtlab] "_s + QString::number(failures) + u" HATA"_s);
  return failures;
}

}  // namespace pellavo
