// Take folders outlive every version of the studio: these pin the exact bytes
// each record is stored as, with every field set and with the optional ones
// unset, and that those bytes read back to the same record.
#include "output/takes/TakeFormat.h"
#include "support/JsonFile.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace pellavo::TakeFormat {
namespace {

// Past a double's exact range, so a coding through double would change them.
constexpr int64_t kPast53 = (int64_t{1} << 53) + 1;

// Brings two kinds of result to one: Manifest::fromJson returns a value or a failure, the other
// records an optional. The branch must be if constexpr, because the discarded half would not
// compile for the other type.
template <class R>
std::optional<R> readBack(const QJsonValue& v) {
  if constexpr (std::is_same_v<R, Manifest>) {
    auto m = Manifest::fromJson(v);
    if (!m.ok()) return std::nullopt;
    return *m;
  } else {
    return R::fromJson(v);
  }
}

// Checks both directions on their own: the record must encode to the stored text, and the stored
// text, not the bytes just produced, must decode to the record. A failed ASSERT leaves just this
// helper, so the calling test goes on with its remaining records.
template <class R>
void expectStoredAs(const char* name, const R& record, const char* stored) {
  const auto bytes = encodeJson(record.toJson(), false);
  ASSERT_TRUE(bytes.ok()) << name;
  EXPECT_EQ(bytes->toStdString(), std::string(stored)) << name;
  const auto value = decodeJson(QByteArray(stored));
  ASSERT_TRUE(value.ok()) << name;
  const auto back = readBack<R>(*value);
  ASSERT_TRUE(back.has_value()) << name;
  EXPECT_TRUE(*back == record) << name;
}

// Values differ from the defaults, such as 60 fps against 30, so a field that is dropped on the
// way cannot come back equal by chance.
Manifest fullManifest() {
  Manifest m;
  m.app = QStringLiteral("Pellavo 1 (2)");
  m.title = QStringLiteral("Kayıt");
  m.created = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 7), Qt::UTC);
  m.clockStart = 12.5;
  // One second later than created, so that swapping the two times would show in the bytes.
  m.wallStart = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 8), Qt::UTC);
  m.clockEnd = 99.25;
  m.output = {3840, 2160};
  m.fps = 60;
  m.live = true;
  m.program = Manifest::Program{QStringLiteral("program.mp4"), 10.5, 0.25};
  // Filled by position: after the colors come frames, dropped and start. Reordering the struct's
  // members would silently move these numbers, and the stored text would then no longer match.
  m.sources.push_back({QStringLiteral("cam"), QStringLiteral("Kamera"), QStringLiteral("camera"),
                       {{QStringLiteral("sources/1.mov"), 1280, 720, QStringLiteral("hevc"),
                         {{QStringLiteral("matrix"), QStringLiteral("bt709")},
                          {QStringLiteral("range"), QStringLiteral("tv")}},
                         kPast53, 3, 9000}}});
  m.audio.push_back({QStringLiteral("mic"), QStringLiteral("Mikrofon"), QStringLiteral("mic"),
                     QStringLiteral("audio/1.m4a"), 100.5});
  m.frames = kPast53;
  m.finished = true;
  m.repaired = true;
  m.empty = true;
  return m;
}

// Leaves the optional fields unset, but keeps one source without segments and one audio track
// without a clock start, to pin how absence looks inside nested records.
Manifest plainManifest() {
  Manifest m;
  m.app = QStringLiteral("Pellavo 1 (2)");
  // A null QString must be stored as an empty text, not as JSON null, since a null title refuses
  // the manifest. It reads back equal because QString treats null and empty as equal.
  m.title = QString();
  m.created = m.wallStart = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 7), Qt::UTC);
  m.sources.push_back({QStringLiteral("scr"), QStringLiteral("Ekran"), QStringLiteral("screen"), {}});
  m.audio.push_back({QStringLiteral("mic"), QStringLiteral("Mikrofon"), QStringLiteral("mic"),
                     QStringLiteral("audio/1.m4a"), std::nullopt});
  return m;
}

