/*
 * Checks how AlertItem::parse() accepts or refuses an alert document, its sounds and its script.
 * Assets plays the package's assets folder on disk, document() builds a valid document with
 * changes applied, and parse() joins the two and keeps the item together with the report. The
 * refusal tests are tables of a faulty input, the path where the issue must appear and the start
 * of its message. The last test covers the sample messages, whose texts follow the kit language.
 */
#include "kits/overlays/alerts/AlertItem.h"
#include "support/KitLanguage.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace pellavo {
namespace {

// A complete card script that passes the parser's test run, so tests about other fields can't fail
// because of it.
const char* const kCardScript =
    "function alert(e, W, H, s) { return {card: {width: 200, height: 60, draw: function (c) {"
    " c.setFillColor([0, 0, 0, 1]); c.fill(rect(0, 0, 200, 60)); }}}; }";

// A package's assets folder with a few files, and its resolver.
struct Assets {
  // Declared before the resolver, which captures `this` and reads the folder on each call. An
  // Assets object must therefore stay where it was made.
  QTemporaryDir dir;
  KitResolver resolver = [this](const QString& name) -> std::optional<QString> {
    const QString path = dir.filePath(name);
    // A name without a file resolves to none, which is how the gone.wav case comes about.
    return QFile::exists(path) ? std::optional(path) : std::nullopt;
  };
  void write(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A silent 48 kHz mono PCM WAV file of `seconds`.
  void wav(const QString& name, double seconds) {
    // Half a second gives 24000 frames, and at two bytes each 48000 bytes of samples.
    const quint32 frames = quint32(48000 * seconds);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    // Chunk size 16, format 1 (PCM), one channel, 48000 frames a second, 96000 bytes a second, 2
    // bytes a frame, 16 bits a sample. The byte rate and frame size must change along with the
    // rate, channels or bits.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(48000) << quint32(96000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    // The samples go straight into the array behind the stream's back. The stream still stands at
    // the end of the header, so a later write through `out` would overwrite them.
    bytes.append(QByteArray(int(frames * 2), '\0'));
    write(name, bytes);
  }
};

// Each change replaces or adds a top-level field, and a null value removes the field, so {"kit",
// null} stands for a document without "kit".
QJsonObject document(const QJsonObject& changes = {}) {
  QJsonObject doc{{"kit", 1}, {"type", "alert"}, {"name", "Kart"}, {"script", QJsonObject{{"asset", "alert.js"}}}};
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.value().isNull())
      doc.remove(it.key());
    else
      doc.insert(it.key(), it.value());
  }
  return doc;
}

struct Parsed {
  std::optional<AlertItem> item;
  KitReport report;
  // Returns the first issue at exactly this path. Without one, the marker text carries the
  // report's summary, so a failed check prints what was reported instead.
  QString messageAt(const QString& path) const {
    for (const auto& i : report.issues)
      if (i.path == path) return i.message;
    return QStringLiteral("<none at %1: %2>").arg(path, report.summary());
  }
};

Parsed parse(Assets& assets, const QJsonValue& doc, const QByteArray& script = kCardScript) {
  // Written before parsing, since the resolver finds only files that exist. A second call with the
  // same assets overwrites the script.
  assets.write("alert.js", script);
  Parsed p;
  p.item = AlertItem::parse(doc, "kit:pkg/kart", &assets.resolver, p.report);
  return p;
}

TEST(AlertItem, DocumentProblemsAreReportedAtTheirPaths) {
  struct Case {
    QJsonValue doc;
    QString path;
    QString message;  // a prefix
  };
  // Each row breaks one thing in an otherwise valid document, apart from the first, which is no
  // object at all. The name rows lie on both sides of the 1 to 28 range: blanks alone, and 29
  // letters.
  const Case cases[] = {
      {QJsonValue(QJsonArray{}), "", "the alert must be a JSON object"},
      {document({{"kit", 2}}), "kit", "this app reads kit version 1"},
      {document({{"kit", QJsonValue::Null}}), "kit", ""},
      {document({{"name", "   "}}), "name", "1 to 28 characters"},
      {document({{"name", QString(29, 'a')}}), "name", ""},
      {document({{"sounds", QJsonObject{{"message", "a.wav"}}}}), "sounds.message",
       "one of follow, subscription, gift, member, superchat, tip, raid, *"},
      {document({{"sounds", QJsonObject{{"follow", "a.ogg"}}}}), "sounds.follow",
       "a sound file name in assets/ (wav, m4a, mp3, aiff, aif, caf)"},
      {document({{"sounds", QJsonObject{{"follow", "gone.wav"}}}}), "sounds.follow",
       "gone.wav is not in the package's assets/"},
      {document({{"sounds", QJsonObject{{"follow", "long.wav"}}}}), "sounds.follow", "long.wav: "},
      {document({{"images", QJsonArray{"logo.svg"}}}), "images[0]", "the name of an image in the package's assets"},
      {document({{"script", QJsonObject{{"asset", "alert.txt"}}}}), "script.asset", "a script name ending in .js"},
      {document({{"extra", 1}}), "extra", "unknown field"},
  };
  Assets assets;
  // The file has to exist and be a proper WAV, otherwise its row would meet the same refusal as
  // gone.wav. Thirteen seconds is refused, while the half-second clip in the next test is
  // accepted.
  assets.wav("long.wav", 13);
  for (const Case& c : cases) {
    const Parsed p = parse(assets, c.doc);
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_FALSE(p.item);
    EXPECT_TRUE(p.messageAt(c.path).startsWith(c.message)) << p.messageAt(c.path).toStdString();
  }
}

