// The wire form: framing, the JSON rules, keys, lookups and equality.

#include "control/remote/RemoteMessage.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace pellavo;

namespace {

// Gives the top-level keys of one encoded line. The trailing newline is plain whitespace to the
// JSON parser, and a line that is not an object yields an empty list.
QStringList keysOf(const QByteArray& line) {
  return QJsonDocument::fromJson(line).object().keys();
}

}  // namespace

// Each row feeds its chunks to one RemoteLines in turn. A bad line costs only itself: in "not an
// object" three lines are dropped and the fourth still arrives as "b".
TEST(RemoteLinesTest, CutsTheStreamIntoMessages) {
  const struct {
    const char* name;
    std::vector<QByteArray> chunks;
    std::vector<int> counts;  // messages out of each append
    QStringList types;        // all messages, in order
  } rows[] = {
      {"two in one chunk", {"{\"t\":\"hello\"}\n{\"t\":\"run\",\"action\":{\"kind\":\"live\"}}\n"}, {2}, {"hello", "run"}},
      {"split over three", {"{\"t\":", "\"hel", "lo\"}\n"}, {0, 0, 1}, {"hello"}},
      {"empty line between", {"{\"t\":\"a\"}\n\n{\"t\":\"b\"}\n"}, {2}, {"a", "b"}},
      {"CR LF", {"{\"t\":\"hello\"}\r\n"}, {1}, {"hello"}},
      {"name without t", {"{\"name\":\"x\"}\n{\"t\":\"b\"}\n"}, {1}, {"b"}},
      {"action without kind", {"{\"t\":\"run\",\"action\":{\"target\":\"x\"}}\n"}, {0}, {}},
      {"unknown key ignored", {"{\"t\":\"hello\",\"zzz\":[1,2]}\n"}, {1}, {"hello"}},
      {"wrong type of a known key", {"{\"t\":\"hello\",\"name\":5}\n{\"t\":\"b\"}\n"}, {1}, {"b"}},
      {"not an object", {"[1]\n\"x\"\nnot json\n{\"t\":\"b\"}\n"}, {1}, {"b"}},
      {"version with fraction", {"{\"t\":\"hello\",\"version\":1.5}\n"}, {0}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Made anew for each row, since an unfinished line stays buffered between appends and would
    // run into the next row.
    RemoteLines lines;
    QStringList types;
    for (size_t i = 0; i < row.chunks.size(); ++i) {
      const auto out = lines.append(row.chunks[i]);
      // Checked per append, not as a total, so a message must come out with the chunk that brings
      // its newline: "split over three" gives 0, 0 and then 1.
      EXPECT_EQ(int(out.size()), row.counts[i]);
      for (const auto& m : out) types.append(m.t);
    }
    EXPECT_EQ(types, row.types);
  }
}

// A key that is missing and a key that is null must read alike, as an empty optional. The second
// line has both "delta" and "name" as null and still counts as a valid message.
TEST(RemoteLinesTest, HelloAloneAndNullDeltaReadAsAbsent) {
  RemoteLines lines;
  auto out = lines.append("{\"t\":\"hello\"}\n{\"t\":\"dial\",\"dial\":{\"kind\":\"volume\",\"target\":\"master\"},"
                          "\"delta\":null,\"name\":null}\n");
  ASSERT_EQ(out.size(), 2u);
  RemoteMessage hello;
  hello.t = QStringLiteral("hello");
  EXPECT_TRUE(out[0].t == hello.t && !out[0].name && !out[0].version && !out[0].action && !out[0].on);
  EXPECT_FALSE(out[1].delta.has_value());
  EXPECT_FALSE(out[1].name.has_value());
  ASSERT_TRUE(out[1].dial.has_value());
  EXPECT_EQ(out[1].dial->key(), QStringLiteral("volume:master"));
}

// The limit is inclusive: exactly kLimit bytes without a newline stay buffered, and one byte more
// empties the buffer.
TEST(RemoteLinesTest, AnUnfinishedLinePastEightMebibytesIsThrownAway) {
  RemoteLines lines;
  EXPECT_TRUE(lines.append(QByteArray(RemoteLines::kLimit, 'a')).empty());
  EXPECT_EQ(lines.buffered(), RemoteLines::kLimit);
  EXPECT_TRUE(lines.append("a").empty());
  // The whole unfinished line goes, not just the byte that was too much, so the buffer starts
  // again from zero.
  EXPECT_EQ(lines.buffered(), 0);
  // The tail of the dropped line fails on its own; the next line comes through.
  const auto out = lines.append("aaa\"}\n{\"t\":\"hello\"}\n");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].t, QStringLiteral("hello"));
}

