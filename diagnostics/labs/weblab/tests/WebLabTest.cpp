// The lab's rules that need no web engine: the page folder's files, the
// page's messages, the frame marker, the process table and the quiz's
// frames file.

#include "diagnostics/labs/weblab/FrameMarker.h"
#include "diagnostics/labs/weblab/PageFiles.h"
#include "diagnostics/labs/weblab/PageMessages.h"
#include "diagnostics/labs/weblab/ProcessLoad.h"
#include "diagnostics/labs/weblab/QuizReplay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo::WebLayerLab;
using pellavo::interaction::InteractionNode;

namespace {

// Parent folders are made first because QFile::open creates a file but no folder. A failed ASSERT
// here leaves just this helper; the calling test records the failure and goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

TEST(WebLabPageFiles, ServesOnlyFilesInsideThePageFolder) {
  QTemporaryDir dir;
  const QString root = dir.filePath("page");
  writeFile(root + "/index.html", "<p>");
  writeFile(root + "/js/lab.js", "1");
  writeFile(root + "/picture.PNG", "x");
  writeFile(dir.filePath("secret.txt"), "s");
  // QFile::link takes the target first and the link's name second, so this puts out.txt inside the
  // page folder, pointing at the secret beside it. The next link, up, points at the page folder's
  // own parent, which makes /up/secret.txt a path with no ".." in it that still leaves the folder.
  ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), root + "/out.txt"));
  ASSERT_TRUE(QFile::link(dir.path(), root + "/up"));
  ASSERT_TRUE(QFile::link(root + "/js/lab.js", root + "/inside.js"));
  // Expected paths start from the canonical root because pageFile answers with links resolved:
  // /inside.js comes back as js/lab.js. A temporary folder that itself lies behind a link would
  // otherwise fail the comparison.
  const QString real = QFileInfo(root).canonicalFilePath();
  struct Case {
    const char* path;
    const char* file;  // null: refused
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/js/lab.js", "js/lab.js"},
      {"/js/./lab.js", "js/lab.js"},
      {"/inside.js", "js/lab.js"},   // a link that stays inside
      {"", nullptr},                 // the folder itself
      {"/js", nullptr},              // a folder is no file
      {"/missing.html", nullptr},
      {"/../secret.txt", nullptr},
      {"/js/../../secret.txt", nullptr},
      {"/..", nullptr},
      {"//etc/passwd", nullptr},     // absolute
      {"index.html", nullptr},       // a path without its leading "/"
      {"/out.txt", nullptr},         // a link that leads out
      {"/up/secret.txt", nullptr},   // through a linked folder outside
      {"/js\\..\\..\\secret.txt", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto file = pageFile(root, QString::fromUtf8(c.path));
    if (!c.file) {
      // The streamed text is evaluated only when the expectation fails, which is exactly when the
      // optional holds a path, so the dereference never meets an empty one.
      EXPECT_FALSE(file.has_value()) << file->toStdString();
      continue;
    }
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, real + "/" + c.file);
  }
  // A root that does not exist refuses even a well-formed path.
  EXPECT_FALSE(pageFile(dir.filePath("no-such-folder"), "/index.html").has_value());
}

TEST(WebLabPageFiles, ContentTypeByExactExtensionAndReachableSchemes) {
  EXPECT_EQ(pageContentType("js/lab.js"), "text/javascript");
  EXPECT_EQ(pageContentType("index.html"), "text/html");
  // The extension is compared with its case, so LAB.JS does not count as js. An extension without
  // an entry gets the general type too, as picture.png shows.
  EXPECT_EQ(pageContentType("LAB.JS"), "application/octet-stream");
  EXPECT_EQ(pageContentType("picture.png"), "application/octet-stream");
  // The dot here belongs to the folder js.d. A search for the last dot in the whole path would
  // find "d/README" as the extension.
  EXPECT_EQ(pageContentType("js.d/README"), "application/octet-stream");
  for (const char* url : {"kit://lab/index.html", "data:text/plain,x", "blob:kit://lab/1", "about:blank"})
    EXPECT_TRUE(pageMayRequest(QUrl(url))) << url;
  // Loopback addresses are refused like distant ones; the scheme decides, not the host.
  for (const char* url : {"file:///etc/passwd", "https://example.org/", "http://127.0.0.1/", "ws://127.0.0.1/", "ftp://x/"})
    EXPECT_FALSE(pageMayRequest(QUrl(url))) << url;
}

