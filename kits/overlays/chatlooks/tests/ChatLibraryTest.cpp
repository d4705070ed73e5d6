/*
 * Pins how a chat-look document is checked, how the library keeps and offers looks, and how JSON
 * turns into a kit value. The document test bends one part of a valid object at a time and looks
 * for a problem at the matching path, with a resolver that maps asset names to files in a
 * temporary folder. The library test takes one kit entry through adding, saving, reloading by a
 * second library on the same root, and removal, so its steps depend on their order.
 */
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/overlays/chatlooks/ChatScript.h"
#include "engine/model/values/KitValue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pellavo {
namespace {

// The smallest script that passes the checks: a usable height and a draw function. A case that
// uses it fails because of its document or assets, not its script.
const char* const kRow = "function row(m, W, s) { return {height: 20, draw: function (c) {}}; }";

// Must return void, because ASSERT_TRUE leaves by a plain return; a failed open therefore ends
// only this helper, and the calling test goes on. QFile closes on return, so later readers see all
// the bytes.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A change replaces a whole top-level value and a null removes the key; nothing is merged deeper.
// {"script", {}} thus loses the asset name.
QJsonObject document(const QJsonObject& changes = {}) {
  QJsonObject doc{{"kit", 1}, {"type", "chat"}, {"name", "Neon"}, {"script", QJsonObject{{"asset", "chat.js"}}}};
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.value().isNull())
      doc.remove(it.key());
    else
      doc.insert(it.key(), it.value());
  }
  return doc;
}

TEST(ChatLookDocument, ProblemsAreReportedAtTheirPaths) {
  struct Case {
    QJsonValue doc;
    const char* script;
    QString path;
    QString message;  // a prefix
  };
  // A script without row is reported at script.asset, one that fails while running at script. The
  // nope() case shows that the sample run also calls draw, not just row. Three spaces fail the
  // name check, so blanks do not count towards its length.
  const Case cases[] = {
      {QJsonValue(5), kRow, "", "the chat look must be a JSON object"},
      {document({{"kit", 2}}), kRow, "kit", "this app reads kit version 1"},
      {document({{"name", "   "}}), kRow, "name", "1 to 28 characters"},
      {document(), "function place() {}", "script.asset",
       "\"chat.js\" is not a chat script:\n- the script must define row(m, W, s)"},
      {document(), "function row() { return {}; }", "script",
       "row(m, W, s) failed for a sample message: it must return {height, draw(c)}"},
      {document(), "function row() { return {height: 5, draw: function (c) { nope(); }}; }", "script", "line 1: ReferenceError"},
      {document({{"fonts", QJsonArray{"big.ttf"}}}), kRow, "fonts[0]", "\"big.ttf\" is not a TrueType or OpenType font"},
      {document({{"images", QJsonArray{"a..png", "logo.svg"}}}), kRow, "images[1]", "the name of an image"},
      {document({{"script", QJsonObject{}}}), kRow, "script.asset", "a script name ending in .js"},
      {document({{"script", QJsonObject{{"asset", "empty.js"}}}}), kRow, "script.asset",
       "\"empty.js\" is not in the draft's assets; add it with add_script first"},
  };
  QTemporaryDir dir;
  // 3 MiB of 'x' is over the font size the chats guide allows, yet the message expected is the one
  // about the font type.
  write(dir.filePath("big.ttf"), QByteArray(3 * 1024 * 1024, 'x'));
  // The file exists but has no bytes; the expected message is the one for a missing asset.
  write(dir.filePath("empty.js"), QByteArray());
  const std::function<std::optional<QString>(const QString&)> resolver = [&](const QString& name) -> std::optional<QString> {
    return QFile::exists(dir.filePath(name)) ? std::optional(dir.filePath(name)) : std::nullopt;
  };
  for (const Case& c : cases) {
    // WriteOnly truncates, so no tail of a longer script from the case before remains.
    write(dir.filePath("chat.js"), c.script);
    KitReport report;
    const auto item = ChatLookItem::parse(c.doc, "kit:pkg/neon", &resolver, report);
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_FALSE(item);
    QString found = "<none>";
    for (const auto& i : report.issues)
      if (i.path == c.path) found = i.message;
    EXPECT_TRUE(found.startsWith(c.message)) << found.toStdString() << "\n" << report.summary().toStdString();
  }
  // Without a resolver names are checked for their form only, and the script cannot be read.
  KitReport formOnly;
  EXPECT_FALSE(ChatLookItem::parse(document({{"images", QJsonArray{"gone.png"}}}), "kit:pkg/neon", nullptr, formOnly));
  // gone.png is well formed, so the unreadable script must be the one error.
  ASSERT_EQ(formOnly.errors().size(), 1u) << formOnly.summary().toStdString();
  EXPECT_EQ(formOnly.errors()[0].path, "script.asset");
  EXPECT_EQ(formOnly.errors()[0].message, "pass draft_id so the script can be read");

  write(dir.filePath("chat.js"), kRow);
  KitReport report;
  const auto good = ChatLookItem::parse(document(), "kit:pkg/neon", &resolver, report);
  ASSERT_TRUE(good) << report.summary().toStdString();
  // The document has no note; its name takes that place.
  EXPECT_EQ(good->note, "Neon");
  EXPECT_EQ(good->assets, QSet<QString>{"chat.js"});
}

