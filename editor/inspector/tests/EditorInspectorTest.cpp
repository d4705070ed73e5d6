// The inspector column: what each selection shows, the folds and their
// stored state, and pictures of the main states.

#include "editor/inspector/InspectorFolds.h"
#include "editor/inspector/tests/InspectorFixture.h"
#include "editor/model/EditorUtilities.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/SettleMotions.h"
#include "test/support/WaitUntil.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>

namespace pellavo {
namespace {

using inspectortest::Column;
using inspectortest::PlainProject;
using inspectortest::RecordingProject;

using inspectortest::snapshot;
using inspectortest::titles;

// One column serves all the cases, so exact equality of the section titles also shows that nothing
// from the selection before is left behind. The project itself shows for an empty selection only:
// an item that can't be found gives an empty header and no sections.
TEST(EditorInspector, EachSelectionShowsItsInspector) {
  PlainProject project;
  Column column(*project.doc);
  struct Case {
    const char* name;
    QSet<EditorItem> selection;
    QString title, subtitle;
    QStringList sections;
  };
  // A fresh id that no clip, look or music item has, so selecting it acts like a selection whose
  // item has been deleted.
  const QUuid gone = QUuid::createUuid();
  // A transition goes by the id of the clip it leads into: clip(2) is titled "gün batımı → plaj",
  // and clip(1) "plaj → gün batımı". The photo has the sections of the video clip except "Hız".
  const std::vector<Case> cases = {
      {"nothing", {}, "Tatil", localized("Proje"), titles({"Proje", "Biçim", "Arka plan", "Medya"})},
      {"two items",
       {EditorItem::clip(project.clip(0)), EditorItem::music(project.music)},
       localized("%lld öğe seçili", int64_t(2)),
       localized("Seçim"),
       {}},
      {"a video clip",
       {EditorItem::clip(project.clip(0))},
       "plaj",
       localized("Video klibi"),
       titles({"Zaman", "Hız", "Kadraj", "Kırp", "Anahtar kareler", "Görünüm ve mercek"})},
      {"a photo clip",
       {EditorItem::clip(project.clip(1))},
       "gün batımı",
       localized("Video klibi"),
       titles({"Zaman", "Kadraj", "Kırp", "Anahtar kareler", "Görünüm ve mercek"})},
      {"a crossfade", {EditorItem::transition(project.clip(2))}, localized("Yumuşak geçiş"),
       localized("Geçiş · %@ → %@", "gün batımı", "plaj"), titles({"Süre", "Değiştir"})},
      {"a cut without a transition", {EditorItem::transition(project.clip(1))}, localized("Geçiş yok"),
       localized("Geçiş · %@ → %@", "plaj", "gün batımı"), titles({"Değiştir"})},
      {"a look", {EditorItem::look(project.look)}, "sicak", localized("Görünüm@@tür"), titles({"Uygulandığı klip", "Yoğunluk"})},
      {"a clip's sound", {EditorItem::audio(project.clip(0), kClipLane)}, EditorDocument::mediaLane().title,
       localized("Ses · %@", "plaj"), titles({"Ses düzeyi", "Sönme", "Bütün iz"})},
      {"music", {EditorItem::music(project.music)}, "Yaz şarkısı", localized("Müzik"), titles({"Zaman", "Ses düzeyi", "Sönme"})},
      {"a clip no longer there", {EditorItem::clip(gone)}, "", "", {}},
      {"music no longer there", {EditorItem::music(gone)}, "", "", {}},
      {"an overlay, whose inspector is not installed", {EditorItem::overlay(gone)}, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    column.select(c.selection);
    EXPECT_EQ(column->headerTitle(), c.title);
    EXPECT_EQ(column->headerSubtitle(), c.subtitle);
    EXPECT_EQ(column->sectionTitles(), c.sections);
  }
  EXPECT_EQ(EditorInspector::identityKey({}), "proje");
  // Two or more items share one fixed key whatever they are, and the ids need not exist, since the
  // key is worked out from the selection alone.
  EXPECT_EQ(EditorInspector::identityKey({EditorItem::clip(gone), EditorItem::look(gone)}), "çok");
  // The same id under another kind must give another key, or going from one to the other would
  // pass for an edit of the same item.
  EXPECT_NE(EditorInspector::identityKey({EditorItem::clip(gone)}), EditorInspector::identityKey({EditorItem::look(gone)}));
  // For sound the lane counts as well, because one clip id can appear on several lanes.
  EXPECT_NE(EditorInspector::identityKey({EditorItem::audio(gone, "a")}),
            EditorInspector::identityKey({EditorItem::audio(gone, "b")}));
}

// The fade is seen through two things: a label laid in the view and a graphics effect on the
// content. Both must be there right after the selection changes and both must be gone once the
// motion ends.
TEST(EditorInspector, AnotherSelectionFadesAndAnEditDoesNot) {
  PlainProject project;
  Column column(*project.doc);
  column.select({EditorItem::clip(project.clip(0))});
  ASSERT_TRUE(column.view->findChild<QLabel*>("inspectorFade"));
  EXPECT_TRUE(column->content()->graphicsEffect());
  test::settleMotions(column.view.get());
  // Objects given to deleteLater() stay children of the view until this event is delivered, and no
  // event loop runs here to do it. Without this line findChild() could still see the finished
  // label.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(column.view->findChild<QLabel*>("inspectorFade"));
  EXPECT_FALSE(column->content()->graphicsEffect());
  // An edit of the selected clip keeps its key: the column changes in place.
  project.doc->operations().setClipSpeed(project.clip(0), 2);
  // The column has to take in the new speed before the checks, or they would pass simply because
  // nothing had been rebuilt yet.
  column->settle();
  EXPECT_FALSE(column.view->findChild<QLabel*>("inspectorFade"));
  EXPECT_FALSE(column->content()->graphicsEffect());
}

// The fields are set on one title and never cleared, so each step also checks which one wins:
// adjust over page, page over card, and card over a plain title. Reordering the steps would lose
// that.
TEST(EditorInspector, TitlesGoToTheirKindsAndExtensionsFillTheColumn) {
  EditorEdit::TitleItem t;
  EXPECT_EQ(EditorInspector::titleExtension(std::nullopt), EditorInspector::Extension::title);
  EXPECT_EQ(EditorInspector::titleExtension(t), EditorInspector::Extension::title);
  t.card = EditorEdit::Card{};
  EXPECT_EQ(EditorInspector::titleExtension(t), EditorInspector::Extension::streamCard);
  t.page = "sayfa";
  EXPECT_EQ(EditorInspector::titleExtension(t), EditorInspector::Extension::pageView);
  t.adjust = "sicak";
  EXPECT_EQ(EditorInspector::titleExtension(t), EditorInspector::Extension::filterLayer);

  PlainProject project;
  // Declared before the column because the installed callback writes to it by reference; locals
  // are destroyed in reverse order, so it outlives the column.
  QUuid seen;
  Column column(*project.doc);
  // The extension does all the filling, header included. The document holds no overlay with the id
  // used below, so the item must reach the callback straight from the selection.
  column->installExtension(EditorInspector::Extension::overlay,
                           [&](EditorInspector& i, QVBoxLayout* c, const EditorItem& item) {
                             seen = item.id;
                             i.itemHeader(c, "Kaplama", "");
                           });
  const QUuid id = QUuid::createUuid();
  column.select({EditorItem::overlay(id)});
  EXPECT_EQ(seen, id);
  EXPECT_EQ(column->headerTitle(), "Kaplama");
}

TEST(EditorInspector, RecordingProjectShowsItsRecordingAndSources) {
  RecordingProject recording;
  ASSERT_TRUE(recording.doc);
  Column column(*recording.doc);
  EXPECT_EQ(column->headerSubtitle(), localized("Kayıt"));
  EXPECT_EQ(column->sectionTitles(), titles({"Kayıt", "Kaynaklar"}));
  // A recording's output is shown, never offered.
  EXPECT_EQ(column.info(localized("Çıktı")),
            QString("%1×%2").arg(recording.doc->output().width()).arg(recording.doc->output().height()));
  // Plain projects may offer a size picker; here its absence is what shows that the size can't be
  // changed.
  EXPECT_EQ(column.find<MenuPicker>("sizePicker"), nullptr);
  // 10 s of recording at 30 frames a second.
  EXPECT_EQ(column.info(localized("Asıl süre")), editorTimecode(recording.doc->length(), 30));
  EXPECT_EQ(column.info("Kamera"), "1280×720");
  EXPECT_EQ(column.info("Ekran"), "");
  EXPECT_EQ(column.info("Mikrofon"), localized("ses"));
  snapshot(column.view.get(), "inspector-recording-dark");

  RecordingProject bare(false);
  // The second argument picks the appearance: false is light, as the name of the picture below
  // says.
  Column plain(*bare.doc, false);
  bool found = false;
  // The message is looked for by its text among all the labels of the content, so the test does
  // not depend on which section holds it.
  for (QLabel* l : plain.view->content()->findChildren<QLabel*>())
    found |= l->text() == localized("Bu kayıtta kaynaklar ayrı kaydedilmemiş.");
  EXPECT_TRUE(found);
  snapshot(plain.view.get(), "inspector-recording-light");
}

TEST(EditorInspector, ProjectSummaryCountsAtThirtyFramesAndListsMedia) {
  PlainProject project;
  Column column(*project.doc);
  // 10 s + 4 s + 10 s of clips.
  EXPECT_EQ(column.info(localized("Süre")), "00:00:24:00");
  EXPECT_EQ(column.info(localized("Klip")), "3");
  EXPECT_EQ(column.info(localized("An")), "0");
  // Media rows differ by kind: a video gives its size and length, a photo its size with a word in
  // place of the length, and a sound only a word.
  EXPECT_EQ(column.info("plaj"), "1920×1080 · 00:01:15");
  EXPECT_EQ(column.info("gün batımı"), "4000×3000 · " + localized("fotoğraf"));
  EXPECT_EQ(column.info("dalgalar"), localized("ses"));
  EXPECT_EQ(column.info(localized("Kare hızı")), "30 fps");
  // The recording test reads a time under this title; a project made of clips gives "<yok>"
  // instead.
  EXPECT_EQ(column.info(localized("Asıl süre")), "<yok>");
}

TEST(EditorInspector, ProjectAndLookTimesCountThirtyFramesWhateverTheRate) {
  PlainProject project(1920, 1080, 25);
  ASSERT_EQ(project.doc->fps(), 25);
  // Half a second tells the two rates apart: 10 + 4.5 + 10 is 24.5 s, which is frame 15 at thirty
  // a second but only about 12 at the project's own 25.
  project.doc->history().change([](EditorEdit& e) { e.clips[1].b = 4.5; });
  Column column(*project.doc);
  EXPECT_EQ(column.info(localized("Süre")), "00:00:24:15");
  EXPECT_EQ(column.info(localized("Kare hızı")), "25 fps");
  // The look over the photo, which now starts at 1.5 s.
  project.doc->history().change([](EditorEdit& e) {
    // Cutting the first clip to 1.5 s moves the photo's start there. The look is then tied to the
    // photo and its end set to 4.5, the photo's new end.
    e.clips[0].b = 1.5;
    e.looks[0].clip = e.clips[1].id;
    e.looks[0].b = 4.5;
  });
  column.select({EditorItem::look(project.look)});
  ASSERT_EQ(project.doc->timeline().lookClips.size(), 1u);
  // Exact comparison is fine here, as 1.5 has an exact binary form. It pins the start first, so a
  // failure in the next check points at the formatting: 1.5 s is one second and 15 frames.
  ASSERT_EQ(project.doc->timeline().lookClips[0].start, 1.5);
  EXPECT_EQ(column.info(localized("Başlangıç")), "00:00:01:15");
  EXPECT_EQ(column.info(localized("Klip")), "gün batımı");
}

TEST(EditorInspector, AClipInAStudioSceneHasNoFramingAndOffersItsScene) {
  PlainProject project;
  EditorDocument& doc = *project.doc;
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = "Röportaj";
  // The scene is put on the clip before the column is made, and no studio knows it, so the picker
  // can get its name only from the clip's own copy.
  doc.operations().setClipScene(project.clip(0), scene);
  Column column(doc);
  column.select({EditorItem::clip(project.clip(0))});
  EXPECT_EQ(column->sectionTitles(), titles({"Zaman", "Hız", "Sahne düzeni", "Kırp", "Görünüm ve mercek"}));
  // No studio runs here: "Yok" and the clip's own copy, chosen.
  auto* picker = column.find<MenuPicker>("scenePicker");
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->options().size(), 2u);
  EXPECT_EQ(picker->options()[1].text, "Röportaj");
  EXPECT_EQ(picker->current(), uuidText(scene.id));
  // The empty value stands for "Yok". Choosing it takes the scene off the clip, so "Kadraj"
  // replaces "Sahne düzeni" and "Anahtar kareler" comes back.
  picker->choose("");
  column->settle();
  EXPECT_FALSE(project.edit().clips[0].scene);
  EXPECT_EQ(column->sectionTitles(),
            titles({"Zaman", "Hız", "Kadraj", "Kırp", "Anahtar kareler", "Görünüm ve mercek"}));
  // A single undo must bring the scene back, so the choice has to be one step in the history.
  doc.history().undo();
  EXPECT_TRUE(project.edit().clips[0].scene);
}

// In a running studio a scene clip chooses among the studio's scenes, and the
// choice follows the studio's list as it changes.
class EditorInspectorInAStudio : public test::SwitcherTest {};

TEST_F(EditorInspectorInAStudio, ASceneClipChoosesAmongTheStudiosScenes) {
  const StudioScene opening = test::makeScene("Açılış"), talk = test::makeScene("Röportaj");
  // The scenes are written before start() so that the studio has them when the column is built.
  writeScenes({opening, talk});
  Switcher& sw = start();
  PlainProject project;
  EditorDocument& doc = *project.doc;
  doc.operations().setClipScene(project.clip(0), talk);
  Column column(doc, true, nullptr, &sw);
  column.select({EditorItem::clip(project.clip(0))});
  // Looks the picker up anew on each call, since the column may have replaced it after a change.
  // With no picker the list is empty and the comparison fails plainly.
  const auto offered = [&] {
    QStringList names;
    if (auto* picker = column.find<MenuPicker>("scenePicker"))
      for (const MenuPicker::Option& option : picker->options()) names << option.text;
    return names;
  };
  // The clip's scene is also in the studio's list and must be offered once, not a second time as
  // the clip's own copy.
  EXPECT_EQ(offered(), (QStringList{localized("Yok"), "Açılış", "Röportaj"}));
  // This is a copy of the list; the studio sees the new scene only when the whole list is set
  // again below.
  std::vector<StudioScene> scenes = sw.sceneList().scenes();
  scenes.push_back(test::makeScene("Kapanış"));
  sw.sceneList().setScenes(scenes);
  column->settle();
  EXPECT_EQ(offered(), (QStringList{localized("Yok"), "Açılış", "Röportaj", "Kapanış"}));
}

TEST(EditorInspector, FoldsAreSharedByTitleAndRemembered) {
  PlainProject project;
  Column column(*project.doc);
  InspectorFolds& folds = column.folds;
  column.select({EditorItem::clip(project.clip(0))});
  ASSERT_TRUE(column.find<InfoRow>(localized("Başlangıç")));
  column.click(QStringLiteral("foldHeader:") + localized("Zaman"));
  // The closed set holds localized titles, not items or kinds, which is why shutting "Zaman" on a
  // clip shuts it for music too.
  EXPECT_TRUE(folds.closed().contains(localized("Zaman")));
  EXPECT_EQ(column.find<InfoRow>(localized("Başlangıç")), nullptr);
  // A shut section still counts among the titles: its header stays and only its rows go.
  EXPECT_TRUE(column->sectionTitles().contains(localized("Zaman")));
  // Music has a "Zaman" too, shut as well; its other sections stay open.
  column.select({EditorItem::music(project.music)});
  EXPECT_EQ(column.find<InfoRow>(localized("Başlangıç")), nullptr);
  EXPECT_TRUE(column.find<StudioSlider>(localized("Kazanç")));
  // Pictures open everything, and nothing of that is stored.
  folds.setForceOpen(true);
  column->settle();
  EXPECT_TRUE(column.find<InfoRow>(localized("Başlangıç")));
  // Forcing everything open leaves the stored list as it was, with the one title that was shut by
  // hand.
  EXPECT_EQ(Defaults::shared().array("editor.inspector.closed"), QJsonArray{localized("Zaman")});
  folds.setForceOpen(false);
  // With the forcing over, "Zaman" is shut again because the closed set never changed, so this
  // click opens it.
  column.click(QStringLiteral("foldHeader:") + localized("Zaman"));
  EXPECT_TRUE(column.find<InfoRow>(localized("Başlangıç")));
  EXPECT_EQ(Defaults::shared().array("editor.inspector.closed"), QJsonArray{});
}

// The turned section's rows are there, or gone, at once; only its height moves.
TEST(EditorInspector, AFoldGrowsOpenAndItsOldContentShrinksAway) {
  // The checks below look at heights partway through the motion, so it must really run; with
  // instant motion there would be nothing in between to see.
  StudioMotion::setInstant(false);
  PlainProject project;
  Column column(*project.doc);
  column.select({EditorItem::clip(project.clip(0))});
  const QString body = QStringLiteral("foldBody:") + localized("Zaman");
  ASSERT_TRUE(column.find<QWidget>(body));
  const int full = column.find<QWidget>(body)->sizeHint().height();
  // Guards the height comparisons below, which would mean little for a body with hardly any rows.
  ASSERT_GT(full, 20);

  column.click(QStringLiteral("foldHeader:") + localized("Zaman"));
  EXPECT_EQ(column.find<QWidget>(body), nullptr);
  // The old content shrinks away in a label of its own, which may be deleted when done. The
  // QPointer turns null then, and the wait below accepts either that or a hidden label.
  QPointer<QLabel> shutting = column.find<QLabel>(QStringLiteral("foldShutting"));
  ASSERT_TRUE(shutting);
  EXPECT_GT(shutting->maximumHeight(), 0);
  EXPECT_LE(shutting->maximumHeight(), full + 1);
  EXPECT_TRUE(test::waitUntil([&] { return !shutting || shutting->isHidden(); }));

  column.click(QStringLiteral("foldHeader:") + localized("Zaman"));
  QPointer<QWidget> open = column.find<QWidget>(body);
  ASSERT_TRUE(open);
  EXPECT_TRUE(column.find<InfoRow>(localized("Başlangıç")));
  // Opening starts below the full height measured before, although the rows are already there.
  EXPECT_LT(open->maximumHeight(), full);
  // At the end the height limit must be lifted altogether, not left at the full height, where it
  // would cut off rows that appear later. If the body were replaced meanwhile, the pointer would
  // be null and the wait would fail.
  EXPECT_TRUE(test::waitUntil([&] { return open && open->maximumHeight() == QWIDGETSIZE_MAX; }));
}

// The two blocks stand for two runs of the app: each has its own Defaults over the same file, and
// the first is destroyed before the second is made.
TEST(EditorInspector, FoldsReadBackAfterARestart) {
  QTemporaryDir dir;
  const QString file = dir.filePath("defaults.json");
  {
    Defaults defaults(file, {});
    InspectorFolds folds(defaults);
    EXPECT_TRUE(folds.closed().isEmpty());
    folds.toggle("Kırp");
    // Toggled twice, "Hız" ends up open again, so only "Kırp" may be read back.
    folds.toggle("Hız");
    folds.toggle("Hız");
    // The write must be on disk before the second Defaults reads the file.
    ASSERT_TRUE(defaults.flush());
  }
  {
    Defaults defaults(file, {});
    InspectorFolds folds(defaults);
    EXPECT_EQ(folds.closed(), QSet<QString>{"Kırp"});
    EXPECT_FALSE(folds.isOpen("Kırp"));
    EXPECT_TRUE(folds.isOpen("Hız"));
    // Forcing open overrides the stored state in isOpen() even for a title that is in the closed
    // set.
    folds.setForceOpen(true);
    EXPECT_TRUE(folds.isOpen("Kırp"));
  }
  // Values of the wrong shape count as nothing closed. The array with a number in it is dropped
  // whole, so its valid "Kırp" does not survive either.
  for (const QJsonValue& odd : {QJsonValue("Kırp"), QJsonValue(QJsonArray{"Kırp", 3}), QJsonValue(7)}) {
    Defaults defaults(dir.filePath("odd.json"), {});
    // The value is set before the folds are made, so they start from it; each round overwrites the
    // value of the one before.
    ASSERT_TRUE(defaults.set("editor.inspector.closed", odd));
    InspectorFolds folds(defaults);
    EXPECT_TRUE(folds.closed().isEmpty());
  }
}

// Pictures of the main states, in both appearances, every section open.
TEST(EditorInspector, Pictures) {
  if (qEnvironmentVariable("PELLAVO_SNAPSHOTS").isEmpty()) GTEST_SKIP() << "PELLAVO_SNAPSHOTS not set";
  // Instant motion keeps half-finished fades out of the pictures. The setting is shared by the
  // whole process, so it is turned back at the end for the tests that follow.
  StudioMotion::setInstant(true);
  for (const bool dark : {true, false}) {
    PlainProject project;
    EditorDocument& doc = *project.doc;
    // A keyed, half-size clip at the playhead for the clip picture.
    doc.setPlayhead(2);
    doc.operations().updateClip(project.clip(0), [](NRect& f, double&) { f = NRect{0.25, 0.25, 0.5, 0.5}; });
    doc.operations().toggleKey(MotionHost{MotionHost::Kind::clip, project.clip(0)});
    doc.operations().setClipCrop(project.clip(0), 0.1, 0, 0.8, 1);
    Column column(doc, dark);
    // Opens sections that an earlier run may have left shut, without changing what is stored.
    column.folds.setForceOpen(true);
    const QString suffix = dark ? "-dark" : "-light";
    const std::vector<std::pair<QString, QSet<EditorItem>>> shots = {
        {"project", {}},
        {"clip", {EditorItem::clip(project.clip(0))}},
        {"look", {EditorItem::look(project.look)}},
        {"transition", {EditorItem::transition(project.clip(2))}},
        {"lane", {EditorItem::audio(project.clip(0), kClipLane)}},
        {"music", {EditorItem::music(project.music)}},
        {"multi", {EditorItem::music(project.music), EditorItem::clip(project.clip(1))}},
    };
    // The same column goes through all the selections, and each picture is named after its state
    // and appearance, such as "inspector-clip-dark".
    for (const auto& [name, selection] : shots) {
      column.select(selection);
      snapshot(column.view.get(), "inspector-" + name + suffix);
    }
  }
  StudioMotion::setInstant(false);
}

}  // namespace
}  // namespace pellavo
