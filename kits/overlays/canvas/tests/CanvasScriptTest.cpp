/*
 * Checks what a script does apart from drawing: keeping errors with their lines, finding and
 * calling functions, and answering for language, pictures, fonts and rectangles. create gives back
 * a script even when its source or prelude fails, with the reason in lastError, so a non-null
 * result does not mean that the source ran. callIfDefined and loadImage are called with the
 * script's lock held; evalText takes that lock itself, so tests that use it do not hold it.
 */
#include "kits/overlays/canvas/tests/CanvasTestSupport.h"
#include "support/KitLanguage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pellavo;
using namespace pellavo::testing;

TEST(CanvasScript, SyntaxErrorIsKeptWithItsLine) {
  auto s = makeScript(QStringLiteral("function alert(e) {\n  return 1;\n"));
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->lastError);
  EXPECT_TRUE(s->lastError->startsWith(QStringLiteral("line 3: SyntaxError"))) << s->lastError->toStdString();
  EXPECT_FALSE(s->hasFunction(QStringLiteral("alert")));
}

TEST(CanvasScript, PreludeErrorKeepsTheSourceFromRunning) {
  CanvasScript::Setup setup;
  setup.source = QStringLiteral("var ran = true;");
  setup.extraPrelude = QStringLiteral("var ok = 1;\nnotDefined();");
  setup.logTag = QStringLiteral("deneme");
  auto s = CanvasScript::create(setup);
  ASSERT_TRUE(s);
  // The line is counted within the extra prelude, not from the start of everything that ran before
  // the source.
  EXPECT_EQ(s->lastError.value_or(QString()).left(7), QStringLiteral("line 2:"));
  // typeof gives undefined for an undeclared name instead of throwing, so evalText does not return
  // its error text here.
  EXPECT_EQ(evalText(*s, QStringLiteral("typeof ran")), QStringLiteral("undefined"));
}

// The error of b is dropped the first time because that of a is still waiting. takeError hands the
// error over and clears it, and only then can the next failure of b be recorded.
TEST(CanvasScript, FirstErrorIsKeptUntilTaken) {
  auto s = makeScript(QStringLiteral("function a() { throw new Error('first'); }\nfunction b() { null.x; }"));
  ASSERT_TRUE(s);
  ASSERT_FALSE(s->lastError);
  std::lock_guard guard(s->lock);
  EXPECT_EQ(s->callIfDefined(QStringLiteral("a"), {}), nullptr);
  EXPECT_EQ(s->callIfDefined(QStringLiteral("b"), {}), nullptr);
  EXPECT_EQ(s->takeError().value_or(QString()), QStringLiteral("line 1: Error: first"));
  EXPECT_FALSE(s->takeError());
  s->callIfDefined(QStringLiteral("b"), {});
  EXPECT_TRUE(s->takeError().value_or(QString()).startsWith(QStringLiteral("line 2: TypeError")));
}

// The limit is the 0.25 that makeScript sets by default. A stopped call gives nullptr and an
// error, just as a throw does, and the same script can be called again.
TEST(CanvasScript, EndlessLoopIsStoppedAndTheNextCallRuns) {
  auto s = makeScript(QStringLiteral("function spin() { for (;;) {} }\nfunction two(a) { return a * 2; }"));
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  EXPECT_EQ(s->callIfDefined(QStringLiteral("spin"), {}), nullptr);
  EXPECT_TRUE(s->takeError().value_or(QString()).contains(QStringLiteral("JavaScript execution terminated.")));
  JSValueRef r = s->callIfDefined(QStringLiteral("two"), {QVariant(21)});
  ASSERT_TRUE(r);
  EXPECT_EQ(JSValueToNumber(s->context(), r, nullptr), 42);
}

TEST(CanvasScript, CallsFindFunctionsAndPassPlainValues) {
  auto s = makeScript(QStringLiteral(
      "let hidden = function () {};\nfunction row(m, W, s) { return m.author + ':' + W + ':' + s.list.length + ':' + s.on; }"));
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->hasFunction(QStringLiteral("row")));
  // A top-level let adds no property to the global object, so a lookup among its properties alone
  // would miss this function.
  EXPECT_TRUE(s->hasFunction(QStringLiteral("hidden")));
  EXPECT_FALSE(s->hasFunction(QStringLiteral("frame")));
  EXPECT_FALSE(s->hasFunction(QStringLiteral("row()")));  // only names are asked about
  std::lock_guard guard(s->lock);
  // Maps arrive as objects and lists as arrays, so the list of two has length 2; 320.5 keeps its
  // fraction.
  JSValueRef r = s->callIfDefined(QStringLiteral("row"),
                                  {QVariant(QVariantMap{{"author", "ayşe"}}), QVariant(320.5),
                                   QVariant(QVariantMap{{"list", QVariantList{1, "a"}}, {"on", true}})});
  EXPECT_EQ(script::toQString(s->context(), r), QStringLiteral("ayşe:320.5:2:true"));
  // A name that is not defined also gives nullptr but sets no error, so lastError is what tells it
  // from a failed call.
  EXPECT_EQ(s->callIfDefined(QStringLiteral("frame"), {}), nullptr);
  EXPECT_FALSE(s->lastError);
}

