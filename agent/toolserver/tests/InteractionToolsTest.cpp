// The interaction settings tools over one installed quiz with a setting of
// every kind, its values kept in a defaults file of the test's own.

#include "agent/toolserver/InteractionTools.h"

#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/ItemSettings.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace pellavo;
using interaction::InteractionLibrary;

namespace {

// start() keeps the settings it is given, and view() publishes figures worked out from them, so a
// test can tell from the published data which values reached the script. The default questions
// "a\nb" would count as 2. The title "boom" makes view() throw, which gives the tests a script
// that loads but fails with certain values.
const char* kQuizScript = R"JS(
var given = null;
function start(s) { given = s; }
function view(box) {
  if (given.title === "boom") throw new Error("no title like that");
  return {nodes: [], data: {questions: given.questions.split("\n").length, time: given.time, _round: 1}};
}
)JS";

// `more` is taken by value, so the inserts fill a copy that belongs to this call. An id, name or
// type already in it would be overwritten.
QJsonObject setting(const char* id, const char* name, const char* type, QJsonObject more) {
  more.insert("id", id);
  more.insert("name", name);
  more.insert("type", type);
  return more;
}

class InteractionToolsTest : public ::testing::Test {
 protected:
  // The order matters: the package's script and document must be on disk before the library is
  // asked to add the entry, and id_ is set once that has worked. A failed ASSERT here ends the
  // set-up and the test body does not run.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString root = dir_.filePath("Packages");
    const QString package = root + "/drafts/local.oyun";
    QDir().mkpath(package + "/interactions");
    QDir().mkpath(package + "/assets");
    write(package + "/assets/quiz.js", kQuizScript);
    // The order of this array is the order in which the tools list the settings and name them in
    // the "no such setting" refusal. The defaults are what the listing shows for a setting nobody
    // changed; the choice's default is an index, so 0 stands for "Red".
    const QJsonArray settings{
        setting("time", "Süre", "slider", {{"min", 5}, {"max", 60}, {"default", 20}}),
        setting("color", "Renk", "choice", {{"options", QJsonArray{"Red", "Blue"}}, {"default", 0}}),
        setting("questions", "Sorular", "text",
                {{"lines", true}, {"max", 2000}, {"default", "a\nb"}, {"note", "One question per line"}}),
        setting("title", "Başlık", "text", {{"max", 10}, {"default", "Quiz"}}),
        setting("accent", "Vurgu", "color", {{"default", "#FFC94A"}}),
        setting("sound", "Ses", "toggle", {{"default", true}}),
    };
    const QJsonObject document{{"kit", 1},
                               {"type", "interaction"},
                               {"name", "Bilgi Yarışması"},
                               {"note", "Sorular sohbette sorulur."},
                               {"symbol", "questionmark.circle"},
                               {"permissions", QJsonArray{"chat"}},
                               {"settings", settings},
                               {"script", QJsonObject{{"asset", "quiz.js"}}}};
    write(package + "/interactions/quiz.json", QJsonDocument(document).toJson());
    library_ = std::make_unique<InteractionLibrary>(root);
    KitLibraryEntry entry;
    // The id is made from the package and the item's path inside it, the same two strings that go
    // into entry.origin, and entry.folder points at the folder written above. The three have to
    // agree with each other.
    entry.id = InteractionLibrary::kitID("local.oyun", "interactions/quiz.json");
    entry.origin.package = "local.oyun";
    entry.origin.item = "interactions/quiz.json";
    entry.folder = package;
    ASSERT_TRUE(library_->add(entry, false)) << "the quiz does not load";
    id_ = entry.id;
    defaults_ = std::make_unique<Defaults>(dir_.filePath("defaults.json"), QStringList());
    settings_ = std::make_unique<ItemSettings>(*defaults_, false);
  }

  // A failed ASSERT returns from this helper alone, and the caller goes on. The file is closed
  // when `file` goes out of scope, so its bytes are on disk before the next step reads them.
  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Calls the tool function directly and returns its text with its error flag. An empty `which`
  // means the installed quiz. A result without an isError flag counts as an error, so a test
  // expecting success cannot pass on a malformed answer.
  std::pair<QString, bool> set(const QJsonValue& values, const QString& which = {}) {
    const QJsonObject result = setInteractionSettings(
        QJsonObject{{"interaction", which.isEmpty() ? id_ : which}, {"values", values}}, *library_, *settings_);
    EXPECT_EQ(result["content"].toArray().size(), 1);
    return {result["content"][0]["text"].toString(), result["isError"].toBool(true)};
  }

  // Members are destroyed in reverse order: settings_ goes before the defaults_ it was built over,
  // and the folder holding the files goes after both.
  QTemporaryDir dir_;
  std::unique_ptr<InteractionLibrary> library_;
  std::unique_ptr<Defaults> defaults_;
  std::unique_ptr<ItemSettings> settings_;
  QString id_;
};

}  // namespace

