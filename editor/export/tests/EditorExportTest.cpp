// Edits exported to MP4 files and read back with the ffmpeg tools, and the
// export sheet driving a run from the studio's document.

#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/document/EditorLibraries.h"
#include "editor/export/EditorExport.h"
#include "editor/export/EditorExportView.h"
#include "editor/document/EditorDocument.h"
#include "platform/gfx/WindowPng.h"
#include "platform/media/Mp4Header.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

using mediatest::probe;
using mediatest::runTool;

// Builds a four-second timeline from files that ffmpeg generates, exports it and judges the result
// from outside: stream facts through ffprobe, pictures by comparing decoded frames with the source
// frames that belong there. The fixture passes its immutable snapshot to a run through exportTo; a
// test that needs another edit copies the snapshot, changes the copy and swaps it in first. Failed
// runs are judged by their message and by what lies in the temporary folder afterwards. The sheet
// tests do without the fixture: one drives model and button through the event loop, the other
// answers a modal panel from a timer queued beforehand.
EditorEdit::MediaItem fileItem(const QString& path, double duration) {
  return EditorEdit::MediaItem{QUuid::createUuid(), path, QFileInfo(path).baseName(), duration, 1280, 720, 25, true,
                               false, std::nullopt, std::nullopt};
}

EditorSnapshot::Clip clipOf(const EditorEdit::MediaItem& item, double ds, double de, double a) {
  EditorSnapshot::Clip c;
  c.id = QUuid::createUuid();
  c.media = item.id;
  c.ds = ds;
  c.de = de;
  c.a = a;
  // Derived so that b - a equals de - ds: the second clip of the fixture, with ds 2, de 4 and a
  // 0.5, gets b = 2.5.
  c.b = a + (de - ds);
  return c;
}

// Frame `n` of a video file as a picture, decoded by the ffmpeg tool.
QImage frameOf(const QString& video, int n, const QString& png) {
  // Frames count from 0. The comma inside eq() is escaped because a bare one would end the filter
  // in ffmpeg's syntax. The tool's result is not looked at here: if no picture was written, the
  // returned image is null and psnr turns that into 0.
  runTool("ffmpeg", {"-v", "error", "-y", "-i", video, "-vf",
                     QStringLiteral("select=eq(n\\,%1),scale=in_color_matrix=auto:in_range=auto").arg(n), "-frames:v", "1",
                     png});
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// Peak signal-to-noise ratio in decibels over the three colour channels; higher means closer. The
// tests ask for 35, which is a mean squared error of about 20.6, or some 4.5 levels of 255 per
// channel.
double psnr(const QImage& a, const QImage& b) {
  // Pictures that cannot be compared score 0, so a failed decode fails the threshold instead of
  // passing unnoticed. The null check on one image is enough once the sizes agree.
  if (a.size() != b.size() || a.isNull()) return 0;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const double dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
      sum += dr * dr + dg * dg + db * db;
    }
  const double mse = sum / (3.0 * a.width() * a.height());
  // Identical pictures have no error to divide by, so they get a fixed 99, above the thresholds
  // used here.
  return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class TwoClipProject : public ::testing::Test {
 protected:
  // The videos are made without a sound stream, so the sound in an export comes from the music
  // item. A failed assertion here keeps the test body from running.
  void SetUp() override {
    // Tagged BT.709, so that the picture's colours mean the same to every reader.
    for (const char* name : {"bir.mp4", "iki.mp4"})
      ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=3",
                                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25",
                                     "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                     dir.filePath(name)}));
    ASSERT_TRUE(runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=330:duration=5", "-c:a",
                                   "aac", dir.filePath("muzik.m4a")}));
    auto s = std::make_shared<EditorSnapshot>();
    s->folder = dir.path();
    s->renderer = &drawn.renderer;
    one = fileItem(dir.filePath("bir.mp4"), 3);
    two = fileItem(dir.filePath("iki.mp4"), 3);
    s->media = {one, two};
    // Two seconds from the start of the first file, then two seconds of the second file beginning
    // half a second in. At 25 frames a second the whole edit is 4 x 25 = 100 frames.
    s->clips = {clipOf(one, 0, 2, 0), clipOf(two, 2, 4, 0.5)};
    s->duration = s->storyEnd = 4;
    s->fps = 25;
    EditorEdit::MusicItem music;
    music.id = QUuid::createUuid();
    // Given by its name within the snapshot's folder, unlike the videos, which carry full paths.
    // The tone lasts 5 s, one more than the edit uses.
    music.file = "muzik.m4a";
    music.length = 4;
    s->music = {music};
    snap = s;
  }

  // What the completion callback reported. done stays false until the callback has run, which
  // keeps a run that never reported apart from one that reported failure.
  struct Outcome {
    bool done = false, ok = false;
    std::optional<QString> message;
  };
  // Runs one export to its end and returns its outcome. The callback writes to a local by
  // reference and the local is returned right after run, so the report has to arrive before run
  // returns; the tests assert done for that reason.
  Outcome exportTo(const QString& path, std::function<void(ExportJob&)> change = {}) {
    ExportJob job(nullptr, snap, path, QSize(1280, 720), ExportJob::Codec::h264, 25);
    // Applied before the run starts, so a test can switch the codec or hook the progress. An empty
    // function leaves the H.264 defaults.
    if (change) change(job);
    Outcome outcome;
    EditorExport::run(job, [&](bool ok, const std::optional<QString>& message) {
      outcome = {true, ok, message};
    });
    return outcome;
  }

  // Declared first and so destroyed last: the snapshot holds a plain pointer to this object's
  // renderer.
  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  EditorEdit::MediaItem one, two;
  std::shared_ptr<const EditorSnapshot> snap;
};

