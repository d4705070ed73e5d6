/*
 * Compares what VisualTrack::describe says about hand-built tracks with the exact strings wanted,
 * so no video is decoded. cases() fills a table of tracks, spans and wanted strings from the small
 * frame helpers, and the one test walks it. What a span says depends on the spans before it, so
 * the order of spans within a case is part of the case.
 */
#include "vision/visualtrack/VisualTrack.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Frame = VisualTrack::Frame;
using Span = VisualTrack::Span;

enum class Kind { screen, screenWithFace, camera, group, empty };

// Camera and group frames leave screen at its default, so their layout comes from the faces alone;
// an empty frame sets neither.
Frame frame(double t, Kind kind, std::optional<double> change = std::nullopt) {
  Frame f;
  f.t = t;
  f.change = change;
  switch (kind) {
    case Kind::screen: f.screen = 0.6; break;
    case Kind::screenWithFace:
      f.screen = 0.6;
      f.faces = {{0.85, 0.8, 0.05, 0.08}};
      break;
    case Kind::camera: f.faces = {{0.4, 0.2, 0.2, 0.3}}; break;
    case Kind::group: f.faces = {{0.1, 0.2, 0.2, 0.3}, {0.6, 0.2, 0.15, 0.25}}; break;
    case Kind::empty: break;
  }
  return f;
}

// Frames at whole seconds from..to (both included).
void add(VisualTrack& track, int from, int to, Kind kind, std::optional<double> change = std::nullopt) {
  for (int t = from; t <= to; ++t) track.frames.push_back(frame(t, kind, change));
}

// Works on a copy, so the caller has to store the result; the fields that set the layout stay as
// they were.
Frame holding(Frame f) {
  f.objects = {{0.1, 0.6, 0.25, 0.25}};
  f.hands = {{0.2, 0.7}};
  return f;
}

