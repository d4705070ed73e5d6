// Pictures of the shorts panel's results in English, dark and light, for
// looking at: the results layout with a selected candidate playing, the card
// with a cold open and a vote (and with a talk longer than its spoken lines,
// whose scroll bar shows), the caption style samples, the video map with
// marks, the multi-camera preview and the making bar while making and when
// made. Written only when PELLAVO_SNAPSHOTS names a folder.

#include "shorts/panel/ShortsResults.h"
#include "engine/frames/FrameStore.h"
#include "shorts/panel/tests/ShortsFixture.h"

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QApplication>
#include <QPainter>

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using namespace test;
using Preset = EditorEdit::CaptionStyle::Preset;

// Draws the results side of the shorts panel into PNG files and checks that each file could be
// written, leaving the look to a person. SetUp fills one controller with five invented candidates,
// covers, marks and a generated movie. A test then loads a ShortPreviewModel, or leaves it empty,
// and passes it to the helpers, which build new widgets for every scheme, and for whole panels
// every language. Because nothing is reused between pictures, a test changes the controller's
// fields and draws again without emitting a signal. Font, language, motion and clock are
// process-wide, so TearDown puts them back.
class ShortsResultsPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
    // The skip returns from SetUp at once, leaving the controller pointer null and the font unset.
    // GoogleTest then passes over the test body but still runs TearDown.
    if (dir.isEmpty()) GTEST_SKIP() << "PELLAVO_SNAPSHOTS names no folder";
    // Drawn in the style and typeface the studio runs: its menus, scroll bars and buttons are the studio's.
    QApplication::setStyle(new StudioStyle);
    appFont = QApplication::font();
    QApplication::setFont(gfx::uiFont(13));
    StudioMotion::setInstant(true);
    // Holds animations at one moment, so the same state gives the same picture on every run.
    StudioMotion::setFrozenClock(0.35);
    forTesting::setRunningLanguage(QStringLiteral("en"));
    c = &f.takeCenter();
    QImage picture(1920, 1080, QImage::Format_RGB32);
    {
      // The block ends the painter before the picture is shared out as covers below.
      QPainter p(&picture);
      QLinearGradient g(0, 0, 1920, 1080);
      g.setColorAt(0, QColor(40, 60, 110));
      g.setColorAt(1, QColor(150, 80, 60));
      p.fillRect(picture.rect(), g);
      p.setBrush(QColor(230, 190, 160));
      p.setPen(Qt::NoPen);
      // A face-like spot for the framing to follow. It spans 240 by 300 pixels around (1300, 420),
      // which is 0.125 and 0.278 of the picture and close to the 0.12 and 0.28 given as face boxes
      // below.
      p.drawEllipse(QPointF(1300, 420), 120, 150);
    }
    const char* titles[] = {"Why the first minute decides everything", "The microphone that almost ruined the show",
                            "Three rules for a calm live stream", "A question from chat nobody expected",
                            "How we fixed the sound in five minutes"};
    // Scores fall from 88 by 7 to 60, and the spans lie 100 seconds apart, 40 to 75, then 140 to
    // 175, so they spread over the 600-second map without touching.
    for (int i = 0; i < 5; ++i) {
      ShortFinder::Candidate k = candidate(QString::fromLatin1(titles[i]), 88 - 7 * i, 40 + 100 * i, 75 + 100 * i);
      k.kind = i == 0 ? "funny" : i == 1 ? "story" : "tip";
      k.text = "We tried everything before the stream, and then the one thing we did not test broke.";
      c->results.push_back(k);
      c->thumbs.insert(k.id, picture);
      // The third candidate gets a much narrower box than the others, 0.05 instead of 0.12.
      c->faceBoxes.insert(k.id, ShortInfo::FaceKey{0, 1300.0 / 1920, 420.0 / 1080, i == 2 ? 0.05 : 0.12, 0.28});
    }
    // The second candidate despite its name, and the one selected below. The reference holds as
    // long as nothing more is added to the results.
    ShortFinder::Candidate& first = c->results[1];
    // Two pieces with a gap between 160 and 200, and a cold open at 230 to 233 that lies outside
    // both.
    first.segments = std::vector<std::vector<double>>{{140, 160}, {200, 215}};
    first.subscores = std::vector<int>{4, 3, 5, 2};
    first.why = "A clear setup and a funny payoff, with the chat reacting at the end.";
    first.hookLine = "It worked in rehearsal";
    first.coldStart = 230;
    first.coldEnd = 233;
    first.postText = "The one thing we did not test before going live.";
    first.hashtags = {"livestream", "behindthescenes"};
    // The transcript under the cold open: these words run from 229.9 to 232.9 and give it lines to
    // show.
    c->words = {{229.9, 230.8, QStringLiteral("and"), {}, {}},
                {230.9, 231.6, QStringLiteral("then"), {}, {}},
                {231.7, 232.9, QStringLiteral("silence"), {}, {}}};
    c->selected = first.id;
    c->votes.insert(first.id, true);
    // One candidate other than the selected one is already made, so the list shows both
    // conditions.
    c->made.insert(c->results[0].id, QDir(f.home.path()).filePath("made"));
    c->note = QStringLiteral("Two moments were shorter than asked.");
    c->state = ShortsState{ShortsState::Kind::done, {}};
    c->mapLength = 600;
    // The product of sine and cosine stays within -1 and 1, so the heat stays between 0.1 and 0.9.
    for (int i = 0; i < ShortsCenter::kHeatBins; ++i)
      c->heat.push_back(0.5 + 0.4 * std::sin(i * 0.21) * std::cos(i * 0.05));
    c->marks = {{95, "laugh"}, {150, "laugh"}, {210, "support"}, {420, "support"}, {480, "chat"}};
    video = QDir(f.home.path()).filePath("pattern.mp4");
    // When the movie cannot be made, loadPreview does nothing and the pictures are still written,
    // without a playing preview.
    haveVideo = mediatest::makeTestVideo(video, 6, 1280, 720, 30);
  }
  void TearDown() override {
    // Also reached after a skipped SetUp, when no font was saved; the check keeps the
    // application's font untouched then.
    if (appFont) QApplication::setFont(*appFont);
    forTesting::setRunningLanguage(QStringLiteral("tr"));
    StudioMotion::setFrozenClock(std::nullopt);
    StudioMotion::setInstant(false);
  }

  void write(QWidget* w, const QString& name) {
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(gfx::writeWindowPng(w, dir + "/" + name + ".png").ok()) << name.toStdString();
  }
  // The preview plays the pattern movie as a vertical short with captions;
  // a long talk fills the spoken lines past their height.
  void loadPreview(ShortPreviewModel& preview, bool longTalk = false) {
    if (!haveVideo) return;
    ShortPreviewModel::LoadArgs args;
    args.pieces = {ShortPreviewModel::Segment{video, 0, 5, 0, 1}};
    args.vertical = ShortPreviewModel::Vertical{16.0 / 9, c->thumbs.value(c->results[1].id)};
    args.words = {{0.2, 0.8, QStringLiteral("It"), {}, {}},
                  {0.9, 1.5, QStringLiteral("worked"), {}, {}},
                  {1.6, 2.3, QStringLiteral("in"), {}, {}},
                  {2.4, 3.2, QStringLiteral("rehearsal"), {}, {}}};
    if (longTalk) {
      const QStringList talk = QStringLiteral("and then the one thing we did not test broke so we laughed and tried "
                                              "again with the spare microphone while the chat kept asking what happened")
                                   .split(QLatin1Char(' '));
      // Packs 27 words in from 3.3 seconds, 0.05 apart. The last one starts at 4.6 and ends at
      // 4.63, still inside the five seconds that are loaded.
      for (int i = 0; i < talk.size(); ++i)
        args.words.push_back({3.3 + i * 0.05, 3.33 + i * 0.05, talk[i], {}, {}});
    }
    args.wordsSource = video;
    args.language = QStringLiteral("en");
    args.framingLength = 5;
    preview.load(args);
    // Loading finishes later, so scrubbing waits for it, and drawing waits for the frame. At 1.0
    // second the word "worked", 0.9 to 1.5, is being spoken, so the captions have a current word.
    pellavo::test::waitUntil([&] { return preview.ready(); });
    preview.scrub(1.0);
    pellavo::test::waitUntil([&] { return bool(preview.frame()); }, 5);
  }
  // In English and Turkish ("-tr"), dark and light.
  void panels(ShortPreviewModel& preview, const QString& name, bool zones = false) {
    // The language is set before each panel is built and put back to English at the end, so
    // pictures drawn after this call are English again.
    for (const char* language : {"en", "tr"})
      for (bool dark : {true, false}) {
        forTesting::setRunningLanguage(QString::fromLatin1(language));
        panel(preview, name + (QLatin1String(language) == QLatin1String("tr") ? "-tr" : ""), dark, zones);
      }
    forTesting::setRunningLanguage(QStringLiteral("en"));
  }
  void panel(ShortPreviewModel& preview, const QString& name, bool dark, bool zones) {
    {
      ShortsPanel::Environment env;
      env.whisper = &f.makeWhisper();
      env.engines = [this] { return f.engines; };
      env.run = [](ShortsCenter&) {};
      // Has to come before the loadPreview hook is replaced on the next line; the other way round
      // it could put its own hook back and load the candidate over the pattern movie.
      installResults(env, *c, preview, PanelTones{dark ? Appearance::dark : Appearance::light});
      env.loadPreview = [](const ShortFinder::Candidate&) {};  // the pattern movie stays loaded
      ShortsPanel p(*c, nullptr, PanelTones{dark ? Appearance::dark : Appearance::light}, [] {}, std::move(env));
      p.resize(1320, 880);
      setWindowAppearance(&p, dark ? Appearance::dark : Appearance::light);
      // Safe zones are switched on only when asked for and when the panel has a preview area at
      // all.
      if (auto* area = p.findChild<PreviewArea*>(); area && zones) area->setSafeZones(true);
      write(&p, name + (dark ? "-dark" : "-light"));
    }
  }
  // The card column alone, at the width the panel gives it.
  void cards(ShortPreviewModel& preview, const QString& name) {
    for (bool dark : {true, false}) {
      QWidget frame;
      frame.setAutoFillBackground(true);
      QPalette pal = frame.palette();
      // Standing alone, the card has no panel behind it, so the frame is filled with the side
      // panel's colour in the matching scheme.
      pal.setColor(QPalette::Window, PanelTones{dark ? Appearance::dark : Appearance::light}.sidePanel());
      frame.setPalette(pal);
      // 372 is the detail column's width in a card 1240 wide.
      frame.resize(372, 1060);
      auto* card = new CandidateCard(*c, preview, PanelTones{dark ? Appearance::dark : Appearance::light}, &frame);
      card->setGeometry(frame.rect());
      setWindowAppearance(&frame, dark ? Appearance::dark : Appearance::light);
      write(&frame, name + (dark ? "-dark" : "-light"));
    }
  }

  std::optional<QFont> appFont;  // the font before, once set
  QString dir, video;
  bool haveVideo = false;
  Fixture f;
  ShortsCenter* c = nullptr;
};

