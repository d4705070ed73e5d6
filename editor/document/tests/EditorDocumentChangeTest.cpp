#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/document/testing/TakeFixture.h"

#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "platform/MediaClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/Localized.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pellavo;
using namespace pellavo::editortest;

namespace {

std::unique_ptr<EditorDocument> recording(QTemporaryDir& dir) {
  writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {160, 0}});
  return EditorDocument::open(dir.path(), EditorLibraries::none());
}

void nudge(EditorDocument& doc, double by = 0.5) {
  doc.history().change([by](EditorEdit& e) { e.clips[0].b -= by; });
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(EditorDocumentChange, UnchangedResultRecordsNothingAndUndoRedoRestoreExactly) {
  QTemporaryDir dir;
  auto doc = recording(dir);
  ASSERT_TRUE(doc);
  const EditorEdit opened = doc->edit();
  doc->history().change([](EditorEdit&) {});
  EXPECT_FALSE(doc->history().canUndo());
  EXPECT_EQ(doc->revision(), 0);
  EXPECT_EQ(doc->timelineRevision(), 0);
  nudge(*doc);
  const EditorEdit changed = doc->edit();
  EXPECT_TRUE(doc->history().canUndo());
  EXPECT_EQ(doc->revision(), 1);
  doc->history().undo();
  EXPECT_EQ(doc->edit(), opened);
  EXPECT_TRUE(doc->history().canRedo());
  doc->history().redo();
  EXPECT_EQ(doc->edit(), changed);
  doc->history().undo();
  nudge(*doc, 1);
  EXPECT_FALSE(doc->history().canRedo());
}

TEST(EditorDocumentChange, UndoKeepsThreeHundredEntriesAndGesturesMakeOne) {
  QTemporaryDir dir;
  auto doc = recording(dir);
  ASSERT_TRUE(doc);
  for (int i = 0; i < 301; ++i) nudge(*doc, 0.01);
  EXPECT_EQ(doc->history().undoDepth(), 300u);

  const size_t before = doc->history().undoDepth();
  const int timeline = doc->timelineRevision();
  doc->history().beginStageGesture();
  for (int i = 0; i < 3; ++i) nudge(*doc, 0.01);
  EXPECT_EQ(doc->history().undoDepth(), std::min<size_t>(before + 1, 300));
  EXPECT_EQ(doc->timelineRevision(), timeline);
  doc->history().endGesture();
  EXPECT_EQ(doc->timelineRevision(), timeline + 1);
}

TEST(EditorDocumentChange, CoalescingJoinsCallsWithinTheWindow) {
  FakeMediaClock clock;
  for (double gap : {1.0, 2.0}) {
    QTemporaryDir dir;
    auto doc = recording(dir);
    ASSERT_TRUE(doc);
    for (int i = 0; i < 5; ++i) {
      doc->history().coalesce("gain", [&] { nudge(*doc, 0.1); });
      clock.advance(gap);
    }
    EXPECT_EQ(doc->history().undoDepth(), gap < 1.5 ? 1u : 5u) << gap;
  }
}

TEST(EditorDocumentChange, ACoalescedCallThatChangesNothingStartsNoRun) {
  FakeMediaClock clock;
  QTemporaryDir dir;
  auto doc = recording(dir);
  ASSERT_TRUE(doc);
  nudge(*doc, 0.1);  // an edit of its own, then a drag whose first value changes nothing
  const EditorEdit first = doc->edit();
  doc->history().coalesce("gain", [] {});
  clock.advance(0.1);
  doc->history().coalesce("gain", [&] { nudge(*doc, 0.1); });
  clock.advance(0.1);
  doc->history().coalesce("gain", [&] { nudge(*doc, 0.1); });
  EXPECT_EQ(doc->history().undoDepth(), 2u);
  doc->history().undo();
  EXPECT_EQ(doc->edit(), first);
}

TEST(EditorDocumentChange, ABurstIsWrittenOnceAndNonFiniteResultsAreDropped) {
  QTemporaryDir dir;
  auto doc = recording(dir);
  ASSERT_TRUE(doc);
  nudge(*doc);
  nudge(*doc);
  doc->flushSave();
  EXPECT_EQ(doc->saveCount(), 1);
  auto saved = decodeEdit(fileBytes(dir.filePath("edit.json")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, doc->edit());

  const int revision = doc->revision();
  doc->history().change([](EditorEdit& e) { e.clips[0].b = std::nan(""); });
  EXPECT_EQ(doc->revision(), revision);
  EXPECT_TRUE(std::isfinite(doc->edit().clips[0].b));
  doc->flushSave();
  EXPECT_EQ(doc->saveCount(), 1);
}

TEST(EditorDocumentChange, SaveFailuresLeaveANoticeUntilASaveSucceeds) {
  // The notice is compared as the Turkish text; the English table would answer otherwise.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  QTemporaryDir dir;
  auto doc = recording(dir);
  ASSERT_TRUE(doc);
  // A folder where the file should be: every write fails.
  ASSERT_TRUE(QDir(dir.path()).mkpath("edit.json/x"));
  nudge(*doc);
  doc->flushSave();
  EXPECT_EQ(doc->notice(), "Düzenleme kaydedilemedi.");
  ASSERT_TRUE(QDir(dir.filePath("edit.json")).removeRecursively());
  nudge(*doc);
  doc->flushSave();
  EXPECT_EQ(doc->notice(), "");
  EXPECT_TRUE(QFileInfo(dir.filePath("edit.json")).isFile());
}

TEST(EditorDocumentChange, ClosingWritesTheLastChange) {
  QTemporaryDir dir;
  EditorEdit last;
  {
    auto doc = recording(dir);
    ASSERT_TRUE(doc);
    nudge(*doc);
    last = doc->edit();
  }
  auto saved = decodeEdit(fileBytes(dir.filePath("edit.json")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, last);
}

TEST(EditorDocumentLoad, SavedUpgradedMigratedAndBrokenEdits) {
  // A saved version-3 edit with clips is taken as it is.
  {
    QTemporaryDir dir;
    auto doc = recording(dir);
    nudge(*doc);
    doc->flushSave();
    const EditorEdit saved = doc->edit();
    doc.reset();
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    EXPECT_EQ(doc->edit(), saved);
    EXPECT_EQ(doc->notice(), "");
  }
  // A legacy edit is replayed on the default edit, and no copy is made.
  {
    QTemporaryDir dir;
    writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {160, 0}});
    QFile f(dir.filePath("edit.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"removed":[{"a":10,"b":20}]})");
    f.close();
    auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_EQ(doc->edit().clips.size(), 2u);
    EXPECT_DOUBLE_EQ(doc->edit().clips[0].b, 10);
    EXPECT_DOUBLE_EQ(doc->edit().clips[1].a, 20);
    EXPECT_EQ(QDir(dir.path()).entryList({"edit.json.*"}).size(), 0);
  }
  // A version-2 edit: its overlay without a host goes.
  {
    QTemporaryDir dir;
    auto doc = recording(dir);
    EditorEdit e = doc->edit();
    doc.reset();
    e.version = 2;
    EditorEdit::Overlay kept, lost;
    kept.id = QUuid::createUuid();
    kept.at = 5;
    lost.id = QUuid::createUuid();
    lost.at = 500;
    e.overlays = {kept, lost};
    QFile f(dir.filePath("edit.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*encodeEdit(e));
    f.close();
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    EXPECT_EQ(doc->edit().version, 3);
    ASSERT_EQ(doc->edit().overlays.size(), 1u);
    EXPECT_EQ(doc->edit().overlays[0].clip, doc->edit().clips[0].id);
  }
  // A broken version-3 file is copied aside byte for byte before a save replaces it.
  {
    QTemporaryDir dir;
    writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{100, 0}, {160, 0}});
    const QByteArray broken = R"({"version":3,"clips":[{"id":"nope"}],"moments":[]})";
    QFile f(dir.filePath("edit.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(broken);
    f.close();
    auto doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    const QStringList copies = QDir(dir.path()).entryList({"edit.json.okunamadı-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(fileBytes(dir.filePath(copies[0])), broken);
    EXPECT_TRUE(doc->notice().contains(copies[0]));
    nudge(*doc);
    doc->flushSave();
    EXPECT_EQ(fileBytes(dir.filePath(copies[0])), broken);
    EXPECT_TRUE(decodeEdit(fileBytes(dir.filePath("edit.json"))));
  }
}

TEST(EditorDocumentChange, LookupsAndTheSelectionFollowTheEdit) {
  QTemporaryDir dir;
  auto doc = recording(dir);
  ASSERT_TRUE(doc);
  doc->history().change([](EditorEdit& e) {
    EditorEdit::Clip second = e.clips[0];
    second.id = QUuid::createUuid();
    second.a = 50;
    e.clips[0].b = 50;
    e.clips.push_back(second);
  });
  const QUuid first = doc->edit().clips[0].id, second = doc->edit().clips[1].id;
  EXPECT_EQ(doc->clipAt(49.99)->id, first);
  EXPECT_EQ(doc->clipAt(50)->id, second);
  EXPECT_EQ(doc->clipAt(-1)->id, first);
  EXPECT_EQ(doc->clipAt(500)->id, second);
  EXPECT_EQ(doc->clipAudioMix(second, "mic"), EditorEdit::AudioMix{});
  EXPECT_EQ(doc->clipAudioMix(QUuid::createUuid(), "mic"), EditorEdit::AudioMix{});
  EXPECT_EQ(doc->sourceTitle(*doc->clipAt(0)), "Sahne");
  EXPECT_FALSE(doc->momentItem("K0"));

  double seeked = -1;
  doc->onSeek = [&](double t) { seeked = t; };
  doc->setPlayhead(55);
  EXPECT_EQ(seeked, 55);
  seeked = -1;
  doc->setPlayhead(55);
  EXPECT_EQ(seeked, -1);
  doc->setSelection({EditorItem::clip(first), EditorItem::audio(second, "mic")});
  doc->history().change([](EditorEdit& e) { e.clips.pop_back(); });  // the playhead now lies past the end
  EXPECT_EQ(doc->selection(), QSet<EditorItem>{EditorItem::clip(first)});
  EXPECT_NEAR(doc->playhead(), 50 - 1.0 / 30, 1e-9);
  EXPECT_NEAR(seeked, doc->playhead(), 1e-12);
}
