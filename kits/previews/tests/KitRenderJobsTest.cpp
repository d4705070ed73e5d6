/*
 * Checks job files from parsing to finished pictures. A file names an output folder and a list of
 * scene, moment or built-in jobs; a run writes numbered JPEGs into a folder for each job and
 * prints a line about it. The tests therefore look at three things: the parsed values, the files
 * on disk and the text on standard output, which is caught while the run lasts. For moments the
 * drawing service is replaced by one that records each call.
 */
#include "kits/previews/KitPreview.h"
#include "kits/previews/KitRenderJobs.h"
#include "kits/previews/KitStandin.h"
#include "engine/livedata/LiveSnapshot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace pellavo {
namespace {

// What the mode printed on standard output while the capture lived.
class StdoutCapture {
 public:
  StdoutCapture() {
    // Text still buffered from before belongs to the real output, so it has to leave before the
    // descriptor is switched.
    std::fflush(stdout);
    file_ = std::tmpfile();
    // A copy of the real output's descriptor is the only way back to it once dup2 has replaced it.
    // Working on descriptors catches output from anywhere in the process, not only from one stream
    // object.
    saved_ = dup(fileno(stdout));
    dup2(fileno(file_), fileno(stdout));
  }
  // Also covers a test that an assertion ends early; its later output would otherwise vanish into
  // the file.
  ~StdoutCapture() { restore(); }
  QString text() {
    // Restoring first flushes the last text into the file and ends the capture, so later prints go
    // to the real output. The rewind is needed because writing left the position at the end.
    restore();
    std::rewind(file_);
    QByteArray bytes;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, file_)) bytes.append(buffer, qsizetype(n));
    return QString::fromUtf8(bytes);
  }

 private:
  void restore() {
    // text() and the destructor both come here; -1 marks the output as already restored, so the
    // second call does nothing.
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, fileno(stdout));
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

void writeText(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // A failed assertion leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A folder that does not exist also gives an empty list, so a test that cares about the difference
// checks for the folder as well.
QStringList picturesIn(const QString& folder) { return QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name); }

// Placeholder sources drawn, not read from videos, for every test here.
class KitRenderJobsTest : public ::testing::Test {
 protected:
  KitRenderJobsTest() { KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{}); }
  ~KitRenderJobsTest() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }
  QString package() const { return dir.filePath("pkg"); }
  QString out() const { return dir.filePath("out"); }
  // A job file of these jobs into out().
  QString jobFile(const QByteArray& jobs) {
    // Each call overwrites the same file, so a job file has to be used before the next one is
    // made.
    const QString path = dir.filePath("jobs.json");
    writeText(path, R"({"out": ")" + out().toUtf8() + R"(", "jobs": )" + jobs + "}");
    return path;
  }
  QTemporaryDir dir;
  KitPreviews previews;
};

TEST_F(KitRenderJobsTest, JobFilesKeepJobsInOrderWithTheirDefaults) {
  const struct {
    const char* text;
    bool parsed;
    size_t jobs;
  } cases[] = {
      {"not json", false, 0},
      {R"([1, 2])", false, 0},
      {R"({"jobs": []})", false, 0},
      {R"({"out": "o", "jobs": [1]})", false, 0},
      {R"({"out": "o", "jobs": []})", true, 0},
      {R"({"out": "o", "jobs": [{"name": "a", "package": "p", "scene": "s.json"}, {"name": "m", "package": "p", "moment": "x.json"},
                                {"package": "p", "scene": "s.json"}, {"name": "n", "package": "p"}, {"name": "b", "package": "p", "builtin": "x"}]})",
       true, 3},
  };
  for (const auto& c : cases) {
    // Text that is not JSON, a list at the top, a missing output folder or a job that is not an
    // object spoils the whole file. A job without a name, or without anything to draw, is only
    // dropped: five jobs, three kept.
    const auto file = parseKitJobFile(QByteArray(c.text));
    EXPECT_EQ(file.has_value(), c.parsed) << c.text;
    if (file) {
      EXPECT_EQ(file->jobs.size(), c.jobs) << c.text;
    }
  }
  const auto file = parseKitJobFile(
      R"({"out": "o", "jobs": [{"name": "a", "package": "p", "scene": "s", "width": "wide", "fps": 0, "seconds": 2},
                               {"name": "b", "package": "p", "scene": "s", "fps": 24, "seconds": 0.01},
                               {"name": "c", "package": "p", "scene": "s", "fps": 1e308, "seconds": 1e308},
                               {"name": "m", "package": "p", "moment": "x.json", "builtin": "pop", "hold": -1, "lead": 1},
                               {"name": "o", "package": "p", "moment": "x.json", "over": {"package": "q", "scene": "s.json"}}]})");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->jobs.size(), 5u);
  // A width that is not a number and a rate of zero fall back to their defaults, so two seconds at
  // 24 make 48 frames.
  EXPECT_EQ(file->jobs[0].width, 1280);
  EXPECT_EQ(file->jobs[0].fps, 24);
  EXPECT_EQ(file->jobs[0].frameCount(), 48);
  // 0.01 s at 24 a second is 0.24 of a frame; a job has at least one.
  EXPECT_EQ(file->jobs[1].frameCount(), 1);
  // The product overflows to infinity; the count is capped before it becomes an integer.
  EXPECT_EQ(file->jobs[2].frameCount(), 1'000'000);
  // With both a moment and a built-in named, the built-in wins. The negative hold falls back to 3,
  // while the valid lead is kept.
  EXPECT_EQ(file->jobs[3].kind, KitRenderJob::Kind::builtin);
  EXPECT_EQ(file->jobs[3].hold, 3);
  EXPECT_EQ(file->jobs[3].lead, 1);
  EXPECT_EQ(file->jobs[3].tail, 0.5);
  EXPECT_EQ(file->jobs[4].kind, KitRenderJob::Kind::moment);
  EXPECT_EQ(file->jobs[4].over, (std::pair<QString, QString>{"q", "s.json"}));
}

