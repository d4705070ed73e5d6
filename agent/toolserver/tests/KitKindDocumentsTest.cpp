// Every kit kind's row of the kit tools reads a document into the kind's own
// item and checks it through its documents' functions: a kind without them,
// or given another kind's reader or check, is found here.

#include "agent/toolserver/kinds/AlertTools.h"
#include "agent/toolserver/kinds/BackgroundTools.h"
#include "agent/toolserver/kinds/ChatTools.h"
#include "agent/toolserver/kinds/LensTools.h"
#include "agent/toolserver/kinds/LookTools.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/looks/KitLook.h"
#include "kits/moments/Moment.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "kits/overlays/chatlooks/ChatLook.h"
#include "kits/page/PageCheck.h"
#include "kits/page/PageItem.h"
#include "kits/previews/KitSheets.h"
#include "kits/transition/KitTransitionItem.h"
#include "kits/validation/KitReport.h"
#include "kits/testing/KitKindsForTests.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace pellavo {
namespace {

using Holds = std::function<bool(const KitKindItem&)>;

// Builds a predicate that is true when the item's as<T>() gives a non-null pointer. T is fixed
// inside the lambda, so cases whose item types differ still share the one Holds type and can sit
// in one table.
template <class T>
Holds holds() {
  return [](const KitKindItem& item) { return item.as<T>() != nullptr; };
}

// One row of the test table: a small valid document and what the kind's reader and check should
// make of it. asset and source are set together or are both null. An empty findings says that the
// check is expected to hand back an empty item, which is a different expectation from finding
// something of the wrong type.
struct Case {
  const char* kind;
  const char* document;
  const char* asset;   // the file the document names, none for a document that names none
  const char* source;  // its text
  Holds item;          // the kind's own item
  Holds findings;      // what its check gives back; none for a kind whose reading is its check