State fullState() {
  State s;
  s.program = QJsonObject{{"name", "Sahne"}};
  s.previous = QJsonObject{{"name", "Önceki"}};
  s.fade = true;
  s.transitionID = QStringLiteral("wipe");
  // 0.1f is no exact binary fraction, so its stored form shows the float widened to double:
  // 0.10000000149011612. Narrowing that on reading gives the same float again.
  s.shaderP = {0.5f, 0.1f, 0, 1};
  s.shaderSet = {2.25f};
  s.shaderText = QJsonObject{{"a", "b"}};
  s.duration = 0.75;
  s.takeStarted = 3.5;
  s.output = QStringLiteral("720p");
  return s;
}

// Filled by position, in the order op, page, act, kind, platform, author, text, detail. The word
// act is the value of op here, while the field act holds a1.
Show fullShow() {
  return Show{QStringLiteral("act"),         QStringLiteral("p1"),   QStringLiteral("a1"),
              QStringLiteral("question"),    QStringLiteral("kick"), QStringLiteral("ayşe"),
              QStringLiteral("Merhaba \"x\""), QStringLiteral("d")};
}

Chat fullChat() {
  Chat c{QStringLiteral("7"), QStringLiteral("twitch"), QStringLiteral("ali"), QStringLiteral("selam"),
         QStringLiteral("superChat")};
  c.detail = QStringLiteral("₺50");
  c.color = QStringLiteral("#ff0000");
  c.avatar = QStringLiteral("https://a/b.png");
  // The flags are set to true because false would leave no trace in the stored text.
  c.owner = true;
  c.mod = true;
  c.handle = QStringLiteral("@ali");
  c.at = 4.5;
  c.demo = true;
  return c;
}

// Sets the five required texts alone. The time at is still written, as 0, so it is not among the
// fields that vanish when untouched.
Chat plainChat() {
  return Chat{QStringLiteral("8"), QStringLiteral("youtube"), QStringLiteral("b"), QStringLiteral("t"),
              QStringLiteral("message")};
}

Run fullRun() {
  Run r{QStringLiteral("start"), QStringLiteral("k1")};
  r.item = QStringLiteral("item");
  r.path = QStringLiteral("a/b.js");
  // Stored as -1, the signed 64-bit number with the same bits, and turned back into the unsigned
  // maximum on reading.
  r.seed = std::numeric_limits<uint64_t>::max();
  // Settings, store and args hold JSON as text, so their quotes are escaped in the stored line,
  // whereas place is an object and is nested directly.
  r.settings = QStringLiteral("{\"x\":1}");
  r.store = QStringLiteral("{}");
  r.place = QJsonObject{{"x", 1}};
  r.scene = true;
  r.fn = QStringLiteral("onTap");
  r.args = QStringLiteral("[1]");
  return r;
}

// Sets every kind's fields on one line, which shows that coding does not depend on k: a frame line
// keeps a chat, a run or a state if it has one.
Line fullLine() {
  Line l;
  l.k = QStringLiteral("frame");
  l.t = 1.5;
  l.s = kPast53;
  l.lp = true;
  l.src = std::map<QString, std::array<int64_t, 2>>{{QStringLiteral("cam"), {{2, kPast53}}}};
  l.clip = std::map<QString, double>{{QStringLiteral("/v/klip.mp4"), 4.25}};
  l.a = std::vector<float>{0.5f, 0.1f};
  // Negative as well as past 2^53, so both sign and exactness are checked.
  l.i = -kPast53;
  l.state = fullState();
  l.moment = QJsonObject{{"m", 1}};
  l.moments = QJsonObject{{"n", 2}};
  l.data = QJsonObject{{"d", true}};
  l.arrays = std::map<QString, int64_t>{{QStringLiteral("list"), kPast53}};
  l.show = fullShow();
  l.chat = std::vector<Chat>{fullChat(), plainChat()};
  l.gone = std::vector<QString>{QStringLiteral("5"), QStringLiteral("6")};
  l.cap = QJsonObject{{"text", "altyazı"}};
  l.run = fullRun();
  return l;
}

// Time and frame number are optional too, so a line can shrink to its kind alone.
Line plainLine() {
  Line l;
  l.k = QStringLiteral("frame");
  return l;
}

}  // namespace

