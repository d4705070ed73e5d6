/*
 * Holds the kit manual's texts to their keys, first lines, language notes, stated limits and
 * printed tables. Some expectations are literals; the tests of limits and tables also read the
 * constants and tables of the kit's readers, so text, reader and expectation have to agree. Two
 * things outlive a single test: the texts, which stay as first built, and the app language, which
 * two of the tests set. The start text keeps the language note of the moment it was built, so its
 * test first finds out which note it holds, and the tests that set the language end on English.
 */
#include "kits/overlays/guide/KitDocs.h"

#include "engine/livedata/StreamDataPaths.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionNode.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/interactions/InteractionScript.h"
#include "kits/lens/KitLensItem.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitSetting.h"
#include "kits/looks/KitLook.h"
#include "kits/looks/KitLookCube.h"
#include "kits/moments/KitTracks.h"
#include "kits/moments/Moment.h"
#include "kits/moments/MomentOverlay.h"
#include "kits/page/PageCheck.h"
#include "kits/page/PageItem.h"
#include "kits/page/PageScript.h"
#include "kits/scenes/KitScene.h"
#include "kits/shader/KitShaderRules.h"
#include "kits/transition/KitTransitionItem.h"
#include "kits/transition/KitTransitionVideoFile.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitReport.h"
#include "vision/looks/Look.h"
#include "vision/tracking/FrameHistory.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

// An unknown key gives an empty text instead of a failed access, so a mistyped topic in a table
// below shows up as a phrase that was not found.
QString topicText(const char* key) { return KitDocs::text(QString::fromLatin1(key)).value_or(QString()); }

// Uses the kit's own number formatting for expected values, so that whole numbers carry no
// decimals ("60") and fractions keep theirs ("0.002"), as the last column of the value table
// spells them. Integer constants are widened to double for it.
QString n(double value) { return kitNumberText(value); }

// Joins the bounds with the single ellipsis character, not three dots, which is why the literal is
// read as UTF-8. A range from -1 to 2 becomes "-1…2".
QString range(const KitSceneRange& r) { return n(r.min) + QString::fromUtf8("…") + n(r.max); }

}  // namespace

// Pins the key list and the exact matching of keys, then checks that each listed topic builds to a
// filled-in text. A new topic has to be added here and in the heading table of the next test.
TEST(KitDocs, OnlyTheSixteenKeysAsWrittenHaveText) {
  const QStringList expected{"start",       "layers", "design", "data",  "moments", "shaders", "transitions", "looks",
                             "lenses",      "backgrounds", "pages", "interactions", "3d", "chats", "alerts",
                             "package"};
  // Compares order as well as content, since the order of topics() is the manual's order.
  EXPECT_EQ(KitDocs::topics(), expected);
  // Near misses: another case, an empty key, an unknown word and a trailing blank. "3D" matters
  // because the real key is "3d", so a lookup that ignored case or trimmed its input would fail
  // here.
  for (const char* key : {"Start", "", "unknown", "start ", "3D"})
    EXPECT_FALSE(KitDocs::text(QString::fromLatin1(key)).has_value()) << key;
  // The expected list is walked rather than topics(), so a key that went missing still gets a
  // failure of its own.
  for (const QString& key : expected) {
    const auto text = KitDocs::text(key);
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(text.has_value()) << key.toStdString();
    // A low floor on the length, in characters, that catches a topic which builds but comes out
    // empty or cut short. It says nothing about the wording.
    EXPECT_GT(text->size(), 1000) << key.toStdString();
    // A placeholder the topic never filled in.
    EXPECT_FALSE(text->contains(QStringLiteral("$["))) << key.toStdString();
  }
}

