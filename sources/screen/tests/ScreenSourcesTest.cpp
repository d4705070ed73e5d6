// The screen sources' file and model: coding, the all-or-nothing reading,
// the moved-aside broken file, adding and the studio's own windows.

#include "sources/screen/capture/ScreenSources.h"

#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::screen {
namespace {

// Tests how screen sources are coded as JSON and how ScreenSources keeps them in a file. The
// coding tests call encodeScreenSources and decodeScreenSources directly; the others go through
// Model, which builds ScreenSources over one temporary folder and counts its callbacks. Calling
// make again on the same Model acts as the next start of the program, since the file and the
// defaults are all that the two instances share. windowSource returns equal values on each call,
// so it serves both as input and as the expected result.
ScreenSource windowSource() {
  ScreenSource s;
  s.id = QStringLiteral("screen:11111111-2222-3333-4444-555555555555");
  s.name = QStringLiteral("Terminal");
  s.kind = ScreenSource::Kind::window;
  s.bundleID = QStringLiteral("xterm");
  s.windowTitle = QStringLiteral("bash");
  s.contentSize = QSizeF(1512, 982);
  s.displaySize = QSizeF(1920, 1080);
  return s;
}

TEST(ScreenSourceFile, WritesCompactInFieldOrderAndReadsBack) {
  ScreenSource display;
  display.id = QStringLiteral("screen:A");
  display.name = QStringLiteral("Ekran 1");
  display.displayID = 69;
  const QByteArray bytes = encodeScreenSources({windowSource(), display});
  // Compared byte for byte, so key order and spacing are part of the format. Absent fields are
  // left out instead of written as null, and a size is a pair of width and height.
  EXPECT_EQ(bytes,
            QByteArray("[{\"id\":\"screen:11111111-2222-3333-4444-555555555555\",\"name\":\"Terminal\",\"kind\":\"window\","
                       "\"bundleID\":\"xterm\",\"windowTitle\":\"bash\",\"contentSize\":[1512,982],"
                       "\"displaySize\":[1920,1080]},{\"id\":\"screen:A\",\"name\":\"Ekran 1\",\"kind\":\"display\","
                       "\"displayID\":69}]"));
  const auto read = decodeScreenSources(bytes);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0], windowSource());
  EXPECT_EQ((*read)[1], display);
  EXPECT_FALSE((*read)[1].windowTitle || (*read)[1].contentSize || (*read)[1].displaySize);
  const QString id = ScreenSource::newId();
  EXPECT_EQ(id.size(), 43);
  EXPECT_TRUE(id.startsWith(QLatin1String("screen:")));
  // The part after the seven characters of "screen:" is in upper case.
  EXPECT_EQ(id.mid(7), id.mid(7).toUpper());
}

TEST(ScreenSourceFile, ReadingIsAllOrNothing) {
  // One bad entry refuses the whole list: in the third case the first source is fine, yet the
  // unknown kind "tab" of the second loses both. A missing name, a size without exactly two
  // numbers and a value of the wrong type do the same.
  const struct {
    const char* json;
    bool ok;
  } cases[] = {
      {"[]", true},
      {"[{\"kind\":\"app\",\"name\":\"N\",\"id\":\"screen:1\",\"extra\":1}]", true},  // any order, unknown keys
      {"[{\"id\":\"screen:1\",\"name\":\"N\",\"kind\":\"app\"},{\"id\":\"screen:2\",\"name\":\"N\",\"kind\":\"tab\"}]",
       false},
      {"[{\"id\":\"screen:1\",\"kind\":\"app\"}]", false},
      {"[{\"id\":\"screen:1\",\"name\":\"N\",\"kind\":\"app\",\"contentSize\":[1,2,3]}]", false},
      {"[{\"id\":\"screen:1\",\"name\":\"N\",\"kind\":\"app\",\"contentSize\":[1]}]", false},
      {"[{\"id\":\"screen:1\",\"name\":\"N\",\"kind\":\"app\",\"displayID\":\"7\"}]", false},
      {"[{\"id\":\"screen:1\",\"name\":\"N\",\"kind\":\"app\",\"bundleID\":3}]", false},
      {"{\"id\":\"screen:1\"}", false},
      {"[{", false},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeScreenSources(c.json).has_value(), c.ok) << c.json;
  // Differs in the display's height alone, so equality has to look at the sizes too.
  ScreenSource other = windowSource();
  other.displaySize = QSizeF(1920, 1200);
  EXPECT_FALSE(other == windowSource());
}

// The callbacks made here hold a pointer to this object, so it has to outlive the models it makes
// and stay where it is.
struct Model {
  QTemporaryDir dir;
  // Uses dir, as path does, so dir must stay declared above both.
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
  QString path = dir.filePath(QStringLiteral("Pellavo/screens.json"));
  std::vector<QString> started;
  int restarts = 0;
  int warmUps = 0;