// Two settings are changed first, so the listing mixes stored values with defaults. The
// 700-character text is cut to 600 and followed by its full length, and the choice's index is
// printed as a number with a fraction, 0.0. Comparing the whole text also fixes the order and the
// line breaks.
TEST_F(InteractionToolsTest, ListsEverySettingWithItsKindAndValue) {
  settings_->change(id_, "questions", QJsonValue(QString(700, 'q')));
  settings_->change(id_, "time", QJsonValue(7.25));
  const QJsonObject result = listInteractions(*library_, *settings_);
  EXPECT_EQ(result["isError"], QJsonValue(false));
  EXPECT_EQ(result["content"][0]["text"].toString(),
            QString::fromUtf8("## Bilgi Yarışması (id: ") + id_ +
                QString::fromUtf8(")\nSorular sohbette sorulur.\nSettings:\n"
                                  "- `time` \"Süre\": slider 5…60\n  now: 7.25\n"
                                  "- `color` \"Renk\": choice: 0 = \"Red\", 1 = \"Blue\"\n  now: 0.0\n"
                                  "- `questions` \"Sorular\": text, several lines, at most 2000 characters. One "
                                  "question per line\n  now: `") +
                QString(600, 'q') +
                QString::fromUtf8("… (700 characters)`\n"
                                  "- `title` \"Başlık\": text, one line, at most 10 characters\n  now: `Quiz`\n"
                                  "- `accent` \"Vurgu\": color #RRGGBB\n  now: `#FFC94A`\n"
                                  "- `sound` \"Ses\": toggle (true / false)\n  now: true"));

  // The folder "none" was never created, so this library has nothing installed.
  InteractionLibrary empty(dir_.filePath("none"));
  EXPECT_EQ(listInteractions(empty, *settings_)["content"][0]["text"].toString(),
            QString::fromUtf8("No interactions are installed. The user adds them from Mağaza › Etkileşimler in "
                              "Pellavo."));
}

