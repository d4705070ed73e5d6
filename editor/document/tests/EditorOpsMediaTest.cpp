// Moments, looks and lenses, music, the three kinds of mix and motion keys on a real
// document of a plain project.

#include "editor/document/EditorDocument.h"
#include "editor/document/tests/EditorOpsFixture.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::editortest;

using Kind = EditorEdit::LookItem::Kind;

TEST(EditorOpsMedia, MomentsAreAddedAtThePlayheadAndRecordedOnesStayInTheStory) {
  Project p;
  p->setPlayhead(12);
  p->operations().addMoment("confetti");
  ASSERT_EQ(p.edit().moments.size(), 1u);
  const EditorEdit::MomentItem added = p.edit().moments[0];
  EXPECT_TRUE(added.id.startsWith("e"));
  EXPECT_EQ(added.id.mid(1), added.id.mid(1).toUpper());
  EXPECT_FALSE(added.length);  // no library knows its hold yet
  EXPECT_EQ(added.clip, p.clip(1));
  EXPECT_DOUBLE_EQ(added.start, 22);
  EXPECT_EQ(p->selection(), (QSet<EditorItem>{EditorItem::moment(added.id)}));

  p->history().change([](EditorEdit& e) {
    EditorEdit::MomentItem k;
    k.id = "k0";
    k.moment = "boom";
    k.recorded = 0;
    k.start = 1;
    e.moments.push_back(k);
  });
  p->operations().moveMoment("k0", 100);  // one frame before the end at most
  p->operations().moveMoment(added.id, 30);
  for (const auto& r : p->timeline().momentClips) {
    if (r.key == "k0") {
      EXPECT_NEAR(r.start, 20 - kFrame, 1e-9);
    }
  }
  p->operations().setMomentLength(added.id, 1000);
  EXPECT_EQ(*p.edit().moments[0].length, 600);
}

TEST(EditorOpsMedia, LooksKeepOneLensNoDoubleAndAtMostFourPerHost) {
  Project p;
  // No host: the clip under the playhead; at the story's end nothing.
  p->setPlayhead(20);
  const size_t depth = p->history().undoDepth();
  p->operations().applyLook(Kind::look, "warm");
  EXPECT_EQ(p->history().undoDepth(), depth);
  p->setPlayhead(2);
  p->operations().applyLook(Kind::lens, "fisheye");
  p->operations().applyLook(Kind::lens, "tunnel");
  ASSERT_EQ(p.edit().looks.size(), 1u);
  EXPECT_EQ(p.edit().looks[0].effect, "tunnel");
  EXPECT_EQ(p.edit().looks[0].clip, p.clip(0));
  EXPECT_DOUBLE_EQ(p.edit().looks[0].b, 10);
  for (const char* look : {"a", "b", "c", "d"}) p->operations().applyLook(Kind::look, look);
  EXPECT_EQ(p.edit().looks.size(), 5u);
  const size_t before = p->history().undoDepth();
  p->operations().applyLook(Kind::look, "e");  // a fifth is refused
  EXPECT_EQ(p.edit().looks.size(), 5u);
  EXPECT_EQ(p->history().undoDepth(), before);
  p->operations().applyLook(Kind::look, "b");  // already there: reported and selected, not doubled
  EXPECT_EQ(p.edit().looks.size(), 5u);
  ASSERT_EQ(p->selection().size(), 1);
  EXPECT_EQ(p->lookItem(p->selection().begin()->id)->effect, "b");
  // A selected overlay takes the next one.
  const QUuid overlay = p.addOverlay(12, 0, 4);
  p->setSelection({EditorItem::overlay(overlay)});
  p->operations().applyLook(Kind::look, "cool");
  EXPECT_EQ(p.edit().looks.back().overlay, overlay);
  p->operations().setLookAmount(p.edit().looks.back().id, 3);
  EXPECT_EQ(p.edit().looks.back().amount, 1);
  const QUuid last = p.edit().looks.back().id;
  p->operations().removeLook(last);
  EXPECT_FALSE(p->lookItem(last));
  EXPECT_TRUE(p->selection().isEmpty());
}

