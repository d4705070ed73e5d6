// The writers of a short's folder: its name, the project of media pieces with
// its edit and record, and the record of a take short.

#include "shorts/making/ShortWriters.h"

#include "editor/document/testing/TakeFixture.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "output/takes/TakeReader.h"
#include "shorts/making/tests/MakingFixtures.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using Span = SilenceCut::Span;
using test::FixedFinder;

Span word(double start, double end, const QString& text) {
  Span s;
  s.start = start;
  s.end = end;
  s.text = text;
  return s;
}

QJsonObject readObject(const QString& path) {
  const auto json = readJsonFile(path);
  return json.ok() ? json.value().toObject() : QJsonObject{};
}

TEST(ShortWriters, FolderNames) {
  // A Turkish session's capitals: "ilk" starts "İlk".
  forTesting::setRunningLanguage("tr");
  struct Case {
    int number;
    QString title;
    QString name;
  };
  const Case cases[] = {
      {3, QStringLiteral("Bir? iki: \"üç\""), QStringLiteral("03 Bir iki üç")},
      {7, QStringLiteral("a/b\\c%d*e|f<g>h"), QStringLiteral("07 Abcdefgh")},
      // Never a blank or a dot at the end, also where the removal or the cut leaves one.
      {5, QStringLiteral(" \t?: */ "), QStringLiteral("05")},
      {5, QString(), QStringLiteral("05")},
      {4, QStringLiteral("Sonra ne oldu?.. "), QStringLiteral("04 Sonra ne oldu")},
      {6, QString(47, QLatin1Char('x')) + QStringLiteral(" yz"), QStringLiteral("06 X") + QString(46, QLatin1Char('x'))},
      {123, QStringLiteral("Yüz"), QStringLiteral("123 Yüz")},
      // Blanks and tabs are trimmed at the start; a line break inside stays.
      {1, QStringLiteral("\tbaş\nlık\n "), QStringLiteral("01 Baş\nlık")},
      {2, QString(60, QLatin1Char('x')), QStringLiteral("02 X") + QString(47, QLatin1Char('x'))},
      // The cut goes back to a word end; a name starts with a capital, the language's own.
      {8, QStringLiteral("He might even have been made amiable himself. And so my"),
       QStringLiteral("08 He might even have been made amiable himself")},
      {9, QStringLiteral("ilk gün, içeri girdiğimizde kimse yoktu ve herkes bekliyordu"),
       QStringLiteral("09 İlk gün, içeri girdiğimizde kimse yoktu ve")},
      // 48 characters counted after the removal and the trimming.
      {2, QStringLiteral("  ") + QString(30, QLatin1Char('?')) + QString(50, QChar(0x15F)),
       QStringLiteral("02 ") + QChar(0x15E) + QString(47, QChar(0x15F))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    EXPECT_EQ(shortFolderName(c.number, c.title), c.name);
  }
  EXPECT_EQ(shortFolderPath("/kayit", 1, "a"), "/kayit/" + localized("Kısa Videolar") + "/01 A");
  // An English session names a new shorts folder in English; one made before in Turkish is kept.
  forTesting::setRunningLanguage("en");
  QTemporaryDir recording;
  EXPECT_EQ(shortFolderPath(recording.path(), 1, "a"), recording.path() + "/Shorts/01 A");
  ASSERT_TRUE(QDir(recording.path()).mkdir("Kısa Videolar"));
  EXPECT_EQ(shortFolderPath(recording.path(), 1, "a"), recording.path() + "/Kısa Videolar/01 A");
}

TEST(ShortWriters, KeepCaseWordsOfTheFixes) {
  const auto words = keepCaseWords({{"mek os", "Mac OS 15 ve wi-fi ayarı"}, {"x", "Mac  v1.2 a_b c/d ünlü"}});
  std::vector<QString> sorted = words;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<QString>{"15", "Mac", "OS", "a_b", "c/d", "v1.2", "wi-fi"}));
  EXPECT_TRUE(keepCaseWords({}).empty());
  EXPECT_TRUE(keepCaseWords({{"a", "hepsi küçük harf"}}).empty());
}

class ProjectWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    video_ = dir_.filePath("kare.mp4");
    if (!test::makeMovingSquare(video_, 3)) GTEST_SKIP() << "ffmpeg could not make the test video";
    first_.id = QUuid::createUuid();
    first_.path = video_;
    first_.name = "kare";
    first_.duration = 3;
    first_.hasVideo = true;
    second_ = first_;
    second_.id = QUuid::createUuid();
    second_.name = "ikinci";
    request_.recordingFolder = dir_.filePath("proje");
    request_.candidate.title = "Bir? iki";
    request_.candidate.hookLine = "Kanca";
    request_.candidate.start = 10;
    request_.candidate.end = 40;
    request_.candidate.score = 77;
    request_.number = 3;
    request_.fps = 25;
    request_.captionPreset = "bold";
    request_.silence = SilenceCut::Preset::fast;
    request_.language = "tr";
  }
  QString folder() const { return dir_.filePath("proje/" + localized("Kısa Videolar") + "/03 Bir iki"); }

  QTemporaryDir dir_;
  QString video_;
  EditorEdit::MediaItem first_, second_;
  ProjectShort request_;
};

TEST_F(ProjectWriter, WritesTheProjectTheEditAndTheRecord) {
  // Pieces of the first media (one at 1.5, one at 2) and one of a second media.
  request_.pieces = {{first_, 0, 0.5, std::nullopt}, {second_, 0.5, 1.0, std::nullopt}, {first_, 2.0, 2.8, 1.5},
                     {first_, 1.0, 1.4, 2.0}};
  request_.words = {word(0.1, 0.4, "a"),        word(1.8, 2.0, "sınırda"),  // ends where a piece starts
                    word(1.1, 1.2, "hızlı"),    word(0.6, 0.9, "ikinci"), word(2.1, 2.4, "yavaş"),
                    word(2.7, 2.9, "kenar")};
  request_.keepCase = {"Mac"};
  request_.subjects.insert("X", {{0, 0.5, 0.5, 0.2, 0.2}});
  FixedFinder finder(VerticalLayout::Face{0.8, 0.3, 0.1, 0.15});
  const auto written = writeProject(request_, &finder);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, folder());

  auto project = readProjectInfo(folder());
  ASSERT_TRUE(project.ok());
  EXPECT_EQ(project.value().title, "Bir? iki");
  EXPECT_EQ(project.value().output, (std::vector<int64_t>{1080, 1920}));
  EXPECT_EQ(project.value().fps, 25);
  EXPECT_EQ(project.value().formatChosen, true);
  EXPECT_TRUE(project.value().created.isValid());

  QFile editFile(QDir(folder()).filePath(kEditFile));
  ASSERT_TRUE(editFile.open(QIODevice::ReadOnly));
  auto edit = decodeEdit(editFile.readAll());
  ASSERT_TRUE(edit.ok());
  const EditorEdit& e = edit.value();
  EXPECT_EQ(e.version, 3);
  ASSERT_EQ(e.media.size(), 2u);  // each item once, in order of first appearance
  EXPECT_EQ(e.media[0].id, first_.id);
  EXPECT_EQ(e.media[1].id, second_.id);
  ASSERT_EQ(e.clips.size(), 4u);
  EXPECT_EQ(e.clips[1].media, second_.id);
  EXPECT_EQ(e.clips[2].speed, 1.5);
  EXPECT_FALSE(e.clips[0].speed);
  EXPECT_EQ(e.clips[0].segment, -1);
  EXPECT_NE(e.clips[0].id, e.clips[2].id);
  // Words of the first media under a piece at speed 1.5 or less; the second
  // media's piece and the piece at 2 add none.
  ASSERT_TRUE(e.captions);
  std::vector<QString> texts;
  for (const Span& w : *e.captions) texts.push_back(*w.text);
  EXPECT_EQ(texts, (std::vector<QString>{"a", "yavaş", "kenar"}));
  EXPECT_EQ(e.captionMedia, first_.id);
  EXPECT_TRUE(e.titles.empty());
  EXPECT_FALSE(e.captionStyle);

  const QJsonObject info = readObject(QDir(folder()).filePath(kShortInfoFile));
  EXPECT_EQ(info.value("project"), true);
  EXPECT_EQ(info.value("take"), "");
  EXPECT_EQ(info.value("hookLine"), "Kanca");
  EXPECT_EQ(info.value("silence"), "fast");
  EXPECT_EQ(info.value("captionPreset"), "bold");
  EXPECT_EQ(info.value("punchIn"), true);
  EXPECT_EQ(info.value("score"), 77);
  EXPECT_EQ(info.value("a"), 10);
  EXPECT_EQ(info.value("keepCase").toArray(), QJsonArray{"Mac"});
  EXPECT_TRUE(info.value("subjects").toObject().contains("X"));
  // One face track per media item, under its upper-case id; both ranges of the first in one analysis.
  const QJsonObject faces = info.value("faces").toObject();
  ASSERT_EQ(faces.size(), 2);
  const QJsonArray firstFaces = faces.value(first_.id.toString(QUuid::WithoutBraces).toUpper()).toArray();
  ASSERT_FALSE(firstFaces.isEmpty());
  EXPECT_LT(firstFaces.first().toObject().value("t").toDouble(), 0.05);
  EXPECT_GT(firstFaces.last().toObject().value("t").toDouble(), 2.5);
  for (const char* absent : {"post", "hashtags", "keywords", "coldA", "coldB", "segments", "showChat"})
    EXPECT_FALSE(info.contains(absent)) << absent;
}