// Compares first lines in full, so a heading that gains, loses or rewords anything fails. The
// version is written out as 1 here, so raising the kit's format version means going through these
// headings too.
TEST(KitDocs, HeadingsCarryTheKitVersionExceptTheFixedTextsAndThreeD) {
  struct Case {
    const char* key;
    const char* heading;  // the whole first line
  };
  // Thirteen headings end in the version; "3d", "chats" and "alerts" do not.
  const Case cases[] = {
      {"start", "# Pellavo kit: scenes (kit version 1)"},
      {"layers", "# Layers (kit version 1)"},
      {"design", "# Design rules (kit version 1)"},
      {"data", "# Live data (kit version 1)"},
      {"moments", "# Moments (kit version 1)"},
      {"shaders", "# Shaders (kit version 1)"},
      {"transitions", "# Scene transitions (kit version 1)"},
      {"looks", "# Looks: color filters (kit version 1)"},
      {"lenses", "# Lenses: effects that sit on the camera (kit version 1)"},
      {"backgrounds", "# Animated backgrounds (kit version 1)"},
      {"pages", "# Page views (kit version 1)"},
      {"interactions", "# Interactions (kit version 1)"},
      {"3d", "# 3D interactions (three.js)"},
      {"chats", "# Chat looks"},
      {"alerts", "# Alerts"},
      {"package", "# Packages (kit version 1)"},
  };
  // Without this count a topic added to the manual but not to the table would go unchecked.
  ASSERT_EQ(std::size(cases), size_t(KitDocs::topics().size()));
  for (const Case& c : cases) {
    // The section from field 0 to field 0, split at line breaks, is the text up to the first
    // break, without the break itself.
    const QString text = topicText(c.key);
    EXPECT_EQ(text.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.heading)) << c.key;
  }
  // Searches the whole text and not just the heading, so these three topics may not mention the
  // kit version in this form further down either.
  for (const char* fixed : {"chats", "alerts", "3d"})
    EXPECT_FALSE(topicText(fixed).contains(QStringLiteral("(kit version"))) << fixed;
}

// Pins the note's full wording for both languages, then checks that the form without an argument
// follows the app language as it changes.
TEST(KitDocs, LanguageNoteAsWordedForEachLanguage) {
  // One glossary serves both notes: the Turkish screen name stands on the left and the English one
  // on the right in either case. It has to be read as UTF-8 because of letters such as ğ and signs
  // such as ›.
  const QString glossary = QString::fromUtf8(
      "Mağaza = Store, Ürettiklerim = My Creations, \"Ekle\" = \"Add\", Ayarlar = Settings, Önizleme = Preview, "
      "Düzenleyici = Editor, Sahneler = Scenes, Anlar = Moments, Geçişler = Transitions, Filtre = Filter, "
      "Mercek = Lens, Arka Plan › Hareketli = Background › Animated, Sayfa Görünümü = Page View, "
      "Canlı Veri = Live Data, Yayın = Stream.");
  EXPECT_EQ(KitDocs::languageNote(QStringLiteral("en")),
            QStringLiteral("The user's Pellavo is set to English. These texts name the app's screens in Turkish; when "
                           "you tell the user where to look, use the names of their language: ") +
                glossary);
  // This note ends by introducing the glossary as the English names of the same places, while the
  // English note uses it to translate what the texts say.
  const QString turkish = QStringLiteral(
                              "The user's Pellavo is set to Turkish. These texts name the app's screens in Turkish; "
                              "when you tell the user where to look, use the names of their language (Turkish, as "
                              "written). In English the same places are: ") +
                          glossary;
  EXPECT_EQ(KitDocs::languageNote(QStringLiteral("tr")), turkish);

  // The app language outlives this test, so both values are set explicitly and the last one set is
  // English.
  setAppLanguage(QStringLiteral("tr"));
  EXPECT_EQ(KitDocs::languageNote(), turkish);
  setAppLanguage(QStringLiteral("en"));
  EXPECT_EQ(KitDocs::languageNote(), KitDocs::languageNote(QStringLiteral("en")));
}

