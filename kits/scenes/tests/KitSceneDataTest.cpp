// Data sources of kit scenes and the data tokens and paths of their texts.

#include "kits/scenes/tests/KitSceneTesting.h"

#include "engine/livedata/LiveSnapshot.h"
#include "engine/livedata/StreamDataPaths.h"

namespace pellavo {
namespace {

using namespace pellavo::testing;

// Checks the "data" list of a scene, and the {{path|format}} tokens and stream paths that its
// texts may use. The source tests build a scene around one or more entries and compare the
// findings, but also look at what the result keeps of a faulty entry. The token tests call
// KitSceneResult directly with a report, since the sources held in that result decide which keys a
// token may name. The last test holds two fixed lists of paths against the engine's own table.
Checked withData(const QByteArray& data, const QByteArray& layers = {}, const KitBinding& binding = plainBinding()) {
  return check(scene(layers, "\"data\": " + data), binding);
}

// The default address and the sample are both acceptable, so a test that varies the key gets no
// findings from the other fields. The key and address go into the JSON unescaped and must not
// contain quotes or backslashes.
QByteArray source(const QString& key, const QString& url = QStringLiteral("https://api.example.org/r.json")) {
  return QStringLiteral(R"({"key": "%1", "url": "%2", "sample": {"a": 1}})").arg(key, url).toUtf8();
}

const char* kKeyMessage = "lowercase letters, digits and _ (2 to 20 characters, starting with a letter); not \"yayin\"";

TEST(KitSceneData, Keys) {
  struct Case {
    const char* key;
    bool accepted;
  };
  // "u" is below the two-character minimum. Only the exact word yayin is reserved, so "yayin2"
  // passes.
  const Case cases[] = {{"usd", true},      {"u", false},       {"USD", false}, {"1usd", false},
                        {"usd-try", false}, {"yayin", false},   {"yayin2", true}, {"a_b_2", true}};
  for (const Case& t : cases) {
    const Checked c = withData("[" + source(t.key) + "]");
    // Comparing with the negated flag tests both directions: a bad key must give the message and a
    // good one must not.
    EXPECT_EQ(c.hasError("data[0].key", kKeyMessage), !t.accepted) << t.key << "\n" << c.summary();
    // A refused key does not remove its source, which is kept with the key as written. The
    // assertion stops the test before the index below could run past the end.
    ASSERT_EQ(c.result->sources.size(), 1u);
    EXPECT_EQ(c.result->sources[0].key, t.key);
  }
  const Checked noKey = withData(R"([{"url": "https://a.org/x", "sample": []}])");
  EXPECT_TRUE(noKey.hasError("data[0].key", "required")) << noKey.summary();
  // A missing key is reported twice at the same path, as required and as breaking the key rule.
  EXPECT_TRUE(noKey.hasError("data[0].key", kKeyMessage));

  const Checked twice = withData("[" + source("usd") + ", " + source("usd") + "]");
  EXPECT_TRUE(twice.hasError("data[1].key", "\"usd\" is used twice")) << twice.summary();
  // Only the second use is blamed; the first entry stays without a finding, and both sources are
  // kept.
  EXPECT_FALSE(twice.hasAt("data[0].key"));
  EXPECT_EQ(twice.result->sources.size(), 2u);
  EXPECT_TRUE(twice.result->features.contains("dataSources"));

  // Keys k0 to k6 are valid, so the one thing wrong is the count, one more than the limit of six.
  QByteArrayList seven;
  for (int i = 0; i < 7; ++i) seven << source(QStringLiteral("k%1").arg(i));
  const Checked tooMany = withData("[" + seven.join(", ") + "]");
  EXPECT_TRUE(tooMany.hasError("data", "too many items (7, at most 6)"));
  // A list over the limit is dropped as a whole instead of being cut to the first six.
  EXPECT_TRUE(tooMany.result->sources.empty());
}

TEST(KitSceneData, Addresses) {
  const QString address = "an https address that returns JSON, like \"https://api.frankfurter.app/latest?from=USD\"";
  const QString credential =
      "looks like it carries a key or token; everyone who installs the package would use (and see) it. Use an "
      "address that needs no key";
  struct Case {
    const char* url;
    bool accepted;
    bool warns;
  };
  // Besides plain http, the address rule refuses localhost, a user name before the host and a
  // scheme in capitals. A query name such as apikey or Token only adds a warning, whatever its
  // case, and the address itself remains accepted.
  const Case cases[] = {
      {"https://api.frankfurter.app/latest?from=USD", true, false},
      {"http://api.example.org/x", false, false},
      {"https://localhost/x", false, false},
      {"https://user@api.example.org/x", false, false},
      {"HTTPS://api.example.org/x", false, false},
      {"not an address", false, false},
      {"https://api.example.org/x?apikey=123", true, true},
      {"https://api.example.org/x?Token=abc", true, true},
  };
  for (const Case& t : cases) {
    const Checked c = withData("[" + source("usd", t.url) + "]");
    EXPECT_EQ(c.hasError("data[0].url", address), !t.accepted) << t.url << "\n" << c.summary();
    EXPECT_EQ(c.hasWarning("data[0].url", credential), t.warns) << t.url;
    // The address is kept exactly as written, even when it was refused.
    EXPECT_EQ(c.result->sources.at(0).url, t.url);
  }
}

TEST(KitSceneData, IntervalAndSample) {
  const Checked interval = withData(R"([{"key": "usd", "url": "https://a.org/x", "every": 10, "sample": {}}])");
  EXPECT_TRUE(interval.hasError("data[0].every", "must be between 30 and 86400 (is 10)"));
  // A value out of range gives the default of 300 seconds; 10 is not raised to the minimum of 30.
  EXPECT_DOUBLE_EQ(interval.result->sources.at(0).interval, 300);
  EXPECT_DOUBLE_EQ(withData(R"([{"key": "usd", "url": "https://a.org/x", "every": 60, "sample": {}}])").result->sources.at(0).interval,
                   60);

  const Checked number = withData(R"([{"key": "usd", "url": "https://a.org/x", "sample": 5}])");
  EXPECT_TRUE(number.hasError("data[0].sample", "a small example of the JSON the address returns (an object or a list)"));
  const Checked none = withData(R"([{"key": "usd", "url": "https://a.org/x"}])");
  // Leaving the sample out is only a warning, whereas a sample of the wrong kind, like the 5
  // above, is an error.
  EXPECT_TRUE(none.hasWarning("data[0].sample",
                              "without a sample the preview shows \"—\" for this source and the validator cannot "
                              "measure the text; add a small example of the JSON the address returns"));
  const Checked stranger = withData(R"([{"key": "usd", "url": "https://a.org/x", "sample": [], "headers": {}}])");
  EXPECT_TRUE(stranger.hasError("data[0].headers", "unknown field. Fields allowed here: every, key, sample, url"));
  // An explicit null is reported at its path but leaves the report valid, so it is treated more
  // mildly than a number.
  const Checked nullSample = withData(R"([{"key": "usd", "url": "https://a.org/x", "sample": null}])");
  EXPECT_TRUE(nullSample.hasAt("data[0].sample"));
  EXPECT_TRUE(nullSample.report->isValid()) << nullSample.summary();
}

TEST(KitSceneData, SamplesGoWhereTheBindingSendsThem) {
  const QByteArray data = R"([{"key": "usd", "url": "https://a.org/x", "sample": {"rates": {"TRY": 41.2}}}])";
  // Must outlive the binding, whose callback keeps a reference to it.
  LiveSnapshot live;
  KitBinding binding = plainBinding();
  binding.checks.samples = [&live](const DataValues& values) { live.merge(values); };
  (void)withData(data, {}, binding);
  // The values arrive under the source's key, so rates.TRY of the source usd is read as
  // usd.rates.TRY.
  EXPECT_EQ(live.number("usd.rates.TRY"), 41.2);
}

TEST(KitSceneDataPaths, TokensOfTexts) {
  const QString notBuiltIn = "\"%1\" is not built in: it only works if the user has their own data source with that "
                             "key. A package that others install should use built-in paths.";
  const QString notYayin = "\"%1\" is not a built-in data path; it will show \"—\". See get_guide topic \"data\".";
  const QString empty = "has an empty data path";
  const QString unclosed = "has \"{{\" without a closing \"}}\"";
  const QString format =
      "unknown format \"%1\" in {{…}}. Formats: tam, 2, kisa, yuzde, buyuk, kucuk, tarih, tarihsaat, once.";
  struct Finding {
    KitIssue::Level level;
    QString message;
  };
  using L = KitIssue::Level;
  struct Case {
    const char* text;
    // Listed in the order the checker reports them, because they are compared by position.
    std::vector<Finding> findings;
  };
  // The format is everything after the first bar, so "tam|x" is one unknown format, while an empty
  // or blank format is accepted. A path that is empty or blank is an error even if a format
  // follows. An unclosed token does not hide what came before it: "{{a}} {{b" reports the key a
  // first and then the missing braces.
  const std::vector<Case> cases = {
      {"Toplam {{yayin.izleyici.toplam|kisa}} izleyici", {}},
      {"{{yayin.izleyici}}", {{L::warning, notYayin.arg("yayin.izleyici")}}},
      {"{{yayin.konuk.2.ad}}", {{L::warning, notYayin.arg("yayin.konuk.2.ad")}}},
      {"{{usd.rates.TRY|2}}", {}},
      {"{{eur.rate}}", {{L::warning, notBuiltIn.arg("eur.rate")}}},
      {"{{}}", {{L::error, empty}}},
      {"{{ | tam }}", {{L::error, empty}}},
      {"{{yayin.baslik|bold}}", {{L::warning, format.arg("bold")}}},
      {"{{yayin.baslik|}}", {}},
      {"{{yayin.baslik| }}", {}},
      {"{{yayin.baslik|tam|x}}", {{L::warning, format.arg("tam|x")}}},
      {"Hello {{yayin.baslik", {{L::error, unclosed}}},
      {"{{a}} {{b", {{L::warning, notBuiltIn.arg("a")}, {L::error, unclosed}}},
      {"düz metin", {}},
  };
  for (const Case& t : cases) {
    auto report = std::make_shared<KitReport>();
    KitSceneResult result;
    // This source is what lets usd.rates.TRY pass while eur.rate draws the warning about a key
    // that is not built in.
    result.sources.push_back(DataSource{.key = "usd"});
    result.checkDataTokens(QString::fromUtf8(t.text), "layers[0].text", *report);
    // Equal sizes make the indexing below valid and also rule out extra findings.
    ASSERT_EQ(report->issues.size(), t.findings.size()) << t.text << "\n" << report->summary().toStdString();
    for (size_t i = 0; i < t.findings.size(); ++i) {
      EXPECT_EQ(report->issues[i].level, t.findings[i].level) << t.text;
      EXPECT_EQ(report->issues[i].message, t.findings[i].message) << t.text;
      EXPECT_EQ(report->issues[i].path, "layers[0].text");
    }
    // The feature depends on the opening braces alone, so even an empty or unclosed token switches
    // it on.
    EXPECT_EQ(result.features.contains("liveData"), QString::fromUtf8(t.text).contains("{{")) << t.text;
  }
}

// The same text is checked twice, with and without the usd source in its own scene. A source known
// from the first check must not carry over to the second.
TEST(KitSceneDataPaths, SceneSourcesCountOnlyInTheirScene) {
  const QByteArray text = QByteArray(R"({"type": "text", "text": "{{usd.rates.TRY|2}}", )") + kSmall + "}";
  const Checked own = check(scene(text, "\"data\": [" + source("usd") + "]"));
  EXPECT_FALSE(own.hasAt("layers[0].text")) << own.summary();
  const Checked other = check(scene(text));
  EXPECT_TRUE(other.hasAt("layers[0].text")) << other.summary();
}

// The stream paths a package may name, written down from the checker as it
// stood: the studio shows more of them (per platform, guest slots past the
// first) than a kit may rely on, and that line must not move.
const char* const kKitNamedPaths[] = {
    "yayin.izleyici.toplam", "yayin.izlenme.toplam", "yayin.takipci.twitch", "yayin.takipci.kick",
    "yayin.abone.youtube",   "yayin.abone.twitch",   "yayin.abone.kick",     "yayin.abone.toplam",
    "yayin.baslik",          "yayin.sure",           "yayin.canli",          "yayin.altyazi",
    "yayin.altyazi.ceviri",  "yayin.sohbet.yazar",   "yayin.sohbet.mesaj",   "yayin.son.takipci",
    "yayin.son.abone",       "yayin.konuk.1.ad",     "yayin.konuk.1.kullanici", "yayin.konuk.sayi"};
const char* const kStudioOnlyPaths[] = {
    "yayin.izleyici.youtube", "yayin.izleyici.twitch", "yayin.izleyici.kick", "yayin.izleyici.x",
    "yayin.izlenme.youtube",  "yayin.izlenme.twitch",  "yayin.izlenme.kick",  "yayin.izlenme.x",
    "yayin.konuk.2.ad",       "yayin.konuk.2.kullanici", "yayin.konuk.3.ad",  "yayin.konuk.3.kullanici",
    "yayin.konuk.4.ad",       "yayin.konuk.4.kullanici", "yayin.takipci.youtube", "yayin.abone.x",
    "yayin.yok",              "doviz.rates.EUR"};

// Starts from a result without sources, so a path under a key of the user's own, such as
// doviz.rates.EUR, is not accepted. A warning counts as a refusal just like an error.
bool acceptedPath(const QString& path) {
  KitReport report;
  KitSceneResult().checkDataPath(path, QStringLiteral("text"), report);
  return report.issues.empty();
}

TEST(KitSceneDataPaths, AcceptsExactlyTheStreamPathsAKitMayName) {
  for (const char* path : kKitNamedPaths) EXPECT_TRUE(acceptedPath(QString::fromLatin1(path))) << path;
  for (const char* path : kStudioOnlyPaths) EXPECT_FALSE(acceptedPath(QString::fromLatin1(path))) << path;
  int named = 0;
  // Every row of the engine's table must be accepted or refused as its flag says, which covers
  // paths that neither list above names.
  for (const StreamDataPath& row : streamDataPaths()) {
    EXPECT_EQ(acceptedPath(QString::fromLatin1(row.path)), row.kitMayName) << row.path;
    // Adds 1 for each row whose flag is true.
    named += row.kitMayName;
  }
  // Ties the table to the fixed list of 20 paths. A new row flagged for kits passes the loop above
  // but raises this count, and the test fails until the list is changed as well.
  EXPECT_EQ(named, int(std::size(kKitNamedPaths)));
}

}  // namespace
}  // namespace pellavo