// The name holds a real newline. It has to be escaped in the JSON, because a raw one would cut the
// message in two at the receiver; hence exactly one newline, at the end.
TEST(RemoteMessageTest, EncodesCompactLinesWithoutNulls) {
  RemoteMessage welcome;
  welcome.t = QStringLiteral("welcome");
  welcome.name = QStringLiteral("Mac\nline");
  welcome.version = 1;
  const auto line = welcome.encodedLine();
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->endsWith('\n'));
  EXPECT_EQ(line->count('\n'), 1);
  EXPECT_FALSE(line->contains("null"));
  EXPECT_FALSE(line->contains(' '));
  QStringList keys = keysOf(*line);
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"name", "t", "version"}));

  // Reading the line back shows that the escaped newline returns unchanged in the name.
  RemoteLines lines;
  const auto back = lines.append(*line);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, welcome.name);
  EXPECT_EQ(back[0].version, 1);
}

// JSON has no form for NaN or infinity, so encodedLine gives nothing at all instead of a line with
// a damaged number. Every place that holds a double is tried: dial values, since, levels, delta
// and the chat time.
TEST(RemoteMessageTest, ANonFiniteNumberIsNeverSent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  RemoteMessage state;
  state.t = QStringLiteral("state");
  state.state = RemoteState{};
  state.state->dials[QStringLiteral("volume:master")] = {nan, QStringLiteral("x"), false};
  EXPECT_FALSE(state.encodedLine());
  // The dial is repaired before since is spoiled, so the second refusal can come only from since.
  state.state->dials[QStringLiteral("volume:master")].value = 0.5;
  state.state->since = inf;
  EXPECT_FALSE(state.encodedLine());
  // With both numbers finite the same message encodes, which shows that the refusals above came
  // from the numbers and not from the rest of the state.
  state.state->since = 12.5;
  EXPECT_TRUE(state.encodedLine());

  RemoteMessage levels;
  levels.t = QStringLiteral("levels");
  levels.levels = std::map<QString, double>{{QStringLiteral("volume:master"), -inf}};
  EXPECT_FALSE(levels.encodedLine());
  RemoteMessage dial;
  dial.t = QStringLiteral("dial");
  dial.delta = nan;
  EXPECT_FALSE(dial.encodedLine());
  RemoteMessage chat;
  chat.t = QStringLiteral("chat");
  // The NaN stands in the seventh field, where the next test has 1700000000.25.
  chat.chat = std::vector<RemoteChat>{{"1", "twitch", "a", "b", {}, {}, nan, false, {}, {}}};
  EXPECT_FALSE(chat.encodedLine());
}

// False and unset are written the same way, by leaving the key out. A false therefore can't be
// told from unset after reading.
TEST(RemoteMessageTest, ChatLinesCarryModOnlyWhenTrue) {
  RemoteChat line{"1", "twitch", "ayşe", "merhaba", {}, {}, 1700000000.25, true, true, QStringLiteral("mp")};
  EXPECT_EQ(toJson(line).value(QStringLiteral("mod")).toBool(), true);
  line.mod = false;
  EXPECT_FALSE(toJson(line).contains(QStringLiteral("mod")));
  // Reset before the round trip below: a false mod would come back unset and the two lines would
  // not be equal.
  line.mod.reset();
  EXPECT_FALSE(toJson(line).contains(QStringLiteral("mod")));
  EXPECT_EQ(remoteChatFromJson(toJson(line)), line);
}

