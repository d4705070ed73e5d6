// The take and replay modes run for real, as a user runs them: a take test
// records a short scripted run with the synthetic microphone, and that take
// is then scanned, drawn by the editor, looped into a longer take, and edited
// and exported by the editor test, and opened in the editor window; the
// replay lab draws its own run again.

#include "diagnostics/replay/ReplayDoc.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/EditorSnapshot.h"
#include "editor/export/EditorExport.h"
#include "editor/render/EditorRenderer.h"
#include "platform/picture/PictureRenderer.h"
#include "test/support/WaitUntil.h"
#include "output/rtmp/testing/Peers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>

namespace pellavo {
namespace {

using testing::runTool;
using testing::ToolResult;

// The modes draw, encode and compare for as long as the cores they share
// make them: each runs to its end, under the test's own time limit.
ToolResult pellavo(const QStringList& args) { return runTool(QStringLiteral(PELLAVO_BINARY), args, -1); }

// The numbers a pattern's groups catch in the output; empty when it does not match.
std::vector<double> numbers(const QByteArray& out, const QString& pattern) {
  const auto match = QRegularExpression(pattern).match(QString::fromUtf8(out));
  std::vector<double> values;
  if (!match.hasMatch()) return values;
  for (int i = 1; i <= match.lastCapturedIndex(); ++i) values.push_back(match.captured(i).toDouble());
  return values;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void copyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (info.isDir()) copyFolder(info.filePath(), QDir(to).filePath(info.fileName()));
    else QFile::copy(info.filePath(), QDir(to).filePath(info.fileName()));
  }
}

// Every file below `folder` by its path there, with its bytes.
QMap<QString, QByteArray> folderBytes(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(QDir(folder).relativeFilePath(path), readAll(path));
  }
  return files;
}

// One take, recorded once, serves every check of it.
struct Recorded {
  QTemporaryDir* dir;
  ToolResult* recorded;
  QString take() const { return dir->filePath("out/Kayıt"); }
};

void checkRecording(const Recorded& r) {
  ASSERT_EQ(r.recorded->exitCode, 0) << r.recorded->out.constData() << r.recorded->err.constData();
  for (const char* file : {"take.json", "program.mp4", "sources/1.mov", "log.jsonl"})
    EXPECT_TRUE(QFile::exists(QDir(r.take()).filePath(file))) << file;
  const auto redraw = numbers(r.recorded->out, "diskten yeniden çizim: (\\d+) kare, canlıyla eşleşen (\\d+) .*PSNR ort ([\\d.]+) dB");
  ASSERT_EQ(redraw.size(), 3u) << r.recorded->out.constData();
  // The script plays to its end, 18.5 s, whatever the length asked. How many
  // frames a loaded machine draws in that is its speed; that the take holds
  // frames of the whole run and each one drawn again matches a live frame of
  // its very time is the behaviour.
  EXPECT_GE(redraw[0], 18);
  EXPECT_EQ(redraw[1], redraw[0]);
  EXPECT_GE(redraw[2], 35.0);
  EXPECT_TRUE(QFile::exists(r.dir->filePath("out/yeniden-cizim.mp4")));
  EXPECT_TRUE(QFile::exists(r.dir->filePath("out/karsilastirma-disk.tsv")));
}

