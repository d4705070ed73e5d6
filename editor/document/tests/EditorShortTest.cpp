// Shorts prepared on their first opening, and the speaker layouts of project shorts.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::editortest;

namespace {

// Dereferences the read result without testing it, so the file has to exist and parse; the caller
// flushes the save just before.
QJsonObject readObject(const QString& path) { return readJsonFile(path)->toObject(); }

// Builds an edit with one 120 s, 1920 × 1080 source and one clip per range. The source's id also
// goes out through media, because seats and faces are looked up by it. No clip gets a crop, scene
// or frame, so whatever a test finds there was put there by the layout code.
EditorEdit wideMediaEdit(const std::vector<std::pair<double, double>>& ranges, QUuid& media) {
  EditorEdit e;
  EditorEdit::MediaItem m;
  m.id = media = QUuid::createUuid();
  m.path = "/genis.mp4";
  m.duration = 120;
  m.width = 1920;
  m.height = 1080;
  m.hasVideo = true;
  e.media = {m};
  // Clips keep the order of the ranges. Where a range starts later than the previous one ended,
  // the two clips meet in a jump cut.
  for (const auto& [a, b] : ranges) {
    EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.media = m.id;
    c.a = a;
    c.b = b;
    e.clips.push_back(c);
  }
  return e;
}

// The project file of a short, 1080 × 1920.
bool writeShortProjectInfo(const QString& folder) {
  ProjectInfo p;
  p.title = "Kısa";
  p.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
  p.output = {1080, 1920};
  return writeJsonFile(QDir(folder).filePath(kProjectInfoFile), toJson(p)).ok();
}

// A take of one minute in "kayit" and an empty folder "kisa" for its short.
struct TakeBeside {
  // Declared before take and folder, which are initialised from it in declaration order. Its
  // destructor removes both folders with all they hold.
  QTemporaryDir root;
  QString take = root.filePath("kayit"), folder = root.filePath("kisa");
  TakeBeside() {
    QDir().mkpath(take);
    QDir().mkpath(folder);
    writeTake(take, {stateLine(0, QUuid::createUuid())}, {{0, 0}, {30, 0}, {60, 0}});
  }
};

}  // namespace

TEST(EditorShort, ARecordingShortIsPreparedOnceAndKeepsUnknownKeys) {
  const TakeBeside dirs;
  const QString& folder = dirs.folder;
  // The take path is relative to the short's own folder, and the two folders are siblings. The
  // third segment has a single number and adds nothing to the length: 10 + 5 from the two whole
  // ones, plus 3 for the cold open, gives 18. The cold open 12–15 lies inside the first segment,
  // so that stretch plays twice.
  QJsonObject info{{"take", "../kayit"},
                   {"a", 10},
                   {"b", 30},
                   {"segments", QJsonArray{QJsonArray{10, 20}, QJsonArray{25, 30}, QJsonArray{1}}},
                   {"coldA", 12},
                   {"coldB", 15},
                   {"captionPreset", "clean"},
                   {"hookLine", "Bunu izle"},
                   {"words", QJsonArray{QJsonObject{{"start", 11}, {"end", 11.4}, {"text", "merhaba"}}}},
                   {"silence", "fast"},
                   {"gelecekAlan", "kalsın"}};
  ASSERT_TRUE(writeJsonFile(QDir(folder).filePath(kShortInfoFile), info).ok());

  auto doc = EditorDocument::open(folder, EditorLibraries::none());
  ASSERT_TRUE(doc);
  doc->operations().prepareShort();
  EXPECT_NEAR(doc->duration(), 15 + 3, 1e-6);  // 10–20, 25–30 and the cold open 12–15 in front
  ASSERT_FALSE(doc->edit().clips.empty());
  EXPECT_DOUBLE_EQ(doc->edit().clips.front().a, 12);
  EXPECT_DOUBLE_EQ(doc->edit().clips.front().b, 15);
  ASSERT_TRUE(doc->edit().captionStyle);
  EXPECT_EQ(doc->edit().captionStyle->preset, EditorEdit::CaptionStyle::Preset::clean);
  // The preset decides this: a style without one is expected to have upper on, as
  // EditorSnapshotTest checks.
  EXPECT_FALSE(doc->edit().captionStyle->upper);
  ASSERT_TRUE(doc->edit().captions);
  // The one word, at 11–11.4, falls in the segment 10–20 but outside the cold open 12–15.
  EXPECT_EQ(doc->edit().captions->size(), 1u);
  ASSERT_EQ(doc->edit().titles.size(), 1u);
  EXPECT_EQ(doc->edit().titles[0].text, "Bunu izle");
  EXPECT_DOUBLE_EQ(doc->edit().titles[0].length, 3);
  // Preparing is not an undo step, so the user cannot undo back to the unprepared short.
  EXPECT_FALSE(doc->history().canUndo());
  EXPECT_TRUE(doc->shortInfo()->prepared);
  // The file is read straight afterwards, so the pending save has to be forced out first.
  doc->flushSave();
  const QJsonObject written = readObject(QDir(folder).filePath(kShortInfoFile));
  EXPECT_TRUE(written.value("prepared").toBool());
  EXPECT_EQ(written.value("gelecekAlan").toString(), "kalsın");
  // A copy, since the document it comes from is closed on the next line.
  const EditorEdit prepared = doc->edit();
  doc.reset();

  auto again = EditorDocument::open(folder, EditorLibraries::none());
  ASSERT_TRUE(again);
  // With prepared stored in the file this call must change nothing. A second cold open or hook
  // title would break the equality below.
  again->operations().prepareShort();
  EXPECT_EQ(again->edit(), prepared);
  EXPECT_FALSE(again->history().canUndo());
}