TEST_F(ProjectWriter, NothingWithoutPiecesAndAnEmptyRecordKeepsOptionalKeysOut) {
  EXPECT_FALSE(writeProject(request_));
  EXPECT_FALSE(QDir(folder()).exists());

  // A piece at speed 2 as the only piece: no captions at all.
  request_.pieces = {{first_, 0, 1.5, 2.0}};
  request_.words = {word(0.1, 0.3, "a")};
  request_.silence.reset();
  request_.captionPreset.reset();
  FixedFinder none(std::nullopt);
  ASSERT_TRUE(writeProject(request_, &none));
  QFile editFile(QDir(folder()).filePath(kEditFile));
  ASSERT_TRUE(editFile.open(QIODevice::ReadOnly));
  const auto edit = decodeEdit(editFile.readAll());
  ASSERT_TRUE(edit.ok());
  EXPECT_FALSE(edit.value().captions);
  EXPECT_FALSE(edit.value().captionMedia);
  const QJsonObject info = readObject(QDir(folder()).filePath(kShortInfoFile));
  EXPECT_EQ(info.value("faces").toObject(), QJsonObject{});
  for (const char* absent : {"keepCase", "post", "hashtags", "keywords", "subjects", "silence", "captionPreset", "seats"})
    EXPECT_FALSE(info.contains(absent)) << absent;
  // The moving square is activity of its own.
  EXPECT_TRUE(info.value("activity").toObject().contains(first_.id.toString(QUuid::WithoutBraces).toUpper()));
}

