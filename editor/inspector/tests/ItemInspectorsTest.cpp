// The inspectors of stream cards, page views, filter layers and moments: what
// each shows and what its controls write.

#include "onair/moments/engine/MomentLibrary.h"
#include "editor/document/EditorLibraries.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/inspector/tests/InspectorFixture.h"
#include "kits/library/ItemSettings.h"
#include "platform/MediaClock.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace pellavo {
namespace {

using inspectortest::Column;
using inspectortest::drag;
using inspectortest::PlainProject;

// The add operations leave the new item selected, which is how a test learns its id. Meant for a
// single selected item, as a set has no order to rely on; nothing selected gives a null id.
QUuid selectedTitle(const EditorDocument& doc) {
  return doc.selection().isEmpty() ? QUuid() : doc.selection().begin()->id;
}

// The placeholders of the text fields, in the order the panel holds them. They name the fields, so
// comparing the list checks both which fields there are and how they are arranged.
QStringList fields(Column& column) {
  QStringList out;
  for (QWidget* w : column->content()->findChildren<QWidget*>()) {
    if (auto* l = qobject_cast<QLineEdit*>(w)) out << l->placeholderText();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) out << t->placeholderText();
  }
  return out;
}

using inspectortest::snapshot;

// A held moment "tut" (0.2 s in, 0.5 s out) and a plain one "zip".
struct Moments {
  // The sound switches the inspector writes, apart from the user's.
  QTemporaryDir settingsDir;
  // Kept in a file of the temporary folder. `settings` is built on it, so the order of the two
  // matters.
  Defaults defaults{settingsDir.path() + "/defaults.json", {}};
  ItemSettings settings{defaults, false};
  EditorLibraries libraries;
  Moments() {
    // Only a pointer is handed over, so a Moments has to outlive the project opened with its
    // libraries.
    libraries.itemSettings = &settings;
    libraries.moment = [](const QString& id) -> std::optional<EditorLibraries::Facts> {
      EditorLibraries::Facts f;
      f.title = id == "tut" ? "Tut" : "Zıp";
      f.symbol = "sparkles";
      f.duration = 1;
      // Having a hold is what makes a moment a held one. Any other id is answered as the plain
      // moment.
      if (id == "tut") f.hold = EditorLibraries::Hold{0.2, 0.5};
      return f;
    };
  }
};