TEST_F(TwoClipProject, ExportsEveryFrameWithSoundAndTheSourcePictures) {
  const QString out = dir.filePath("cikti.mp4");
  // Read before the export starts, as the lower bound for the creation time in the header; the
  // upper bound is read once the export is over.
  const int64_t before = QDateTime::currentSecsSinceEpoch();
  const Outcome outcome = exportTo(out);
  ASSERT_TRUE(outcome.done);
  ASSERT_TRUE(outcome.ok) << outcome.message.value_or("").toStdString();
  // Dated from the start of the export in the header.
  const auto movie = mp4::readMovie(out);
  ASSERT_TRUE(movie);
  // The header counts its seconds from a different epoch than Unix time, so both bounds are
  // shifted before comparing.
  EXPECT_GE(movie->created, uint64_t(before + mp4::kEpochOffset));
  EXPECT_LE(movie->created, uint64_t(QDateTime::currentSecsSinceEpoch() + mp4::kEpochOffset));
  EXPECT_EQ(movie->modified, movie->created);
  // Keeps a copy for looking at by hand, since the temporary folder goes with the test.
  // QFile::copy does not overwrite, so a file already at that path stays as it is.
  if (qEnvironmentVariableIsSet("PELLAVO_KEEP_EXPORT")) QFile::copy(out, qEnvironmentVariable("PELLAVO_KEEP_EXPORT"));
  // Counts by decoding the stream rather than by reading a number from the container: 4 s at 25
  // frames a second must give exactly 100.
  EXPECT_EQ(runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", out})
                .value_or("")
                .trimmed(),
            "100");
  EXPECT_EQ(probe(out, "v:0", "stream=width,height"), "1280\n720");
  EXPECT_EQ(probe(out, "v:0", "stream=codec_name,profile"), "h264\nHigh");
  EXPECT_EQ(probe(out, "v:0", "stream=color_space,color_transfer,color_primaries"), "bt709\nbt709\nbt709");
  EXPECT_EQ(probe(out, "a:0", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
  EXPECT_TRUE(mediatest::decodeErrors(out).isEmpty());
  // Frame 75 (3.0 s) lies in the second clip, half a second into its file plus one second: its frame 37.
  const QImage mine = frameOf(out, 75, dir.filePath("bizim.png")), source = frameOf(two.path, 37, dir.filePath("kaynak.png"));
  // A threshold rather than equality, because the picture has been through a second lossy
  // encoding.
  EXPECT_GE(psnr(mine, source), 35.0);
  // And frame 25 (1.0 s) is the first file's frame 25.
  EXPECT_GE(psnr(frameOf(out, 25, dir.filePath("b2.png")), frameOf(one.path, 25, dir.filePath("k2.png"))), 35.0);
  // The part files begin with a dot, so without QDir::Hidden the listing would pass over them and
  // the check would prove nothing.
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.part"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(TwoClipProject, CancelAndFailureLeaveAnEarlierFileAlone) {
  const QString out = dir.filePath("onceki.mp4");
  {
    // The inner scope closes the file, which puts its text on disk before the export begins.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("önceki dışa aktarma");
  }
  const Outcome cancelled = exportTo(out, [](ExportJob& job) {
    // Cancels from inside the run, at its first progress report. The reference stays valid because
    // the job lives in exportTo until run has returned.
    job.onProgress = [&job](double) { job.cancel(); };
  });
  ASSERT_TRUE(cancelled.done);
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.message.value_or(""), localized("Dışa aktarma iptal edildi."));
  // The old text must still be there byte for byte, so a cancelled run may neither truncate nor
  // replace the file at its output path.
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "önceki dışa aktarma");
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.part"}, QDir::Hidden | QDir::Files).isEmpty());

  // The parent folders do not exist, so this run fails on creating its file, before there is
  // anything to encode.
  const Outcome missing = exportTo(dir.filePath("yok/klasor/cikti.mp4"));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message.value_or(""), localized("Dosya oluşturulamadı."));
  // A frame the composition cannot draw (an edit of no length) fails the run; nothing is kept.
  auto empty = std::make_shared<EditorSnapshot>(*snap);
  empty->duration = empty->storyEnd = 0;
  empty->clips.clear();
  empty->music.clear();
  snap = empty;
  const QString none = dir.filePath("bos.mp4");
  const Outcome undrawn = exportTo(none);
  ASSERT_TRUE(undrawn.done);
  EXPECT_FALSE(undrawn.ok);
  EXPECT_FALSE(undrawn.message.value_or("").isEmpty());
  EXPECT_FALSE(QFileInfo::exists(none));
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.part"}, QDir::Hidden | QDir::Files).isEmpty());
  // Both values scale with pixels per second: 1920 x 1080 x 30 x 0.25 = 15552000 for H.264, and
  // 1280 x 720 x 25 x 0.12 = 2764800 for HEVC.
  EXPECT_EQ(EditorExport::bitRate(ExportJob::Codec::h264, QSize(1920, 1080), 30), 15552000);
  EXPECT_EQ(EditorExport::bitRate(ExportJob::Codec::hevc, QSize(1280, 720), 25), 2764800);
}