TEST(WebLabMessages, FramesTakeReadyAndWholeFrameNumbersOnly) {
  Frames frames;
  struct Case {
    const char* body;
    qint64 count;
    bool ready;
  };
  // The cases share one Frames, so count is a running total and their order matters: the first two
  // raise it to 2, the refused ones leave it there, and ready stays set once it has been set.
  const Case cases[] = {
      {R"({"f": 3, "t": 1700000000000.5})", 1, false},
      {R"({"f": 3, "t": 1700000000001})", 2, false},   // the same number again replaces its time
      {R"({"f": "4", "t": 1})", 2, false},             // a text is no frame number
      {R"({"f": 4.5, "t": 1})", 2, false},
      {R"({"f": 4, "t": "1"})", 2, false},
      {R"({"f": 4})", 2, false},
      {R"([3, 4])", 2, false},
      {R"(7)", 2, false},
      {R"({"ready": false, "f": 5, "t": 1})", 2, true}, // ready whatever its value, and no frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The body is wrapped in an array and taken out again, so that a bare value such as 7 can be
    // parsed through a QJsonDocument, whose top level is an array or an object.
    frames.receive(QJsonDocument::fromJson(QByteArray("[") + c.body + "]").array().at(0));
    EXPECT_EQ(frames.count, c.count);
    EXPECT_EQ(frames.ready, c.ready);
  }
  // Frame 3 came twice: the later time, ending in 001, has replaced the one ending in 000.5,
  // although both messages were counted.
  EXPECT_EQ(frames.times.value(3), 1700000000001.0);
  EXPECT_FALSE(frames.times.contains(5));

  Frames many;
  // The loop sends the numbers 0 to kMaxTimes, one more than the table may hold. The last one is
  // expected to empty the table while count keeps the full total, so count cannot be derived from
  // the size of times.
  for (int f = 0; f <= Frames::kMaxTimes; ++f) many.receive(QJsonObject{{"f", f}, {"t", 1.0}});
  EXPECT_TRUE(many.times.isEmpty());
  EXPECT_EQ(many.count, Frames::kMaxTimes + 1);
}