TEST(ItemInspectors, AStreamCardShowsTheRowsOfItsKind) {
  // 25 frames a second instead of 30, so the timecodes below would show a rate that was assumed
  // and not read.
  PlainProject project(1920, 1080, 25);
  EditorDocument& doc = *project.doc;
  Column column(doc);
  struct Case {
    const char* kind;
    QString header;
    QStringList fields;
  };
  // A raid goes under the chat message's header but has a detail field where the chat has its
  // message.
  const std::vector<Case> cases = {
      {"chat", localized("Sohbet mesajı"), {localized("Ad"), localized("Mesaj")}},
      {"superChat", localized("Süper Sohbet"), {localized("Ad"), localized("Mesaj"), localized("Tutar")}},
      {"tip", localized("Bağış"), {localized("Ad"), localized("Tutar")}},
      {"follow", localized("Takip"), {localized("Ad")}},
      {"subscription", localized("Abonelik"), {localized("Ad"), localized("Ayrıntı")}},
      {"gift", localized("Hediye abonelik"), {localized("Ad"), localized("Ayrıntı")}},
      {"raid", localized("Sohbet mesajı"), {localized("Ad"), localized("Ayrıntı")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    doc.setPlayhead(2.5);
    // Adding a card selects it, so settling is enough for the column to show it.
    doc.operations().addCard(c.kind);
    column->settle();
    EXPECT_EQ(column->headerTitle(), c.header);
    EXPECT_EQ(column->headerSubtitle(), localized("Yayın kartı"));
    EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Zaman"), localized("İçerik")}));
    EXPECT_EQ(fields(column), c.fields);
    EXPECT_EQ(column.find<MenuPicker>("cardPlatform")->current(), "youtube");
  }
  // At 25 frames a second: from 2.5 s, 5.8 s long.
  EXPECT_EQ(column.info(localized("Başlangıç")), "00:00:02:12");
  // 5.8 s is 145 frames at 25 a second: 5 s and 20 frames. The start, 2.5 s, falls between frames
  // 62 and 63 and is shown as 62, that is 2 s and 12 frames.
  EXPECT_EQ(column.info(localized("Süre")), "00:00:05:20");
  // A platform the menu does not know: no choice shows; a pick replaces it.
  const QUuid id = selectedTitle(doc);
  doc.operations().updateTitle(id, [](EditorEdit::TitleItem& t) { t.card->platform = "myspace"; });
  column->settle();
  auto* picker = column.find<MenuPicker>("cardPlatform");
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->text().isEmpty());
  QStringList shown;
  for (const auto& o : picker->options()) shown << o.tag;
  EXPECT_EQ(shown, (QStringList{"youtube", "twitch", "kick", "x"}));
  // No entry may be ticked, or the menu would claim a platform that the card does not have.
  for (QAction* a : picker->menu()->actions()) EXPECT_FALSE(a->isChecked());
  picker->choose("kick");
  column->settle();
  EXPECT_EQ(doc.titleItem(id)->card->platform, "kick");
}

TEST(ItemInspectors, CardEditsWithinASecondAndAHalfAreOneStep) {
  FakeMediaClock clock;
  PlainProject project;
  EditorDocument& doc = *project.doc;
  doc.operations().addCard("superChat");
  const QUuid id = selectedTitle(doc);
  Column column(doc);
  const size_t depth = doc.history().undoDepth();
  auto* name = column.find<QLineEdit>(localized("Ad"));
  ASSERT_TRUE(name);
  column.view->activateWindow();
  name->setFocus();
  // Whether the window really gets the focus depends on the platform the test runs on, so the
  // check that needs it is made only when it did.
  const bool focused = QApplication::focusWidget() == name;
  // The first key then replaces the name the card came with.
  name->selectAll();
  for (const char c : QByteArray("Ayse!")) {
    QTest::keyClick(name, c);
    // Five keys at 0.3 s each: every write comes soon after the one before, and the pick of the
    // platform follows 0.3 s after the last.
    clock.advance(0.3);
    column->settle();
  }
  // While it is typed in, the field is kept (with its caret).
  if (focused) {
    EXPECT_EQ(column.find<QLineEdit>(localized("Ad")), name);
  }
  column.find<MenuPicker>("cardPlatform")->choose("twitch");
  column->settle();
  // The name and the platform are different fields of the card but join into one step when they
  // are written close together.
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  EXPECT_EQ(doc.titleItem(id)->card->author, "Ayse!");
  EXPECT_EQ(doc.titleItem(id)->card->platform, "twitch");
  clock.advance(2);
  auto* amount = column.find<QLineEdit>(localized("Tutar"));
  ASSERT_TRUE(amount);
  // The caret is at the end, so the digit is added to the amount already there. The write does not
  // wait for the column to settle.
  QTest::keyClicks(amount, "0");
  EXPECT_EQ(doc.history().undoDepth(), depth + 2);
  EXPECT_EQ(doc.titleItem(id)->card->detail, QString::fromUtf8("₺50,000"));
  doc.history().undo();
  // The first undo takes back the amount, the second the name and the platform together.
  doc.history().undo();
  EXPECT_EQ(doc.titleItem(id)->card->author, localized("izleyici"));
  EXPECT_EQ(doc.titleItem(id)->card->platform, "youtube");
}

TEST(ItemInspectors, APageViewAddsActsAtThePlayheadAndRemovesThemByIndex) {
  PlainProject project;
  EditorDocument& doc = *project.doc;
  doc.operations().addPage("yayin-sayfasi", 2.0, 10);
  const QUuid id = selectedTitle(doc);
  Column column(doc);
  // No kit installed: its id names it and only "Beğen" is offered.
  EXPECT_EQ(column->headerTitle(), "yayin-sayfasi");
  EXPECT_EQ(column->headerSubtitle(), localized("Sayfa görünümü"));
  EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Zaman"), localized("Gösterimler"), localized("Sayfa")}));
  // Liking needs nothing from a kit; subscribing and commenting are not offered without one.
  EXPECT_TRUE(column.find<QAbstractButton>("addAct:like"));
  EXPECT_FALSE(column.find<QAbstractButton>("addAct:subscribe"));
  EXPECT_FALSE(column.find<QAbstractButton>("addAct:comment"));

  const size_t depth = doc.history().undoDepth();
  // Added from the latest to the earliest, so the ascending list below shows that acts are kept in
  // order of time and not of adding.
  for (double playhead : {7.0, 4.0, 1.0}) {
    doc.setPlayhead(playhead);
    column.click("addAct:like");
  }
  EXPECT_EQ(doc.history().undoDepth(), depth + 3);
  auto acts = *doc.titleItem(id)->acts;
  ASSERT_EQ(acts.size(), 3u);
  // An act's time counts from the page's start at 2 s. The playhead at 1 s is before the page and
  // would give −1, which is raised to 1.1; the others are 4 − 2 and 7 − 2.
  EXPECT_NEAR(acts[0].t, 1.1, 1e-9);  // never in the first 1.1 s
  EXPECT_NEAR(acts[1].t, 2.0, 1e-9);
  EXPECT_NEAR(acts[2].t, 5.0, 1e-9);
  // Each row shows its story time and its label; an act kind of no known action shows as stored.
  doc.operations().updateTitle(id, [](EditorEdit::TitleItem& t) { t.acts->push_back({8, "wave"}); });
  // The act was put in through the document, so the rows exist only after this.
  column->settle();
  QStringList times, labels;
  for (QWidget* w : column->content()->findChildren<QWidget*>("actTime")) times << w->accessibleName();
  for (QLabel* l : column->content()->findChildren<QLabel*>("actLabel")) labels << l->text();
  // Story times are the page's 2 s plus the act's own: 2 + 1.1 = 3.1 s is 3 s and 3 frames at 30 a
  // second, and 2 + 8 is 10 s.
  EXPECT_EQ(times, (QStringList{"00:00:03:03", "00:00:04:00", "00:00:07:00", "00:00:10:00"}));
  EXPECT_EQ(labels, (QStringList{localized("Beğen"), localized("Beğen"), localized("Beğen"), "wave"}));

  const auto remove = [&](int i) {
    // The buttons are fetched on each call, because settling after a removal replaces the rows and
    // shifts the indexes.
    const auto buttons = column->content()->findChildren<QAbstractButton*>("removeAct");
    ASSERT_GT(buttons.size(), i);
    buttons[i]->click();
    column->settle();
  };
  remove(1);
  acts = *doc.titleItem(id)->acts;
  ASSERT_EQ(acts.size(), 3u);
  // The acts were at 1.1, 2, 5 and 8; without the second, index 1 is the one at 5.
  EXPECT_NEAR(acts[1].t, 5.0, 1e-9);
  remove(0);
  remove(0);
  remove(0);
  // Removing the last act leaves no list at all, as it was before the first.
  EXPECT_FALSE(doc.titleItem(id)->acts);
}

TEST(ItemInspectors, AFilterLayerStrengthIsOneStepADrag) {
  FakeMediaClock clock;
  PlainProject project;
  EditorDocument& doc = *project.doc;
  doc.operations().addFilterLayer("sicak", 1, 5);
  const QUuid id = selectedTitle(doc);
  // A layer with no stored strength must show as 100 %. Done before the depth is read, so this
  // write is not counted.
  doc.operations().updateTitle(id, [](EditorEdit::TitleItem& t) { t.amount.reset(); });
  Column column(doc);
  EXPECT_EQ(column->headerTitle(), "sicak");
  EXPECT_EQ(column->headerSubtitle(), localized("Filtre katmanı"));
  EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Zaman"), localized("Yoğunluk")}));
  auto* strength = column.find<StudioSlider>(localized("Yoğunluk"));
  ASSERT_TRUE(strength);
  EXPECT_EQ(strength->valueText(), localized("%%%.0f", 100.0));
  const size_t depth = doc.history().undoDepth();
  drag(strength, 0, 100, {90, 60, 37}, [&] { clock.advance(0.05); });
  column->settle();
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  EXPECT_NEAR(*doc.titleItem(id)->amount, 0.37, 1e-9);
  EXPECT_EQ(column.find<StudioSlider>(localized("Yoğunluk"))->valueText(), localized("%%%.0f", 37.0));
  doc.history().undo();
  // Undo gives back the missing value, not a stored 1.
  EXPECT_FALSE(doc.titleItem(id)->amount);
}

TEST(ItemInspectors, AHeldMomentsLengthIsSetAndAMomentMovesToThePlayhead) {
  FakeMediaClock clock;
  Moments moments;
  PlainProject project(1920, 1080, 30, moments.libraries);
  EditorDocument& doc = *project.doc;
  doc.setPlayhead(2);
  doc.operations().addMoment("tut");
  // A moment is identified by the text of its selection item, where titles use its id.
  const QString held = doc.selection().begin()->text;
  // Without a stored length a held moment is held 3 s.
  doc.history().change([&](EditorEdit& e) { e.moments.back().length.reset(); });
  Column column(doc);
  EXPECT_EQ(column->headerTitle(), "Tut");
  EXPECT_EQ(column->headerSubtitle(), localized("An · basılı tutulan"));
  // No library of installed moments here: no "Ayarlar".
  EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Zaman"), localized("Süre"), localized("Taşı")}));
  auto* length = column.find<StudioSlider>(localized("Süre"));
  ASSERT_TRUE(length);
  EXPECT_EQ(length->valueText(), localized("%.1f sn", 3.0));
  const size_t depth = doc.history().undoDepth();
  drag(length, 0.5, 60, {4, 4.6}, [&] { clock.advance(0.05); });
  column->settle();
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  // The drag ended at 4.6; the length is stored as 4.5, and exactly so.
  EXPECT_EQ(doc.momentItem(held)->length, 4.5);
  // Held 4.5 s, and let go over 0.5 s.
  EXPECT_EQ(column.info(localized("Süre")), "00:00:05:00");
  EXPECT_EQ(column.info(localized("Başlangıç")), "00:00:02:00");

  doc.setPlayhead(7);
  column.click(localized("Oynatma Çizgisine Taşı"));
  EXPECT_EQ(column.info(localized("Başlangıç")), "00:00:07:00");
  // The move to the playhead is a step of its own, after the one for the length.
  EXPECT_EQ(doc.history().undoDepth(), depth + 2);

  doc.setPlayhead(3);
  doc.operations().addMoment("zip");
  column->settle();
  // This one is not held, so the subtitle says less and there is no length to set.
  EXPECT_EQ(column->headerSubtitle(), localized("An"));
  EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Zaman"), localized("Taşı")}));

  // The sound switch's write: off stores false, on removes it again.
  column->setMomentSound(false, "lab.zip");
  EXPECT_FALSE(moments.settings.soundOn("lab.zip"));
  column->setMomentSound(true, "lab.zip");
  // Empty values show that switching on removes the entry and does not store a true.
  EXPECT_TRUE(moments.settings.values("lab.zip").isEmpty());
}

// The sound switch and kit settings live with the moment effect, outside the edit.
TEST(ItemInspectors, AMomentsSettingsAreItsSoundSwitchAndItsKitCard) {
  Moments moments;
  QTemporaryDir root;
  MomentLibrary library(root.path());
  // Refers to the library by reference, so the library is declared before the project that will
  // ask it.
  moments.libraries.momentKit = [&library](const QString& id) { return library.moment(id); };
  KitLibraryEntry entry;
  entry.id = "lab.sesli";
  Moment sounding;
  // Having a clip is what gives a moment its sound switch; this one has no settings and so no
  // card.
  sounding.clip = Clip{};
  library.installLoaded(entry, sounding, false);
  entry.id = "lab.ayarli";
  Moment set;
  // One setting and no clip: the opposite case, a card without a sound switch.
  set.settings.push_back(KitSetting{});
  library.installLoaded(entry, set, false);
  QStringList cards;
  PlainProject project(1920, 1080, 30, moments.libraries);
  EditorDocument& doc = *project.doc;
  doc.operations().addMoment("lab.sesli");
  Column column(doc);
  column->setKitSettingsCard(
      [&](const QString& id, const std::vector<KitSetting>&, std::function<void()>) -> QWidget* {
        // Notes which moment the inspector asks a card for.
        cards << id;
        auto* card = new QWidget;
        card->setObjectName("kitCard");
        return card;
      });
  // Giving the inspector its card maker is not an edit, so the revision is raised by hand to have
  // the sections built again.
  column->doc().bumpRevision();
  column->settle();
  EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Zaman"), localized("Ayarlar"), localized("Taşı")}));
  EXPECT_FALSE(column.find<QWidget>("kitCard"));
  const size_t depth = doc.history().undoDepth();
  const int revision = doc.revision();
  column.click(localized("Ses"));
  EXPECT_FALSE(moments.settings.soundOn("lab.sesli"));
  EXPECT_FALSE(column.find<QAbstractButton>(localized("Ses"))->isChecked());
  // The switch changes no part of the edit, yet the revision must rise for the panel to show the
  // new state.
  EXPECT_GT(doc.revision(), revision);
  column.click(localized("Ses"));
  EXPECT_TRUE(moments.settings.values("lab.sesli").isEmpty());
  // Neither click has left an undo step: the sound belongs to the effect and not to the project.
  EXPECT_EQ(doc.history().undoDepth(), depth);

  doc.operations().addMoment("lab.ayarli");
  column->settle();
  EXPECT_FALSE(column.find<QAbstractButton>(localized("Ses")));
  EXPECT_TRUE(column.find<QWidget>("kitCard"));
  EXPECT_EQ(cards.last(), "lab.ayarli");
  // Without the studio's card (and without sound) there is nothing to set.
  column->setKitSettingsCard({});
  // Again by hand, since taking the card maker away does not change the document either.
  column->doc().bumpRevision();
  column->settle();
  EXPECT_FALSE(column->sectionTitles().contains(localized("Ayarlar")));
}

// The card, page view, filter layer and moment inspectors in both appearances.
TEST(ItemInspectors, Pictures) {
  if (qEnvironmentVariable("PELLAVO_SNAPSHOTS").isEmpty()) GTEST_SKIP() << "PELLAVO_SNAPSHOTS not set";
  // Without this a picture could catch a control in the middle of its animation.
  StudioMotion::setInstant(true);
  Moments moments;
  for (const bool dark : {true, false}) {
    const QString suffix = dark ? "-dark" : "-light";
    PlainProject project(1920, 1080, 30, moments.libraries);
    EditorDocument& doc = *project.doc;
    Column column(doc, dark);
    // Shows the sections open whatever folds are stored in the shared defaults.
    column.folds.setForceOpen(true);
    doc.setPlayhead(1);
    doc.operations().addCard("superChat");
    column->settle();
    snapshot(column.view.get(), "inspector-card" + suffix);
    doc.operations().addPage("yayin-sayfasi", 2.0, 10);
    // Inside the page, which starts at 2 s, so the act added next lies 3 s into it.
    doc.setPlayhead(5);
    column->settle();
    column.click("addAct:like");
    const QUuid page = selectedTitle(doc);
    doc.operations().updateTitle(page, [](EditorEdit::TitleItem& t) { t.acts->push_back({8, "subscribe"}); });
    column->settle();
    snapshot(column.view.get(), "inspector-page" + suffix);
    doc.operations().addFilterLayer("sicak", 1, 5);
    doc.operations().updateTitle(selectedTitle(doc), [](EditorEdit::TitleItem& t) { t.amount = 0.6; });
    column->settle();
    snapshot(column.view.get(), "inspector-filter" + suffix);
    doc.operations().addMoment("tut");
    column->settle();
    snapshot(column.view.get(), "inspector-moment" + suffix);
  }
  // The setting holds for the whole program, so it is put back for the tests that follow.
  StudioMotion::setInstant(false);
}

}  // namespace
}  // namespace pellavo