TEST(CanvasScript, KnowsLanguageAndFonts) {
  setKitLanguage(QStringLiteral("tr"));
  auto s = makeScript(QString());
  ASSERT_TRUE(s);
  EXPECT_EQ(evalText(*s, QStringLiteral("K.lang")), QStringLiteral("tr"));
  EXPECT_EQ(evalText(*s, QStringLiteral("K.t('Merhaba', 'Hello')")), QStringLiteral("Merhaba"));
  // Whether these fonts are there depends on the machine, so the expected text follows the kit's
  // own answer.
  EXPECT_EQ(evalText(*s, QStringLiteral("K.inter")), interFamily() ? QStringLiteral("true") : QStringLiteral("false"));
  EXPECT_EQ(evalText(*s, QStringLiteral("K.roboto")), robotoAvailable() ? QStringLiteral("true") : QStringLiteral("false"));
  EXPECT_EQ(evalText(*s, QStringLiteral("K.lang = 'en'; K.t('Merhaba', 'Hello')")), QStringLiteral("Hello"));
}

// An address is permitted when it stands whole in a string of the source, in either kind of
// quotes. c.png is only put together at run time and the http form of a.png is not the one
// written, so both are refused and leave nothing in asked.
TEST(CanvasScript, PicturePermission) {
  QTemporaryDir dir;
  QImage red(4, 2, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const QString file = dir.path() + "/p.png";
  ASSERT_TRUE(red.save(file));
  const QString quoted = QStringLiteral("https://127.0.0.1:9/a.png");
  const QString single = QStringLiteral("https://127.0.0.1:9/b.png");
  auto s = makeScript(QStringLiteral("var a = \"%1\"; var b = '%2'; var built = 'https://' + '127.0.0.1:9/c.png';")
                          .arg(quoted, single),
                      {{QStringLiteral("p"), file}, {quoted, file}});
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  // A package name wins over an address of the same text.
  ASSERT_TRUE(s->loadImage(quoted, 96));
  EXPECT_EQ(s->loadImage(QStringLiteral("p"), 96)->size(), QSize(4, 2));
  EXPECT_TRUE(s->asked.isEmpty());
  EXPECT_FALSE(s->loadImage(single, 96));  // permitted, not fetched yet
  EXPECT_FALSE(s->loadImage(QStringLiteral("https://127.0.0.1:9/c.png"), 96));
  EXPECT_FALSE(s->loadImage(QStringLiteral("http://127.0.0.1:9/a.png"), 96));
  EXPECT_FALSE(s->loadImage(QStringLiteral("missing"), 96));
  EXPECT_EQ(s->asked, QStringList{single});
  s->allowed.insert(QStringLiteral("https://127.0.0.1:9/c.png"));
  s->loadImage(QStringLiteral("https://127.0.0.1:9/c.png"), 96);
  EXPECT_EQ(s->asked, (QStringList{single, QStringLiteral("https://127.0.0.1:9/c.png")}));
}

TEST(CanvasScript, PackageFontsAndRefusalsAreCached) {
  QTemporaryDir dir;
  const QString empty = dir.path() + "/empty.ttf";
  const QString wrongKind = dir.path() + "/font.woff";
  const QString big = dir.path() + "/big.ttf";
  QFile(empty).open(QIODevice::WriteOnly);
  {
    // Both files close at the end of this block, so their bytes are written out before
    // registration looks at them.
    QFile f(wrongKind);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    QFile g(big);
    g.open(QIODevice::WriteOnly);
    g.write(QByteArray(2 * 1024 * 1024 + 1, 'x'));
  }
  const QString real = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  for (const QString& path : {empty, wrongKind, big}) EXPECT_FALSE(registerPackageFont(path)) << path.toStdString();
  // Refusals are cached: a real font put in place of a refused file stays refused.
  QFile::remove(empty);
  // QFile::copy does not overwrite, so the refused file has to be removed first.
  QFile::copy(real, empty);
  EXPECT_FALSE(registerPackageFont(empty));
  if (QFile::exists(real)) {
    EXPECT_EQ(registerPackageFont(real).value_or(QString()), QStringLiteral("DejaVu Sans"));
    auto s = makeScript(QString(), {}, {{QStringLiteral("Baslik"), real}});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fontName(QStringLiteral("Baslik")).value_or(QString()), QStringLiteral("DejaVu Sans"));
  }
  auto s = makeScript(QString());
  EXPECT_FALSE(s->fontName(QString(65, 'a')));
  EXPECT_FALSE(s->fontName(QStringLiteral("Hiç Olmayan Yazı")));
  // The failed lookup is remembered as well, under the name that was asked for.
  EXPECT_TRUE(s->families.contains(QStringLiteral("Hiç Olmayan Yazı")));
  if (interFamily()) {
    EXPECT_EQ(s->fontName(*interFamily()).value_or(QString()), *interFamily());
  }
}

TEST(CanvasScript, JsRectReadsOnlyFiniteRectangles) {
  auto s = makeScript(QString());
  ASSERT_TRUE(s);
  std::lock_guard guard(s->lock);
  struct Case { const char* expr; bool ok; };
  const Case cases[] = {{"rect(1, 2, 3, 4)", true},          {"({x: 1, y: 2, width: 3, height: 4})", true},
                        {"({x: 1, width: 3})", false},        {"({x: '1', y: 2, width: 3, height: 4})", false},
                        {"({x: 1, y: 2, width: Infinity, height: 4})", false}, {"5", false}, {"null", false}};
  for (const Case& c : cases) {
    // The lock is already held, so the expression is evaluated directly and not through evalText.
    // The object cases need their parentheses, as a leading brace would start a block.
    JSValueRef v = s->vm()->evaluate(QString::fromLatin1(c.expr));
    EXPECT_EQ(jsRect(s->context(), v).has_value(), c.ok) << c.expr;
  }
  EXPECT_EQ(*jsRect(s->context(), s->vm()->evaluate(QStringLiteral("rect(1, 2, 3, 4)"))), QRectF(1, 2, 3, 4));
}