// The key joins kind, target and value with colons and skips what is absent, so {chat, no target,
// hide} becomes "chat:hide". The JSON leaves absent fields out too.
TEST(RemoteRecordsTest, KeysAndJsonForms) {
  const struct {
    RemoteAction action;
    const char* key;
    const char* json;
  } rows[] = {
      {{"live", {}, {}}, "live", R"({"kind":"live"})"},
      {{"chat", {}, QStringLiteral("hide")}, "chat:hide", R"({"kind":"chat","value":"hide"})"},
      {{"scene", QStringLiteral("ID"), {}}, "scene:ID", R"({"kind":"scene","target":"ID"})"},
      {{"interaction", QStringLiteral("a"), QStringLiteral("b")}, "interaction:a:b", nullptr},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.action.key(), QString::fromUtf8(row.key));
    // The interaction row has no JSON text, so for it only the key and the round trip are checked.
    if (row.json) {
      EXPECT_EQ(QJsonDocument(toJson(row.action)).toJson(QJsonDocument::Compact), QByteArray(row.json));
    }
    EXPECT_EQ(remoteActionFromJson(toJson(row.action)), row.action);
  }
  EXPECT_EQ((RemoteDial{"moments", {}}).key(), QStringLiteral("moments"));
  EXPECT_EQ((RemoteDial{"volume", QStringLiteral("master")}).key(), QStringLiteral("volume:master"));

  // An entry with its optional fields empty, to see which keys are always written.
  RemoteCatalog::Entry bare{{"live", {}, {}}, "Canlı", "dot", {}, {}, {}};
  RemoteCatalog catalog{"Mac", {{"live", "Yayın", "x", {bare}}}, {}};
  QStringList entryKeys = toJson(catalog)["actions"].toArray()[0].toObject()["items"].toArray()[0].toObject().keys();
  entryKeys.sort();
  EXPECT_EQ(entryKeys, (QStringList{"action", "symbol", "title"}));
  EXPECT_EQ(remoteCatalogFromJson(toJson(catalog)), catalog);

  QStringList stateKeys = toJson(RemoteState{}).keys();
  stateKeys.sort();
  // These seven keys are written even for a default state, while the optional ones such as since
  // and preview are left out. An empty object lacks them and is refused when read.
  EXPECT_EQ(stateKeys, (QStringList{"active", "canStart", "dials", "masks", "phase", "platforms", "title"}));
  EXPECT_FALSE(remoteStateFromJson(QJsonObject{}));
  EXPECT_EQ(remoteStateFromJson(toJson(RemoteState{})), RemoteState{});
}

// Both actions have the key "say:T", one through its target and one through its value, so a lookup
// by key text would mix them up.
TEST(RemoteRecordsTest, LookupsMatchWholeActionsAndTheFirstGroupWins) {
  const RemoteAction byTarget{"say", QStringLiteral("T"), {}};
  const RemoteAction byValue{"say", {}, QStringLiteral("T")};
  EXPECT_EQ(byTarget.key(), byValue.key());
  EXPECT_FALSE(byTarget == byValue);
  const RemoteCatalog::Entry first{byTarget, "first", "s", {}, {}, {}};
  const RemoteCatalog::Entry second{byTarget, "second", "s", {}, {}, {}};
  const RemoteCatalog::Entry valued{byValue, "valued", "s", {}, {}, {}};
  const std::vector<RemoteCatalog::Group> groups{{"a", "A", "s", {valued, first}}, {"b", "B", "s", {second}}};
  // The valued entry stands ahead of "first" in the same group and shares its key; only a
  // comparison of whole actions passes over it. "second" has an equal action but sits in a later
  // group.
  EXPECT_EQ(RemoteCatalog::entryFor(byTarget, groups)->title, QStringLiteral("first"));
  EXPECT_EQ(RemoteCatalog::entryFor(byValue, groups)->title, QStringLiteral("valued"));
  EXPECT_FALSE(RemoteCatalog::entryFor({"say", {}, {}}, groups));

  const std::vector<RemoteCatalog::Knob> knobs{{{"volume", QStringLiteral("master")}, "Ana", "s", {}}};
  // A missing target is not a wildcard: the volume knob for master is not found without naming
  // master.
  EXPECT_FALSE(RemoteCatalog::knobFor(QStringLiteral("volume"), std::nullopt, knobs));
  EXPECT_TRUE(RemoteCatalog::knobFor(QStringLiteral("volume"), QStringLiteral("master"), knobs));
}

// The same word can reach the studio in two Unicode forms, and both must count as one text. Equal
// actions must also hash alike, or a hash container would miss one of them.
TEST(RemoteRecordsTest, EqualityComposesTextsAndNeverEqualsNaN) {
  const QString composed = QStringLiteral("\u00E7ay");      // ç as one code point
  const QString decomposed = QStringLiteral("c\u0327ay");   // c + combining cedilla
  EXPECT_EQ((RemoteAction{"say", composed, {}}), (RemoteAction{"say", decomposed, {}}));
  EXPECT_EQ(qHash(RemoteAction{"say", composed, {}}), qHash(RemoteAction{"say", decomposed, {}}));
  RemoteState a, b;
  a.title = composed;
  b.title = decomposed;
  EXPECT_EQ(a, b);
  b.since = 1.0;
  EXPECT_FALSE(a == b);
  a.since = std::numeric_limits<double>::quiet_NaN();
  // NaN differs from itself, so a state that holds one is unequal even to its own copy.
  EXPECT_FALSE(a == a);
  RemoteCatalog c1{"Mac", {{"g", "G", "s", {{{"live", {}, {}}, "t", "s", {}, QStringLiteral("n1"), {}}}}}, {}};
  RemoteCatalog c2 = c1;
  // Changes one optional field deep inside a group, to show that catalogue equality reaches down
  // to the entries.
  c2.actions[0].items[0].note = QStringLiteral("n2");
  EXPECT_FALSE(c1 == c2);
}