// The topic texts are cached and the language note is not. This test switches the language between
// two requests and expects the texts to stay the same while the note changes.
TEST(KitDocs, TextsStayAsFirstBuiltWhenTheLanguageChanges) {
  setAppLanguage(QStringLiteral("en"));
  const QString moments = topicText("moments");
  const QString start = topicText("start");
  // An earlier test may already have built the start text, under whichever language was set then.
  // The language set above therefore does not tell which note the text holds, and the text itself
  // is asked.
  const bool builtInEnglish = start.contains(KitDocs::languageNote(QStringLiteral("en")));
  // If neither note were found, the choice of the other language below would mean nothing, so this
  // is checked first.
  EXPECT_TRUE(builtInEnglish || start.contains(KitDocs::languageNote(QStringLiteral("tr"))));

  // Takes the language the text was not built in. Only then would a text built anew differ from
  // the kept one: with the English note inside, the switch goes to Turkish, and the other way
  // round.
  const QString other = builtInEnglish ? QStringLiteral("tr") : QStringLiteral("en");
  setAppLanguage(other);
  // Shows that the switch took effect; otherwise the unchanged texts below would prove nothing.
  EXPECT_EQ(KitDocs::languageNote(), KitDocs::languageNote(other));
  EXPECT_EQ(topicText("moments"), moments);
  EXPECT_EQ(topicText("start"), start);
  // Looks for the other language's note directly, so a text that held both notes would fail as
  // well.
  EXPECT_FALSE(start.contains(KitDocs::languageNote(other)));
  // Puts English back for the tests that run after this one in the same process.
  setAppLanguage(QStringLiteral("en"));
}

// Eight threads ask for one topic at once, and all have to get the same, non-empty text.
TEST(KitDocs, ConcurrentFirstRequestsGiveOneText) {
  // Sized before the first thread starts, so no element moves while the threads write. Each thread
  // writes its own element, which needs no lock.
  std::vector<QString> seen(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while the threads run; the
  // vector is captured by reference and outlives them.
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = KitDocs::text(QStringLiteral("backgrounds")).value_or(QString()); });
  // The results may be read only after the joins, and a thread object destroyed while still
  // joinable would end the process.
  for (std::thread& t : threads) t.join();
  for (const QString& text : seen) EXPECT_EQ(text, seen.front());
  // Eight missing texts would all turn into empty strings and compare equal, so equality alone is
  // not enough.
  EXPECT_FALSE(seen.front().isEmpty());
}