TEST_F(InteractionToolsTest, ChecksEveryValueAndSavesNothingOnOneError) {
  struct Case {
    const char* values;
    std::optional<QJsonValue> stored;  // for the one key given; none: refused with `error`
    const char* error;
  };
  // QJsonObject::value() gives Undefined for an absent key, so this expects null to leave no
  // stored value at all, which differs from storing a null.
  const QJsonValue reset(QJsonValue::Undefined);
  // The rows sit at the edges of the rules. 60 is still in range and 61 is not. 1.7 becomes choice
  // 1, so it is cut; rounding would give 2, which is refused. Ten emoji take 20 UTF-16 units yet
  // fit a limit of 10, so characters are counted, not units. U+2028 counts as a line break, CRLF
  // is stored as LF, and toggles are stored as 0 or 1.
  const Case cases[] = {
      {R"({"time": 60})", QJsonValue(60), ""},
      {R"({"time": "12.5"})", QJsonValue(12.5), ""},
      {R"({"time": 61})", std::nullopt, "time: a number from 5 to 60"},
      {R"({"time": "soon"})", std::nullopt, "time: a number from 5 to 60"},
      {R"({"color": 1.7})", QJsonValue(1), ""},
      {R"({"color": "BLUE"})", QJsonValue(1), ""},
      {R"({"color": 2})", std::nullopt, "color: one of 0 \"Red\", 1 \"Blue\""},
      {R"({"color": true})", std::nullopt, "color: one of 0 \"Red\", 1 \"Blue\""},
      {R"({"color": "green"})", std::nullopt, "color: one of 0 \"Red\", 1 \"Blue\""},
      {R"({"questions": "a\r\nb\nc"})", QJsonValue("a\nb\nc"), ""},
      {R"({"title": "one\ntwo"})", std::nullopt, "title: one line, no line breaks"},
      {R"({"title": "a\u2028b"})", std::nullopt, "title: one line, no line breaks"},
      {R"({"title": 5})", std::nullopt, "title: a string"},
      {R"({"title": "elevenchars"})", std::nullopt, "title: 11 characters; at most 10"},
      {R"({"title": "🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉"})", QJsonValue(QString::fromUtf8("🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉")), ""},
      {R"({"accent": "#ffc94a"})", QJsonValue("#FFC94A"), ""},
      {R"({"accent": "#ffc94"})", std::nullopt, "accent: a color like #FFC94A"},
      {R"({"accent": "ffc94a"})", std::nullopt, "accent: a color like #FFC94A"},
      {R"({"sound": false})", QJsonValue(0), ""},
      {R"({"sound": "TRUE"})", QJsonValue(1), ""},
      {R"({"sound": 1})", std::nullopt, "sound: true or false"},
      {R"({"sound": null})", reset, ""},
      {R"({"volume": 3})", std::nullopt, "volume: no such setting (time, color, questions, title, accent, sound)"},
  };
  for (const Case& c : cases) {
    // Without this, a value saved by an earlier row would still be there when a refused row
    // expects nothing stored.
    settings_->clear(id_);
    const QJsonObject values = QJsonDocument::fromJson(c.values).object();
    // A typing mistake in a row's JSON parses to an empty object; it stops the test here, where it
    // could otherwise be taken for a refusal by the tool.
    ASSERT_EQ(values.size(), 1) << c.values;
    const auto [text, isError] = set(values);
    const QString key = values.begin().key();
    if (c.stored) {
      EXPECT_FALSE(isError) << c.values << ": " << text.toStdString();
      EXPECT_TRUE(text.startsWith(QString::fromUtf8("Saved 1 setting of Bilgi Yarışması. Pellavo uses them the next "
                                                    "time it starts.")))
          << text.toStdString();
      EXPECT_EQ(settings_->values(id_).value(key), *c.stored) << c.values;
    } else {
      EXPECT_TRUE(isError) << c.values;
      EXPECT_EQ(text, QString("Nothing was saved:\n- ") + QString::fromUtf8(c.error)) << c.values;
      EXPECT_TRUE(settings_->values(id_).isEmpty()) << c.values;
    }
  }

  // All or nothing, every problem listed in the order of the ids.
  settings_->clear(id_);
  // sound is valid here, yet it must not be stored, because time and volume are refused.
  // QJsonObject keeps its keys sorted, so time is reported before volume although volume is
  // written first.
  const auto [text, isError] = set(QJsonObject{{"volume", 300}, {"time", "x"}, {"sound", true}});
  EXPECT_TRUE(isError);
  EXPECT_EQ(text, "Nothing was saved:\n- time: a number from 5 to 60\n- volume: no such setting (time, color, "
                  "questions, title, accent, sound)");
  EXPECT_TRUE(settings_->values(id_).isEmpty());
}

TEST_F(InteractionToolsTest, SavesToTheDefaultsFileAndTriesTheQuizOnce) {
  // The values arrive as JSON text, and the name has stray blanks, other case and plain letters
  // for the Turkish ones, yet it must still find "Bilgi Yarışması".
  const auto [text, isError] =
      set(QString::fromUtf8(R"({"questions": "q1\nq2\nq3", "time": 30, "accent": null})"), " bilgi YARISMASI\t");
  EXPECT_FALSE(isError) << text.toStdString();
  // The null accent counts among the 3 settings but leaves no stored key, as the next check shows.
  // The 3 questions are the three lines counted by the script, and the script's _round is absent
  // from the published text.
  EXPECT_EQ(text, QString::fromUtf8("Saved 3 settings of Bilgi Yarışması. Pellavo uses them the next time it starts.\n"
                                    "Started once with them; it published: {\"questions\":3,\"time\":30}"));
  EXPECT_EQ(settings_->values(id_), (QJsonObject{{"questions", "q1\nq2\nq3"}, {"time", 30}}));
  // The values are on disk for the studio that reads them on the signal.
  Defaults reader(dir_.filePath("defaults.json"), {});
  EXPECT_EQ(reader.object(keys::kitSettings.key()).value_or(QJsonObject())[id_].toObject()["time"], QJsonValue(30));

  // A script that throws does not turn the save into a failure: the answer is not an error and
  // carries the script's message after the saved line.
  const auto [failing, failed] = set(QJsonObject{{"title", "boom"}});
  EXPECT_FALSE(failed);
  EXPECT_TRUE(failing.contains("\nThe script reported an error with these values: ")) << failing.toStdString();
  EXPECT_TRUE(failing.contains("no title like that")) << failing.toStdString();
}

TEST_F(InteractionToolsTest, RefusesAnUnknownInteractionAndMissingValues) {
  const QString installed = QString::fromUtf8(". Installed: Bilgi Yarışması (") + id_ + ")";
  // The refusal quotes the name without the blanks around it and lists what is installed, so the
  // agent can correct itself.
  EXPECT_EQ(set(QJsonObject{{"time", 10}}, "  nope "),
            std::make_pair(QString("No installed interaction is called \"nope\"") + installed, true));
  // An id is compared exactly.
  EXPECT_TRUE(set(QJsonObject{{"time", 10}}, id_.toUpper()).second);
  // One refusal covers an empty object, an array, and texts that parse to either of them. A text
  // holding a filled object is accepted further down.
  const std::pair<QString, bool> give{QString::fromUtf8("Give values: an object of setting id → value."), true};
  EXPECT_EQ(set(QJsonObject()), give);
  EXPECT_EQ(set("[]"), give);
  EXPECT_EQ(set("{}"), give);
  EXPECT_EQ(set(QJsonArray{1}), give);
  EXPECT_FALSE(set(R"({"time": 10})").second);
  EXPECT_TRUE(set(R"({"time": 10})").first.startsWith("Saved 1 setting of"));

  InteractionLibrary empty(dir_.filePath("none"));
  EXPECT_EQ(setInteractionSettings(QJsonObject{{"interaction", "x"}, {"values", QJsonObject{{"a", 1}}}}, empty,
                                   *settings_)["content"][0]["text"]
                .toString(),
            "No installed interaction is called \"x\". Installed: none");
}

// Whole numbers keep ".0", which is why the listing shows 0.0 for a choice. Folding brings both
// Turkish i letters and the accented ones to plain lower case, but it does not merge doubled
// letters, so "Red" and "Reed" stay apart.
TEST(InteractionToolParts, NumbersKeepAFractionAndTextsFold) {
  EXPECT_EQ(plainNumber(5), "5.0");
  EXPECT_EQ(plainNumber(0.25), "0.25");
  EXPECT_EQ(plainNumber(-3), "-3.0");
  EXPECT_EQ(plainNumber(0.1), "0.1");
  EXPECT_EQ(foldedText(QString::fromUtf8("Işık ŞÖLENİ")), foldedText("isik soleni"));
  EXPECT_NE(foldedText("Red"), foldedText("Reed"));
}