TEST(WebLabMessages, ConsoleLinesAreMessagesOnlyBehindThePrefix) {
  const QString prefix = newMessagePrefix();
  EXPECT_NE(prefix, newMessagePrefix());
  // A message line is the prefix, the handler's name, a line feed and the body as JSON. This one
  // gives the handler "lab" and an object whose t is 2.
  const auto message = readConsoleMessage(prefix, prefix + "lab\n{\"f\":1,\"t\":2}");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->handler, "lab");
  EXPECT_EQ(message->body.toObject().value("t").toDouble(), 2.0);
  // A JSON null is a valid body: the message exists and its body is null, which differs from
  // getting no message at all. The text undefined, tried below, is not JSON and gives none.
  const auto bare = readConsoleMessage(prefix, prefix + "lab\nnull");
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->body.isNull());
  // Refused in turn: two lines without the prefix, a name with no line feed after it, a body that
  // is not JSON, text after the JSON, and a prefix that does not stand at the very start.
  for (const QString& text : {QString("{\"f\":1,\"t\":2}"), QString("lab\n{}"), prefix + "lab", prefix + "lab\nundefined",
                              prefix + "lab\n{\"f\":1} trailing", "x" + prefix + "lab\n{}"})
    EXPECT_FALSE(readConsoleMessage(prefix, text).has_value()) << text.toStdString();
  // Every text starts with the empty string, so an empty prefix would turn any console line of
  // this shape into a message; it has to match nothing.
  EXPECT_FALSE(readConsoleMessage(QString(), "lab\n{}").has_value());
  // The prefix reaches the script as a JSON string, whatever it holds.
  EXPECT_TRUE(bridgeScript("a'\"\\b").contains(R"(["a'\"\\b"])"));
}

namespace {

// A page picture with `number` in its marker and the transparency pixel
// clear or opaque, drawn at `width` × 9/16 of it.
QImage markerPicture(int width, int number, int probeAlpha) {
  QImage image(width, width * 9 / 16, QImage::Format_ARGB32);
  image.fill(QColor(30, 40, 50));
  QPainter p(&image);
  // The marker is laid out for a picture 1920 wide. At 960 the scale is 0.5 and a cell of 8 pixels
  // becomes 4.
  const double s = width / 1920.0;
  // Cell k carries bit k, the lowest bit at the left: number 5, binary 101, lights cells 0 and 2
  // and leaves the other ten dark.
  for (int k = 0; k < 12; ++k)
    p.fillRect(QRectF(8 * k * s, 0, 8 * s, 8 * s), (number >> k) & 1 ? QColor(250, 250, 250) : QColor(20, 20, 20));
  // The painter is ended before the image is changed directly and returned, so none is still
  // active on a picture that is handed out.
  p.end();
  // The distance from the right edge stays 6 pixels at each size while the row scales: (1914, 6)
  // at width 1920, (954, 3) at 960. setPixelColor replaces the pixel instead of blending, so the
  // alpha value arrives unchanged.
  image.setPixelColor(width - 6, int(6 * s), QColor(0, 0, 0, probeAlpha));
  return image;
}

}  // namespace

TEST(WebLabMarker, ReadsTheNumberAndTheTransparencyPixel) {
  struct Case {
    int width, number, alpha;
    bool snapshotClear, captureClear;
  };
  // The numbers cover all cells dark (0), all bright (4095), mixed patterns, and 2049, which is
  // 2048 + 1 and so lights just the first and last cell. The alphas close in on the two limits:
  // 249 is clear for both readers, 252 for the capture alone, 255 for neither.
  const Case cases[] = {
      {1920, 0, 255, false, false},    {1920, 4095, 255, false, false}, {1920, 0b101101001011, 0, true, true},
      {960, 0b010010110100, 255, false, false}, {960, 1, 252, false, true},  // 252: clear for a capture only
      {3840, 2049, 249, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.number << " " << c.alpha);
    const QImage picture = markerPicture(c.width, c.number, c.alpha);
    const auto snapshot = readSnapshotMarker(picture);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->number, c.number);
    EXPECT_EQ(snapshot->transparent, c.snapshotClear);
    EXPECT_EQ(readCapturedMarker(picture), (MarkerReading{c.number, c.captureClear}));
    // The same picture in byte order reads alike.
    EXPECT_EQ(readSnapshotMarker(picture.convertToFormat(QImage::Format_RGBA8888)), snapshot);
  }
  // In a 960-pixel picture the cells are read at x = 2, 6, …, 46 on row 2: a
  // bright pixel there alone sets the bit.
  QImage small(960, 540, QImage::Format_ARGB32);
  small.fill(Qt::black);
  small.setPixelColor(46, 2, Qt::white);
  small.setPixelColor(2, 2, Qt::white);
  // Column 4 is the edge of the second cell, whose reading point is column 6. A reader that
  // sampled the edge or averaged the cell could set bit 1 and give 2051 instead of 2049.
  small.setPixelColor(4, 2, Qt::white);
  EXPECT_EQ(readSnapshotMarker(small)->number, 2049);
  EXPECT_FALSE(readSnapshotMarker(QImage()).has_value());
  // Without a picture the two readers differ: the snapshot reader returns no value, the capture
  // reader a default MarkerReading.
  EXPECT_EQ(readCapturedMarker(QImage()), MarkerReading{});
  EXPECT_FALSE(readSnapshotMarker(QImage(4, 4, QImage::Format_ARGB32)).has_value());

  // Alpha is at byte 3 when the two flags agree and at byte 0 when they differ; the four lines
  // cover each combination.
  EXPECT_EQ(alphaByteIndex(true, true), 3);
  EXPECT_EQ(alphaByteIndex(true, false), 0);
  EXPECT_EQ(alphaByteIndex(false, true), 0);
  EXPECT_EQ(alphaByteIndex(false, false), 3);
}