TEST(EditorShort, AProjectShortWithTwoSmallSeatsGetsTheStackedScene) {
  QTemporaryDir dir;
  ASSERT_TRUE(writeShortProjectInfo(dir.path()));
  QUuid media;
  const EditorEdit e = wideMediaEdit({{0, 10}}, media);
  ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
  // Seats and faces are keyed by the media id in capitals and without braces; the written key has
  // to match that form exactly.
  const QString key = media.toString(QUuid::WithoutBraces).toUpper();
  // The face is as high as it is wide, in fractions of the picture. The cell is given by its
  // corners: {0.5, 0, 1, 1} runs from 0.5 to 1, the right half. The talk sample at 5 lies inside
  // the clip 0–10.
  const auto seat = [](double x, double w, QJsonArray cell, double talk) {
    return QJsonObject{{"x", x}, {"y", 0.4}, {"w", w}, {"h", w}, {"cell", cell},
                       {"talk", QJsonArray{QJsonObject{{"t", 5}, {"v", talk}}}}};
  };
  const QJsonObject info{{"project", true},
                         {"seats", QJsonObject{{key, QJsonArray{seat(0.25, 0.15, {0, 0, 0.5, 1}, 1),
                                                                 seat(0.75, 0.18, {0.5, 0, 1, 1}, 4)}}}}};
  ASSERT_TRUE(writeJsonFile(dir.filePath(kShortInfoFile), info).ok());
  auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
  ASSERT_TRUE(doc);
  doc->operations().prepareShort();
  const EditorEdit::Clip& clip = doc->edit().clips.at(0);
  ASSERT_TRUE(clip.scene);
  EXPECT_EQ(clip.scene->name, "Konuşanlar");
  ASSERT_EQ(clip.scene->layers.size(), 2u);
  EXPECT_GE(clip.scene->layers[0].crop.x, 0.5);  // the one who talks more is on top
  // The quieter seat's crop has to end within the left cell; 1e-9 only absorbs rounding.
  EXPECT_LE(clip.scene->layers[1].crop.x + clip.scene->layers[1].crop.w, 0.5 + 1e-9);
  EXPECT_FALSE(clip.frame);
}

TEST(EditorShort, LayoutsCropSplitAndPushInOnEveryOtherJumpCut) {
  QUuid media;
  // One second of the source is missing between neighbours (4–5, 9–10, 14–15), which makes three
  // jump cuts.
  EditorEdit e = wideMediaEdit({{0, 4}, {5, 9}, {10, 14}, {15, 19}}, media);
  ShortInfo info;
  EditorOperations::layoutSpeakers(e, {}, info, {}, 9.0 / 16);
  // Width of a full-height 9:16 crop in a 16:9 source: (9/16) / (16/9) = 81/256 = 0.31640625.
  // Centred, it starts at about 0.342. A push-in divides it by 1.1, giving about 0.288.
  const double cw = 0.31640625;
  ASSERT_TRUE(e.clips[0].crop);
  EXPECT_NEAR(e.clips[0].crop->x, (1 - cw) / 2, 1e-9);
  EXPECT_NEAR(e.clips[0].crop->w, cw, 1e-9);
  EXPECT_NEAR(e.clips[1].crop->w, cw / 1.1, 1e-9);  // the first jump cut pushes in
  EXPECT_NEAR(e.clips[2].crop->w, cw, 1e-9);        // the next does not
  EXPECT_NEAR(e.clips[3].crop->w, cw / 1.1, 1e-9);
  // Plain crops leave the caption style unset; the split scene below is what sets it.
  EXPECT_FALSE(e.captionStyle);

  // A small face in a wide source without subjects: the split scene, captions lifted.
  EditorEdit split = wideMediaEdit({{0, 4}}, media);
  const QString key = media.toString(QUuid::WithoutBraces).toUpper();
  QMap<QString, std::vector<ShortInfo::FaceKey>> faces{{key, {{1, 0.8, 0.3, 0.05, 0.09}}}};
  // The same info serves both halves, so the push-in is switched off to leave the face as the
  // deciding input.
  info.punchIn = false;
  EditorOperations::layoutSpeakers(split, faces, info, {}, 9.0 / 16);
  ASSERT_TRUE(split.clips[0].scene);
  EXPECT_EQ(split.clips[0].scene->name, "Bölünmüş");
  // Scene and crop exclude each other here: the scene's layers carry their own crops.
  EXPECT_FALSE(split.clips[0].crop);
  ASSERT_TRUE(split.captionStyle);
  EXPECT_DOUBLE_EQ(split.captionStyle->y, 0.6);
}