// An export killed on the way leaves its part file; the next export of the
// same output clears it, whatever becomes of that export, and leaves other
// outputs' part files and names not of its kind alone.
TEST_F(TwoClipProject, AStartingExportClearsItsOutputsStaleParts) {
  auto empty = std::make_shared<EditorSnapshot>(*snap);
  empty->duration = empty->storyEnd = 0;
  empty->clips.clear();
  empty->music.clear();
  snap = empty;  // fails at its first frame, long after the start
  // Names that must go: a dot, the output's file name, eight lower-case hex digits and the .part
  // ending.
  const QStringList stale = {".cikti.mp4.0badf00d.part", ".cikti.mp4.deadbeef.part"};
  // Each of these misses the pattern in one way: another output's name, a middle part that is not
  // hex, no leading dot, and upper-case digits.
  const QStringList kept = {".baska.mp4.0badf00d.part", ".cikti.mp4.notes.part", "cikti.mp4.deadbeef.part",
                            ".cikti.mp4.DEADBEEF.part"};
  for (const QString& name : stale + kept) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("yarım");
  }
  // The link's own name fits the pattern, but it is a symbolic link and not a regular file, so it
  // must stay, and so must the file it points to.
  ASSERT_TRUE(QFile::link(dir.filePath("cikti.mp4.deadbeef.part"), dir.filePath(".cikti.mp4.feedface.part")));
  const Outcome outcome = exportTo(dir.filePath("cikti.mp4"));
  ASSERT_TRUE(outcome.done);
  EXPECT_FALSE(outcome.ok);
  // QDir::System also lists links whose target is gone, so the link would still be seen if its
  // target had been deleted by mistake.
  QStringList left = QDir(dir.path()).entryList({"*.part"}, QDir::Hidden | QDir::Files | QDir::System);
  left.sort();
  QStringList expected = kept + QStringList{".cikti.mp4.feedface.part"};
  // Both lists are sorted the same way, since the order QDir returns need not match. Joined into
  // one string, a mismatch prints the names.
  expected.sort();
  EXPECT_EQ(left.join(' ').toStdString(), expected.join(' ').toStdString());
}