TEST(WebLabProcessLoad, ReadsStatLinesWhateverTheNameHolds) {
  // After the name come the state and the parent, 4000. The ticks are user and system time added,
  // fields 14 and 15 of the line: 120 + 35 = 155.
  const auto plain = readProcessStat("4242 (QtWebEngineProc) S 4000 4000 1 0 -1 4194560 900 0 0 0 120 35 0 0 20 0 9");
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->parent, 4000);
  EXPECT_EQ(plain->ticks, 155);
  // The name itself holds ") S 1 2 (b", so the fields must be counted from the last closing
  // parenthesis. Counting from the first would give parent 1 instead of 9; the ticks are 5 + 6 =
  // 11.
  const auto odd = readProcessStat("77 (a) S 1 2 (b) R 9 9 9 9 9 9 9 9 9 9 5 6 0 0 20");
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->parent, 9);
  EXPECT_EQ(odd->ticks, 11);
  EXPECT_FALSE(readProcessStat("12 (short) S 1 2").has_value());
  EXPECT_FALSE(readProcessStat("no name at all").has_value());
  // This line has enough fields, so the parent that is not a number is what refuses it.
  EXPECT_FALSE(readProcessStat("5 (x) S one 1 1 1 1 1 1 1 1 1 1 1 1").has_value());

  // Builds a command line as Linux keeps it under /proc: the arguments one after another, each
  // ended by a zero byte, the last one included.
  auto arguments = [](std::initializer_list<const char*> list) {
    QByteArray out;
    for (const char* a : list) out += QByteArray(a) + '\0';
    return out;
  };
  EXPECT_EQ(engineKind(arguments({"/usr/lib/qt6/libexec/QtWebEngineProcess", "--type=renderer", "--lang=tr"})),
            EngineKind::content);
  EXPECT_EQ(engineKind(arguments({"QtWebEngineProcess", "--type=gpu-process"})), EngineKind::gpu);
  EXPECT_EQ(engineKind(arguments({"QtWebEngineProcess", "--type=utility"})), EngineKind::other);
  EXPECT_EQ(engineKind(arguments({"QtWebEngineProcess --type=renderer --lang=tr"})), EngineKind::content);  // a rewritten title
  EXPECT_EQ(engineKind(arguments({"pellavo", "--type=rendererx"})), EngineKind::other);
  EXPECT_EQ(engineKind(arguments({"QtWebEngineProcess", "--type=zygote", "--no-sandbox"})), EngineKind::zygote);
  // The zygote itself costs nothing worth naming; what it forks draws pages.
  EXPECT_EQ(forkedKind(EngineKind::zygote, EngineKind::other), EngineKind::zygote);
  // A forked process keeps its parent's command line, so a zygote whose parent is a zygote is
  // counted as content. The first argument is the process's own kind, the second its parent's.
  EXPECT_EQ(forkedKind(EngineKind::zygote, EngineKind::zygote), EngineKind::content);
  EXPECT_EQ(forkedKind(EngineKind::gpu, EngineKind::zygote), EngineKind::gpu);

  EXPECT_EQ(loadLine(12.5, 40.0, 0, std::nullopt),
            QString("işlemci: uygulama 12%, WebKit içerik 40%, WebKit GPU süreci 0% · ekran kartı yok"));
  EXPECT_TRUE(loadLine(1, 2, 3, 37).endsWith("ekran kartı 37%"));
}