// The shorts panel's preview draws a take's short from a record held in
// memory: prepared as the written short is, while the take's own edit (the
// user's cuts of the long recording) is neither read nor overwritten.
TEST(EditorShort, AnUnsavedShortIsPreparedAsItsWrittenTwinAndWritesNothing) {
  const TakeBeside dirs;
  const QString &take = dirs.take, &folder = dirs.folder;
  // The user's own cut of the long recording, which a short does not start from.
  {
    auto whole = EditorDocument::open(take, EditorLibraries::none());
    ASSERT_TRUE(whole);
    whole->operations().removeRange(2, 8);
    whole->flushSave();
  }
  // Gives empty bytes when the file cannot be opened. The check for a non-empty edit below
  // therefore matters: without it two failed reads would compare as equal.
  const auto bytesOf = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray takeEdit = bytesOf(QDir(take).filePath(kEditFile));
  ASSERT_FALSE(takeEdit.isEmpty());
  // The listing catches added or removed files, while the bytes catch a changed edit.
  const QStringList before = QDir(take).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

  ShortInfo info;
  info.take = "../kayit";
  info.a = 10;
  info.b = 30;
  info.segments = std::vector<std::vector<double>>{{10, 20}, {25, 30}};
  info.coldA = 12;
  info.coldB = 15;
  info.hookLine = "Bunu izle";
  info.words = {{11, 11.4, QString("merhaba"), {}, {}}};
  ASSERT_TRUE(ShortMaker::saveInfo(folder, info));
  auto written = EditorDocument::open(folder, EditorLibraries::none());
  ASSERT_TRUE(written);
  written->operations().prepareShort();

  // Takes the take's folder and the record itself, so no short folder is involved on this side.
  auto unsaved = EditorDocument::openUnsavedShort(take, info, EditorLibraries::none());
  ASSERT_TRUE(unsaved);
  unsaved->operations().prepareShort();
  EXPECT_TRUE(unsaved->unsaved());
  EXPECT_TRUE(unsaved->shortInfo()->prepared);
  // Compares the source ranges in timeline order and leaves ids out, as the two documents were
  // prepared separately.
  const auto spans = [](const EditorDocument& d) {
    std::vector<std::pair<double, double>> out;
    for (const EditorClip& c : d.timeline().clips) out.emplace_back(c.a, c.b);
    return out;
  };
  EXPECT_EQ(spans(*unsaved), spans(*written));
  EXPECT_NEAR(unsaved->duration(), written->duration(), 1e-9);
  EXPECT_EQ(unsaved->edit().captions, written->edit().captions);
  ASSERT_EQ(unsaved->edit().titles.size(), 1u);
  EXPECT_EQ(unsaved->edit().titles[0].text, "Bunu izle");
  const auto snap = unsaved->snapshot();
  // The output is portrait although no project file gives a size in this test.
  EXPECT_EQ(snap->output, QSizeF(1080, 1920));
  EXPECT_EQ(snap->vertical, EditorSnapshot::Vertical::automatic);
  EXPECT_TRUE(snap->ownCaptions);

  // Both ways of writing are tried before the comparison: an explicit flush and closing the
  // document.
  unsaved->flushSave();
  unsaved.reset();
  EXPECT_EQ(bytesOf(QDir(take).filePath(kEditFile)), takeEdit);
  EXPECT_EQ(QDir(take).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
}

// Whether a short's picture leaves the take's live caption layer out: only
// while the short itself draws words over it.
TEST(EditorShort, OwnCaptionsOnlyWithShownWords) {
  QTemporaryDir root;
  const QString take = root.filePath("kayit");
  QDir().mkpath(take);
  writeTake(take, {stateLine(0, QUuid::createUuid())}, {{0, 0}, {30, 0}});
  struct Case {
    const char* what;
    bool words, hidden, own;
  };
  // The middle case has words but hides them, which shows that their mere presence is not enough.
  const Case cases[] = {{"shown words", true, false, true},
                        {"hidden words", true, true, false},
                        {"no words", false, false, false}};
  for (const Case& c : cases) {
    ShortInfo info;
    info.a = 0;
    info.b = 20;
    if (c.words) info.words = {{1, 1.4, QString("merhaba"), {}, {}}};
    auto doc = EditorDocument::openUnsavedShort(take, info, EditorLibraries::none());
    ASSERT_TRUE(doc) << c.what;
    doc->operations().prepareShort();
    // Hiding comes after preparation, so it acts on the finished edit; the snapshot is taken only
    // after that.
    if (c.hidden) doc->operations().updateCaptionStyle(std::nullopt, [](EditorEdit::CaptionStyle& s) { s.hidden = true; });
    EXPECT_EQ(doc->snapshot()->ownCaptions, c.own) << c.what;
  }
}

// A project short of a screen recording without a face: black on the left
// but for a name tag low down, a shared window on the right. Its crop must
// show the content, not the black, and take the name tag whole or not at all.
TEST(EditorShort, WithoutAFaceTheCropFramesWhatTheVideoHolds) {
  QTemporaryDir dir;
  QImage picture(1280, 720, QImage::Format_RGB32);
  picture.fill(Qt::black);
  // Fractions of the picture. The tag spans 0.24–0.46 and the window 0.58–0.97 across. The window
  // is wider than the 0.316 of a 9:16 crop, so a crop can lie wholly inside it.
  const QRectF tag{0.24, 0.78, 0.22, 0.12}, window{0.58, 0.08, 0.39, 0.6};
  const auto px = [&](const QRectF& r) {
    return QRectF(r.x() * 1280, r.y() * 720, r.width() * 1280, r.height() * 720);
  };
  {
    QPainter p(&picture);
    p.fillRect(px(window), QColor(236, 236, 240));
    p.fillRect(px(tag), QColor(250, 250, 250));
  }
  const QString still = dir.filePath("kare.png"), video = dir.filePath("ekran.mp4");
  ASSERT_TRUE(picture.save(still));
  // Loops the still into a two-second video at 30 frames per second; the test needs ffmpeg to be
  // installed.
  ASSERT_TRUE(mediatest::runTool("ffmpeg", {"-v", "error", "-y", "-loop", "1", "-i", still, "-t", "2", "-r", "30",
                                            "-pix_fmt", "yuv420p", "-c:v", "libx264", video}))
      << "ffmpeg";

  ASSERT_TRUE(writeShortProjectInfo(dir.path()));
  QUuid media;
  EditorEdit e = wideMediaEdit({{0, 2}}, media);
  // The helper's path and size are replaced with those of the real file, since the crop has to
  // come from the picture's content.
  e.media[0].path = video;
  e.media[0].width = 1280;
  e.media[0].height = 720;
  e.media[0].duration = 2;
  ASSERT_TRUE(writeJsonFile(dir.filePath(kEditFile), toJson(e)).ok());
  // Names no seats, so no speaker position can steer the crop.
  ASSERT_TRUE(writeJsonFile(dir.filePath(kShortInfoFile), QJsonObject{{"project", true}}).ok());
  auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
  ASSERT_TRUE(doc);
  doc->operations().prepareShort();
  ASSERT_TRUE(doc->edit().clips.at(0).crop);
  const NRect crop = *doc->edit().clips.at(0).crop;
  const double x0 = crop.x, x1 = crop.x + crop.w;
  // Averages the grey of every fourth pixel across the crop's columns over the full height. A crop
  // inside the window gets about 0.6 × 236 = 142. One holding only the tag stays near 21 and an
  // all-black one at 0, so 60 separates them.
  double sum = 0;
  int n = 0;
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = int(x0 * picture.width()); x < int(x1 * picture.width()); x += 4, ++n) sum += qGray(picture.pixel(x, y));
  EXPECT_GT(sum / std::max(n, 1), 60) << "the crop shows content, not the empty black: " << x0 << "–" << x1;
  // Strict comparisons: an edge exactly on the tag's border still counts as leaving it whole.
  for (double edge : {x0, x1})
    EXPECT_FALSE(tag.left() < edge && edge < tag.right()) << "the name tag is cut at " << edge;
}
