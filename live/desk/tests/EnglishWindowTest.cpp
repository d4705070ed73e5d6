// The go-live window in the English interface, with the desk's header pieces:
// every text it paints is read back through a recording paint engine and none
// may be a Turkish source text, carry Turkish letters or count one thing in
// the plural.

#include "live/desk/LiveDestinationsButton.h"
#include "live/desk/LiveHeaderStats.h"
#include "live/desk/LiveMeter.h"
#include "live/window/tests/WindowFixture.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QSet>

namespace pellavo {
namespace {

// A paint device that keeps the texts drawn on it and nothing else.
class TextCapture : public QPaintDevice {
 public:
  explicit TextCapture(QSize size) : size_(size) {}
  ~TextCapture() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }
  const QStringList& texts() const { return engine_.texts; }

 protected:
  // Describes a 96 dpi surface with a pixel ratio of 1. The millimetres follow from that in whole
  // numbers: 25.4 / 96 is 254 / 960, so a width of 960 gives 254 mm.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      // Qt reads this ratio as a fixed-point integer, so a ratio of 1 is the scale factor itself
      // and not 1.
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  struct Engine final : QPaintEngine {
    // Claiming all features keeps QPainter from replacing drawing calls with its own emulation, so
    // texts reach `drawTextItem` as texts.
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // QPainter gives up painting on a device whose engine does not begin, so this has to report
    // success although there is nothing to open.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The base class turns polygons and lines into each other without end (a scroll bar draws lines).
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    // One string may arrive in several items, for instance when its font changes partway, so an
    // entry can be a piece of a text.
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
  };
  // `paintEngine()` is const in Qt but hands out a pointer that can be written through, hence
  // mutable.
  mutable Engine engine_;
  QSize size_;
};

// The Turkish source texts whose English differs.
QSet<QString> turkishSources() {
  QSet<QString> keys;
  const QDir english(Paths::resourcesDir() + QStringLiteral("/en.lproj"));
  for (const QString& name : english.entryList({QStringLiteral("*.json")}, QDir::Files)) {
    const auto doc = readJsonFile(english.filePath(name));
    // A table that cannot be read is passed over silently; the test's check for a known key
    // catches a set left empty by that.
    if (!doc || !doc->isObject()) continue;
    const QJsonObject table = doc->toObject();
    // The key is the Turkish text and the value its English. A word that is the same in both is
    // left out, since painting it is right; a value that is not a plain string counts as
    // different.
    for (auto it = table.begin(); it != table.end(); ++it)
      if (!it.value().isString() || it.value().toString() != it.key()) keys.insert(it.key());
  }
  return keys;
}

// What is wrong with one painted text in the English interface, if anything.
QString fault(const QString& text, const QSet<QString>& sources) {
  static const QRegularExpression turkishLetters(QStringLiteral("[çğıİöşüÇĞÖŞÜ]"));
  // The number must be exactly 1: "1 viewers" is caught, while in "21 viewers" a digit stands
  // before the 1 and the text passes.
  static const QRegularExpression oneInPlural(QStringLiteral("(^|\\D)1 (platforms|destinations|viewers|frames|minutes|hours)\\b"));
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  // The table comes before the letters because a Turkish text can do without them: "CANLI" is made
  // of plain ASCII capitals and only this line finds it.
  if (sources.contains(t)) return QStringLiteral("a Turkish source text");
  if (t.contains(turkishLetters)) return QStringLiteral("Turkish letters");
  if (t.contains(oneInPlural)) return QStringLiteral("one thing counted in the plural");
  return {};
}

// Switches the running language for one scope. The destructor puts Turkish back even when a failed
// ASSERT leaves the test early, so later tests do not run in English.
struct EnglishInterface {
  EnglishInterface() { forTesting::setRunningLanguage(QStringLiteral("en")); }
  ~EnglishInterface() { forTesting::setRunningLanguage(QStringLiteral("tr")); }
};

TEST(EnglishGoLiveWindow, PaintsNoTurkishTextInAnyPhase) {
  EnglishInterface english;
  const QSet<QString> sources = turkishSources();
  // With an empty set the first check in `fault` could not find anything and the test would pass
  // for nothing.
  ASSERT_TRUE(sources.contains(QStringLiteral("CANLI")));

  struct Case {
    const char* name;
    std::function<void(test::WindowFixture&)> arrange;
  };
  const Case cases[] = {
      {"idle, nothing set up", [](test::WindowFixture&) {}},
      {"idle, a custom server ready",
       [](test::WindowFixture& f) { f.ready(Platform::custom, false); }},
      {"live, still connecting",
       [](test::WindowFixture& f) {
         f.ready(Platform::custom, false);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::custom);
         LiveStatus pending;
         // Translated here, inside the case, because the lambda runs while the interface is
         // English.
         pending.text = localized("Bağlanıyor…");
         f.status(Platform::custom, pending);
       }},
      {"live, on air without a measured rate",
       [](test::WindowFixture& f) {
         f.ready(Platform::custom, false);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::custom);
         f.status(Platform::custom, test::EngineFixture::ok(0));
       }},
      {"live, one destination on air",
       [](test::WindowFixture& f) {
         f.ready(Platform::custom, false);
         f.lc->broadcast().setPhase(LivePhase::live());
         f.onAir(Platform::custom);
         // The 1 in this status brings a count of one onto the window, which gives the check for
         // wrong plurals something to catch.
         f.status(Platform::custom, test::EngineFixture::ok(4500, 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fixture of its own, so no phase or status carries over. It and the meter
    // are declared before the view and so outlive the widgets that refer to them.
    test::WindowFixture f;
    c.arrange(f);
    LiveMeter meter;
    LiveCenterView::Parts parts = f.parts();
    LiveCenter& lc = *f.lc;
    parts.headerStats = [&lc, &meter](QWidget* parent) -> QWidget* { return new LiveHeaderStats(lc, meter, parent); };
    parts.destinationsButton = [&lc](std::function<void(std::optional<Platform>)> open, QWidget* parent) -> QWidget* {
      return new LiveDestinationsButton(lc, std::move(open), {}, parent);
    };
    auto view = f.window({}, parts, false);
    view->show();
    // Lets the layouts settle first, since the capture takes its size from the view.
    QApplication::processEvents();
    TextCapture capture(view->size());
    view->render(&capture);
    // Without this, a window that painted no text at all would pass the loop below.
    ASSERT_FALSE(capture.texts().isEmpty());
    for (const QString& text : capture.texts()) {
      const QString wrong = fault(text, sources);
      EXPECT_TRUE(wrong.isEmpty()) << '"' << text.toStdString() << "\": " << wrong.toStdString();
    }
    const QString all = capture.texts().join(QLatin1Char('|'));
    EXPECT_FALSE(all.contains(QStringLiteral("0.0 Mbit/s"))) << "no quality before a measured rate";
    // For the eye, when a folder is given.
    const QString folder = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
    if (folder.isEmpty()) continue;
    for (Appearance appearance : {Appearance::dark, Appearance::light}) {
      // The appearance is set on this window alone, and events are processed so that it is applied
      // before the picture is taken.
      setWindowAppearance(view.get(), appearance);
      QApplication::processEvents();
      // The case's place in the table numbers the file: the connecting case, third in the list,
      // gives canli-en-2-koyu.png and canli-en-2-acik.png.
      const QString name = QStringLiteral("canli-en-%1-%2.png")
                               .arg(&c - cases)
                               .arg(appearance == Appearance::dark ? QStringLiteral("koyu") : QStringLiteral("acik"));
      EXPECT_TRUE(gfx::writeWindowPng(view.get(), folder + QLatin1Char('/') + name).ok());
    }
  }
}

}  // namespace
}  // namespace pellavo