TEST_F(ProjectWriter, AFailedEditLeavesTheProjectFileAndAnExistingFolderIsReplaced) {
  request_.pieces = {{first_, 0, 1.0, std::nullopt}};
  FixedFinder none(std::nullopt);
  ASSERT_TRUE(writeProject(request_, &none));
  const QJsonObject before = readObject(QDir(folder()).filePath(kProjectInfoFile));
  request_.candidate.score = 12;
  ASSERT_TRUE(writeProject(request_, &none));
  EXPECT_EQ(readObject(QDir(folder()).filePath(kShortInfoFile)).value("score"), 12);

  // An edit that cannot be written (a folder stands where the file would go).
  QFile::remove(QDir(folder()).filePath(kEditFile));
  QFile::remove(QDir(folder()).filePath(kShortInfoFile));
  ASSERT_TRUE(QDir(folder()).mkdir(kEditFile));
  EXPECT_FALSE(writeProject(request_, &none));
  EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(kProjectInfoFile)));
  EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(kShortInfoFile)));
  // No half-written file is left beside it.
  const QStringList left = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(left, QStringList{kProjectInfoFile});
  (void)before;
}

TEST(ShortWriters, TakeShortRecord) {
  QTemporaryDir take;
  editortest::writeTake(take.path(), {editortest::stateLine(0, std::nullopt)}, {{100, 0}, {101, 0}},
                        [](TakeFormat::Manifest& m) { m.clockStart = 100; });
  auto reader = TakeReader::open(take.path(), false);
  ASSERT_TRUE(reader);
  TakeShort r;
  r.recordingFolder = take.path();
  r.clockStart = 100;
  r.candidate.title = "Take: kısa";
  r.candidate.hookLine = "";
  r.candidate.start = 10;
  r.candidate.end = 30;
  r.candidate.coldStart = 20;
  r.candidate.coldEnd = 22;
  r.candidate.postText = "gönderi";
  r.candidate.score = 5;
  r.number = 1;
  r.silence = "balanced";
  r.language = "tr";
  r.captionPreset = "classic";
  r.words = {word(9, 10, "önce"), word(9.5, 10.5, "sınır"), word(15, 16, "ortada"), word(25, 26, "boşlukta"),
             word(29.9, 31, "son"), word(30, 31, "sonra")};

  struct Case {
    const char* name;
    bool coldOpen;
    std::optional<std::vector<std::vector<double>>> segments;
    std::vector<QString> words;
  };
  const Case cases[] = {
      {"one range", true, std::nullopt, {"sınır", "ortada", "boşlukta", "son"}},
      // With two ranges the gap between them is left out.
      {"two ranges", false, std::vector<std::vector<double>>{{10, 18}, {27, 30}}, {"sınır", "ortada", "son"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.coldOpen = c.coldOpen;
    r.candidate.segments = c.segments;
    FixedFinder none(std::nullopt);
    const QString folder = writeTakeShort(r, reader->get(), &none);
    EXPECT_EQ(folder, QDir(take.path()).filePath(localized("Kısa Videolar") + "/01 Take kısa"));
    const auto info = ShortInfo::decode(readObject(QDir(folder).filePath(kShortInfoFile)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->take, "../..");
    EXPECT_FALSE(info->project);
    EXPECT_EQ(info->hookLine, "");
    EXPECT_EQ(info->silence, "balanced");
    EXPECT_EQ(info->captionPreset, "classic");
    EXPECT_EQ(info->post, "gönderi");
    EXPECT_FALSE(info->punchIn);
    EXPECT_FALSE(info->activity);
    EXPECT_EQ(info->coldA.has_value(), c.coldOpen);
    EXPECT_EQ(info->segments, c.segments);
    std::vector<QString> texts;
    for (const Span& w : info->words) texts.push_back(*w.text);
    EXPECT_EQ(texts, c.words);
    EXPECT_TRUE(info->faceKeys.isEmpty());  // the take has no camera
  }
  // An unwritable place still gives the folder.
  r.recordingFolder = "/proc/yok";
  FixedFinder none(std::nullopt);
  EXPECT_EQ(writeTakeShort(r, reader->get(), &none), "/proc/yok/" + localized("Kısa Videolar") + "/01 Take kısa");
}

}  // namespace
}  // namespace pellavo::shorts