void checkScan(const Recorded& r) {
  const ToolResult whole = pellavo({"--scancheck", r.take()});
  EXPECT_EQ(whole.exitCode, 0) << whole.out.constData();
  EXPECT_TRUE(whole.out.contains("uyuşmayan 0")) << whole.out.constData();

  const QString cut = r.dir->filePath("kesik");
  copyFolder(r.take(), cut);
  // The manifest counts the program file's pictures, and the log may hold
  // more, the frames a busy machine's encoder skipped: the log loses lines
  // from its end until it holds fewer frames than the file.
  const qint64 pictures =
      QJsonDocument::fromJson(readAll(QDir(cut).filePath("take.json"))).object().value("frames").toInteger();
  ASSERT_GT(pictures, 0);
  QByteArray log = readAll(QDir(cut).filePath("log.jsonl"));
  auto frameLines = [&] {
    qint64 n = 0;
    for (const QByteArray& l : log.split('\n'))
      if (QJsonDocument::fromJson(l).object().value("k").toString() == QLatin1String("frame")) ++n;
    return n;
  };
  for (qint64 frames = frameLines(); frames >= pictures; frames = frameLines()) {
    log.chop(1);
    log.truncate(log.lastIndexOf('\n') + 1);
  }
  QFile file(QDir(cut).filePath("log.jsonl"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(log);
  file.close();
  EXPECT_EQ(pellavo({"--scancheck", cut}).exitCode, 1);

  // A folder that is not there is refused before the check begins.
  const QString gone = r.dir->filePath("yok");
  const ToolResult missing = pellavo({"--scancheck", gone});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("pellavo --scancheck: " + gone.toUtf8() + ": ")) << missing.err.constData();
}

void checkEditor(const Recorded& r) {
  const QByteArray edit = "{\"kendi\": \"düzenlemem\"}\n";
  const QString own = QDir(r.take()).filePath("edit.json");
  {
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(edit);
  }
  const ToolResult checked = pellavo({"--editorcheck", r.take(), r.dir->filePath("kontrol")});
  ASSERT_EQ(checked.exitCode, 0) << checked.out.constData() << checked.err.constData();
  const auto summary = numbers(checked.out, "yeniden çizimi: (\\d+) kare · aynı (\\d+) · PSNR ort ([\\d.]+) dB");
  ASSERT_EQ(summary.size(), 3u) << checked.out.constData();
  EXPECT_GE(summary[0], 18);
  EXPECT_GE(summary[2], 35.0);
  EXPECT_EQ(readAll(own), edit);
  EXPECT_FALSE(QFile::exists(own + ".kontrol"));

  // A take that does not open gives its edit back too.
  const QString broken = r.dir->filePath("bozuk");
  QDir().mkpath(broken);
  {
    QFile file(QDir(broken).filePath("edit.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(edit);
  }
  const ToolResult refused = pellavo({"--editorcheck", broken});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.out.startsWith("açılamadı")) << refused.out.constData();
  EXPECT_EQ(readAll(QDir(broken).filePath("edit.json")), edit);

  // An edit left aside by a run that never ended is the user's: it comes back.
  QFile::rename(QDir(broken).filePath("edit.json"), QDir(broken).filePath("edit.json.kontrol"));
  EXPECT_EQ(pellavo({"--editorcheck", broken}).exitCode, 1);
  EXPECT_EQ(readAll(QDir(broken).filePath("edit.json")), edit);
  EXPECT_FALSE(QFile::exists(QDir(broken).filePath("edit.json.kontrol")));
}

void checkLoop(const Recorded& r) {
  const QString loop = r.dir->filePath("tur");
  const ToolResult looped = pellavo({"--takeloop", r.take(), loop, "0.5"});
  ASSERT_EQ(looped.exitCode, 0) << looped.out.constData();
  const auto source = numbers(looped.out, "kaynak: ([\\d.]+) sn, (\\d+) tur");
  ASSERT_EQ(source.size(), 2u) << looped.out.constData();
  const double D = source[0];
  EXPECT_EQ(source[1], std::ceil(30 / D));
  const ToolResult probed = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "stream=duration", "-of", "csv=p=0", loop + "/program.mp4"});
  ASSERT_EQ(probed.exitCode, 0) << probed.err.constData();
  EXPECT_NEAR(probed.out.trimmed().toDouble(), source[1] * D, 1.0 / 30 + 0.01);
  EXPECT_EQ(pellavo({"--scancheck", loop}).exitCode, 0);
  EXPECT_NE(EditorDocument::open(loop, EditorLibraries::none()), nullptr);

  // The output folder is emptied first, so it may not hold the source.
  const ToolResult onItself = pellavo({"--takeloop", r.take(), r.dir->filePath("out"), "1"});
  EXPECT_EQ(onItself.exitCode, 1);
  EXPECT_TRUE(onItself.out.contains("olmadı: ")) << onItself.out.constData();
  EXPECT_TRUE(QFile::exists(QDir(r.take()).filePath("take.json")));
}