TEST(ChatLibrary, BuiltInsIndexAndChoices) {
  QTemporaryDir dir;
  const QString root = dir.filePath("Packages");
  ChatLibrary library(QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Chats"), root);
  int changes = 0;
  library.onChange = [&] { ++changes; };
  // No choice and an unknown id both fall back to kart.
  EXPECT_EQ(library.item(std::nullopt)->id, "builtin:chat/kart");
  EXPECT_EQ(library.item(QStringLiteral("kit:yok"))->id, "builtin:chat/kart");
  EXPECT_EQ(library.item(QStringLiteral("builtin:chat/balon"))->id, "builtin:chat/balon");

  const QString folder = root + "/installed/pkg";
  write(folder + "/chats/neon.json", QJsonDocument(document()).toJson());
  write(folder + "/assets/chat.js", kRow);
  KitLibraryEntry entry;
  entry.id = ChatLibrary::kitID("pkg", "chats/neon.json");
  EXPECT_EQ(entry.id, "kit:pkg/neon");
  entry.folder = folder;
  entry.origin = {"pkg", "1", "chats/neon.json", "r1"};
  ASSERT_TRUE(library.add(entry, false));
  ASSERT_TRUE(library.add(entry, false));
  EXPECT_EQ(library.entries().size(), 1u);
  // Adding with false must leave the entry out of the index on disk, whether that file is absent
  // or empty. The exists check comes first because the result of reading is dereferenced.
  EXPECT_FALSE(QFile::exists(root + "/chats.json") && readKitIndex(root + "/chats.json")->size() > 0);
  ASSERT_TRUE(library.add(entry, true));
  EXPECT_EQ(readKitIndex(root + "/chats.json")->size(), 1u);
  // Each of the three adds reports a change, even the repeated one that leaves the entry count at
  // 1.
  EXPECT_EQ(changes, 3);

  QStringList offered;
  for (const auto& look : library.looks(QStringLiteral("builtin:chat/sade"))) offered << look.id;
  // balon can be looked up by id, as above, but is not offered here.
  EXPECT_EQ(offered, (QStringList{"builtin:chat/kart", "builtin:chat/sade", "kit:pkg/neon"}));

  // Starts from the disk alone, so it finds the entry only because the last add wrote the index.
  ChatLibrary again(QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Chats"), root);
  EXPECT_EQ(again.item(QStringLiteral("kit:pkg/neon"))->id, "kit:pkg/neon");
  EXPECT_TRUE(library.remove("kit:pkg/neon"));
  EXPECT_FALSE(library.remove("kit:pkg/neon"));
}

// The three kinds stay apart: true does not become the number 1, and "1" is not parsed into a
// number. An array has no matching kind and gives a failure.
TEST(KitValue, JsonReadsFlagThenNumberThenText) {
  EXPECT_EQ(kitValueFromJson(QJsonValue(true)).value(), KitValue::flag(true));
  EXPECT_EQ(kitValueFromJson(QJsonValue(1)).value(), KitValue::number(1));
  EXPECT_EQ(kitValueFromJson(QJsonValue("1")).value(), KitValue::text("1"));
  EXPECT_FALSE(kitValueFromJson(QJsonValue(QJsonArray{})).ok());
}

}  // namespace
}  // namespace pellavo