TEST_F(KitRenderJobsTest, MomentTimelines) {
  EXPECT_EQ(kitMomentFrameCount(2, 0.5, 0.5, 24), 72);
  // 3.8 s of moment and 1 s of lead and tail make 4.8 s, or 115.2 frames at 24, rounded to 115.
  EXPECT_EQ(kitMomentFrameCount(0.3 + 3 + 0.5, 0.5, 0.5, 24), 115);
  const struct {
    double a, level;
  } levels[] = {{0, 0}, {0.15, 0.5}, {0.3, 1}, {2, 1}, {3.3, 1}, {3.55, 0.5}, {3.8, 0}, {5, 0}};
  // The level rises in a straight line over 0.3 s, stays at 1 for 3 s and falls over 0.5 s. At
  // 3.55 s half of the fall is done, and from 3.8 s on it is 0.
  for (const auto& c : levels) EXPECT_NEAR(kitMomentLevel(c.a, 0.3, 3, 0.5), c.level, 1e-9) << c.a;
}

TEST_F(KitRenderJobsTest, SceneJobsWriteNumberedPictures) {
  writeText(package() + "/scenes/a.json",
            R"({"kit": 1, "name": "A", "layers": [{"type": "camera", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");
  KitRenderJob job;
  job.name = "a";
  job.package = package();
  job.scene = "a.json";
  job.vertical = true;
  job.width = 270;
  job.seconds = 0.25;
  job.fps = 8;
  QDir().mkpath(out());
  // A quarter second at 8 a second is two pictures. Numbers start at 1, so 0002 is the last. For a
  // vertical job the width is the short side: 270 gives 480.
  EXPECT_EQ(runSceneJob(previews, job, out(), 0), 2);
  EXPECT_EQ(QImage(QDir(out()).filePath("0002.jpg")).size(), QSize(270, 480));
  EXPECT_FALSE(QFile::exists(QDir(out()).filePath("0003.jpg")));

  // Without "seconds" one picture, landscape at the width asked.
  StdoutCapture printed;
  ASSERT_TRUE(runKitRenderJobs(previews, jobFile(R"([{"name": "one", "package": ")" + package().toUtf8() +
                                       R"(", "scene": "a.json", "width": 320, "from": 5}])")));
  EXPECT_EQ(printed.text(), "sahne one: 1 kare\n");
  EXPECT_EQ(picturesIn(out() + "/one"), QStringList{"0001.jpg"});
  EXPECT_EQ(QImage(out() + "/one/0001.jpg").size(), QSize(320, 180));
  EXPECT_EQ(previews.values->number("yayin.abone.toplam"), 12908);
}