// want holds one string per span, in the same order; an empty string means the span has nothing
// new to say.
struct Case {
  const char* name;
  VisualTrack track;
  std::vector<Span> spans;
  QStringList want;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  {
    Case c{"a layout is said when it changes, not again for the next span of it", {}, {}, {}};
    add(c.track, 0, 7, Kind::camera);
    add(c.track, 8, 11, Kind::screen);
    add(c.track, 12, 15, Kind::camera);
    c.spans = {{0, 3}, {4, 7}, {8, 11}, {12, 15}};
    // Span {4, 7} is still camera and stays silent; {12, 15} names it again because the screen
    // came between.
    c.want = {"⟦kamera: yüz⟧", "", "⟦ekran⟧", "⟦kamera: yüz⟧"};
    all.push_back(std::move(c));
  }
  {
    Case c{"an empty picture keeps the layout before it", {}, {}, {}};
    add(c.track, 0, 1, Kind::camera);
    add(c.track, 2, 5, Kind::empty);
    add(c.track, 6, 7, Kind::camera);
    c.spans = {{0, 1}, {2, 5}, {6, 7}};
    c.want = {"⟦kamera: yüz⟧", "", ""};
    all.push_back(std::move(c));
  }
  {
    Case c{"a tie keeps the previous layout, else screen goes first", {}, {}, {}};
    add(c.track, 0, 1, Kind::camera);
    add(c.track, 2, 3, Kind::screen);
    add(c.track, 4, 5, Kind::camera);
    c.spans = {{0, 1}, {2, 5}};
    c.want = {"⟦kamera: yüz⟧", ""};
    all.push_back(c);
    // The same track without the span before it: {2, 5} holds two screen and two camera frames.
    // After {0, 1} the tie stayed with camera; alone, it goes to screen, and the camera frames'
    // face is added to it.
    c.spans = {{2, 5}};
    c.want = {"⟦ekran · yüz köşede⟧"};
    all.push_back(std::move(c));
  }
  {
    Case c{"a face on a screen recording, and the most faces of a group", {}, {}, {}};
    add(c.track, 0, 2, Kind::screenWithFace);
    add(c.track, 3, 4, Kind::group);
    c.track.frames.push_back(frame(5, Kind::group));
    c.track.frames.back().faces.push_back({0.8, 0.3, 0.1, 0.15});
    c.spans = {{0, 2}, {3, 5}};
    // The frames of {3, 5} show 2, 2 and 3 faces, and the highest count is the one named.
    c.want = {"⟦ekran · yüz köşede⟧", "⟦kamera: 3 kişi⟧"};
    all.push_back(std::move(c));
  }
  {
    Case c{"frames half a second beyond the span count", {}, {}, {}};
    c.track.frames = {frame(0.5, Kind::camera), frame(2.5, Kind::screen), frame(3.5, Kind::screen)};
    // {1, 2} sees one camera and one screen frame: a tie that screen wins,
    // with the camera frame's face in the corner of it.
    c.spans = {{1, 2}, {1.1, 1.9}};
    // {1.1, 1.9} reaches from 0.6 to 2.4, just missing the frames at 0.5 and 2.5, so it has
    // nothing to describe.
    c.want = {"⟦ekran · yüz köşede⟧", ""};
    all.push_back(std::move(c));
  }
  {
    Case c{"a cut just after the start is not the span's own, one at its end is", {}, {}, {}};
    add(c.track, 0, 20, Kind::empty);
    const double start = 4;
    c.track.cuts = {start + 0.3, 9, 14.5};
    c.spans = {{start, 8}, {8, 9}, {9, 14}, {14, 15}};
    // The cut at 4.3 is 0.3 s into {4, 8} and is left out, while 14.5 is 0.5 s into {14, 15} and
    // counts. The cut at 9 belongs to {8, 9}, which ends there, and not to {9, 14}.
    c.want = {"", "⟦sahne değişti⟧", "", "⟦sahne değişti⟧"};
    all.push_back(std::move(c));
  }
  {
    Case c{"a held object needs two frames showing it", {}, {}, {}};
    add(c.track, 0, 5, Kind::empty);
    c.track.frames[1] = holding(c.track.frames[1]);
    c.track.frames[4] = holding(c.track.frames[4]);
    c.track.frames[5] = holding(c.track.frames[5]);
    // {0, 2} has only the frame at 1 with an object in hand; {4, 5} has both of its frames.
    c.spans = {{0, 2}, {4, 5}};
    c.want = {"", "⟦nesne gösteriyor⟧"};
    all.push_back(std::move(c));
  }
  {
    Case c{"text is said once: new lines only, two at most, shortened and quoted", {}, {}, {}};
    add(c.track, 0, 30, Kind::empty);
    const QString fifty(50, QLatin1Char('a'));
    const QString longer = QStringLiteral("Ç") + QString(50, QLatin1Char('b'));
    c.track.texts = {{3, {"Yıllık \"Toplantı\"", "Gündem", "Üçüncü satır"}},
                     {12, {"Gündem", fifty, longer}},
                     {20, {"Gündem"}},
                     {28, {"Gündem"}}};
    c.spans = {{0, 2}, {4, 6}, {11, 13}, {16, 18}, {19, 21}, {27, 29}};
    // The reading at 3 is said by {0, 2} although it lies a second past its end, and its third
    // line is not made up for in {4, 6}. At 12 "Gündem" is already said, which leaves room for
    // both long lines: 50 characters stay whole, 51 become 49 and an ellipsis.
    c.want = {"⟦yazı: \"Yıllık 'Toplantı'\" \"Gündem\"⟧",
              "",
              "⟦yazı: \"" + fifty + "\" \"Ç" + QString(48, QLatin1Char('b')) + "…\"⟧",
              "",
              "",
              ""};
    all.push_back(std::move(c));
  }
  {
    // The top tenth of 100 screen changes is 1.0: three bursts of it, the
    // second within 10 s of the first. Camera changes never count.
    Case c{"motion on screen, at most once every ten seconds", {}, {}, {}};
    for (int t = 0; t < 100; ++t) {
      const bool burst = (t >= 50 && t <= 54) || (t >= 56 && t <= 60) || (t >= 70 && t <= 74);
      c.track.frames.push_back(frame(t, Kind::screen, burst ? 1.0 : 0.125));
    }
    // If these 61 changes of 5.0 counted, they would fill the top tenth and the bursts of 1.0
    // would fall below it.
    add(c.track, 100, 160, Kind::camera, 5.0);
    c.spans = {{0, 10}, {50, 54}, {56, 60}, {70, 74}, {100, 104}, {130, 134}};
    c.want = {"⟦ekran⟧", "⟦ekranda hareket⟧", "", "⟦ekranda hareket⟧", "⟦kamera: yüz⟧", ""};
    all.push_back(std::move(c));
  }
  {
    Case c{"fewer than 60 changes never make motion", {}, {}, {}};
    c.track.frames.push_back(frame(0, Kind::screen));  // a stretch's first moment has no change
    // Seconds 1 to 59 give 59 changes, one short of the 60 needed; the frame added at 60 below
    // completes them.
    add(c.track, 1, 59, Kind::screen, 1.0);
    c.spans = {{0, 10}};
    c.want = {"⟦ekran⟧"};
    all.push_back(c);
    c.name = "sixty changes do, and motion comes first";
    add(c.track, 60, 60, Kind::screen, 1.0);
    c.want = {"⟦ekranda hareket · ekran⟧"};
    all.push_back(std::move(c));
  }
  {
    Case c{"every token of one span, in order", {}, {}, {}};
    // All 61 changes are equal, so each one reaches the top tenth: motion is judged against the
    // track's own changes, and 0.5 is enough here.
    for (int t = 0; t <= 60; ++t) c.track.frames.push_back(holding(frame(t, Kind::screen, 0.5)));
    c.track.cuts = {5};
    c.track.texts = {{4, {"Şirket Özeti"}}};
    c.spans = {{0, 8}};
    c.want = {"⟦ekranda hareket · ekran · nesne gösteriyor · sahne değişti · yazı: \"Şirket Özeti\"⟧"};
    all.push_back(std::move(c));
  }
  {
    Case c{"a track without frames describes nothing", {}, {}, {}};
    c.track.cuts = {1};
    c.track.texts = {{1, {"Şirket Özeti"}}};
    c.spans = {{0, 2}, {2, 4}};
    // The cut and the text lie within reach of the spans but are not said without frames; each
    // span still gets its empty string.
    c.want = {"", ""};
    all.push_back(std::move(c));
  }
  return all;
}

TEST(VisualTrackDescribe, SpansOfTracks) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const QStringList got = VisualTrack::describe(c.track, c.spans);
    // The loop indexes both lists, so a differing size has to end the test here.
    ASSERT_EQ(got.size(), c.want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i].toStdString(), c.want[i].toStdString()) << "span " << i;
  }
}

}  // namespace
}  // namespace pellavo