// The editor test edits the take as the user's edit stood, and gives that edit back unchanged.
void checkEditorTest(const Recorded& r) {
  const QString own = QDir(r.take()).filePath("edit.json");
  QFile::remove(own);
  {
    auto document = EditorDocument::open(r.take(), EditorLibraries::none());
    ASSERT_NE(document, nullptr);
    document->operations().removeRange(0.0, 0.5);
    document->flushSave();
  }
  const QByteArray edit = readAll(own);
  ASSERT_FALSE(edit.isEmpty());

  const QString movie = r.dir->filePath("duzenleme.mp4");
  const ToolResult run = pellavo({"--editortest", r.take(), movie});
  const QString text = QString::fromUtf8(run.out);
  ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
  EXPECT_TRUE(text.startsWith("kayıt: ")) << run.out.constData();
  EXPECT_TRUE(text.contains("  klip 0: Kamera 0.00–")) << run.out.constData();
  EXPECT_EQ(numbers(run.out, "  Q: ([\\d.]+) → ([\\d.]+) sn").size(), 2u) << run.out.constData();
  EXPECT_EQ(numbers(run.out, "  W: → ([\\d.]+) sn").size(), 1u) << run.out.constData();
  EXPECT_TRUE(text.contains("  iz sessiz geri alındı: true\n")) << run.out.constData();
  EXPECT_TRUE(text.contains("dışa aktarma: tamam ")) << run.out.constData();
  // The tone comes in at 2 s with a 2 s fade at −6 dB over the muted microphone.
  const auto levels = numbers(run.out, "ses düzeyi 1,75–6 sn \\(0,5 sn arayla\\): ([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+) "
                                       "([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+) · beklenen tepe ≈ 0.18");
  ASSERT_EQ(levels.size(), 9u) << run.out.constData();
  EXPECT_LT(levels[0], 0.02);
  for (size_t k = 1; k < 5; ++k) EXPECT_LE(levels[k], levels[k + 1] + 0.01) << k;
  for (size_t k = 5; k < 9; ++k) EXPECT_NEAR(levels[k], 0.177, 0.02) << k;
  EXPECT_EQ(readAll(own), edit);
  EXPECT_FALSE(QFile::exists(own + ".deneme"));
  EXPECT_TRUE(QFile::exists(QDir(r.take()).filePath("media/pellavo-lab-ton.caf")));

  // Ended by a signal while it exports, the run still gives the edit back.
  {
    QProcess p;
    p.start(QStringLiteral(PELLAVO_BINARY), {"--editortest", r.take(), r.dir->filePath("kesilen.mp4")});
    ASSERT_TRUE(p.waitForStarted(10'000));
    QByteArray seen;
    QElapsedTimer waited;
    waited.start();
    while (!seen.contains("düzenlenmiş: ") && p.state() != QProcess::NotRunning && waited.elapsed() < 120'000) {
      p.waitForReadyRead(1000);
      seen += p.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("düzenlenmiş: ")) << seen.constData();
    // The edited document has saved over the folder's edit by now.
    while (readAll(own) == edit && waited.elapsed() < 120'000) p.waitForFinished(50);
    ASSERT_NE(readAll(own), edit);
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30'000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(readAll(own), edit);
    EXPECT_FALSE(QFile::exists(own + ".deneme"));
  }

  // A folder that does not open ends the run, its own edit untouched.
  const QString broken = r.dir->filePath("acilmayan");
  QDir().mkpath(broken);
  QFile file(QDir(broken).filePath("edit.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(edit);
  file.close();
  const ToolResult refused = pellavo({"--editortest", broken, r.dir->filePath("yok.mp4")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "kayıt açılamadı\n");
  EXPECT_EQ(readAll(QDir(broken).filePath("edit.json")), edit);
  EXPECT_FALSE(QFile::exists(QDir(broken).filePath("edit.json.deneme")));

  // A copy left beside the edit by a run that was killed is the user's edit: it goes back first.
  QFile::copy(QDir(broken).filePath("edit.json"), QDir(broken).filePath("edit.json.deneme"));
  QFile::remove(QDir(broken).filePath("edit.json"));
  EXPECT_EQ(pellavo({"--editortest", broken, r.dir->filePath("yok.mp4")}).exitCode, 1);
  EXPECT_EQ(readAll(QDir(broken).filePath("edit.json")), edit);
  EXPECT_FALSE(QFile::exists(QDir(broken).filePath("edit.json.deneme")));
}

// The shows of the live overlay reach a fresh take's log; shows appended to
// the recorded take become the editor's layers. A log whose last line was
// cut short swallows the first appended show, and the run says so.
void checkShowLab(const Recorded& r) {
  const QMap<QString, QByteArray> before = folderBytes(r.take());
  ASSERT_TRUE(before.contains("log.jsonl"));
  const QString cut = r.dir->filePath("gosterim-kesik");
  copyFolder(r.take(), cut);

  // The shows go into a copy of the take: a second run finds the take as the
  // first did, and afterwards not a byte of it has changed.
  const QString out = r.dir->filePath("gosterim");
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const ToolResult run = pellavo({"--showlab", r.take(), out});
    ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    EXPECT_FALSE(run.out.contains("  ✗ ")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("  ✓ canlıdaki gösterimler kayda yazılıyor: chat, alert, chatOff")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("  ✓ ekrana getirilen mesaj katman oldu: 9.50. sn'de, 2.78 sn")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("  ✓ geri alınca yerine geliyor\n")) << run.out.constData();
    EXPECT_TRUE(run.out.endsWith("SONUÇ: hepsi geçti\n")) << run.out.constData();
    for (const char* name : {"kayit-once.png", "kayit-sayfa.png", "kayit-mesaj.png", "kayit-uyari.png"})
      EXPECT_TRUE(QFile::exists(QDir(out).filePath(name))) << name;
    const QMap<QString, QByteArray> after = folderBytes(r.take());
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it) EXPECT_TRUE(after.value(it.key()) == *it) << it.key().toStdString();
  }

  const QString log = QDir(cut).filePath("log.jsonl");
  QByteArray bytes = readAll(log);
  ASSERT_TRUE(bytes.endsWith('\n'));
  bytes.chop(1);
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
  file.close();
  const ToolResult lost = pellavo({"--showlab", cut, out});
  EXPECT_EQ(lost.exitCode, 1);
  EXPECT_TRUE(lost.out.contains("  ✗ ekrana getirilen mesaj katman oldu: -1.00. sn'de, -1.00 sn")) << lost.out.constData();
  EXPECT_TRUE(lost.out.endsWith("SONUÇ: başarısız olan var\n")) << lost.out.constData();

  const QString missing = r.dir->filePath("yok");
  const ToolResult refused = pellavo({"--showlab", missing, out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("pellavo --showlab: " + missing.toUtf8() + ": ")) << refused.err.constData();
  EXPECT_FALSE(refused.out.contains("SONUÇ"));
}

// Distinct colours among a grid of samples: a drawn window has many, a blank one a few.
int colours(const QString& png) {
  const QImage image(png);
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 16)
    for (int x = 0; x < image.width(); x += 16) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

// The editor window, driven on the take with the measured phases and the
// export by its own button into the output folder; the take's edit comes back.
void checkEditorWindow(const Recorded& r) {
  const QString own = QDir(r.take()).filePath("edit.json");
  const QByteArray edit = readAll(own);
  const auto document = EditorDocument::open(r.take(), EditorLibraries::none());
  ASSERT_NE(document, nullptr);
  const double length = document->duration();

  const QString out = r.dir->filePath("pencere"), movie = QDir(out).filePath("kayit.mp4");
  qputenv("PELLAVO_EDITOR_SAVE_TO", movie.toUtf8());
  qputenv("PELLAVO_EDITOR_PERF", "1");
  qputenv("PELLAVO_EDITOR_NOEXPORT", "");
  const ToolResult run = pellavo({"--editorwindow", r.take(), out});
  for (const char* name : {"PELLAVO_EDITOR_SAVE_TO", "PELLAVO_EDITOR_PERF", "PELLAVO_EDITOR_NOEXPORT"}) qunsetenv(name);
  ASSERT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
  EXPECT_EQ(numbers(run.out, "^açılış: (\\d+) ms \\(([\\d.]+) dk, (\\d+) parça, (\\d+) an\\)\n").size(), 4u)
      << run.out.constData();
  for (const char* tail : {"1440", "disa-aktar", "disa-aktarildi", "1040"}) {
    const QString name = QStringLiteral("pencere-%1-koyu-%2.png").arg(QString::fromUtf8(run.out).contains("-en-koyu") ? "en" : "tr", tail);
    EXPECT_TRUE(run.out.contains("yazıldı: " + name.toUtf8() + "\n")) << name.toStdString();
    EXPECT_GT(colours(QDir(out).filePath(name)), 50) << name.toStdString();
  }
  EXPECT_TRUE(run.out.contains("dışa aktarma (düğme yolu): dosya var · ")) << run.out.constData();
  const ToolResult probed = runTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", movie});
  EXPECT_NEAR(probed.out.trimmed().toDouble(), length, 1.0 / 30 + 1e-3) << probed.err.constData();

  const QString figures = ": ana iş parçacığı en uzun (\\d+) ms, p95 (\\d+) ms, 50 ms üstü (\\d+) kez · çizim (\\d+) kare, "
                          "ort ([\\d.]+) ms, en uzun (\\d+) ms, atlanan istek (\\d+)\n";
  for (const char* phase : {"boşta", "oynatma 6 sn", "sarma \\(60 adım\\)", "sarma gecikmesi",
                            "düzenleme \\(sil, geri al ×3, taşı\\)", "sığdır", "sıkıştırma \\(120 adım\\)"})
    EXPECT_EQ(numbers(run.out, "\n  " + QString::fromUtf8(phase) + figures).size(), 7u) << phase;
  for (const char* tiles : {"sığdır", "kaydırma", "sıkıştırma"})
    EXPECT_EQ(numbers(run.out, QStringLiteral("\n    döşeme: (\\d+) çizildi, ort ([\\d.]+) ms, en uzun ([\\d.]+) ms \\(%1\\)\n")
                                   .arg(QString::fromUtf8(tiles))).size(), 3u) << tiles;
  EXPECT_EQ(numbers(run.out, "sarma gecikmesi \\(12 uzak atlama\\): ortanca (\\d+) ms, en uzun (\\d+) ms").size(), 2u);
  EXPECT_FALSE(run.out.contains("dışa aktarmanın ilk 2 sn'si")) << run.out.constData();
  EXPECT_FALSE(run.out.contains("  dışa aktarma (")) << run.out.constData();
  EXPECT_EQ(readAll(own), edit);
  EXPECT_FALSE(QFile::exists(own + ".pencere"));

  const ToolResult refused = pellavo({"--editorwindow", r.dir->filePath("yok"), out});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("pellavo --editorwindow: " + r.dir->filePath("yok").toUtf8() + ": "))
      << refused.err.constData();
}

// The recorded take in the editor: the viewer's renderer, at a viewer's
// size, draws what the export writes, its texts and the camera included.
void checkViewerMatchesExport(const Recorded& r) {
  const editortest::DrawnEditor drawn;
  const QString take = r.dir->filePath("viewer");
  copyFolder(r.take(), take);
  auto document = EditorDocument::open(take, drawn.libraries);
  ASSERT_TRUE(document);
  EditorExport model;
  const QString out = r.dir->filePath("viewer.mp4");
  model.start(*document, out, ExportJob::Codec::h264, QSize(1920, 1080));
  ASSERT_TRUE(test::waitUntil([&] { return !model.running(); }));
  ASSERT_TRUE(model.finished()) << model.failure().value_or("").toStdString();
  constexpr int kW = 800, kH = 450;
  EditorRenderer viewer(document->reader(), document->snapshot(), true);
  PictureRenderer ctx(WorkingSpace::srgb);
  // Away from the two transitions, one time in each scene shown.
  for (const double t : {1.0, 8.0, 15.0}) {
    SCOPED_TRACE(t);
    const QString png = r.dir->filePath(QStringLiteral("viewer-%1.png").arg(t));
    ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(t), "-i", out, "-vf",
                                 QStringLiteral("scale=%1:%2:flags=area:in_color_matrix=auto:in_range=auto").arg(kW).arg(kH),
                                 "-frames:v", "1", png}).exitCode, 0);
    const QImage exported = QImage(png).convertToFormat(QImage::Format_RGB32);
    const PixelBufferRef frame = viewer.renderFrame(t, kW, kH);
    ASSERT_TRUE(frame);
    const QImage shown = ctx.renderImage(Picture::fromBuffer(frame), RectF{0, 0, double(kW), double(kH)})
                             .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), exported.size());
    double sum = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const QRgb p = shown.pixel(x, y), q = exported.pixel(x, y);
        sum += (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))) / 3.0;
      }
    EXPECT_LT(sum / (kW * kH), 6);
  }
}