TEST(TakeRecordBytes, EachRecordIsStoredAsBeforeAndReadsBack) {
  // The raw strings need the j delimiter because the app name ends in a parenthesis followed by a
  // quote, which would close a plain raw string. Keys are sorted at each level, and adjacent
  // pieces join with nothing between them, so a break may fall inside an array.
  expectStoredAs("manifest, every field", fullManifest(),
                 R"j({"app":"Pellavo 1 (2)","audio":[{"clockStart":100.5,"file":"audio/1.m4a","id":"mic",)j"
                 R"j("kind":"mic","name":"Mikrofon"}],"clockEnd":99.25,"clockStart":12.5,)j"
                 R"j("created":"2026-05-01T10:00:07Z","empty":true,"finished":true,"format":1,"fps":60,)j"
                 R"j("frames":9007199254740993,"live":true,"output":[3840,2160],)j"
                 R"j("program":{"encoderClockStart":10.5,"file":"program.mp4","firstPTS":0.25},"repaired":true,)j"
                 R"j("sources":[{"id":"cam","kind":"camera","name":"Kamera","segments":[{"codec":"hevc",)j"
                 R"j("colors":{"matrix":"bt709","range":"tv"},"dropped":3,"file":"sources/1.mov",)j"
                 R"j("frames":9007199254740993,"height":720,"start":9000,"width":1280}]}],"title":"Kayıt",)j"
                 R"j("wallStart":"2026-05-01T10:00:08Z"})j");
  // Plain values are written even at their defaults: live and finished as false, clockStart as 0.
  // Optional ones such as clockEnd, program, repaired and empty leave no key behind.
  expectStoredAs("manifest, optional fields unset", plainManifest(),
                 R"j({"app":"Pellavo 1 (2)","audio":[{"file":"audio/1.m4a","id":"mic","kind":"mic",)j"
                 R"j("name":"Mikrofon"}],"clockStart":0,"created":"2026-05-01T10:00:07Z","finished":false,)j"
                 R"j("format":1,"fps":30,"frames":0,"live":false,"output":[1920,1080],"sources":[{"id":"scr",)j"
                 R"j("kind":"screen","name":"Ekran","segments":[]}],"title":"",)j"
                 R"j("wallStart":"2026-05-01T10:00:07Z"})j");
  expectStoredAs("state, every field", fullState(),
                 R"j({"duration":0.75,"fade":true,"output":"720p","previous":{"name":"Önceki"},)j"
                 R"j("program":{"name":"Sahne"},"shaderP":[0.5,0.10000000149011612,0,1],"shaderSet":[2.25],)j"
                 R"j("shaderText":{"a":"b"},"takeStarted":3.5,"transitionID":"wipe"})j");
  // Lists are written even when untouched: shaderP has a fixed length and gives four zeros, while
  // shaderSet gives an empty array.
  expectStoredAs("state, optional fields unset", State{},
                 R"j({"duration":0,"fade":false,"output":"1080p","shaderP":[0,0,0,0],"shaderSet":[],)j"
                 R"j("takeStarted":0})j");
  expectStoredAs("show, every field", fullShow(),
                 R"j({"act":"a1","author":"ayşe","detail":"d","kind":"question","op":"act","page":"p1",)j"
                 R"j("platform":"kick","text":"Merhaba \"x\""})j");
  expectStoredAs("show, optional fields unset", Show{QStringLiteral("clear")},
                 R"j({"op":"clear"})j");
  expectStoredAs("chat, every field", fullChat(),
                 R"j({"at":4.5,"author":"ali","avatar":"https://a/b.png","color":"#ff0000","demo":true,)j"
                 R"j("detail":"₺50","handle":"@ali","id":"7","kind":"superChat","mod":true,"owner":true,)j"
                 R"j("platform":"twitch","text":"selam"})j");
  expectStoredAs("chat, optional fields unset", plainChat(),
                 R"j({"at":0,"author":"b","id":"8","kind":"message","platform":"youtube","text":"t"})j");
  expectStoredAs("run, every field", fullRun(),
                 R"j({"args":"[1]","fn":"onTap","item":"item","key":"k1","op":"start","path":"a/b.js",)j"
                 R"j("place":{"x":1},"scene":true,"seed":-1,"settings":"{\"x\":1}","store":"{}"})j");
  expectStoredAs("run, optional fields unset", TakeFormat::Run{QStringLiteral("stop"), QStringLiteral("k1")},
                 R"j({"key":"k1","op":"stop"})j");
  // Nested records must have the same bytes here as when stored alone above, so a change to Chat,
  // Run, Show or State shows up twice.
  expectStoredAs("line, every field", fullLine(),
                 R"j({"a":[0.5,0.10000000149011612],"arrays":{"list":9007199254740993},"cap":{"text":"altyazı"},)j"
                 R"j("chat":[{"at":4.5,"author":"ali","avatar":"https://a/b.png","color":"#ff0000","demo":true,)j"
                 R"j("detail":"₺50","handle":"@ali","id":"7","kind":"superChat","mod":true,"owner":true,)j"
                 R"j("platform":"twitch","text":"selam"},{"at":0,"author":"b","id":"8","kind":"message",)j"
                 R"j("platform":"youtube","text":"t"}],"clip":{"/v/klip.mp4":4.25},"data":{"d":true},"gone":["5",)j"
                 R"j("6"],"i":-9007199254740993,"k":"frame","lp":true,"moment":{"m":1},"moments":{"n":2},)j"
                 R"j("run":{"args":"[1]","fn":"onTap","item":"item","key":"k1","op":"start","path":"a/b.js",)j"
                 R"j("place":{"x":1},"scene":true,"seed":-1,"settings":"{\"x\":1}","store":"{}"},)j"
                 R"j("s":9007199254740993,"show":{"act":"a1","author":"ayşe","detail":"d","kind":"question",)j"
                 R"j("op":"act","page":"p1","platform":"kick","text":"Merhaba \"x\""},"src":{"cam":[2,)j"
                 R"j(9007199254740993]},"state":{"duration":0.75,"fade":true,"output":"720p",)j"
                 R"j("previous":{"name":"Önceki"},"program":{"name":"Sahne"},"shaderP":[0.5,0.10000000149011612,)j"
                 R"j(0,1],"shaderSet":[2.25],"shaderText":{"a":"b"},"takeStarted":3.5,"transitionID":"wipe"},)j"
                 R"j("t":1.5})j");
  expectStoredAs("line, optional fields unset", plainLine(),
                 R"j({"k":"frame"})j");
}

