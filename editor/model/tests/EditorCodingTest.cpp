/*
 * Pins down the JSON format of edits and of project info: what reads, what is refused, and what is
 * written back. Fixture files and small documents built in place go through the decoder, and the
 * results are compared as values, as JSON objects or as bytes. Shared helpers build a smallest
 * valid clip, wrap it in a document and decode it, so a failing case differs from a readable one
 * in a single place. Key order is checked on the written text itself, because a parsed object
 * would no longer show it.
 */
#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "EditorTestValues.h"
#include "engine/model/StudioScene.h"
#include "support/JsonFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <map>

using namespace pellavo;

namespace {

// A file that can't be opened gives empty bytes, so the caller has to assert that something was
// read before decoding it.
QByteArray readFixture(const QString& name) {
  QFile f(QStringLiteral(PELLAVO_EDITOR_FIXTURES "/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Keys of every object in pretty-printed text come in sorted order: each key
// line is compared with the last key seen at the same depth of the same object.
void expectSortedKeys(const QByteArray& text) {
  static const QRegularExpression keyLine(QStringLiteral("^(\\s*)\"([^\"]+)\": "));
  // Maps an indentation to the last key seen there. Entries deeper than the current line are
  // erased first, so the next object in a list starts afresh: a brace at indent 8 forgets the keys
  // at indent 12.
  std::map<qsizetype, QString> lastAt;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    qsizetype indent = 0;
    while (indent < line.size() && line.at(indent) == QLatin1Char(' ')) ++indent;
    // Any line closes the objects deeper than itself.
    lastAt.erase(lastAt.upper_bound(indent), lastAt.end());
    const auto m = keyLine.match(line);
    // Braces and plain list values carry no key, but they have already closed the deeper objects
    // by this point.
    if (!m.hasMatch()) continue;
    const qsizetype depth = m.capturedLength(1);
    const QString key = m.captured(2);
    auto it = lastAt.find(depth);
    if (it != lastAt.end()) {
      // Strictly less, so a key written twice in one object fails as well.
      EXPECT_LT(it->second, key) << "keys out of order: " << key.toStdString();
    }
    lastAt[depth] = key;
  }
}

}  // namespace

// One edit with every record and every optional member set, and one with none:
// each decodes to its value, writes back sorted without null, and reads back equal.
TEST(EditorCoding, EditsWithEveryOptionalAndWithNoneRoundTrip) {
  struct Case {
    const char* fixture;
    EditorEdit expected;
  };
  const Case cases[] = {{"edit-full.json", testvalues::fullEdit()}, {"edit-bare.json", testvalues::bareEdit()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // With the variable set, the expected values are written first and then read by the same run.
    // The file object ends with this block, which closes and flushes it before the fixture is
    // opened again.
    if (qEnvironmentVariableIsSet("PELLAVO_WRITE_EDITOR_FIXTURES")) {  // regenerates the files after a format change
      QFile out(QStringLiteral(PELLAVO_EDITOR_FIXTURES "/") + QString::fromLatin1(c.fixture));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(encodeEdit(c.expected).value());
    }
    const QByteArray bytes = readFixture(QString::fromLatin1(c.fixture));
    ASSERT_FALSE(bytes.isEmpty());
    auto edit = decodeEdit(bytes);
    ASSERT_TRUE(edit.ok()) << edit.failure().detail.toStdString();
    EXPECT_EQ(*edit, c.expected);
    auto written = encodeEdit(*edit);
    ASSERT_TRUE(written.ok());
    // An unset optional has to be left out, not written as null. This searches the whole text, so
    // no string in the test values may contain that word either.
    EXPECT_FALSE(written->contains("null"));
    expectSortedKeys(*written);
    auto again = decodeEdit(*written);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *edit);
    // Compares bytes, not values: encoding the same edit a second time must not change the file.
    EXPECT_EQ(encodeEdit(*again).value(), *written);
  }
}

TEST(EditorCoding, EachRecordRoundTripsOnItsOwn) {
  const EditorEdit full = testvalues::fullEdit();
  // The record type is deduced from the argument, so one lambda serves every kind. An assertion
  // that fails in it leaves only the lambda, and the records after it are still checked.
  const auto check = [](const auto& record) {
    using T = std::decay_t<decltype(record)>;
    auto back = editRecordFromJson<T>(editRecordToJson(record));
    ASSERT_TRUE(back.ok()) << back.failure().detail.toStdString();
    EXPECT_EQ(*back, record);
  };
  check(full.clips.front());
  // Dereferenced unchecked, like the card and caption style below, so the full edit must have
  // these members set and its lists filled.
  check(*full.clips.front().transition);
  check(full.overlays.front());
  check(full.titles.front());
  check(*full.titles.front().card);
  check(full.moments.front());
  check(full.looks.front());
  check(full.music.front());
  check(full.media.front());
  check(*full.captionStyle);
  check(full.lanes.first());
}

namespace {

// The smallest clip that reads. Audio may be empty but has to be there, and the id is in lower
// case, which the upper-case test relies on.
QJsonObject clipJson() {
  return QJsonObject{{"id", "5b0c4f8e-1c1a-4f57-9a57-1d2c3b4a5f60"}, {"segment", 0}, {"a", 0}, {"b", 4},
                     {"audio", QJsonObject{}}};
}

QJsonObject withClip(const QJsonObject& clip) { return QJsonObject{{"version", 3}, {"clips", QJsonArray{clip}}}; }

Result<EditorEdit> decodeObject(const QJsonObject& o) { return decodeEdit(QJsonDocument(o).toJson()); }

}  // namespace

// A document without a version counts as version 2, though the clips built above say 3. Lists are
// written even when empty, while unset optionals leave no key.
TEST(EditorCoding, AnEmptyObjectIsAVersionTwoEditThatWritesOnlyItsLists) {
  auto edit = decodeEdit("{}");
  ASSERT_TRUE(edit.ok());
  EditorEdit expected;
  expected.version = 2;
  EXPECT_EQ(*edit, expected);
  const QJsonObject written = toJson(*edit);
  EXPECT_EQ(written.keys(), (QStringList{"clips", "lanes", "looks", "media", "moments", "music", "overlays", "titles",
                                         "version"}));
  EXPECT_EQ(written.value("version").toInt(), 2);

  // An unfamiliar higher version is neither refused nor lowered, and goes back out as it came.
  auto seven = decodeEdit(R"({"version": 7, "clips": []})");
  ASSERT_TRUE(seven.ok());
  EXPECT_EQ(seven->version, 7);
  EXPECT_EQ(toJson(*seven).value("version").toInt(), 7);
}

// Which documents read, and which fail as a whole.
TEST(EditorCoding, StrictReadingFailsTheWholeDocument) {
  // Undefined stands for removing the key, which keeps a missing member apart from one that is
  // present as null.
  const auto changed = [](const char* key, const QJsonValue& value) {
    QJsonObject c = clipJson();
    if (value.isUndefined()) c.remove(QLatin1String(key));
    else c.insert(QLatin1String(key), value);
    return withClip(c);
  };
  const QJsonObject look{{"id", "0F8B2D1E-3A4C-4B5D-8E6F-7A8B9C0D1E2F"}, {"kind", "filter"}, {"effect", "x"},
                         {"amount", 1}, {"a", 0}, {"b", 1}};
  // Starts from an overlay that is valid in full, so the fit value alone can make the document
  // fail.
  QJsonObject overlay = editRecordToJson(testvalues::fullEdit().overlays.front());
  overlay.insert("fit", "stretch");
  struct Case {
    const char* name;
    QJsonObject document;
    bool reads;
  };
  // Null counts as absent: it reads for the optional speed and for version, which has a default,
  // but fails for required members such as audio and a. A wrong type fails even in an optional
  // member, as the frame lacking h and the caption style's y show.
  const Case cases[] = {
      {"a clip as written", withClip(clipJson()), true},
      {"a clip without audio", changed("audio", QJsonValue::Undefined), false},
      {"audio as null", changed("audio", QJsonValue::Null), false},
      {"a required number as null", changed("a", QJsonValue::Null), false},
      {"a required number as text", changed("b", "4"), false},
      {"a fractional segment", changed("segment", 1.5), false},
      {"an id that is no UUID", changed("id", "clip-1"), false},
      {"speed as null", changed("speed", QJsonValue::Null), true},
      {"an optional frame missing a side", changed("frame", QJsonObject{{"x", 0}, {"y", 0}, {"w", 1}}), false},
      {"a look of kind filter", QJsonObject{{"looks", QJsonArray{look}}}, false},
      {"an overlay fit of stretch", QJsonObject{{"overlays", QJsonArray{overlay}}}, false},
      {"clips as an object", QJsonObject{{"clips", QJsonObject{}}}, false},
      {"version as text", QJsonObject{{"version", "3"}}, false},
      {"version as null", QJsonObject{{"version", QJsonValue::Null}}, true},
      {"a caption style with a mistyped y", QJsonObject{{"captionStyle", QJsonObject{{"y", "high"}}}}, false},
      {"a caption word without end", QJsonObject{{"captions", QJsonArray{QJsonObject{{"start", 0}}}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeObject(c.document).ok(), c.reads);
  }
  // Broken JSON and a root that is a list both fail; only an object can be an edit.
  EXPECT_FALSE(decodeEdit("{\"clips\": [").ok());
  EXPECT_FALSE(decodeEdit("[]").ok());

  // A null speed reads as unset, and writing the edit again drops the key instead of restoring the
  // null.
  auto nullSpeed = decodeObject(changed("speed", QJsonValue::Null));
  ASSERT_TRUE(nullSpeed.ok());
  EXPECT_FALSE(nullSpeed->clips.front().speed);
  EXPECT_FALSE(toJson(*nullSpeed).value("clips").toArray().first().toObject().contains("speed"));
}

// These two members are lenient where the rest of the format is strict: an unknown name, a wrong
// type or null gives the default, and the edit still reads.
TEST(EditorCoding, CaptionStyleFallsBackOnlyForAccentAndPreset) {
  const EditorEdit::CaptionStyle defaults;
  // Every style here must end up equal to the defaults, so none may hold a valid value other than
  // yellow or classic. The preset "Bold" fails on its capital alone.
  for (const QJsonObject& style : {QJsonObject{}, QJsonObject{{"accent", "purple"}},
                                   QJsonObject{{"accent", "orange"}, {"preset", 7}},
                                   QJsonObject{{"accent", QJsonValue::Null}, {"preset", "Bold"}}}) {
    auto edit = decodeObject(QJsonObject{{"captionStyle", style}});
    ASSERT_TRUE(edit.ok());
    ASSERT_TRUE(edit->captionStyle);
    EXPECT_EQ(*edit->captionStyle, defaults);
    const QJsonObject written = toJson(*edit).value("captionStyle").toObject();
    // All eight members are written even when they equal the defaults, unlike unset optionals.
    EXPECT_EQ(written.keys(), (QStringList{"accent", "emphasis", "hidden", "keepCase", "preset", "scale", "upper", "y"}));
    EXPECT_EQ(written.value("accent").toString(), "yellow");
    EXPECT_EQ(written.value("preset").toString(), "classic");
    EXPECT_DOUBLE_EQ(written.value("y").toDouble(), 0.65);
  }
  // The name lookups themselves give nothing for unknown or wrongly cased text; falling back is
  // left to the style's reading.
  EXPECT_EQ(captionPresetFromString("box"), EditorEdit::CaptionStyle::Preset::box);
  EXPECT_FALSE(captionPresetFromString("Box"));
  EXPECT_EQ(captionAccentFromString("none"), EditorEdit::CaptionStyle::Accent::none);
  EXPECT_EQ(lookKindFromString("lens"), EditorEdit::LookItem::Kind::lens);
  EXPECT_FALSE(lookKindFromString("filter"));
}

// Extra members are no error, at the root or in a clip, but they are lost on the next write. Ids
// read in either case and come out in upper case.
TEST(EditorCoding, UnknownMembersAreDroppedAndIdsWrittenUpperCase) {
  QJsonObject clip = clipJson();
  clip.insert("note", "kept nowhere");
  clip.insert("id", "5b0c4f8e-1c1a-4f57-9a57-1d2c3b4a5f60");
  QJsonObject document = withClip(clip);
  document.insert("note", QJsonObject{{"x", 1}});
  auto edit = decodeObject(document);
  ASSERT_TRUE(edit.ok());
  const QByteArray written = encodeEdit(*edit).value();
  EXPECT_FALSE(written.contains("note"));
  EXPECT_TRUE(written.contains("5B0C4F8E-1C1A-4F57-9A57-1D2C3B4A5F60"));
}

TEST(EditorCoding, SinglePrecisionListsAreWrittenInTheirShortestForm) {
  EditorEdit edit;
  EditorEdit::Clip clip = testvalues::fullEdit().clips.front();
  // As a double, 0.1f is 0.10000000149…, so the text shows whether a value was widened before
  // writing. One third has no exact decimal form and tests that the shortest text still reads back
  // to the same float.
  clip.transition->p = std::vector<float>{0.1f, 1.0f / 3.0f, -2.5f};
  edit.clips = {clip};
  const QByteArray written = encodeEdit(edit).value();
  // The character after the number matters: a comma or line end proves that no further digits
  // follow.
  EXPECT_TRUE(written.contains("0.1,") || written.contains("0.1\n")) << written.toStdString();
  EXPECT_FALSE(written.contains("0.10000000149"));
  auto back = decodeEdit(written);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->clips.front().transition->p, clip.transition->p);
  // Beyond the float range a value would come back as infinity: refused.
  QJsonObject c = editRecordToJson(clip);
  QJsonObject t = c.value("transition").toObject();
  // The largest float is about 3.4e38, so 1e39 is a valid double that doesn't fit.
  t.insert("p", QJsonArray{1e39});
  c.insert("transition", t);
  EXPECT_FALSE(decodeObject(withClip(c)).ok());
}

TEST(EditorCoding, AnInventedSubtitleCreditIsDroppedFromTheCaptionWords) {
  // Each word lasts a quarter second, so the words in these lists never overlap.
  const auto word = [](double start, const char* text) {
    return QJsonObject{{"start", start}, {"end", start + 0.25}, {"text", QString::fromUtf8(text)}};
  };
  // "Altyazı:" with two initials after it: the credit goes, the speech stays.
  auto credit = decodeObject(QJsonObject{
      {"captions", QJsonArray{word(0, "merhaba"), word(1, "Altyazı:"), word(1.3, "M."), word(1.6, "K."),
                              word(2, "dünya")}}});
  ASSERT_TRUE(credit.ok());
  ASSERT_TRUE(credit->captions);
  // Asserted, not expected, because the next line reads the second word.
  ASSERT_EQ(credit->captions->size(), 2u);
  EXPECT_EQ(credit->captions->at(1).text, QStringLiteral("dünya"));
  // In capitals too; alone with a colon it stays, since the list is its own reference.
  auto lone = decodeObject(QJsonObject{{"captions", QJsonArray{word(0, "ALTYAZI:"), word(1, "iyi")}}});
  ASSERT_TRUE(lone.ok());
  EXPECT_EQ(lone->captions->size(), 2u);
  // Without such a word nothing changes, words without text included.
  const QJsonArray plain{word(0, "bir"), QJsonObject{{"start", 1}, {"end", 2}}, word(2, "amara")};
  auto kept = decodeObject(QJsonObject{{"captions", plain}});
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->captions->size(), 3u);
}

TEST(EditorCoding, ProjectInfoDatesAreWholeSecondsInUtc) {
  // Only the creation date varies, and formatChosen is left out, so a refusal below is due to the
  // date.
  const auto info = [](const char* created) {
    return QJsonDocument(QJsonObject{{"format", 1}, {"title", "Deneme"}, {"created", created},
                                     {"output", QJsonArray{1920, 1080}}, {"fps", 30}})
        .toJson();
  };
  auto good = decodeProjectInfo(info("2026-03-04T05:06:07Z"));
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good->created, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
  // The absent member reads as unset or false and isn't added when writing.
  EXPECT_FALSE(good->formatChosen);
  const QByteArray written = encodeProjectInfo(*good).value();
  EXPECT_TRUE(written.contains("\"2026-03-04T05:06:07Z\""));
  EXPECT_FALSE(written.contains("formatChosen"));
  expectSortedKeys(written);
  // Each text breaks one rule: a space for the T, no zone, a fraction of a second, an offset in
  // place of Z, month 13, and no date at all.
  for (const char* bad : {"2026-03-04 05:06:07Z", "2026-03-04T05:06:07", "2026-03-04T05:06:07.250Z",
                          "2026-03-04T05:06:07+02:00", "2026-13-04T05:06:07Z", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(decodeProjectInfo(info(bad)).ok());
  }
  // The date is good here, but output is absent, and that alone makes the document fail.
  EXPECT_FALSE(decodeProjectInfo(R"({"format": 1, "title": "x", "created": "2026-03-04T05:06:07Z", "fps": 30})").ok());
}