TEST(EditorOpsMedia, MusicIsCopiedIntoTheProjectAndAddedAtThePlayhead) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  Project p;
  QTemporaryDir source;
  const QString song = source.filePath("Şarkı.mp3");
  QFile f(song);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not really sound");
  f.close();
  p->setPlayhead(3);
  p->operations().addMusic(song, 42);
  p->setPlayhead(5);  // the copy keeps the playhead it started at
  p->operations().flushMediaCopies();
  ASSERT_EQ(p.edit().music.size(), 1u);
  const EditorEdit::MusicItem first = p.edit().music[0];
  EXPECT_EQ(first.file, "media/Şarkı.mp3");
  EXPECT_EQ(first.title, "Şarkı");
  EXPECT_EQ(first.start, 3);
  EXPECT_EQ(first.length, 42);
  EXPECT_TRUE(QFile::exists(p.dir.filePath("media/Şarkı.mp3")));
  EXPECT_EQ(p->selection(), (QSet<EditorItem>{EditorItem::music(first.id)}));

  // The same name again gets six characters of a new id and "-".
  p->operations().addMusic(song, 42);
  p->operations().flushMediaCopies();
  ASSERT_EQ(p.edit().music.size(), 2u);
  const QString second = p.edit().music[1].file;
  EXPECT_TRUE(second.startsWith("media/")) << second.toStdString();
  EXPECT_EQ(second.mid(6 + 6, 1), "-");
  EXPECT_TRUE(second.endsWith("-Şarkı.mp3"));
  EXPECT_TRUE(QFile::exists(p.dir.filePath(second)));
  EXPECT_TRUE(QDir(p.dir.filePath("media")).entryList(QStringList{"*.kopya"}).isEmpty());

  // A copy that fails adds nothing and says so.
  const EditorEdit before = p.edit();
  const auto selection = p->selection();
  p->operations().addMusic(source.filePath("yok.mp3"), 10);
  p->operations().flushMediaCopies();
  EXPECT_EQ(p.edit(), before);
  EXPECT_EQ(p->selection(), selection);
  EXPECT_EQ(p->notice(), "Müzik eklenemedi.");
}

TEST(EditorOpsMedia, MixesAreClampedAndANeutralOneKeepsNoEntry) {
  Project p;
  p->operations().updateLaneMix(kClipLane, [](EditorEdit::LaneMix& m) { m.gain = 20; });
  EXPECT_EQ(p.edit().lanes.value(kClipLane).gain, 12);
  p->operations().updateLaneMix(kClipLane, [](EditorEdit::LaneMix& m) { m.gain = 0; });
  EXPECT_FALSE(p.edit().lanes.contains(kClipLane));

  p->operations().updateClipLaneMix(p.clip(0), kClipLane, [](EditorEdit::AudioMix& m) {
    m.fadeIn = 30;
    m.fadeOut = 2;
    m.gain = -80;
  });
  const EditorEdit::AudioMix mix = p.edit().clips[0].audio.value(kClipLane);
  EXPECT_EQ(mix.fadeIn, 10);
  EXPECT_EQ(mix.fadeOut, 0);
  EXPECT_EQ(mix.gain, -60);
  p->operations().updateClipLaneMix(p.clip(0), kClipLane, [](EditorEdit::AudioMix& m) { m = {}; });
  EXPECT_TRUE(p.edit().clips[0].audio.isEmpty());

  const QUuid music = p.addMusic(4, 10);
  p->operations().trimMusic(music, true, 1, 60);  // not before the file's start
  EXPECT_EQ(p.edit().music[0].start, 4);
  p->operations().trimMusic(music, true, 6, 60);
  EXPECT_EQ(p.edit().music[0].offset, 2);
  EXPECT_EQ(p.edit().music[0].length, 8);
  p->operations().trimMusic(music, false, 100, 20);  // not past the file's end
  EXPECT_EQ(p.edit().music[0].length, 18);
  p->operations().updateMusicMix(music, [](EditorEdit::AudioMix& m) { m.fadeIn = 30; });
  EXPECT_EQ(p.edit().music[0].mix.fadeIn, 18);
  p->operations().moveMusic(music, -3);
  EXPECT_EQ(p.edit().music[0].start, 0);
}