TEST(TakeModes, RecordedTakeScansDrawsInTheEditorLoopsAndIsEdited) {
  QTemporaryDir dir;
  qputenv("PELLAVO_LAB_AUDIO", "1");
  ToolResult recorded = pellavo({"--taketest", dir.filePath("out"), "6"});
  qunsetenv("PELLAVO_LAB_AUDIO");
  const Recorded r{&dir, &recorded};
  {
    SCOPED_TRACE("take test");
    checkRecording(r);
  }
  ASSERT_EQ(recorded.exitCode, 0);
  {
    SCOPED_TRACE("scan check");
    checkScan(r);
  }
  {
    SCOPED_TRACE("editor check");
    checkEditor(r);
  }
  {
    SCOPED_TRACE("take loop");
    checkLoop(r);
  }
  {
    SCOPED_TRACE("editor test");
    checkEditorTest(r);
  }
  {
    SCOPED_TRACE("show lab");
    checkShowLab(r);
  }
  {
    SCOPED_TRACE("editor window");
    checkEditorWindow(r);
  }
  {
    SCOPED_TRACE("viewer and export");
    checkViewerMatchesExport(r);
  }
}

TEST(ReplayLab, WithoutSecondsPrintsItsChoicesAndRecordsNothing) {
  QTemporaryDir dir;
  const ToolResult r = pellavo({"--replaylab", dir.filePath("lab"), "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  for (const char* line : {"geçişler: ", "anlar: ", "seçilen: geçiş ", "yarış denemesi: "})
    EXPECT_TRUE(r.out.contains(line)) << line;
  EXPECT_FALSE(r.out.contains("canlı: "));
  EXPECT_FALSE(QFile::exists(dir.filePath("lab/karar-listesi.json")));
  EXPECT_FALSE(QFile::exists(dir.filePath("lab/kamera.mov")));
}

TEST(ReplayLab, RunIsDrawnAgainFromItsRecords) {
  QTemporaryDir dir;
  const ToolResult r = pellavo({"--replaylab", dir.filePath("lab"), "8"});
  ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  const QJsonObject json = QJsonDocument::fromJson(readAll(dir.filePath("lab/karar-listesi.json"))).object();
  const auto doc = ReplayLab::Doc::fromJson(json);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->toJson(), json);
  EXPECT_FALSE(doc->frames.empty());
  const auto raw = numbers(r.out, "yeniden çizim \\(ham\\): (\\d+)/(\\d+) kare");
  ASSERT_EQ(raw.size(), 2u) << r.out.constData();
  EXPECT_GT(raw[1], 0);
  EXPECT_GE(raw[0], 0.95 * raw[1]);
  EXPECT_TRUE(r.out.contains("yeniden çizim (hevc): ")) << r.out.constData();
  EXPECT_TRUE(r.out.contains("kamera.mov ")) << r.out.constData();
  EXPECT_TRUE(QFile::exists(dir.filePath("lab/1-sahneA.png")));
}

}  // namespace
}  // namespace pellavo