TEST(WebLabQuiz, ShapesHoldOnlyTheKeysThatSaySomething) {
  InteractionNode rect;
  EXPECT_EQ(shapeDictionary(rect), (QJsonObject{{"k", "rect"}, {"x", 0}, {"y", 0}, {"w", 0}, {"h", 0}}));
  InteractionNode stroked;
  stroked.stroke = 0xFF0000FFu;
  stroked.opacity = 0.9995;
  stroked.dir = "v";
  // A stroke colour without a line width, an opacity within a thousandth of 1 and the direction
  // "v" add no keys. The list is alphabetical because QJsonObject returns its keys sorted.
  EXPECT_EQ(shapeDictionary(stroked).keys(), QStringList({"h", "k", "w", "x", "y"}));
  stroked.line = 2;
  stroked.opacity = 0.5;
  stroked.dir = "h";
  const QJsonObject drawn = shapeDictionary(stroked);
  // 0xFF0000FF is 4278190335, too large for a signed 32-bit number, so the colour is read as a
  // 64-bit integer.
  EXPECT_EQ(drawn.value("s").toInteger(), 0xFF0000FFll);
  EXPECT_EQ(drawn.value("l").toDouble(), 2.0);
  EXPECT_EQ(drawn.value("o").toDouble(), 0.5);
  EXPECT_EQ(drawn.value("dir").toString(), "h");
  InteractionNode image;
  image.kind = InteractionNode::Kind::image;
  EXPECT_EQ(shapeDictionary(image).value("u").toString(), "?");
  image.userName = QString("ayşe");
  EXPECT_EQ(shapeDictionary(image).value("u").toString(), "ayşe");
  InteractionNode poly;
  poly.kind = InteractionNode::Kind::poly;
  poly.points = {{1, 2}, {3, 4}};
  // Points are flattened to x, y, x, y, so the array holds two numbers for each point.
  EXPECT_EQ(shapeDictionary(poly).value("p").toArray(), (QJsonArray{1, 2, 3, 4}));
  EXPECT_FALSE(shapeDictionary(poly).contains("u"));
  InteractionNode text;
  text.kind = InteractionNode::Kind::text;
  text.text = "Soru 1/5";
  const QJsonObject t = shapeDictionary(text);
  for (const char* key : {"t", "sz", "wt", "c", "al"}) EXPECT_TRUE(t.contains(key)) << key;
}

TEST(WebLabQuiz, DumpWritesTheSameFramesFileTwiceAndRefusesAMissingQuiz) {
  QTemporaryDir dir;
  const QString document = QString(PELLAVO_SOURCE_DIR) + "/" + kQuizDocument;
  ASSERT_TRUE(quizReplay(document));
  // The same quiz is dumped twice and compared byte for byte, so anything that varies between
  // runs, such as a clock time or an unordered container, would fail here.
  dumpQuiz(dir.filePath("a.json"), 1, document);
  dumpQuiz(dir.filePath("b.json"), 1, document);
  QFile a(dir.filePath("a.json")), b(dir.filePath("b.json"));
  ASSERT_TRUE(a.open(QIODevice::ReadOnly));
  ASSERT_TRUE(b.open(QIODevice::ReadOnly));
  const QByteArray bytes = a.readAll();
  EXPECT_EQ(bytes, b.readAll());
  const QJsonObject all = QJsonDocument::fromJson(bytes).object();
  const QJsonArray frames = all.value("frames").toArray();
  // An ASSERT, because last() in the next check needs an array that is not empty.
  ASSERT_EQ(frames.size(), 30);
  EXPECT_FALSE(frames.last().toArray().isEmpty());
  EXPECT_EQ(all.value("k").toDouble(), 1.0);
  // The quiz sits at the right of the picture.
  EXPECT_GT(all.value("box").toArray().at(0).toDouble(), 960);

  dumpQuiz(dir.filePath("c.json"), 1, dir.filePath("resources/store/interactions/bilgi-yarismasi/bilgi-yarismasi.json"));
  EXPECT_FALSE(QFile::exists(dir.filePath("c.json")));
}

TEST(WebLabQuiz, FilesOfTheDocumentStayInItsFolder) {
  QTemporaryDir dir;
  writeFile(dir.filePath("a.png"), "x");
  EXPECT_EQ(existingFile("a.png", dir.path()), dir.filePath("a.png"));
  // Being there is not enough to be accepted: "" and ".." can lead to folders that exist, and
  // /etc/passwd exists on a usual Linux system.
  for (const char* name : {"", "b.png", "../a.png", "sub/a.png", "..", "/etc/passwd"})
    EXPECT_FALSE(existingFile(name, dir.path()).has_value()) << name;
}
