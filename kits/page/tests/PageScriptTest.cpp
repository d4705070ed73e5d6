/*
 * Runs small page scripts through PageScript and checks what comes back: layouts with their
 * defaults and limits, list heights, the viewer's own message, optional drawings, the shared cache
 * and the quality check. The scripts come from pageScript(), where a test swaps the layout body or
 * appends code that adds or replaces functions. Most tests compile through made(), then call the
 * script directly and compare values, pixels or error texts. Scripts are cached for the whole
 * process, so equal sources give the same object across tests, and the cache test clears it before
 * counting.
 */
#include "kits/page/PageCheck.h"
#include "kits/page/PageScript.h"
#include "kits/page/tests/PageFixture.h"
#include "support/KitLanguage.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::pageScript;

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failure the
// result is null, so callers check it before they go on with more than one call.
std::shared_ptr<PageScript> made(const QString& source, const QHash<QString, QString>& images = {}) {
  auto script = PageScript::make(source, images);
  EXPECT_TRUE(script) << (script ? "" : script.failure().message.toStdString());
  return script ? *script : nullptr;
}

TEST(PageScript, LayoutsAreReadWithTheirDefaultsOrRefused) {
  const PageData data = pageSample().data;
  // A layout body over the fixture's rectangles, with one change.
  auto with = [](const QString& change) {
    // The change is JavaScript put between building L and returning it, so it can delete, replace
    // or add keys. This layout leaves out every optional rectangle, which the checks of the
    // defaults rely on.
    return QStringLiteral(R"(
      var W = 1920, H = 1080;
      var L = {size: {width: W, height: H}, player: rect(0, 0, 1280, 720), sub: rect(0, 800, 200, 48),
               list: rect(1300, 0, 600, 800), inputBar: rect(1300, 860, 600, 60), pill: rect(1310, 866, 420, 48),
               send: rect(1800, 866, 70, 48)};
    )") + change + QStringLiteral("\nreturn L;");
  };
  // `message` tells whether the script must report the fixed layout text; a result can be refused
  // without it.
  struct Case {
    const char* name;
    QString body;
    bool laidOut;
    bool message;
  };
  // The sizes probe both sides of each limit: widths 200 to 4096 and heights 100 to 8192 are
  // accepted, one less or one more is not. Rectangles treat their keys differently: a missing y or
  // an x given as text refuses the layout, while a height given as text is accepted.
  const Case cases[] = {
      {"the plain layout", with(""), true, false},
      {"no send", with("delete L.send;"), false, true},
      {"a number", QStringLiteral("return 7;"), false, false},
      {"a throw", QStringLiteral("throw new Error('nope');"), false, false},
      {"width 199", with("L.size.width = 199;"), false, true},
      {"width 4097", with("L.size.width = 4097;"), false, true},
      {"height 99", with("L.size.height = 99;"), false, true},
      {"height 8193", with("L.size.height = 8193;"), false, true},
      {"200 × 100", with("L.size = {width: 200, height: 100};"), true, false},
      {"4096 × 8192", with("L.size = {width: 4096, height: 8192};"), true, false},
      {"a rectangle without y", with("L.player = {x: 10, width: 20, height: 5};"), false, true},
      {"a rectangle whose x is text", with("L.player = {x: '10', y: 0, width: 20, height: 5};"), false, true},
      {"a height given as text", with("L.player = {x: 10, y: 0, width: 20, height: '5'};"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto script = made(pageScript(c.body));
    ASSERT_TRUE(script);
    (void)script->takeError();
    // The error was taken and dropped just before, so whatever is found afterwards comes from this
    // call and not from an earlier use of the shared script.
    const auto layout = script->layout(data, 0.5625);
    EXPECT_EQ(layout.has_value(), c.laidOut);
    const auto error = script->takeError();
    if (c.message) {
      EXPECT_EQ(error, std::optional(PageScript::layoutMessage()));
    } else if (!c.laidOut && QString(c.name) == "a number") {
      // An answer that is no object gives no layout and leaves no error behind. For a throw only
      // the missing layout is checked.
      EXPECT_FALSE(error);
    }
  }

  // The optional keys and what stands in for them.
  const auto plain = made(pageScript(with("")))->layout(data, 0.5625);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->like.isNull());
  EXPECT_TRUE(plain->seg.isNull());
  // An absent optional rectangle falls back to a related one: subDone to sub, chat to list, and
  // focusMeta to the whole page. like and seg have nothing to fall back to and stay null.
  EXPECT_EQ(plain->subDone, plain->sub);
  EXPECT_EQ(plain->chat, plain->list);
  EXPECT_EQ(plain->focusMeta, QRectF(0, 0, 1920, 1080));
  EXPECT_FALSE(plain->listTop);
  EXPECT_EQ(plain->playerRadius, 0);
  EXPECT_FALSE(plain->likeArea);
  const auto liked = made(pageScript(with("L.like = rect(300, 800, 100, 40); L.listTop = 1; L.playerRadius = '9';")))
                         ->layout(data, 0.5625);
  ASSERT_TRUE(liked);
  // seg covers like and dislike together; with no dislike it is just the like rectangle.
  EXPECT_EQ(liked->seg, liked->like);
  // Flags follow JavaScript truth, so the number 1 switches listTop on.
  EXPECT_TRUE(liked->listTop);
  EXPECT_EQ(liked->playerRadius, 0);  // only a number counts
  const auto both = made(pageScript(with("L.like = rect(300, 800, 100, 40); L.dislike = rect(400, 800, 60, 40);")))
                        ->layout(data, 0.5625);
  ASSERT_TRUE(both);
  // like spans x 300 to 400 and dislike 400 to 460, so together they start at 300 and are 160
  // wide.
  EXPECT_EQ(both->seg, QRectF(300, 800, 160, 40));
}

TEST(PageScript, ListHeightsMessagesAndRows) {
  const PageData data = pageSample().data;
  struct Case {
    const char* list;
    double height;
  };
  // The height is held between 1 and 20000: 0 becomes 1 and 50000 becomes 20000. A missing height,
  // or an answer that is no object at all, also counts as 1.
  for (const Case& c : {Case{"{height: 0, draw: function (c) {}}", 1}, Case{"{height: 50000, draw: function (c) {}}", 20000},
                        Case{"{draw: function (c) {}}", 1}, Case{"42", 1}, Case{"{height: 120, draw: function (c) {}}", 120}}) {
    // The extra code runs after the fixture's functions, so this assignment replaces the list()
    // declared there.
    const auto script = made(pageScript({}, QStringLiteral("list = function (rows, width) { return %1; };").arg(c.list)));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->list({PageWelcome{}}, 300, 1).height, c.height) << c.list;
  }
  // The fixture's list draws a green row for the welcome row.
  const auto script = made(pageScript());
  PageMessage first = pageSample().messages[0];
  // A remote avatar, to see that passing the row to list() makes its picture drawable.
  first.avatar = "https://example.com/a.png";
  const auto drawn = script->list({first, PageWelcome{}}, 300, 1);
  // Two rows of 40 points each.
  EXPECT_EQ(drawn.height, 80);
  ASSERT_TRUE(drawn.picture);
  // y 50 lies in the second row, which the fixture paints from 40 to 76.
  EXPECT_EQ(drawn.picture->pixelColor(10, 50), QColor(0, 255, 0));
  EXPECT_TRUE(script->allowed.contains("https://example.com/a.png"));

  // mine(): the page's own message, and what the script may change of it.
  EXPECT_EQ(script->mine(data, "selam", 2).author, data.viewer);
  // Returns the author only. The id, made from n, and the text must survive, and the other fields
  // keep their defaults.
  const auto mine = made(pageScript({}, QStringLiteral("function mine(d, text, n) { return {author: 'Ben'}; }")));
  const PageMessage m = mine->mine(data, "selam", 3);
  EXPECT_EQ(m.id, "sayfa-3");
  EXPECT_EQ(m.text, "selam");
  EXPECT_EQ(m.author, "Ben");
  EXPECT_FALSE(m.verified);
  EXPECT_FALSE(m.owner);
  EXPECT_TRUE(m.handle.isEmpty());
  const auto owner = made(pageScript({}, QStringLiteral("function mine(d, t, n) { return {verified: 1, owner: 'yes', handle: '@b'}; }")));
  const PageMessage o = owner->mine(data, "x", 0);
  // 1 and 'yes' are both true in JavaScript, and the flags are read that way.
  EXPECT_TRUE(o.verified);
  EXPECT_TRUE(o.owner);
  EXPECT_EQ(o.handle, "@b");
}