// The integers a line keeps are exact across the whole 64-bit range; one
// that is not a whole number or lies past that range spoils the line rather
// than reading as something else.
TEST(TakeRecordBytes, IntegersReadExactlyOrNotAtAll) {
  // 9007199254740993 read through a double would become 9007199254740992. The two ends of the
  // signed range are accepted, and one more than the upper end is refused, not clamped or wrapped.
  const std::vector<std::pair<const char*, std::optional<int64_t>>> cases{
      {R"({"k":"frame","s":9007199254740993})", kPast53},
      {R"({"k":"frame","s":-9223372036854775808})", std::numeric_limits<int64_t>::min()},
      {R"({"k":"frame","s":9223372036854775807})", std::numeric_limits<int64_t>::max()},
      {R"({"k":"frame","s":9223372036854775808})", std::nullopt},
      {R"({"k":"frame","s":1.5})", std::nullopt},
  };
  for (const auto& [json, s] : cases) {
    const auto value = decodeJson(QByteArray(json));
    // The out-of-range number and the fraction are still valid JSON; it is Line::fromJson that
    // turns them down.
    ASSERT_TRUE(value.ok()) << json;
    const auto line = Line::fromJson(*value);
    EXPECT_EQ(line.has_value(), s.has_value()) << json;
    if (line && s) EXPECT_EQ(line->s, s) << json;
  }
}

// A newer format is named as such before anything else is looked at: its
// other fields may be anything.
TEST(TakeRecordBytes, NewerFormatIsRefusedFirst) {
  // The object has no other key, so naming the format here proves it is checked before the
  // required fields.
  const auto newer = Manifest::fromJson(QJsonObject{{"format", 2}});
  ASSERT_FALSE(newer.ok());
  EXPECT_EQ(newer.failure().detail, QStringLiteral("format 2"));
  // With a supported format the same bare object fails on its missing fields and gets the general
  // message, which keeps a damaged manifest distinct from a newer one.
  const auto current = Manifest::fromJson(QJsonObject{{"format", 1}});
  ASSERT_FALSE(current.ok());
  EXPECT_EQ(current.failure().detail, QStringLiteral("manifest does not decode"));
}

}  // namespace pellavo::TakeFormat
