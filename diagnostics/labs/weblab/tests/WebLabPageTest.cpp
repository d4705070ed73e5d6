// The page host in a real web engine on a private X server: a page served
// from the "kit" scheme, its messages, and pictures of it.

#include "diagnostics/labs/weblab/FrameMarker.h"
#include "diagnostics/labs/weblab/KitScheme.h"
#include "diagnostics/labs/weblab/PageMessages.h"
#include "diagnostics/labs/weblab/WebLayerLab.h"
#include "test/support/WaitUntil.h"

#include <QGuiApplication>
#include <QImage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

using namespace pellavo::WebLayerLab;
using pellavo::CommandLine;
using pellavo::test::waitUntil;

namespace {

// The scheme and the engine's flags go in before the test main makes the
// application object.
const bool prepared = [] {
  prepareWebEngine(false);
  return true;
}();

struct Hosted {
  explicit Hosted(const QString& folder) : host(std::make_unique<PageHost>(folder)) {
    view.reset(host->makeView([this](const QJsonValue& body) { frames.receive(body); }));
    // As in the lab's window: where the page is clear, so is the picture.
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->move(0, 0);
    view->show();
  }
  ~Hosted() {
    view.reset();
    host.reset();
  }
  Frames frames;
  std::unique_ptr<PageHost> host;
  std::unique_ptr<QWebEngineView> view;
};

}  // namespace

TEST(WebLabPage, LoadsFromTheKitSchemeHandsOnItsMessagesAndGivesAPicture) {
  ASSERT_TRUE(prepared);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  Hosted page(QString(WEBLAB_FIXTURES) + "/messages");
  ASSERT_TRUE(waitUntil([&] { return page.frames.count >= 1; }));
  EXPECT_TRUE(page.frames.ready);
  EXPECT_EQ(page.frames.count, 1);  // not the other handler's, the plain console line's or the text number's
  EXPECT_EQ(page.frames.times.value(7), 1234.5);
  // The page's blue ground, drawn: a picture of the view is not empty.
  QImage picture;
  EXPECT_TRUE(waitUntil([&] {
    picture = page.view->grab().toImage();
    return !picture.isNull() && picture.pixelColor(600, 400) == QColor(10, 132, 255);
  })) << (picture.isNull() ? "null" : picture.pixelColor(600, 400).name().toStdString());
}

TEST(WebLabPage, FixturePageDrawsTheFrameItPosts) {
  Hosted page(QString(WEBLAB_FIXTURES) + "/page");
  ASSERT_TRUE(waitUntil([&] { return page.frames.ready && page.frames.count >= 5; }));
  // A picture's marker names a frame the page has posted, and the page
  // leaves the top right corner clear. The page's word for that frame may
  // still be on its way when the picture is read: it is waited for without
  // reading more pictures, since on a loaded machine every picture read
  // lets the page's messages fall further behind the frames it draws.
  std::optional<MarkerReading> reading;
  ASSERT_TRUE(waitUntil([&] {
    reading = readSnapshotMarker(page.view->grab().toImage());
    return reading && reading->number > 0;
  }));
  EXPECT_TRUE(waitUntil([&] { return page.frames.times.contains(reading->number); })) << reading->number;
  EXPECT_TRUE(reading->transparent);
}

TEST(WebLabPage, RefusesFilesOutsideTheFolderAndOtherSchemes) {
  // The fixture folder's parent holds this test's own sources: a page may not read them.
  Hosted page(QString(WEBLAB_FIXTURES) + "/page");
  ASSERT_TRUE(waitUntil([&] { return page.frames.ready; }));
  page.view->page()->runJavaScript(
      "Promise.all(['../WebLabTest.cpp', '/%2e%2e/WebLabTest.cpp', 'file:///etc/hostname', 'js/frames.js'].map("
      "  u => new Promise(done => { const r = new XMLHttpRequest(); r.open('GET', u);"
      "    r.onload = () => done(r.status === 200 && r.responseText.length > 0 ? 'ok' : 'no');"
      "    r.onerror = () => done('no'); try { r.send(); } catch (e) { done('no'); } })))"
      ".then(a => { window.__r = a.join(','); });");
  // Answers can come after the test, when the page goes: they write to a
  // state of their own, not to this frame.
  struct Answer {
    QString text;
    bool asked = false;
  };
  auto answer = std::make_shared<Answer>();
  EXPECT_TRUE(waitUntil([&] {
    if (!answer->asked) {
      answer->asked = true;
      page.view->page()->runJavaScript("window.__r || ''", [answer](const QVariant& v) {
        answer->text = v.toString();
        answer->asked = false;
      });
    }
    return !answer->text.isEmpty();
  }));
  EXPECT_EQ(answer->text.toStdString(), "no,no,no,ok");
}

TEST(WebLabArguments, TheFirstFlagWithTwoArgumentsCountsAndHoldsReadTheLastNumber) {
  struct Case {
    QStringList arguments;
    const char* first;  // null: the studio starts as usual
    const char* second;
  };
  const Case cases[] = {
      {{"--weblab", "page"}, nullptr, nullptr},
      {{"--weblab"}, nullptr, nullptr},
      {{"-app.language", "tr"}, nullptr, nullptr},
      {{"--weblab", "page", "out"}, "page", "out"},
      {{"x", "--weblab", "dump", "f.json", "--weblab", "hold", "copy"}, "dump", "f.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto found = LabArguments::find(c.arguments);
    ASSERT_EQ(found.has_value(), c.first != nullptr);
    if (!found) continue;
    EXPECT_EQ(found->first, c.first);
    EXPECT_EQ(found->second, c.second);
  }
  EXPECT_EQ(holdSeconds({"--weblab", "hold", "native"}), 25);
  EXPECT_EQ(holdSeconds({"--weblab", "hold", "copy", "8"}), 8);
  EXPECT_EQ(holdSeconds({"--weblab", "hold", "webkit", "page", "12.5"}), 12.5);
  EXPECT_EQ(holdSeconds({"--weblab", "hold", "webkit", "page", "inf"}), 25);
  EXPECT_FALSE(webLayerLab(CommandLine({"--weblab", "page"})).has_value());
}