  // The documents of the kind's row of the kit tools; none for a kind without a row.
  KitKindDocument documents() const {
    // The table is built afresh for each call, and the row's functions are returned by value, so
    // what the caller holds does not depend on this local table.
    const KindToolRows rows = test::everyKindTools();
    const KindTools* row = kindTools(rows, QLatin1String(kind));
    return row ? row->document : KitKindDocument{};
  }
};

// At progress 0 the mix gives the first scene and at progress 1 the second, so the picture really
// changes over the transition's duration.
const char* const kMix =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
    "  return mix(FROM(uv), TO(uv), progress);\n}\n";
// The blend follows amount: 0 leaves the picture as it is and 1 paints it pure red. A lens that
// visibly changes the picture gives the quality check nothing to report.
const char* const kRed =
    "float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k) {\n"
    "  return mix(PIC(uv), float4(1, 0, 0, 1), amount);\n}\n";
// The fraction of distance times six minus time picks the blend between the base and accent
// colours. At the centre at time 0 it is 0, which gives pure base; from 0.8 upwards it is pure
// accent. As time grows the same value is found farther out, so the rings travel outwards.
const char* const kRings =
    "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n"
    "  return float4(mix(k.base, k.accent, smoothstep(0.2, 0.8, fract(length(uv - 0.5) * 6.0 - time))), 1.0);\n}\n";
// Every part of a page drawn as one grey box.
const char* const kPage =
    "function layout(d, aspect) { var W = 1920, H = Math.round(W * aspect); return {size: {width: W, height: H},"
    " player: rect(40, 40, 1280, 720), sub: rect(40, 800, 200, 48), like: rect(300, 800, 120, 48),"
    " list: rect(1360, 40, 520, 800), inputBar: rect(1360, 860, 520, 60), pill: rect(1370, 866, 420, 48),"
    " send: rect(1800, 866, 70, 48), joinedRow: true}; }\n"
    "function box(c, r) { c.setFillColor([0.3, 0.3, 0.3]); c.fill(r); }\n"
    "function base(c, d, L) { box(c, rect(0, 0, L.size.width, L.size.height)); }\n"
    "function sub(c, L, s, d) { box(c, L.sub); }\n"
    "function list(rows, width) { return {height: rows.length * 40, draw: function (c) {}}; }\n"
    "function input(c, L, s, d) { box(c, L.pill); }\n";
// message() adds one vote for each event and view() hands the count out as data while drawing no
// nodes, so the script has state to show without needing any layout.
const char* const kPoll =
    "var votes = 0;\nfunction start(s) { S.say(S.t('oy verin', 'vote')); }\n"
    "function message(e) { votes++; }\nfunction view(box) { return {nodes: [], data: {oy: votes}}; }\n";

// The table is a function-local static, built once and returned by reference.
// EachRowReadsAndChecksItsOwnKind tells cases apart by address, which works only because each call
// gives the same elements.
const std::vector<Case>& cases() {
  // The last two members name the type read and the type found. The moment and transition rows end
  // in nullptr, as their checks give nothing back. The item of an interaction is a pair, not a
  // bare InteractionItem, so the predicate must name the whole pair.
  static const std::vector<Case> all{
      {"moment",
       R"({"kit": 1, "type": "moment", "name": "Zoom", "duration": 2.5,
                     "tracks": {"zoom": [{"t": 0, "v": 1.4}, {"t": 2.5, "v": 1}]}})",
       nullptr, nullptr, holds<KitMomentResult>(), nullptr},
      {"transition",
       R"({"kit": 1, "type": "transition", "name": "Karışım", "duration": 0.8,
                         "shader": {"asset": "mix.metal"}})",
       "mix.metal", kMix, holds<KitTransitionItem>(), nullptr},
      {"look",
       R"({"kit": 1, "type": "look", "name": "Soluk", "grade": [{"op": "saturation", "amount": 1.1}]})",
       nullptr, nullptr, holds<KitLook::Parsed>(), holds<KitLookFindings>()},
      {"lens",
       R"({"kit": 1, "type": "lens", "name": "Kırmızı", "shader": {"asset": "red.metal"}})", "red.metal", kRed,
       holds<KitLensItem>(), holds<KitLensFindings>()},
      {"background",
       R"({"kit": 1, "type": "background", "name": "Halka", "shader": {"asset": "rings.metal"}})",
       "rings.metal", kRings, holds<KitBackgroundItem>(), holds<KitBackgroundFindings>()},
      {"page",
       R"({"kit": 1, "type": "page", "name": "Sayfa", "script": {"asset": "page.js"}})", "page.js", kPage,
       holds<PageItem>(), holds<PageCheckTimes>()},
      {"interaction",
       R"({"kit": 1, "type": "interaction", "name": "Anket", "script": {"asset": "poll.js"}})",
       "poll.js", kPoll,
       holds<std::pair<interaction::InteractionItem, QString>>(), holds<KitSheets::InteractionRun>()},
      {"chat",
       R"({"kit": 1, "type": "chat", "name": "Neon", "script": {"asset": "chat.js"}})", "chat.js",
       "function row(m, W, s) { return {height: 20, draw: function (c) {}}; }", holds<ChatLookItem>(),
       holds<KitChatFindings>()},
      {"alert",
       R"({"kit": 1, "type": "alert", "name": "Kart", "script": {"asset": "card.js"}})", "card.js",
       "function alert(e, W, H, s) { return {card: {width: 200, height: 60, draw: function (c) {"
       " c.setFillColor([0, 0, 0, 1]); c.fill(rect(0, 0, 200, 60)); }}}; }",
       holds<AlertItem>(), holds<KitAlertFindings>()},
  };
  return all;
}