  std::unique_ptr<ScreenSources> make(bool guardOn = true) {
    ScreenSources::Services s;
    s.defaults = &defaults;
    s.filePath = path;
    s.guardOn = [guardOn] { return guardOn; };
    s.warmUpGuard = [this] { ++warmUps; };
    s.start = [this](const ScreenSource& source) { started.push_back(source.id); };
    s.includeSelfChanged = [this] { ++restarts; };
    return std::make_unique<ScreenSources>(std::move(s));
  }
  void writeFile(const QByteArray& bytes) {
    // The temporary folder starts empty and the file lives one level down, so the subfolder has to
    // be made first.
    QDir().mkpath(dir.filePath(QStringLiteral("Pellavo")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray file() {
    // A file that is absent or cannot be opened reads as empty bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST(ScreenSources, AddingGrowsTheListAndTheFile) {
  Model m;
  auto model = m.make();
  EXPECT_TRUE(model->sources().empty());
  EXPECT_FALSE(QFile::exists(m.path));  // nothing is written before the first add
  // The guard is on here, but with no stored sources there is nothing to ready it for.
  EXPECT_EQ(m.warmUps, 0);
  model->add(windowSource());
  model->add(windowSource());  // the same id twice stays twice
  EXPECT_EQ(model->sources().size(), 2u);
  // Each add starts its source, even when the id is already in the list.
  EXPECT_EQ(m.started, (std::vector<QString>{windowSource().id, windowSource().id}));
  EXPECT_EQ(decodeScreenSources(m.file())->size(), 2u);
  // The next start reads them back and readies the guard's recognition.
  auto again = m.make();
  EXPECT_EQ(again->sources().size(), 2u);
  EXPECT_EQ(m.warmUps, 1);
  // Sources are stored but the guard is off, so the count stays at 1: warming up needs both.
  m.make(false);
  EXPECT_EQ(m.warmUps, 1);
}

// Wayland: the portal's restore token rides along under its extra key, is
// replaced by the next token, and a token of the wrong type loses nothing else.
TEST(ScreenSources, ThePortalTokenIsKeptAndReplaced) {
  Model m;
  auto model = m.make(false);
  ScreenSource cast;
  cast.id = QStringLiteral("screen:P");
  cast.name = QStringLiteral("Ekran");
  cast.portalToken = QStringLiteral("token-1");
  model->add(cast);
  model->add(windowSource());
  EXPECT_TRUE(m.file().startsWith("[{\"id\":\"screen:P\",\"name\":\"Ekran\",\"kind\":\"display\",\"portalToken\":\"token-1\"},"));
  // The source is found by id; the other one keeps having no token.
  model->setPortalToken(cast.id, QStringLiteral("token-2"));
  EXPECT_EQ(model->sources()[0].portalToken, QStringLiteral("token-2"));
  EXPECT_FALSE(model->sources()[1].portalToken);
  // A new instance sees the second token, so replacing it also wrote the file.
  const auto reread = m.make(false);
  ASSERT_EQ(reread->sources().size(), 2u);
  EXPECT_EQ(reread->sources()[0].portalToken, QStringLiteral("token-2"));
  EXPECT_EQ(reread->sources()[1], windowSource());

  // Unlike the other fields, a token that is not a string is dropped by itself and the source is
  // kept.
  const auto odd = decodeScreenSources("[{\"id\":\"screen:P\",\"name\":\"Ekran\",\"kind\":\"display\",\"portalToken\":7}]");
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->size(), 1u);
  EXPECT_FALSE((*odd)[0].portalToken);
}

TEST(ScreenSources, ABrokenFileIsMovedAsideNotOverwritten) {
  Model m;
  // This is well-formed JSON with an unknown kind, so being broken is judged by the decoding as a
  // whole and not by the syntax alone.
  const QByteArray broken = "[{\"id\":\"screen:1\",\"name\":\"N\",\"kind\":\"tab\"}]";
  m.writeFile(broken);
  auto model = m.make();
  EXPECT_TRUE(model->sources().empty());
  const QStringList aside =
      QDir(m.dir.filePath(QStringLiteral("Pellavo"))).entryList({QStringLiteral("screens.json.broken-*")});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(m.dir.filePath(QStringLiteral("Pellavo/")) + aside[0]);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), broken);
  // The original path is free again after the move, and the new file holds just the added source.
  model->add(windowSource());
  EXPECT_EQ(decodeScreenSources(m.file())->size(), 1u);
}

TEST(ScreenSources, IncludeSelfAndTheStudiosOwnWindows) {
  Model m;
  auto model = m.make();
  ScreenSource display;
  display.id = QStringLiteral("screen:D");
  display.name = QStringLiteral("Ekran");
  // A window whose owner is the studio itself, in contrast to the same window owned by xterm added
  // below.
  ScreenSource own = windowSource();
  own.id = QStringLiteral("screen:S");
  own.bundleID = QStringLiteral("pellavo");
  model->add(display);
  model->add(own);
  model->add(windowSource());
  // With the setting off, a display does not count as showing the studio.
  EXPECT_FALSE(model->showsSelf(display.id));
  model->setIncludeSelf(false);  // its value already: nothing stored, nothing restarted
  EXPECT_FALSE(m.defaults.boolean(QStringLiteral("screen.includeSelf")));
  EXPECT_EQ(m.restarts, 0);
  model->setIncludeSelf(true);
  EXPECT_EQ(m.defaults.boolean(QStringLiteral("screen.includeSelf")), true);
  EXPECT_EQ(m.restarts, 1);
  // With the setting on, a display shows the studio, and so does the studio's own window. A window
  // of another program and an id that is not in the list do not.
  EXPECT_TRUE(model->showsSelf(display.id));
  EXPECT_TRUE(model->showsSelf(own.id));
  EXPECT_FALSE(model->showsSelf(windowSource().id));
  EXPECT_FALSE(model->showsSelf(QStringLiteral("screen:none")));
  // Unlike showsSelf, this asks only whether the source is the studio's own, so a display is not,
  // even with the setting on.
  EXPECT_TRUE(model->isSelf(own));
  EXPECT_FALSE(model->isSelf(display));
  // The setting is read back from the defaults by a new instance.
  EXPECT_TRUE(m.make()->includeSelf());
}

}  // namespace
}  // namespace pellavo::screen