TEST(AlertItem, AGoodDocumentGivesItsItemWithSoundsAndAssets) {
  Assets assets;
  assets.wav("ding.wav", 0.5);
  // The blanks around the name check that the title is trimmed.
  const Parsed p = parse(assets, document({{"name", "  Kart  "}, {"sounds", QJsonObject{{"*", "ding.wav"}}}}));
  ASSERT_TRUE(p.item) << p.report.summary().toStdString();
  EXPECT_EQ(p.item->title, "Kart");
  EXPECT_EQ(p.item->note, "Kart");  // no note: the title
  // The script counts as an asset as well as the sound, although the two are named in different
  // fields.
  EXPECT_EQ(p.item->assets, (QSet<QString>{"alert.js", "ding.wav"}));
  ASSERT_EQ(p.item->sounds.count("*"), 1u);
  // The sound's id is made of "alert:", the item's id and the file name, which keeps equal file
  // names in different packages apart.
  EXPECT_EQ(p.item->sounds.at("*").id, "alert:kit:pkg/kart/ding.wav");
  // Every event without its own clip takes "*"; a plain message too.
  for (const ChatMessage& m : sampleChatMessages()) EXPECT_TRUE(p.item->sound(m)) << m.id.toStdString();
}

TEST(AlertItem, ScriptsAreTestRunOnEverySampleEvent) {
  struct Case {
    const char* script;
    QString path;
    QString message;  // a prefix
  };
  // Rows that fail for a single kind show that the samples are tried one by one. The tip is the
  // last sample, so its row needs the run to get to the end. The rows that throw inside draw show
  // that drawing is tried too, for free plans as well as cards.
  const Case cases[] = {
      {"function row() {}", "script.asset",
       "\"alert.js\" is not an alert script:\n- the script must define alert(e, W, H, s)"},
      {"function alert(e) { if (e.kind === 'gift') throw new Error('hediye yok');"
       " return {card: {width: 10, height: 10, draw: function (c) {}}}; }",
       "script", "alert(e, W, H, s) failed for a gift event: line 1: Error: hediye yok"},
      {"function alert(e) { return e.kind === 'tip' ? {} : {card: {width: 10, height: 10, draw: function (c) {}}}; }",
       "script", "alert(e, W, H, s) failed for a tip event: it must return {duration, card: {width, height, draw(c)}}"},
      {"function alert(e) { return {box: {width: 20, height: 20}, draw: function (c, t) { throw new Error('boya'); }}; }",
       "script", "line 1: Error: boya"},
      {"function alert(e) { return {card: {width: 10, height: 10, draw: function (c) { nope(); }}}; }", "script",
       "line 1: ReferenceError"},
  };
  Assets assets;
  for (const Case& c : cases) {
    // The document stays the same valid one, so a refusal can come only from the script.
    const Parsed p = parse(assets, document(), c.script);
    SCOPED_TRACE(c.script);
    EXPECT_FALSE(p.item);
    EXPECT_TRUE(p.messageAt(c.path).startsWith(c.message)) << p.messageAt(c.path).toStdString();
  }
  // No canvas calls at all is still a card.
  EXPECT_TRUE(parse(assets, document(), "function alert() { return {card: {width: 5, height: 5, draw: function (c) {}}}; }").item);
}

TEST(AlertItem, SampleEventsSpeakTheKitLanguage) {
  // The language is shared state. It is put back before the first assertion, so a failing ASSERT
  // can't leave it changed for later tests.
  const QString language = kitLanguage();
  setKitLanguage("en");
  const auto en = sampleChatMessages();
  setKitLanguage("tr");
  const auto tr = sampleChatMessages();
  setKitLanguage(language);
  // A fatal check, because the lines below index into the list up to 5.
  ASSERT_EQ(en.size(), 6);
  EXPECT_EQ(en[1].text, "Love the stream!");
  // Same position, same event, other language: the samples are built for the language set at the
  // time of the call.
  EXPECT_EQ(tr[1].text, "Yayını çok seviyorum!");
  EXPECT_EQ(tr[3].text, "Eline sağlık, devam!");
  EXPECT_TRUE(std::holds_alternative<ChatMessage::Follow>(tr[0].kind));
  EXPECT_TRUE(std::holds_alternative<ChatMessage::Tip>(tr[5].kind));
  EXPECT_EQ(tr[5].platform, Platform::twitch);
}

}  // namespace
}  // namespace pellavo