// Gives each test a temporary folder laid out as a package, with an assets folder inside it. A
// test writes the files its document names with write() and then passes the lookup from assets()
// to the reader.
class KitKindDocuments : public ::testing::Test {
 protected:
  // The assets folder has to exist before write() runs, since opening a QFile creates the file but
  // not its parent folder. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(QDir().mkpath(folder_.filePath(QStringLiteral("assets"))));
  }
  // The assertion leaves only this helper, not the test that called it. The file is flushed and
  // closed when it goes out of scope on return, so a reader run afterwards finds the whole text.
  void write(const char* name, const char* text) {
    QFile file(folder_.filePath(QStringLiteral("assets/") + QLatin1String(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  // The lambda keeps its own copy of the folder's path instead of capturing the fixture, and
  // leaves the way from an asset's name to its file to the kit library.
  KitAssetLookup assets() const {
    const QString folder = folder_.path();
    return [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  }
  QTemporaryDir folder_;
};

// Guards the table itself: the tests below loop over cases(), so a kind without a case would
// otherwise go untested without any failure.
TEST_F(KitKindDocuments, EveryKindIsFilledAndTheCasesCoverTheTable) {
  QSet<QString> covered;
  for (const Case& c : cases()) covered.insert(QLatin1String(c.kind));
  for (const KitKind& kind : test::allKitKinds())
    EXPECT_TRUE(covered.contains(kind.id)) << kind.id.toStdString() << ": a kind of the table without a case here";
  // The loop above has shown that the table's kinds are all in the set, so equal sizes mean that
  // no case names a kind from outside the table.
  EXPECT_EQ(covered.size(), qsizetype(test::allKitKinds().size()));
  // A kind without a row gets a default KitKindDocument from documents(), so a missing row and a
  // row with only one of its two functions both fail here.
  for (const Case& c : cases()) {
    const KitKindDocument row = c.documents();
    EXPECT_TRUE(row.read && row.check) << c.kind;
  }
}

// Takes each case through the whole path: asset on disk, document read into an item, item checked,
// findings compared. The reader and the check get separate reports, so a failure shows which of
// the two refused the document.
TEST_F(KitKindDocuments, EachRowReadsAndChecksItsOwnKind) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.kind);
    // The moment and look documents name no file, so their asset is null and must not reach
    // write(), which builds a path from it.
    if (c.asset) write(c.asset, c.source);
    const KitKindDocument row = c.documents();
    const auto report = std::make_shared<KitReport>();
    const KitAssetLookup lookup = assets();
    const QJsonValue document = QJsonDocument::fromJson(c.document).object();
    ASSERT_TRUE(document.isObject());
    // The lookup is passed by pointer, so it is kept in a named local that outlives the read. The
    // identifier ends in the kind, which makes it differ from case to case.
    const KitKindItem item = row.read(document, QStringLiteral("kit:deneme/") + QLatin1String(c.kind), &lookup, report);
    ASSERT_TRUE(item) << report->summary().toStdString();
    EXPECT_TRUE(report->errors().empty()) << report->summary().toStdString();
    // Tries the item against the predicates of all cases, and only its own may accept it. For the
    // lens row, holds<KitLensItem> must be true and the other eight false, which catches a row
    // wired to another kind's reader.
    for (const Case& other : cases())
      EXPECT_EQ(other.item(item), &other == &c) << "the row read a " << other.kind;
    // The cost is handed, as the product hands one it measured, so a busy
    // machine's slow frame does not make the check refuse the item.
    KitCheckRequest request;
    request.frameCost = 1;
    KitReport checked;
    const KitKindItem found = row.check(item, request, checked);
    EXPECT_TRUE(checked.errors().empty()) << checked.summary().toStdString();
    // For moment and transition the findings predicate is empty, so the check must return an empty
    // item; for the other kinds it must return something.
    EXPECT_EQ(bool(found), bool(c.findings));
    // Calling an empty std::function throws std::bad_function_call, so the type of the findings is
    // tested only where a type is expected.
    if (c.findings) {
      EXPECT_TRUE(c.findings(found));
    }
  }
}

// The kinds that judge a frame's cost judge the one they are handed: the
// caller's measurement, not a second timing of their own.
TEST_F(KitKindDocuments, ACheckJudgesTheCostItIsHanded) {
  // These four are the kinds whose check reports a slow frame. Adding a name here needs a case in
  // cases() as well, because the search below dereferences its result at once.
  for (const char* kind : {"look", "lens", "background", "transition"}) {
    SCOPED_TRACE(kind);
    // The kinds are compared as text through QLatin1String; comparing the const char pointers
    // would depend on whether equal literals share an address.
    const Case& c = *std::find_if(cases().begin(), cases().end(),
                                  [kind](const Case& one) { return QLatin1String(one.kind) == QLatin1String(kind); });
    if (c.asset) write(c.asset, c.source);
    const KitAssetLookup lookup = assets();
    const auto report = std::make_shared<KitReport>();
    const KitKindDocument row = c.documents();
    const KitKindItem item = row.read(QJsonDocument::fromJson(c.document).object(), QStringLiteral("kit:deneme/k"),
                                      &lookup, report);
    ASSERT_TRUE(item) << report->summary().toStdString();
    // The item is read once and checked at both costs, so only the number handed over can explain
    // a difference between the two reports.
    for (const double cost : {1.0, 500.0}) {
      KitCheckRequest request;
      request.frameCost = cost;
      KitReport checked;
      (void)row.check(item, request, checked);
      // One comparison covers both directions: at 500 the sentence has to be there and at 1 it has
      // to be missing. A check that timed the frame itself would not arrive at exactly 500.
      EXPECT_EQ(checked.summary().contains(QStringLiteral("one 1080p frame takes 500 ms")), cost == 500)
          << checked.summary().toStdString();
      EXPECT_FALSE(checked.summary().contains(QStringLiteral("one 1080p frame takes 1 ms")))
          << "a cheap frame is not reported";
    }
  }
}

// A check draws the stand-ins with the previews its request hands it: their
// tracker finds the lens's face, their sample chat and cost time the chat look.
TEST_F(KitKindDocuments, ChecksDrawWithThePreviewsTheyAreHanded) {
  // The stubs return values that are easy to recognise, a face flag of 1 and a cost of 7, so
  // finding those in the results proves that the check used the previews in its request.
  KitPreviews previews;
  int tracked = 0;
  // The stub counts its calls through a reference to tracked, so both must stay in the same scope
  // for as long as previews is used.
  previews.services.lensTrack = [&](const PixelBufferRef&, const LensTrack::Wants&, const std::vector<KitMore::Point>&) {
    ++tracked;
    LensTrack::Result result;
    result.more.faceOn = 1;
    return result;
  };
  // A single default message is enough: the chat look is timed only when there is a sample to
  // draw, and the cost itself comes from the stub below.
  previews.services.chatSamples = [] { return QList<ChatMessage>{ChatMessage{}}; };
  previews.services.busyChatCost = [](const ChatLookItem&) { return 7.0; };
  KitCheckRequest handed;
  handed.previews = &previews;
  // Reads the kind's document and runs its check with the given request, returning what was found.
  // It writes the asset without testing for null, so it suits only kinds whose case names a file,
  // such as the two used here.
  auto check = [&](const char* kind, const KitCheckRequest& request) {
    const Case& c = *std::find_if(cases().begin(), cases().end(),
                                  [kind](const Case& one) { return QLatin1String(one.kind) == QLatin1String(kind); });
    write(c.asset, c.source);
    const KitAssetLookup lookup = assets();
    const auto report = std::make_shared<KitReport>();
    const KitKindDocument row = c.documents();
    const KitKindItem item = row.read(QJsonDocument::fromJson(c.document).object(), QStringLiteral("kit:deneme/k"),
                                      &lookup, report);
    KitReport checked;
    return row.check(item, request, checked);
  };
  // The tracking state is static in KitPreview and outlives a test. Clearing it first makes the
  // count below start from a fresh track, and clearing it at the end keeps the stub's face from
  // reaching later tests.
  KitPreview::resetTrackingForTesting();
  EXPECT_EQ(check("lens", handed).as<KitLensFindings>()->input.result.more.faceOn, 1);
  // One check of the lens asks the tracker exactly once, however many frames it draws from the
  // result.
  EXPECT_EQ(tracked, 1);
  EXPECT_EQ(check("chat", handed).as<KitChatFindings>()->busyCost, 7);
  // A default request carries no previews pointer, so the busy cost stays at 0 even though the
  // earlier call with the same document gave 7.
  EXPECT_EQ(check("chat", {}).as<KitChatFindings>()->busyCost, 0) << "no previews: no sample chat to time";
  KitPreview::resetTrackingForTesting();
}

// What is not a document of the kind is reported, whether or not a reader
// still gives back what it could read.
TEST_F(KitKindDocuments, WhatIsNotADocumentIsReported) {
  // No asset is written in this test, as neither document below names one.
  const KitAssetLookup lookup = assets();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.kind);
    // The number 42 is not an object at all. The second document is an object with the right
    // version and type but has no name and none of the kind's own members, so the reader must go
    // past the header to refuse it.
    for (const QJsonValue& document : {QJsonValue(42), QJsonValue(QJsonObject{{"kit", 1}, {"type", c.kind}})}) {
      const auto report = std::make_shared<KitReport>();
      const KitKindItem item = c.documents().read(document, QStringLiteral("kit:deneme/bos"), &lookup, report);
      EXPECT_FALSE(report->errors().empty());
      EXPECT_FALSE(report->isValid());
    }
  }
}

}  // namespace
}  // namespace pellavo