// Each value a topic states, as it appears in the text (%1 marks it), the
// enforcing reader's constant and the value this manual was written for. A
// changed constant fails here: read the topic's prose again before updating
// the last column. Blanks and line breaks are compared as one space.
TEST(KitDocs, FilledInValuesEqualTheEnforcingConstants) {
  // The words kept around the marker tie a value to its sentence: a bare "4" would be found almost
  // anywhere in a topic, "how far back, 0…4 s" would not.
  struct Row {
    const char* topic;
    const char* phrase;
    QString enforced;
    QString written;
  };
  using interaction::InteractionItem;
  using interaction::InteractionNode;
  using interaction::InteractionReplay;
  using interaction::InteractionScript;
  // The topic prints both target lists as one, the voice targets last, so they are joined in that
  // order. The append changes this local copy.
  QStringList numberTargets = KitDrive::numberTargets();
  numberTargets << KitDrive::voiceTargets();
  // Some rows convert the constant into the unit the text uses: a time limit in seconds times 1000
  // gives 250 ms, one divided by the tick length gives 10 calls a second, and bytes divided by
  // 1024 × 1024 give 80 MB. Where a sentence states two values, it has two rows whose phrases stop
  // short of each other's number, as with the shortest and longest transition. The row for
  // `format` takes four entries from the second on, because the layers text names just those.
  const std::vector<Row> rows{
      {"start", "\"kit\": %1,", n(kKitFormatVersion), "1"},
      {"layers", "`layers`: at most %1, listed back to front", n(double(kKitSceneMaxLayers)), "60"},
      {"layers", "`name`: at most %1 characters, not empty", n(double(kKitSceneMaxNameLength)), "60"},
      {"layers", "`data` lists at most %1 web sources", n(double(kKitSceneMaxDataSources)), "6"},
      {"layers", "A track is a list of up to %1 keys", n(double(kMaxTrackKeys)), "400"},
      {"layers", "`name` (up to %1 characters)", n(double(kKitMaxLayerNameLength)), "40"},
      {"layers", "x and y %1, w and h", range(kKitFramePlace), "-1…2"},
      {"layers", "w and h %1", range(kKitFrameSize), "0.002…3"},
      {"layers", "every `loop` seconds (%1)", range(kKitMotionLoop), "0.2…60"},
      {"layers", "fractions of the canvas, %1)", range(kKitMotionOffset), "-1…1"},
      {"layers", "`scale` (%1)", range(kKitMotionScale), "0…4"},
      {"layers", "`rotate` (degrees, %1)", range(kKitMotionTurn), "-3600…3600"},
      {"layers", "(mp4, mov, m4v) up to %1 s", n(KitLibrary::kMaxVideoSeconds), "30"},
      {"layers", "`cornerRadius` %1 pixels", range(kKitCornerRadius), "0…540"},
      {"layers", "{\"width\": %1 pixels", range(kKitBorderWidth), "0…40"},
      {"layers", "`rotate`: %1 degrees", range(kKitRotation), "-180…180"},
      {"layers", "`slot` 1…%1 (default 1)", n(kKitCameraSlots), "8"},
      {"layers", "`slot` 1…%1: a screen", n(kKitScreenSlots), "4"},
      {"layers", "`text`: up to %1 characters", n(double(kKitMaxTextLength)), "500"},
      {"layers", "`size` %1 pixels (default 64)", range(kKitTextSize), "8…600"},
      {"layers", "`items`: 1…%1 texts", n(double(kKitMaxTickerItems)), "20"},
      {"layers", "`speed` %1 pixels a second", range(kKitTickerSpeed), "20…600"},
      {"layers", "Layer types: %1.", kitLayerTypes().join(", "),
       "camera, guest, screen, image, text, shape, clock, ticker, chat, captions, metric, 3d"},
      {"layers", "arrives at it: %1. A track's", kitEaseNames().join(", "),
       "linear, in, out, inOut, back, hold, expoIn, expoOut, sine, elastic"},
      {"layers", "`format`: one of %1 (default kisa)", kitDataFormats().mid(1, 4).join(", "), "tam, 2, kisa, yuzde"},
      {"moments", "`name`: at most %1 characters", n(double(kMomentMaxNameLength)), "24"},
      {"moments", "`note`: at most %1.", n(double(kMomentMaxNoteLength)), "140"},
      {"moments", "a shot lasts %1 s", n(kMomentShortestShot) + QString::fromUtf8("…") + n(kMomentLongestShot), "0.3…20"},
      {"moments", "a hold %1 s (default 8)", n(kMomentShortestHold) + QString::fromUtf8("…") + n(kMomentLongestHold),
       "2…60"},
      {"moments", "`rate` %1 a second", n(MomentOverlay::kMinRate) + QString::fromUtf8("…") + n(MomentOverlay::kMaxRate),
       "0.2…60"},
      {"moments", "`life` %1 s", n(MomentOverlay::kMinLife) + QString::fromUtf8("…") + n(MomentOverlay::kMaxLife),
       "0.2…12"},
      {"moments", "`pitch` %1 semitones", n(-kMomentMaxPitch) + QString::fromUtf8("…") + n(kMomentMaxPitch), "-12…12"},
      {"moments", "list of at most %1 keys", n(double(kMaxTrackKeys)), "400"},
      {"moments", "`sprites` (at most %1)", n(MomentOverlay::kMaxSprites), "8"},
      {"moments", "`emitters` (at most %1)", n(MomentOverlay::kMaxEmitters), "3"},
      {"moments", "rate × life at most %1 particles", n(MomentOverlay::kMaxParticles), "80"},
      {"moments", "Sound files: %1.", soundFileExtensions().join(", "), "wav, m4a, mp3, aiff, aif, caf"},
      {"moments", "A shot's sound is at most %1 s", n(kMaxShotSoundSeconds), "20"},
      {"moments", "a hold's %1 s", n(kMaxHoldSoundSeconds), "60"},
      {"moments", "up to %1 looping layers", n(double(kMaxSoundLayers)), "3"},
      {"shaders", "(at most %1). Each has", n(KitSetting::Limits::moment().maxSettings), "8"},
      {"shaders", "Factors lie in 0…%1 (a flash", n(KitDrive::kMaxFactor), "4"},
      {"shaders", "Number targets: %1. Emitters", numberTargets.join(", "),
       "zoom, shake, rotate, gray, tintAmount, flash, split, vignette, bars, dim, blur, textAlpha, textScale, "
       "shader.amount, voice.pitch, voice.robot, voice.echo"},
      {"shaders", "how far back, 0…%1 s", n(kMomentLongestPast), "4"},
      {"shaders", "kept for up to %1 s", n(FrameHistory::kLongestDelay), "4"},
      {"shaders", "s at %1, ", QStringLiteral("%1×%2").arg(FrameHistory::kWidth).arg(FrameHistory::kHeight),
       "960×540"},
      {"shaders", "%1 a second, so they are softer", n(FrameHistory::kPerSecond), "15"},
      {"shaders", "A loop runs at most %1 times", n(double(kitrules::kMaxLoopRuns)), "256"},
      {"shaders", "at most %1 loop steps in all", n(double(kitrules::kMaxLoopSteps)), "16384"},
      {"shaders", "at most %1 characters", n(kitrules::kMaxSourceCharacters), "16000"},
      {"transitions", "`name`: 1…%1 characters", n(double(KitTransitionItem::kMaxNameLength)), "40"},
      {"transitions", "`duration`: %1…", n(KitTransitionItem::kShortestSeconds), "0.2"},
      {"transitions", "…%1 s (default 0.8)", n(KitTransitionItem::kLongestSeconds), "3"},
      {"transitions", "at most %1 s of it is played", n(KitTransitionItem::kLongestSoundSeconds), "4"},
      {"transitions", "it has %1…", n(KitTransitionVideoFile::kMinFrames), "2"},
      {"transitions", "…%1 frames", n(KitTransitionVideoFile::kMaxFrames), "360"},
      {"transitions", "at most %1 px on a side", n(KitTransitionVideoFile::kMaxSide), "4096"},
      {"transitions", "to seconds, 0…%1, or to keys", n(KitTransitionItem::kLongestPast), "4"},
      {"transitions", "`max` 1…%1 characters", n(KitSetting::Limits::transition().singleLineLimit), "32"},
      {"transitions", "loops at most %1 steps each", n(double(kitrules::kMaxLoopRuns)), "256"},
      {"transitions", "%1 per pixel", n(double(kitrules::kMaxLoopSteps)), "16384"},
      {"looks", "a list of at most %1 steps", n(double(KitLook::kMaxGradeSteps)), "24"},
      {"looks", "with LUT_3D_SIZE %1", QStringLiteral("%1…%2").arg(KitLookCube::kMinSize).arg(KitLookCube::kMaxSize),
       "2…65"},
      {"looks", "the fields of its operation: %1.", KitLook::gradeOps().join(", "),
       "exposure, temperature, contrast, cdl, wheels, curve, saturation, vibrance, density, tone, hue, axis, "
       "shoulder, gamma, lift, mono, matrix, lut"},
      {"lenses", "at most %1 images of this draft", n(double(KitLensItem::kMaxImages)), "2"},
      {"lenses", "the dense table of %1 points", n(LensTrack::kPoints), "256"},
      {"lenses", "the first %1 are the face", n(LensTrack::kFacePoints), "205"},
      {"backgrounds", "`images`: at most %1, read as IMG1", n(double(KitBackgroundItem::kMaxImages)), "2"},
      {"backgrounds", "`speed` %1 (the user's default)",
       n(KitBackgroundItem::kMinSpeed) + QString::fromUtf8("…") + n(KitBackgroundItem::kMaxSpeed), "0.25…3"},
      {"backgrounds", "`resolution` %1 (the height",
       n(KitBackgroundItem::kMinResolution) + QString::fromUtf8("…") + n(KitBackgroundItem::kMaxResolution), "90…2160"},
      {"backgrounds", "`tileScale` %1.",
       n(KitBackgroundItem::kMinTileScale) + QString::fromUtf8("…") + n(KitBackgroundItem::kMaxTileScale), "0.1…2"},
      {"backgrounds", "`instances` strands (%1)",
       n(KitBackgroundItem::kMinInstances) + QString::fromUtf8("…") + n(KitBackgroundItem::kMaxInstances), "1…4096"},
      {"backgrounds", "`vertices` points each (%1)",
       n(KitBackgroundItem::kMinVertices) + QString::fromUtf8("…") + n(KitBackgroundItem::kMaxVertices), "4…4096"},
      {"backgrounds", "up to %1 `palettes`", n(double(KitBackgroundItem::kMaxPalettes)), "8"},
      {"pages", "at most %1 images of this draft", n(double(PageItem::kMaxImages)), "12"},
      {"pages", "(%1 ms draws a warning)", n(kPageBaseWarnMs), "400"},
      {"pages", "under %1 ms, because", n(kPageAnimatedWarnMs), "14"},
      {"pages", "The script has %1 s per call", n(PageScript::kTimeLimit), "1.5"},
      {"interactions", "At most %1 nodes are read", n(InteractionScript::kMaxNodes), "400"},
      {"interactions", "at most %1 ms", n(InteractionScript::kTimeLimit * 1000), "250"},
      {"interactions", "`name`: at most %1 characters", n(double(InteractionItem::kMaxNameLength)), "24"},
      {"interactions", "`note`: at most %1;", n(double(InteractionItem::kMaxNoteLength)), "160"},
      {"interactions", "`w`, `h` %1 of", n(InteractionItem::kMinPlaceSize) + QString::fromUtf8("…") +
                                                 n(InteractionItem::kMaxPlaceSize), "0.1…1"},
      {"interactions", "`margin` 0…%1.", n(InteractionItem::kMaxPlaceMargin), "0.2"},
      {"3d", "`margin` is 0…%1 of", n(InteractionItem::kMaxPlaceMargin), "0.2"},
      {"interactions", "up to %1 buttons", n(double(InteractionItem::kMaxActions)), "6"},
      {"interactions", "at most %1 per call", n(double(InteractionScript::kMaxSaysPerCall)), "3"},
      {"interactions", "3 to %1 corners", n(double(InteractionNode::kMaxCorners)), "24"},
      {"interactions", "`tick(dt)`: %1 times a second", n(1 / InteractionReplay::kTick), "10"},
      {"interactions", "up to %1 texts of up to", n(KitSetting::Limits::interaction().maxTextSettings), "4"},
      {"interactions", "texts of up to %1 letters", n(KitSetting::Limits::interaction().singleLineLimit), "160"},
      {"interactions", "`at` one of %1;", InteractionItem::anchors().join(", "),
       "topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight"},
      {"3d", "three.js %1 on WebGL 2", QString::fromLatin1(InteractionItem::kThreeVersion), "0.180"},
      {"3d", "Each file is at most %1 MB", n(KitLibrary::kMaxModelFileMiB), "25"},
      {"3d", "all of them together at most %1 MB", n(double(InteractionItem::kMaxFileBytes) / (1024 * 1024)), "80"},
      {"package", "at most %1 images and other assets", n(KitLibrary::kMaxAssets), "40"},
      {"package", "at most %1 MB each", n(KitLibrary::kMaxImageMiB), "12"},
      {"package", "the kit version %1", n(kKitFormatVersion), "1"},
  };
  // Failures are expectations and not assertions, so one run lists every row that went stale.
  for (const Row& row : rows) {
    // Compares the code with the number the prose was written for. This fails even when the text
    // has followed the constant by itself, which is the signal to read the prose again.
    EXPECT_EQ(row.enforced, row.written) << row.topic << ": " << row.phrase;
    // For the first layers row, "at most %1, listed" with 60 becomes "at most 60, listed". Phrase
    // and topic are both simplified, so a sentence may wrap at another place in the Markdown
    // without failing.
    const QString phrase = QString::fromUtf8(row.phrase).arg(row.enforced).simplified();
    EXPECT_TRUE(topicText(row.topic).simplified().contains(phrase)) << row.topic << ": " << phrase.toStdString();
  }
}