TEST_F(ShortsResultsPictures, ResultsCardMapAndMaking) {
  FrameStore frames;
  ShortPreviewModel preview{frames};
  loadPreview(preview);
  panels(preview, "shorts-results");
  cards(preview, "shorts-card");
  // The map alone, wide.
  for (bool dark : {true, false}) {
    QWidget frame;
    frame.setAutoFillBackground(true);
    QPalette pal = frame.palette();
    pal.setColor(QPalette::Window, PanelTones{dark ? Appearance::dark : Appearance::light}.sidePanel());
    frame.setPalette(pal);
    frame.resize(1000, 81);
    auto* map = new VideoMap(*c, PanelTones{dark ? Appearance::dark : Appearance::light}, [](const QUuid&) {}, &frame);
    // Leaves 18 at each side and 10 above and below: 18 + 964 + 18 is 1000, and 10 + 61 + 10 is
    // 81.
    map->setGeometry(18, 10, 964, 61);
    write(&frame, QStringLiteral("shorts-map") + (dark ? "-dark" : "-light"));
  }
  // Making the selected candidate while all are made, then all made.
  c->making.insert(c->selected.value());
  c->creatingAll = true;
  cards(preview, "shorts-card-making");
  c->making.clear();
  c->creatingAll = false;
  for (const ShortFinder::Candidate& k : c->results) c->made.insert(k.id, QDir(f.home.path()).filePath(k.title));
  cards(preview, "shorts-card-made");
  // The caption style samples as drawn.
  for (Preset preset : {Preset::classic, Preset::bold, Preset::clean, Preset::box})
    if (const auto sample = captionPresetPreview(preset, QStringLiteral("tr_TR"))) {
      QImage shown(sample->size(), QImage::Format_ARGB32);
      shown.fill(QColor(30, 30, 30));
      // The sample goes over a dark ground, so light letters can be seen. The painter is a
      // temporary that ends with this statement, before the image is saved.
      QPainter(&shown).drawImage(0, 0, *sample);
      EXPECT_TRUE(shown.save(dir + "/shorts-caption-" + presetTitle(preset).toLower() + ".png"));
    }
}