TEST_F(KitRenderJobsTest, MomentJobsDrawTheMomentBetweenLeadAndTail) {
  writeText(package() + "/moments/zoom.json",
            R"({"kit": 1, "type": "moment", "name": "Zoom", "duration": 2, "text": "Vay",
                "tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 2, "v": 1.3}]}})");
  writeText(package() + "/moments/hold.json",
            R"({"kit": 1, "type": "moment", "name": "Rain", "mode": "hold", "duration": 8, "attack": 0.3, "release": 0.5, "text": "Yağmur"})");
  writeText(package() + "/moments/bad.json", R"({"kit": 1, "type": "moment"})");
  struct Drawn {
    QString title;
    double time, level;
    std::optional<QString> text;
  };
  std::vector<Drawn> drawn;
  // Takes the place of the real drawing. It notes what it was given and returns the frame
  // unchanged, so the pictures are still written.
  previews.services.drawMoment = [&](const KitPreviewServices::MomentDraw& d, const Picture& frame, int, int) {
    drawn.push_back({d.moment->title, d.time, d.level, d.text});
    return frame;
  };
  const QByteArray pkg = package().toUtf8();
  StdoutCapture printed;
  ASSERT_TRUE(runKitRenderJobs(previews, jobFile(
      R"([{"name": "zoom", "package": ")" + pkg + R"(", "moment": "moments/zoom.json", "width": 192},
          {"name": "hold", "package": ")" + pkg + R"(", "moment": "moments/hold.json", "width": 192, "fps": 10},
          {"name": "bad", "package": ")" + pkg + R"(", "moment": "moments/bad.json"},
          {"name": "pop", "package": ")" + pkg + R"(", "builtin": "pop"}])")));
  const QStringList lines = printed.text().split('\n', Qt::SkipEmptyParts);
  // The check's summary lists its findings below its verdict.
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "an zoom: 72 kare (2.00 sn)");
  // A held moment does not use its duration of 8: attack 0.3, hold 3 and release 0.5 make 3.8 s.
  // With lead and tail that is 4.8 s, 48 frames at 10 a second.
  EXPECT_EQ(lines[1], "an hold: 48 kare (3.80 sn, basılı tutulan)");
  // A moment that cannot be read and an unknown built-in each print a line, but the run still
  // succeeds.
  EXPECT_TRUE(lines[2].startsWith("an okunamadı: moments/bad.json · ")) << lines[2].toStdString();
  EXPECT_TRUE(lines[2].contains("INVALID")) << lines[2].toStdString();
  EXPECT_EQ(lines.back(), "yerleşik an yok: pop");

  EXPECT_EQ(picturesIn(out() + "/zoom").size(), 72);
  EXPECT_EQ(QImage(out() + "/zoom/0072.jpg").size(), QSize(192, 108));
  EXPECT_TRUE(picturesIn(out() + "/pop").isEmpty());
  // The job's folder is made even though nothing is drawn into it.
  EXPECT_TRUE(QDir(out() + "/pop").exists());
  // The lead's 12 frames and the tail's 11 show the scene alone; the shot is
  // drawn whole on the 49 between, the held moment rises and falls.
  std::vector<Drawn> zoom, hold;
  for (const Drawn& d : drawn) (d.title == "Zoom" ? zoom : hold).push_back(d);
  // At 24 a second the moment's own time is frame / 24 - 0.5. Frame 12 is at 0 and frame 60 at 2,
  // both drawn: 49 frames.
  ASSERT_EQ(zoom.size(), 49u);
  EXPECT_NEAR(zoom.front().time, 0, 1e-9);
  EXPECT_NEAR(zoom.back().time, 2, 1e-9);
  for (const Drawn& d : zoom) EXPECT_EQ(d.level, 1);
  EXPECT_EQ(zoom.front().text, std::optional<QString>("Vay"));
  ASSERT_EQ(hold.size(), 39u);  // local times 0, 0.1 … 3.8
  EXPECT_NEAR(hold.front().level, 0, 1e-9);
  // Index 10 is one second in, well past the 0.3 s rise.
  EXPECT_NEAR(hold[10].level, 1, 1e-9);
  EXPECT_NEAR(hold.back().level, 0, 1e-9);
}

TEST_F(KitRenderJobsTest, JobNamesStayInsideTheOutputFolderAndAnUnreadableFileFails) {
  writeText(package() + "/scenes/a.json",
            R"({"kit": 1, "name": "A", "layers": [{"type": "camera", "frame": {"x": 0, "y": 0, "w": 1, "h": 1}}]})");
  // Folders a careless name would have deleted.
  writeText(dir.filePath("keep/file.txt"), "kept");
  // Each refused name would lead to one of these places: ".." to the folder holding the job file,
  // the longer path to "keep", "." and the empty name to the output folder itself.
  writeText(out() + "/x/file.txt", "kept");
  const QByteArray pkg = package().toUtf8();
  StdoutCapture printed;
  ASSERT_TRUE(runKitRenderJobs(previews, jobFile(
      R"([{"name": "..", "package": ")" + pkg + R"(", "scene": "a.json"},
          {"name": "a/../../keep", "package": ")" + pkg + R"(", "scene": "a.json"},
          {"name": ".", "package": ")" + pkg + R"(", "scene": "a.json"},
          {"name": "", "package": ")" + pkg + R"(", "scene": "a.json"},
          {"name": "ok", "package": ")" + pkg + R"(", "scene": "a.json", "width": 64}])")));
  // A refused name is reported and skipped, and the valid job after it still runs.
  EXPECT_EQ(printed.text(),
            "iş adı geçersiz: ..\niş adı geçersiz: a/../../keep\niş adı geçersiz: .\niş adı geçersiz: \n"
            "sahne ok: 1 kare\n");
  EXPECT_TRUE(QFile::exists(dir.filePath("keep/file.txt")));
  EXPECT_TRUE(QFile::exists(out() + "/x/file.txt"));
  EXPECT_TRUE(QFile::exists(dir.filePath("jobs.json")));

  // A missing file and a "jobs" entry that is not a list are both unreadable.
  for (const QString& path : {dir.filePath("missing.json"), jobFile("{}")}) {
    StdoutCapture failed;
    EXPECT_FALSE(runKitRenderJobs(previews, path));
    EXPECT_EQ(failed.text(), "iş dosyası okunamadı\n");
  }
  StdoutCapture empty;
  // An empty list is valid: the run succeeds and prints nothing.
  EXPECT_TRUE(runKitRenderJobs(previews, jobFile("[]")));
  EXPECT_EQ(empty.text(), "");
}

}  // namespace
}  // namespace pellavo