TEST(PageScript, OptionalPartsDrawOnlyWhenTheScriptAndTheLayoutHaveThem) {
  const PageData data = pageSample().data;
  const auto plain = made(pageScript());
  const auto layout = plain->layout(data, 0.5625);
  ASSERT_TRUE(layout);
  EXPECT_FALSE(plain->hasOverlay || plain->hasLike || plain->hasMine);
  // The fixture's layout does have a like rectangle, so here it is the missing function alone that
  // yields no picture.
  EXPECT_FALSE(plain->overlay(data, *layout, 1));
  EXPECT_FALSE(plain->like(data, *layout, PageLikeState{}, 1));

  const auto drawing = made(pageScript({}, QStringLiteral(R"(
    function overlay(c, d, L) { c.setFillColor([0, 0, 1]); c.fill(L.player); }
    function like(c, L, s, d) { c.setFillColor(s.liked ? [0, 1, 0] : [1, 0, 0]); c.fill(L.like); })")));
  const auto laid = drawing->layout(data, 0.5625);
  ASSERT_TRUE(laid);
  const auto overlay = drawing->overlay(data, *laid, 0.5);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->size(), QSize(640, 360));  // the player at half scale
  // The script paints in page coordinates, with the player at 40, 40, yet the picture starts at
  // the player's own corner.
  EXPECT_EQ(overlay->pixelColor(10, 10), QColor(0, 0, 255));
  PageLikeState liked;
  liked.liked = true;
  const auto like = drawing->like(data, *laid, liked, 1);
  ASSERT_TRUE(like);
  // The pair is only the like rectangle here, 120 × 48, so 30 on each side gives 180 × 108.
  EXPECT_EQ(like->size(), QSize(180, 108));  // the like pair grown by 30 on every side
  EXPECT_EQ(like->pixelColor(90, 54), QColor(0, 255, 0));
  // A point inside the 30-point margin, which the script didn't paint and which must stay
  // transparent.
  EXPECT_EQ(like->pixelColor(5, 5).alpha(), 0);

  // Without a like rectangle like() is never called.
  PageLayout bare = *laid;
  // Clears both rectangles on a copy, while the script still defines like(). The layout alone must
  // prevent the drawing.
  bare.like = bare.seg = QRectF();
  EXPECT_FALSE(drawing->like(data, bare, liked, 1));
}

TEST(PageScript, ScriptsAreSharedByKeyAndTheCacheEmptiesAtItsLimit) {
  // Scripts from earlier tests are still in the process-wide cache and would spoil the counts.
  PageScript::clearCache();
  const QString source = pageScript();
  const auto a = made(source, {{"logo.png", "/a/logo.png"}});
  const auto b = made(source, {{"logo.png", "/b/other.png"}});
  // The second caller gets the very object made with the first caller's paths. Only the image
  // names tell scripts apart, as the next check shows with logo2.png.
  EXPECT_EQ(a, b);  // the files are not part of the key
  EXPECT_NE(made(source, {{"logo2.png", "/a/logo.png"}}), a);
  const QString language = kitLanguage();
  const QString here = PageScript::cacheKey(source, {});
  // Picks a language other than the current one, so the keys must differ whichever the test began
  // with. It is put back at once because it applies beyond this test.
  setKitLanguage(language == "en" ? "tr" : "en");
  const QString other = PageScript::cacheKey(source, {});
  setKitLanguage(language);
  EXPECT_NE(here, other);

  PageScript::clearCache();
  // A trailing comment changes the source but not what the script does, which gives thirteen
  // separate keys.
  for (int i = 0; i < 13; ++i) made(source + QStringLiteral("\n// %1").arg(i));
  EXPECT_EQ(PageScript::cacheSize(), 13);
  made(source + QStringLiteral("\n// fourteenth"));
  // Going over the limit drops all thirteen entries, not just the oldest, and leaves the new one
  // alone. Scripts still held elsewhere live on through their shared pointers.
  EXPECT_EQ(PageScript::cacheSize(), 1);

  struct Failure {
    QString source;
    QString message;
  };
  // One character above the limit, a script lacking four functions, and a syntax error. For the
  // last only the leading dash is compared, since the engine words the rest.
  for (const Failure& f : {Failure{QString(400001, u' '), "- the script is 400001 characters; at most 400000"},
                           Failure{"function layout() {}", "- the script must define these functions: base, sub, list, "
                                                           "input (see get_guide(\"pages\"))"},
                           Failure{"function (", "- "}}) {
    // Calls make() directly, because made() would count the expected failure as a test failure.
    const auto script = PageScript::make(f.source, {});
    ASSERT_FALSE(script);
    EXPECT_TRUE(script.failure().message.startsWith(f.message)) << script.failure().message.toStdString();
  }
}

TEST(PageScript, TheQualityCheckFindsSizesRectanglesAndEmptyLists) {
  auto findings = [](const QString& body, const QString& extra = {}) {
    auto script = PageScript::make(pageScript(body, extra), {});
    EXPECT_TRUE(script) << (script ? "" : script.failure().message.toStdString());
    PageItem item;
    item.id = "kit:t/p";
    // The check draws through the item's drawer, so the script has to be set before it runs.
    if (script) item.drawer = *script;
    KitReport report;
    pageQualityCheck(item, report);
    QStringList out;
    for (const KitIssue& issue : report.issues) {
      // The drawing-time warnings measure this machine, which a loaded test
      // machine fails at random; they are not what these cases check.
      if (issue.message.startsWith(QLatin1String("base() takes ")) ||
          issue.message.startsWith(QLatin1String("the animated layers ")))
        continue;
      // The path is left out here, so the expected texts hold only the level and the message.
      out << (issue.level == KitIssue::Level::error ? QStringLiteral("error ") : QStringLiteral("warning ")) + issue.message;
    }
    return out;
  };
  // A wide page of w × h and a tall one of 1080 × 1920; `wide` and `tall`
  // change the one output.
  auto fixed = [](double w, double h, const QString& wide = {}, const QString& tall = {}) {
    // The aspect is height over width: 0.5625 for 16:9 takes the first branch, 1.7778 for 9:16 the
    // second. The last arg() fills %3 and %4 in one go, so the code put in for one can't be
    // changed by the other.
    return QStringLiteral(R"(
      var L;
      if (aspect < 1) {
        L = {size: {width: %1, height: %2}, player: rect(0, 0, 1280, 720), sub: rect(0, 800, 200, 48),
             list: rect(1300, 0, 600, 800), inputBar: rect(1300, 860, 600, 60), pill: rect(1310, 866, 420, 48),
             send: rect(1800, 866, 70, 48)};
        %3
      } else {
        L = {size: {width: 1080, height: 1920}, player: rect(0, 0, 1080, 608), sub: rect(0, 620, 200, 48),
             list: rect(0, 700, 1080, 900), inputBar: rect(0, 1620, 1080, 60), pill: rect(10, 1626, 900, 48),
             send: rect(920, 1626, 70, 48)};
        %4
      }
      return L;)").arg(w).arg(h).arg(wide, tall);
  };
  // The fixture lays out both outputs correctly.
  EXPECT_EQ(findings({}), QStringList{});
  const QString sizeError = "error layout(): size.height must be size.width × aspect so the page fills the frame (";
  // 1920 × 0.5625 is 1080; one point off is tolerated, two are reported.
  EXPECT_EQ(findings(fixed(1920, 1081)), QStringList{});
  EXPECT_EQ(findings(fixed(1920, 1082)), QStringList{sizeError + "16:9: got 1920 × 1082, aspect 0.5625)"});
  // Ignores the aspect and answers 1920 × 1080 for both outputs. The wide one fits, while the tall
  // one would need a height of about 3413. Only the first finding is compared, as others may
  // follow it.
  const QStringList both = findings(QStringLiteral(R"(
      return {size: {width: 1920, height: 1080}, player: rect(0, 0, 1280, 720), sub: rect(0, 800, 200, 48),
              list: rect(1300, 0, 600, 800), inputBar: rect(1300, 860, 600, 60), pill: rect(1310, 866, 420, 48),
              send: rect(1800, 866, 70, 48)};)"));
  ASSERT_FALSE(both.isEmpty());
  EXPECT_EQ(both[0], sizeError + "9:16: got 1920 × 1080, aspect 1.7778)");

  EXPECT_EQ(findings(fixed(1920, 1080, "L.send = rect(1851, 866, 70, 48);")), QStringList{});  // 1 point beyond
  // 1852 + 70 is 1922, two points past the page's right edge; the case above ends at 1921 and
  // passes.
  EXPECT_EQ(findings(fixed(1920, 1080, "L.send = rect(1852, 866, 70, 48);")),
            QStringList{"error layout().send (1852, 866, 70 × 48) is outside the page or empty in the 16:9 output (page "
                        "1920 × 1080)"});
  // Lies well inside the page, but a width of 1 already counts as empty.
  EXPECT_EQ(findings(fixed(1920, 1080, "L.send = rect(1800, 866, 1, 48);")),
            QStringList{"error layout().send (1800, 866, 1 × 48) is outside the page or empty in the 16:9 output (page "
                        "1920 × 1080)"});
  // 1012 + 70 is 1082, again two points too far, but in the tall output this is a warning and not
  // an error.
  EXPECT_EQ(findings(fixed(1920, 1080, "", "L.send = rect(1012, 1626, 70, 48);")),
            QStringList{"warning layout().send (1012, 1626, 70 × 48) is outside the page or empty in the 9:16 output "
                        "(page 1080 × 1920); in portrait the cursor would click off the picture"});
  // 1080 × 700 is not 16:9, yet the tall player's shape is not judged.
  EXPECT_EQ(findings(fixed(1920, 1080, "", "L.player = rect(0, 0, 1080, 700);")), QStringList{});  // wide only
  // A width of 1280 calls for a height of 720, so 740 is reported as a warning.
  EXPECT_EQ(findings(fixed(1920, 1080, "L.player = rect(0, 0, 1280, 740);")),
            QStringList{"warning layout().player is 1280 × 740; the stream is 16:9 and is stretched to fill it. Give the "
                        "player height = width × 9 / 16"});
  // Replaces list() with one whose height can't hold its rows. The same text is expected twice, so
  // the check must not merge equal findings.
  EXPECT_EQ(findings({}, "list = function (rows, width) { return {height: 5, draw: function (c) {}}; };"),
            (QStringList{"warning list() returned a height of 5 for 11 rows; the chat would be empty",
                         "warning list() returned a height of 5 for 11 rows; the chat would be empty"}));
  const QStringList thrown = findings(fixed(1920, 1080, "", "throw new Error('tall');"));
  // Exactly one finding: the wide output passes, and nothing more is reported for the tall one
  // once its layout has failed.
  ASSERT_EQ(thrown.size(), 1);
  EXPECT_TRUE(thrown[0].startsWith("error layout() for the 9:16 output failed: ")) << thrown[0].toStdString();
  // The script's own error text must reach the finding; the wording around it is left open.
  EXPECT_TRUE(thrown[0].contains("tall"));
}

}  // namespace
}  // namespace pellavo