TEST_F(ShortsResultsPictures, CardWithALongTalk) {
  FrameStore frames;
  ShortPreviewModel preview{frames};
  loadPreview(preview, true);
  cards(preview, "shorts-card-long-talk");
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  cards(preview, "shorts-card-long-talk-tr");
}

TEST_F(ShortsResultsPictures, GroupPreview) {
  FrameStore frames;
  ShortPreviewModel preview{frames};
  loadPreview(preview);
  // Two seats side by side, their areas meeting at 0.5, so each takes one half of the picture.
  ShortGroup::Seat left{0.3, 0.45, 0.12, 0.22, {0, 0, 0.5, 1}, {{1, 0.9}, {2, 0.8}}};
  ShortGroup::Seat right{0.72, 0.45, 0.12, 0.22, {0.5, 0, 1, 1}, {{3, 0.2}}};
  // Comes after the movie is loaded, and covers the same five seconds.
  preview.showGroup({left, right}, 0, 5, 16.0 / 9);
  QApplication::processEvents();
  panels(preview, "shorts-group", true);
}

TEST_F(ShortsResultsPictures, PlaceholderOverThePoster) {
  FrameStore frames;
  ShortPreviewModel preview{frames};
  // The preview is given nothing to load here, so the poster is what lies under the placeholder.
  // It uses the first cover and the face's horizontal centre, 1300 / 1920 or about 0.68.
  c->poster = ShortsPoster{c->thumbs.value(c->results[0].id), 1300.0 / 1920, 16.0 / 9};
  c->state = ShortsState{};
  panels(preview, "shorts-placeholder");
}

}  // namespace
}  // namespace pellavo::shorts