TEST_F(TwoClipProject, HevcExportsTaggedForPlayersWithTheSamePictures) {
  const QString out = dir.filePath("hevc.mp4");
  const Outcome outcome = exportTo(out, [](ExportJob& job) { job.codec = ExportJob::Codec::hevc; });
  ASSERT_TRUE(outcome.done);
  ASSERT_TRUE(outcome.ok) << outcome.message.value_or("").toStdString();
  // With hvc1 the decoder's parameter sets are kept in the sample description; the other common
  // tag, hev1, lets them sit in the stream, which some players do not open.
  EXPECT_EQ(probe(out, "v:0", "stream=codec_name,codec_tag_string"), "hevc\nhvc1");
  EXPECT_EQ(probe(out, "v:0", "stream=color_space,color_transfer,color_primaries"), "bt709\nbt709\nbt709");
  EXPECT_EQ(probe(out, "a:0", "stream=codec_name,sample_rate,channels"), "aac\n48000\n2");
  EXPECT_EQ(runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", out})
                .value_or("")
                .trimmed(),
            "100");
  EXPECT_TRUE(mediatest::decodeErrors(out).isEmpty());
  // The same pair of frames as in the H.264 test, so both codecs are held to the same timing and
  // the same threshold.
  const QImage mine = frameOf(out, 75, dir.filePath("hevc75.png")), source = frameOf(two.path, 37, dir.filePath("k75.png"));
  EXPECT_GE(psnr(mine, source), 35.0);
}