// The tables a topic prints in full, one line per entry.
TEST(KitDocs, TablesArePrintedRowByRow) {
  // Here the text is searched as it stands, without simplifying, because the line breaks around an
  // entry are part of what is checked.
  const QString data = topicText("data");
  int named = 0;
  for (const StreamDataPath& row : streamDataPaths()) {
    // A path that kits may not name is passed over: it is neither expected in the text nor
    // counted.
    if (!row.kitMayName) continue;
    ++named;
    // The breaks before and after make this a match of the whole line, so a path that is the
    // beginning of a longer one, or a description that was cut, does not pass.
    EXPECT_TRUE(data.contains(QStringLiteral("\n- ") + QLatin1String(row.path) + QStringLiteral(": ") +
                              QLatin1String(row.description) + QLatin1Char('\n')))
        << row.path;
  }
  // Guards against a table that shrank, for which the loop would simply check less. A new nameable
  // path changes the count and has to be acknowledged here.
  ASSERT_EQ(named, 20);
  // The data topic gives the whole list of formats, where the layers topic names four of them.
  EXPECT_TRUE(data.contains(QStringLiteral("tam, 2, kisa, yuzde, buyuk, kucuk, tarih, tarihsaat, once")));

  const QString moments = topicText("moments");
  ASSERT_EQ(momentTrackTable().size(), size_t(13));
  // Builds the Markdown table line of each track from the same row the reader uses: name, then
  // lowest and highest value, then description.
  for (const MomentTrackRow& row : momentTrackTable())
    EXPECT_TRUE(moments.contains(QStringLiteral("\n| ") + row.name + QStringLiteral(" | ") + n(row.min) +
                                 QString::fromUtf8("…") + n(row.max) + QStringLiteral(" | ") + row.description +
                                 QStringLiteral(" |\n")))
        << row.name.toStdString();
  // The loop above takes its numbers from the table itself and would accept whatever they are;
  // these two literals pin real values.
  EXPECT_TRUE(moments.contains(QString::fromUtf8("| zoom | 1…3 |")));
  EXPECT_TRUE(moments.contains(QString::fromUtf8("| rotate | -45…45 |")));

  const QString layers = topicText("layers");
  const auto& looks = Look::officialTitles();
  // The number of looks is fixed by hand, so that adding one leads to this test.
  ASSERT_EQ(looks.size(), size_t(22));
  QStringList sorted;
  // The ids are sorted because the text lists them alphabetically, whatever order the title table
  // has.
  for (const auto& [id, title] : looks) sorted << id;
  sorted.sort();
  // The names a layer accepts have to be the ids that have a title, no more and no fewer;
  // otherwise the printed list would differ from what the reader takes.
  ASSERT_EQ(builtinLookNames(), sorted);
  QStringList listed;
  for (const QString& id : sorted) {
    // The search cannot come up empty, since the sorted ids were taken from this same table. That
    // is why the result is used without a check.
    const auto row = std::find_if(looks.begin(), looks.end(), [&](const auto& r) { return r.first == id; });
    listed << id + QStringLiteral(" (") + row->second + QLatin1Char(')');
  }
  // Simplified first, because a list of 22 entries may be wrapped over several lines.
  EXPECT_TRUE(layers.simplified().contains(listed.join(QStringLiteral(", ")))) << listed.join(", ").toStdString();
  // A literal sample of the list's start, taken from the text as it stands, so these three entries
  // have to share a line.
  EXPECT_TRUE(layers.contains(QString::fromUtf8("blockbuster (Blockbuster), calm (Sakin), docu (Belgesel)")));
}

// Prints every text for a reader's review:
//   kit_guide_tests --gtest_also_run_disabled_tests --gtest_filter='*PrintAll*'
TEST(KitDocs, DISABLED_PrintAll) {
  for (const QString& key : KitDocs::topics()) {
    // The text is dereferenced unchecked because the key comes from topics(). Its UTF-8 bytes live
    // until the call returns, which is long enough for printing.
    std::printf("\n======== %s ========\n%s\n", qPrintable(key), KitDocs::text(key)->toUtf8().constData());
  }
}
