/*
 * Checks what the user is shown about layers: symbol names, translated titles, the package behind
 * a chat look, and the weights of a colour's luminance. These are table tests that call one
 * function per row. The import tests work on real files instead: they put a file in a temporary
 * folder, import it and look at the copies in the media folder. The title test changes the running
 * language, which is shared state, and sets English at its end.
 */
#include "TestSupport.h"

#include "engine/model/LayerPresentation.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <string>

using namespace pellavo;
using namespace pellavo::testing;

// Two things besides the kind decide the symbol: the prefix of a source's id, where screen differs
// from cam and guest, and the display of a metric, where bar and ring have symbols of their own.
TEST(LayerPresentation, SymbolsByKind) {
  Metric bar;
  bar.display = Metric::Display::bar;
  Metric ring;
  ring.display = Metric::Display::ring;
  struct Case { LayerKind kind; const char* outline; const char* filled; };
  // A row with the same name twice is a kind that uses one symbol for both forms.
  const Case cases[] = {
      {LayerKind::Source{"screen:display-1"}, "macwindow", "display"},
      {LayerKind::Source{"cam:usb-1"}, "video", "video.fill"},
      {LayerKind::Source{"guest:ayse"}, "video", "video.fill"},
      {LayerKind::Image{"/a.png"}, "photo", "photo"},
      {LayerKind::Text{"a", {}}, "textformat", "textformat"},
      {LayerKind::Shape{}, "square", "rectangle.fill"},
      {LayerKind::Ticker{}, "text.line.first.and.arrowtriangle.forward", "text.line.first.and.arrowtriangle.forward"},
      {LayerKind::Clock{"HH:mm", {}}, "clock", "clock"},
      {LayerKind::List{}, "list.bullet", "list.bullet.rectangle"},
      {LayerKind::Metric{}, "number", "number.square"},
      {LayerKind::Metric{bar}, "chart.bar", "chart.bar.fill"},
      {LayerKind::Metric{ring}, "circle.dashed", "circle.dashed"},
      {LayerKind::Chat{}, "bubble.left.and.bubble.right", "bubble.left.and.bubble.right.fill"},
      {LayerKind::Caption{}, "captions.bubble", "captions.bubble.fill"},
      {LayerKind::Three{}, "cube", "cube.fill"},
  };
  for (const Case& c : cases) {
    const Layer l = layer(1, "x", c.kind, kWholeCanvas);
    // The case name is printed on failure, as the rows have no label; for the three metrics it
    // does not tell which one failed.
    EXPECT_EQ(l.symbolName(), QString::fromLatin1(c.outline)) << c.kind.caseName();
    EXPECT_EQ(l.filledSymbolName(), QString::fromLatin1(c.filled)) << c.kind.caseName();
  }
}

TEST(LayerPresentation, TitlesInBothLanguages) {
  // The title is a function and not a finished string, because it must be looked up after the
  // language is set. A string in the table would be fixed before the loop starts.
  struct Case { std::function<QString()> title; const char* tr; const char* en; };
  const Case cases[] = {
      {[] { return title(CaptionBox::Look::box); }, "Şerit", "Strip"},
      {[] { return title(CaptionBox::Look::highlight); }, "Vurgulu", "Highlighted"},
      {[] { return title(DataList::Layout::rotate); }, "Sırayla", "One at a time"},
      {[] { return title(DataList::Layout::grid); }, "Izgara", "Grid"},
      {[] { return title(Metric::Display::bar); }, "Hedef çubuğu", "Goal bar"},
      {[] { return title(PartStyle::Enter::pop); }, "Patla", "Pop"},
  };
  // The expected text is chosen by comparing with a std::string, which compares characters; two
  // char pointers would only compare addresses.
  for (const char* language : {"tr", "en"}) {
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    for (const Case& c : cases)
      EXPECT_EQ(c.title(), QString::fromUtf8(language == std::string("tr") ? c.tr : c.en)) << language;
  }
  // The language outlives this test, so leaving it out would let the last one of the loop carry
  // over by chance of its order.
  forTesting::setRunningLanguage(QStringLiteral("en"));
}

// A pack wins over the look whenever it is set: bubbles with the neon pack gives the neon id, not
// the balon one. Without a pack the look selects a builtin package, whose name differs from the
// enum value, so the two cannot be derived from each other.
TEST(LayerPresentation, ChatLookPackage) {
  struct Case { ChatBox::Look look; std::optional<QString> pack; const char* id; };
  const Case cases[] = {
      {ChatBox::Look::cards, {}, "builtin:chat/kart"},
      {ChatBox::Look::bubbles, {}, "builtin:chat/balon"},
      {ChatBox::Look::clean, {}, "builtin:chat/sade"},
      {ChatBox::Look::bubbles, QString("kit:chatlooks/neon"), "kit:chatlooks/neon"},
      {ChatBox::Look::clean, QString("kit:gone/removed"), "kit:gone/removed"},
  };
  for (const Case& c : cases) {
    ChatBox box;
    box.look = c.look;
    box.pack = c.pack;
    EXPECT_EQ(box.lookPackID(), QString::fromLatin1(c.id));
  }
}

// The three weights add up to 1, which is why white gives 1.0. The comparison allows for the
// rounding of that sum.
TEST(LayerPresentation, Luminance) {
  EXPECT_DOUBLE_EQ(luminance(1, 1, 1), 1.0);
  EXPECT_DOUBLE_EQ(luminance(1, 0, 0), 0.2126);
  EXPECT_DOUBLE_EQ(luminance(0, 1, 0), 0.7152);
  EXPECT_DOUBLE_EQ(luminance(0, 0, 1), 0.0722);
}

TEST(LayerPresentation, ImportingAFileTwiceGivesTwoCopies) {
  QTemporaryDir picked;
  const QString source = picked.filePath("logo.png");
  {
    // The inner block closes the file before the import, so that the bytes are on disk and not
    // still in a buffer.
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("png bytes");
  }
  auto first = importMediaFile(source);
  auto second = importMediaFile(source);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  // Importing makes a new name on each call, so a second import never replaces the first copy.
  EXPECT_NE(*first, *second);
  for (const QString& copy : {*first, *second}) {
    const QFileInfo info(copy);
    EXPECT_EQ(info.absolutePath(), QDir(mediaFolder()).absolutePath());
    // The copy keeps the original file name after eight uppercase hex digits and a dash.
    EXPECT_TRUE(info.fileName().contains(QRegularExpression("^[0-9A-F]{8}-logo\\.png$"))) << copy.toStdString();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("png bytes"));
  }
  // The file is copied, not moved, so the picked one stays where it was.
  EXPECT_TRUE(QFile::exists(source));
}

TEST(LayerPresentation, AFailedImportIsReported) {
  QTemporaryDir picked;
  // The folder is new and empty, so this path cannot exist. The failure has to name the file for
  // the message to be of use.
  auto missing = importMediaFile(picked.filePath("yok.png"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().code, "io");
  EXPECT_TRUE(missing.failure().message.contains("yok.png"));
}