TEST(EditorExportSheet, RunsTheStudiosDocumentAndShowsWhereTheFileWent) {
  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  const QString take = dir.filePath("Kayıt 2026-05-01 10.00");
  QDir().mkpath(take);
  editortest::writeTake(take, {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}, {102, 0}});
  auto document = EditorDocument::open(take, drawn.libraries);
  ASSERT_TRUE(document);
  // Document and model are declared before the sheet, which takes both by reference, so the sheet
  // is destroyed first.
  EditorExport model;
  const QString out = dir.filePath("kayit.mp4");
  QString suggested;
  // Stands in for the save panel: it notes the suggested path and answers at once, so no modal
  // dialog blocks the test.
  EditorExportView sheet(*document, model, [&](QWidget*, const QString& s) {
    suggested = s;
    return out;
  });
  sheet.resize(sheet.sizeHint());
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
    sheet.grab().save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + "/editor-export-sheet.png");
  auto* action = sheet.findChild<QAbstractButton*>("action");
  ASSERT_TRUE(action);
  // click() runs its handlers before it returns, so the chooser has been asked and the run has
  // started when the next lines look.
  action->click();
  // The folder's name holds a dot itself, so the ending has to be added to the whole name; cutting
  // at the last dot first would lose the "00".
  EXPECT_EQ(suggested, dir.filePath("Kayıt 2026-05-01 10.00.mp4"));
  EXPECT_TRUE(model.running());
  // The same button now offers to cancel.
  EXPECT_EQ(action->text(), localized("İptal"));
  ASSERT_TRUE(test::waitUntil([&] { return !model.running(); }));
  ASSERT_TRUE(model.finished()) << model.failure().value_or("").toStdString();
  EXPECT_EQ(*model.finished(), out);
  EXPECT_DOUBLE_EQ(model.progress(), 1);
  EXPECT_TRUE(QFileInfo(out).size() > 0);
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
    sheet.grab().save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + "/editor-export-done.png");
  // A second start while one runs starts nothing.
  model.start(*document, dir.filePath("ikinci.mp4"), ExportJob::Codec::h264, QSize(640, 360));
  // Follows at once, with no wait in between, so the model must count as running as soon as the
  // first start returns.
  model.start(*document, dir.filePath("ucuncu.mp4"), ExportJob::Codec::h264, QSize(640, 360));
  ASSERT_TRUE(test::waitUntil([&] { return !model.running(); }));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("ikinci.mp4")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("ucuncu.mp4")));
}

// The stock save panel is in the language of the interface: its buttons and
// labels come from Qt's own translation, loaded with the studio's language.
TEST(EditorExportSheet, TheSavePanelSpeaksTheInterfaceLanguage) {
  struct Case {
    const char* language;
    QStringList buttons;
    QStringList labels;
  };
  const QString before = runningLanguage();
  qunsetenv("PELLAVO_EDITOR_SAVE_TO");
  QTemporaryDir dir;
  // Buttons are compared after sorting by character code, so the expected lists are written in
  // that order: "K" comes before the dotted "İ", which lies outside ASCII.
  const Case cases[] = {{"tr", {"Kaydet", "İptal"}, {"Arama konumu:", "Dosya adı:", "Dosyaların türü:"}},
                        {"en", {"Cancel", "Save"}, {"Look in:", "File name:", "Files of type:"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    forTesting::setRunningLanguage(c.language);
    QStringList buttons, labels;
    bool pictured = false;
    // Queued before the chooser is called, because that call blocks in the panel's own event loop;
    // the timer fires inside it. The captured locals are still alive then.
    QTimer::singleShot(0, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<QFileDialog*>(top);
        if (!panel || !panel->isVisible()) continue;
        // The '&' that marks a keyboard shortcut is stripped, so "&Save" compares as "Save".
        for (auto* box : panel->findChildren<QDialogButtonBox*>())
          for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
        for (auto* label : panel->findChildren<QLabel*>()) labels << label->text().remove('&');
        const QString name = QStringLiteral("editor-save-panel-%1.png").arg(c.language);
        pictured = bool(gfx::writeWidgetPng(panel, dir.filePath(name)));
        if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
          (void)gfx::writeWidgetPng(panel, qEnvironmentVariable("PELLAVO_SNAPSHOTS") + "/" + name);
        // Ends the panel's event loop. The chooser then returns an empty path, which is what the
        // expectation below checks.
        panel->reject();
      }
    });
    EXPECT_TRUE(EditorExportView::standardChooser()(nullptr, dir.filePath("kayit.mp4")).isEmpty());
    buttons.sort();
    EXPECT_EQ(buttons, c.buttons);
    // Also shows that the timer found a visible panel; otherwise the flag would still be false.
    EXPECT_TRUE(pictured);
    for (const QString& label : c.labels)
      EXPECT_TRUE(labels.contains(label)) << label.toStdString() << " not in " << labels.join(" | ").toStdString();
  }
  // The language is a setting of the whole process, so later tests get back the one that was
  // running.
  forTesting::setRunningLanguage(before);
}

}  // namespace
}  // namespace pellavo