TEST(EditorOpsMedia, MotionKeysAreToggledEditedAndCleared) {
  Project p;
  const MotionHost clip{MotionHost::Kind::clip, p.clip(0)};
  p->setPlayhead(2);
  p->operations().toggleKey(clip);
  p->operations().toggleKey(clip);
  EXPECT_FALSE(p.edit().clips[0].keys);  // twice at one place: as before, and no empty list
  p->operations().toggleKey(clip);
  ASSERT_EQ(p->hostKeys(clip).size(), 1u);

  // Within half a frame of a key the edit changes it; two frames away it adds one.
  p->setPlayhead(2 + 0.4 * kFrame);
  p->operations().updateClip(p.clip(0), [](NRect& f, double&) { f.w = 0; });
  ASSERT_EQ(p->hostKeys(clip).size(), 1u);
  EXPECT_EQ(p->hostKeys(clip)[0].frame.w, 0.02);
  EXPECT_FALSE(p.edit().clips[0].frame);  // the clip's own frame is untouched
  p->setPlayhead(6);
  p->operations().updateClip(p.clip(0), [](NRect& f, double& o) {
    f = NRect{0, 0, 1, 1};
    o = 0.5;
  });
  ASSERT_EQ(p->hostKeys(clip).size(), 2u);
  // Clearing between the keys keeps the in-between picture as the clip's own.
  p->setPlayhead(4);
  const MotionSample shown = p->clipMotion(p.clip(0));
  p->operations().clearKeys(clip);
  EXPECT_FALSE(p.edit().clips[0].keys);
  EXPECT_EQ(p->clipMotion(p.clip(0)), shown);

  // A clip without keys edited to the whole picture and full opacity stores neither.
  p->operations().updateClip(p.clip(1), [](NRect& f, double& o) {
    f = NRect{0, 0, 1, 1};
    o = 1;
  });
  EXPECT_FALSE(p.edit().clips[1].frame);
  EXPECT_FALSE(p.edit().clips[1].opacity);

  // A host without a timeline row has no key time.
  const size_t depth = p->history().undoDepth();
  p->operations().toggleKey({MotionHost::Kind::overlay, QUuid::createUuid()});
  EXPECT_EQ(p->history().undoDepth(), depth);
}

TEST(EditorOpsMedia, CaptionLinesMoveAndStretchAsOneAndStaySealed) {
  Project p;
  const auto word = [](double a, double b, const char* text) { return SilenceCut::Span{a, b, QString(text), {}, {}}; };
  p->history().change([&](EditorEdit& e) {
    e.captionMedia = p.video;
    e.captions = std::vector<SilenceCut::Span>{word(1, 1.2, "bir"), word(1.25, 1.5, "iki"), word(3, 3.2, "üç"),
                                               word(5, 5.4, "dört")};
  });
  ASSERT_EQ(p->captionBlocks().size(), 3u);
  // Moving the middle line later stops 0.02 s before the next one, and seals it.
  p->operations().moveCaptionBlock(2, 10);
  const auto& w = *p.edit().captions;
  EXPECT_NEAR(w[2].end, 4.98, 1e-9);
  EXPECT_EQ(w[2].brk, true);
  EXPECT_EQ(w[3].brk, true);
  EXPECT_FALSE(w[3].glue);
  // A line already 0.02 s from the one before does not move back; the middle one stops 0.02 s after the first.
  const size_t depth = p->history().undoDepth();
  p->operations().moveCaptionBlock(3, -0.5);
  EXPECT_EQ(p->history().undoDepth(), depth);
  p->operations().moveCaptionBlock(2, -5);
  EXPECT_NEAR((*p.edit().captions)[2].start, 1.52, 1e-9);
  EXPECT_EQ(p->history().undoDepth(), depth + 1);
  // A leading edge pulled past the end keeps 0.2 s; the first line's words are glued.
  p->operations().resizeCaptionBlock(0, true, 9);
  const auto& r = *p.edit().captions;
  EXPECT_NEAR(r[1].end - r[0].start, 0.2, 1e-9);
  EXPECT_EQ(r[1].glue, true);
  EXPECT_FALSE(r[1].brk);
  EXPECT_EQ(p->captionBlocks().size(), 3u);
}

TEST(EditorOpsMedia, CaptionSlidersCoalesceIntoOneStep) {
  Project p;
  const size_t depth = p->history().undoDepth();
  p->operations().setCaptionY(65);  // the default: nothing
  EXPECT_EQ(p->history().undoDepth(), depth);
  p->operations().setCaptionY(50);
  p->operations().setCaptionY(40);
  EXPECT_EQ(p->history().undoDepth(), depth + 1);
  EXPECT_DOUBLE_EQ(p.edit().captionStyle->y, 0.4);
  p->operations().setCaptionScale(120);
  EXPECT_EQ(p->history().undoDepth(), depth + 2);
}
