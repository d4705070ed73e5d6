// The captions in the inspector: the "Altyazı" section's look controls, the
// caption line's text field and removal, and the caption text editor with its
// lines, rows and find and replace.

#include "editor/document/ops/CaptionOps.h"
#include "editor/inspector/InspectorFolds.h"
#include "editor/inspector/tests/InspectorFixture.h"
#include "editor/window/CaptionTextEditor.h"
#include "editor/window/EditorNotices.h"
#include "platform/MediaClock.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace pellavo {
namespace {

using inspectortest::Column;
using inspectortest::drag;
using inspectortest::PlainProject;
using Style = EditorEdit::CaptionStyle;

SilenceCut::Span word(double start, double end, const QString& text) {
  SilenceCut::Span w;
  w.start = start;
  w.end = end;
  w.text = text;
  return w;
}

// Caption words heard in the video: three lines on its first clip, one in the
// part cut away between its two clips, and one on its second clip (story 14 s on).
void addCaptions(PlainProject& project) {
  project.doc->history().change([&](EditorEdit& e) {
    e.captionMedia = project.video;
    e.captions = std::vector<SilenceCut::Span>{word(1.0, 1.4, "merhba"), word(1.5, 1.9, "dünya"), word(3.0, 3.4, "iki"),
                                               word(3.5, 4.0, "üç"),     word(6.0, 6.5, "Merhba,"), word(12.0, 12.5, "kesik"),
                                               word(22.0, 22.5, "son")};
  });
}

QStringList texts(const EditorEdit& e) {
  QStringList out;
  for (const SilenceCut::Span& w : e.captions.value_or(std::vector<SilenceCut::Span>{})) out << w.text.value_or("");
  return out;
}

void press(QWidget* w, Qt::Key key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
}

using inspectortest::snapshot;

CaptionTextEditor* sheetEditor(Column& column) {
  QWidget* sheet = column->captionTextSheet();
  return sheet ? sheet->findChild<CaptionTextEditor*>() : nullptr;
}

TEST(CaptionInspector, TheSectionShowsWhereThereAreCaptionsOrALine) {
  PlainProject project;
  Column column(*project.doc);
  EXPECT_FALSE(column->sectionTitles().contains(localized("Altyazı")));
  addCaptions(project);
  column->settle();
  EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Proje"), localized("Altyazı"), localized("Biçim"),
                                                  localized("Arka plan"), localized("Medya")}));
  // No stored style: the default shows.
  EXPECT_TRUE(column.find<SwitchRow>(localized("Altyazıyı göster"))->isChecked());
  EXPECT_EQ(column.find<StudioSlider>(localized("Konum (üstten)"))->valueText(), localized("%%%.0f", 65.0));
  EXPECT_EQ(column.find<StudioSlider>(localized("Boyut"))->valueText(), localized("%%%.0f", 100.0));
  EXPECT_EQ(column.find<MenuPicker>("captionPreset")->current(), "classic");
  EXPECT_TRUE(column.find<QAbstractButton>("accent:yellow")->isChecked());
  EXPECT_FALSE(column.find<QAbstractButton>("accent:none")->isChecked());
  EXPECT_TRUE(column.find<SwitchRow>(localized("Büyük harf"))->isChecked());

  // A line: its text, start and length, then the section of the whole edit.
  column.select({EditorItem::caption(2)});
  EXPECT_EQ(column->headerTitle(), "iki üç");
  EXPECT_EQ(column->headerSubtitle(), localized("Altyazı satırı"));
  EXPECT_EQ(column->sectionTitles(), (QStringList{localized("Satırın yazısı"), localized("Altyazı")}));
  EXPECT_EQ(column.info(localized("Başlangıç")), "00:00:03:00");
  EXPECT_EQ(column.info(localized("Süre")), "1.0 sn");
  EXPECT_EQ(column.find<CaptionLineField>("captionLineField")->text(), "iki üç");
  // The line in the part cut away has no block: the header says so twice.
  column.select({EditorItem::caption(5)});
  EXPECT_EQ(column->headerTitle(), localized("Altyazı satırı"));
  EXPECT_EQ(column->sectionTitles(), QStringList{localized("Altyazı")});
}

TEST(CaptionInspector, EachStyleControlIsOneStepAndTheSlidersCoalescePerKey) {
  FakeMediaClock clock;
  PlainProject project;
  addCaptions(project);
  EditorDocument& doc = *project.doc;
  Column column(doc);
  const auto style = [&] { return doc.edit().captionStyle.value_or(Style{}); };
  size_t depth = doc.history().undoDepth();
  const auto oneStep = [&](const char* what) {
    column->settle();
    clock.advance(2);
    EXPECT_EQ(doc.history().undoDepth(), ++depth) << what;
  };

  // Choosing the default preset or accent stores nothing.
  column.find<MenuPicker>("captionPreset")->choose("classic");
  column.click("accent:yellow");
  EXPECT_FALSE(doc.edit().captionStyle);
  EXPECT_EQ(doc.history().undoDepth(), depth);

  column.find<MenuPicker>("captionPreset")->choose("clean");
  oneStep("preset");
  EXPECT_EQ(style().preset, Style::Preset::clean);
  EXPECT_FALSE(style().upper);
  column.find<SwitchRow>(localized("Büyük harf"))->click();
  oneStep("upper case");
  EXPECT_TRUE(style().upper);
  EXPECT_EQ(style().preset, Style::Preset::clean);
  column.click("accent:pink");
  oneStep("accent");
  EXPECT_EQ(style().accent, Style::Accent::pink);
  EXPECT_TRUE(column.find<QAbstractButton>("accent:pink")->isChecked());

  // Two drags of the position less than 1.5 s apart are one step; the size has its own key.
  drag(column.find<StudioSlider>(localized("Konum (üstten)")), 12, 90, {60, 40});
  column->settle();
  clock.advance(0.5);
  drag(column.find<StudioSlider>(localized("Konum (üstten)")), 12, 90, {30});
  oneStep("position");
  EXPECT_NEAR(style().y, 0.30, 1e-9);
  drag(column.find<StudioSlider>(localized("Boyut")), 60, 160, {123, 200});
  oneStep("size");
  EXPECT_NEAR(style().scale, 1.60, 1e-9);

  column.find<SwitchRow>(localized("Altyazıyı göster"))->click();
  oneStep("hide");
  EXPECT_TRUE(style().hidden);
  // Hidden: the switch and the button are all that is left.
  EXPECT_EQ(column.find<StudioSlider>(localized("Konum (üstten)")), nullptr);
  EXPECT_EQ(column.find<MenuPicker>("captionPreset"), nullptr);
  EXPECT_TRUE(column.find<QAbstractButton>(localized("Metni Düzenle…")));

  doc.history().undo();
  doc.history().undo();
  EXPECT_NEAR(style().y, 0.30, 1e-9);
  EXPECT_NEAR(style().scale, 1.0, 1e-9);
  doc.history().undo();
  EXPECT_NEAR(style().y, 0.65, 1e-9);
}

TEST(CaptionInspector, TheLineFieldRetypesAndTheButtonDeletes) {
  PlainProject project;
  addCaptions(project);
  EditorDocument& doc = *project.doc;
  Column column(doc);
  column.select({EditorItem::caption(2)});
  const size_t depth = doc.history().undoDepth();

  // Return with the text as it is stores nothing.
  auto* field = column.find<CaptionLineField>("captionLineField");
  ASSERT_TRUE(field);
  press(field, Qt::Key_Return);
  EXPECT_EQ(doc.history().undoDepth(), depth);

  // More words share the line's 3.0 to 4.0 s out by their letters.
  field->setPlainText("bir iki üç");
  press(field, Qt::Key_Return);
  column->settle();
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  const std::vector<SilenceCut::Span>& words = *doc.edit().captions;
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(texts(doc.edit()).mid(2, 3), (QStringList{"bir", "iki", "üç"}));
  EXPECT_NEAR(words[2].start, 3.0, 1e-9);
  EXPECT_NEAR(words[2].end, 3.375, 1e-9);
  EXPECT_NEAR(words[3].end, 3.75, 1e-9);
  EXPECT_NEAR(words[4].end, 4.0, 1e-9);
  // The line stays one and keeps its selection; the field is made anew for its new text.
  EXPECT_EQ(column->headerTitle(), "bir iki üç");
  EXPECT_EQ(column.find<CaptionLineField>("captionLineField")->property("identity").toString(), "2|bir iki üç");

  // The same number of words keep their own times.
  field = column.find<CaptionLineField>("captionLineField");
  field->setPlainText("bir iki dört");
  press(field, Qt::Key_Return);
  column->settle();
  EXPECT_NEAR(doc.edit().captions->at(4).start, 3.75, 1e-9);
  EXPECT_EQ(doc.edit().captions->at(4).text, QString::fromUtf8("dört"));
  doc.history().undo();
  column->settle();

  column.click(localized("Satırı Sil"));
  EXPECT_EQ(texts(doc.edit()), (QStringList{"merhba", "dünya", "Merhba,", "kesik", "son"}));
  EXPECT_TRUE(doc.selection().isEmpty());
  EXPECT_EQ(column->headerSubtitle(), localized("Proje"));
  doc.history().undo();
  EXPECT_EQ(texts(doc.edit()).mid(2, 3), (QStringList{"bir", "iki", "üç"}));
}

// Emptying a line takes its words out; the line that now starts at its index keeps the selection.
TEST(CaptionInspector, AnEmptiedLineGoesAndTheNextTakesItsPlace) {
  PlainProject project;
  addCaptions(project);
  EditorDocument& doc = *project.doc;
  Column column(doc);
  column.select({EditorItem::caption(2)});
  auto* field = column.find<CaptionLineField>("captionLineField");
  ASSERT_TRUE(field);
  field->setPlainText("  ");
  press(field, Qt::Key_Return);
  column->settle();
  EXPECT_EQ(texts(doc.edit()), (QStringList{"merhba", "dünya", "Merhba,", "kesik", "son"}));
  EXPECT_EQ(doc.selection(), QSet<EditorItem>{EditorItem::caption(2)});
  EXPECT_EQ(column->headerTitle(), "Merhba,");
  // The last line emptied leaves nothing at its index: the project shows.
  column.select({EditorItem::caption(4)});
  column.find<CaptionLineField>("captionLineField")->setPlainText("");
  press(column.find<CaptionLineField>("captionLineField"), Qt::Key_Return);
  column->settle();
  EXPECT_TRUE(doc.selection().isEmpty());
  EXPECT_EQ(column->headerSubtitle(), localized("Proje"));
}

TEST(CaptionInspector, LinesArePlacedThroughTheFirstClipThatShowsTheirFirstWord) {
  PlainProject project;
  EditorDocument& doc = *project.doc;
  EXPECT_TRUE(CaptionTextEditor::lines(doc).empty());
  addCaptions(project);
  const auto lines = CaptionTextEditor::lines(doc);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].id, "0|merhba dünya");
  EXPECT_EQ(lines[0].indices, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(lines[0].at, 1.0);
  EXPECT_EQ(lines[2].id, "4|Merhba,");
  EXPECT_EQ(lines[3].id, "6|son");  // the cut-away "kesik" has no line
  EXPECT_NEAR(lines[3].at, 16.0, 1e-9);

  struct Case {
    const char* name;
    std::function<void(EditorEdit&)> edit;
    std::optional<double> at;  // of the line "merhba dünya"
  };
  const std::vector<Case> cases = {
      {"a first word 0.03 s before its clip", [](EditorEdit& e) { e.clips[0].a = 1.03; }, 0.0},
      {"a first word cut away, its second shown", [](EditorEdit& e) { e.clips[0].a = 1.45; }, std::nullopt},
      {"a part shown twice: the first in story order",
       [](EditorEdit& e) {
         e.clips[1].media = e.clips[0].media;
         e.clips[1].a = 0.5;
         e.clips[1].b = 2;
       },
       1.0},
      {"played at 2x", [](EditorEdit& e) { e.clips[0].speed = 2; }, std::nullopt},
      {"played at 1.25x", [](EditorEdit& e) { e.clips[0].speed = 1.25; }, 0.8},
      {"captions of another media item go on its clips", [&](EditorEdit& e) { e.captionMedia = project.photo; }, 11.0},
      {"captions of the recording", [](EditorEdit& e) { e.captionMedia.reset(); }, std::nullopt},
  };
  const EditorEdit original = doc.edit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.history().change([&](EditorEdit& e) {
      e = original;
      c.edit(e);
    });
    std::optional<double> at;
    for (const auto& line : CaptionTextEditor::lines(doc))
      if (line.indices.front() == 0) at = line.at;
    ASSERT_EQ(at.has_value(), c.at.has_value());
    if (at) {
      EXPECT_NEAR(*at, *c.at, 1e-9);
    }
  }
  for (const auto& [at, text] : std::vector<std::pair<double, QString>>{
           {0.0, "0:00.0"}, {59.94, "0:59.9"}, {65.3, "1:05.3"}, {125.37, "2:05.4"}})
    EXPECT_EQ(CaptionTextEditor::timeText(at), text) << at;
}

TEST(CaptionInspector, TheTextEditorOpensOnTheButtonOrTheNoticeForItsDocument) {
  PlainProject project, other;
  addCaptions(project);
  Column column(*project.doc);
  column.click(localized("Metni Düzenle…"));
  ASSERT_TRUE(sheetEditor(column));
  EXPECT_TRUE(column->editingCaptions);
  // "Bitti" closes it.
  sheetEditor(column)->doneButton()->click();
  EXPECT_FALSE(column->editingCaptions);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(column->captionTextSheet());

  emit column.notices.captionText(other.doc.get());
  EXPECT_FALSE(column->captionTextSheet());
  emit column.notices.captionText(project.doc.get());
  ASSERT_TRUE(column->captionTextSheet());
  EXPECT_TRUE(column->editingCaptions);
  // A change of appearance makes it again in the new one, keeping what was typed.
  sheetEditor(column)->findField()->setText("merhba");
  column->setPaletteOf(PanelTones{Appearance::light});
  column->settle();
  ASSERT_TRUE(sheetEditor(column));
  EXPECT_FALSE(sheetEditor(column)->panelTones().dark());
  EXPECT_EQ(sheetEditor(column)->findField()->text(), "merhba");
  EXPECT_TRUE(column->editingCaptions);
  // Once no "Altyazı" section is on screen the sheet goes.
  column.select({EditorItem::clip(project.clip(0))});
  QCoreApplication::processEvents();
  EXPECT_FALSE(column->editingCaptions);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(column->captionTextSheet());
  emit column.notices.captionText(project.doc.get());
  EXPECT_FALSE(column->captionTextSheet());
}

TEST(CaptionInspector, FindAndReplaceIsOneStepAndRowsCommitAndSeek) {
  PlainProject project;
  addCaptions(project);
  EditorDocument& doc = *project.doc;
  Column column(doc);
  column->openCaptionText();
  CaptionTextEditor* editor = sheetEditor(column);
  ASSERT_TRUE(editor);
  EXPECT_FALSE(editor->replaceButton()->isEnabled());
  editor->findField()->setText("   ");
  EXPECT_FALSE(editor->replaceButton()->isEnabled());

  const size_t depth = doc.history().undoDepth();
  editor->findField()->setText("merhba");
  editor->replacementField()->setText("merhaba");
  ASSERT_TRUE(editor->replaceButton()->isEnabled());
  editor->replaceButton()->click();
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  EXPECT_EQ(editor->info(), localized("%lld yer değişti.", int64_t(2)));
  EXPECT_EQ(texts(doc.edit()), (QStringList{"merhaba", "dünya", "iki", "üç", "merhaba", "kesik", "son"}));
  // The fields keep their texts; the rows follow.
  EXPECT_EQ(editor->findField()->text(), "merhba");
  QAbstractItemModel* rows = editor->list()->model();
  ASSERT_EQ(rows->rowCount(), 4);
  EXPECT_EQ(rows->index(0, 0).data().toString(), "merhaba dünya");
  // Again: nothing is left to find.
  editor->replaceButton()->click();
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  EXPECT_EQ(editor->info(), localized("Bulunamadı."));

  // A row commits its text on Return; its time moves the playhead.
  QListView* list = editor->list();
  list->edit(rows->index(1, 0));
  auto* rowField = list->findChild<QLineEdit*>("captionRowField");
  ASSERT_TRUE(rowField);
  rowField->setText("iki  üç");  // the same words: nothing
  press(rowField, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  list->edit(rows->index(1, 0));
  rowField = list->findChild<QLineEdit*>("captionRowField");
  ASSERT_TRUE(rowField);
  rowField->setText("");
  press(rowField, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(doc.history().undoDepth(), depth + 2);
  editor->refresh();
  ASSERT_EQ(rows->rowCount(), 3);
  EXPECT_EQ(rows->index(1, 0).data().toString(), "merhaba");
  const QRect row = list->visualRect(rows->index(2, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 16, row.center().y()));
  EXPECT_NEAR(doc.playhead(), 16.0, 1e-9);
}

// Whole words are matched, by Turkish case and without punctuation; the new words share the run's time.
TEST(CaptionInspector, ReplaceMatchesWholeWordsAndSharesTheirTime) {
  const std::vector<SilenceCut::Span> words = {word(0, 1, "Bir"), word(1, 2, "bir,"), word(2, 3, "BİR"),
                                               word(3, 4, "bir"), word(4, 5, "İstanbul'da"), word(5, 6, "zekâ")};
  struct Case {
    const char* find;
    const char* replacement;
    int64_t changed;
    QStringList texts;
  };
  const std::vector<Case> cases = {
      {"bir", "iki", 4, {"iki", "iki", "iki", "iki", "İstanbul'da", "zekâ"}},
      {"  BIR  ", "iki", 0, {}},  // dotless I lowers to ı under Turkish rules
      {"istanbulda", "Ankara'da", 1, {"Bir", "bir,", "BİR", "bir", "Ankara'da", "zekâ"}},
      {"zeka", "akıl", 0, {}},
      // Counted place by place side by side: a shorter list shifts what follows.
      {"bir bir", "iki", 4, {"iki", "iki", "İstanbul'da", "zekâ"}},
      {"zekâ", "yapay zekâ", 1, {"Bir", "bir,", "BİR", "bir", "İstanbul'da", "yapay", "zekâ"}},
      {"   ", "iki", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.find);
    const auto [out, changed] = replaceCaptionWords(words, QString::fromUtf8(c.find), QString::fromUtf8(c.replacement));
    EXPECT_EQ(changed, c.changed);
    if (!changed) continue;
    QStringList texts;
    for (const SilenceCut::Span& w : out) texts << w.text.value_or("");
    EXPECT_EQ(texts, c.texts);
  }
  // Two words made one span both; one word made two shares its second by letters.
  const auto merged = replaceCaptionWords(words, "bir bir", "iki").first;
  EXPECT_EQ(merged[0].start, 0);
  EXPECT_EQ(merged[0].end, 2);
  const auto split = replaceCaptionWords(words, "zekâ", "yapay zekâ").first;
  EXPECT_NEAR(split[5].end, 5 + 5.0 / 9, 1e-9);
  EXPECT_NEAR(split[6].end, 6, 1e-9);
}

// The captions section, a caption line and the text editor with a find in progress, in both appearances.
TEST(CaptionInspector, Pictures) {
  if (qEnvironmentVariable("PELLAVO_SNAPSHOTS").isEmpty()) GTEST_SKIP() << "PELLAVO_SNAPSHOTS not set";
  StudioMotion::setInstant(true);
  for (const bool dark : {true, false}) {
    const QString suffix = dark ? "-dark" : "-light";
    PlainProject project;
    addCaptions(project);
    Column column(*project.doc, dark);
    column.folds.setForceOpen(true);
    column->settle();
    snapshot(column.view.get(), "inspector-captions" + suffix);
    column.select({EditorItem::caption(2)});
    snapshot(column.view.get(), "inspector-caption-line" + suffix);

    // The sheet over an editor-sized window.
    QWidget host;
    setWindowAppearance(&host, dark ? Appearance::dark : Appearance::light);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, PanelTones{dark ? Appearance::dark : Appearance::light}.window());
    host.setPalette(pal);
    host.setAutoFillBackground(true);
    host.resize(1100, 720);
    EditorNotices notices;
    EditorInspector inspector(*project.doc, PanelTones{dark ? Appearance::dark : Appearance::light}, notices, column.folds, nullptr, &host);
    inspector.setGeometry(1100 - 278, 50, 272, 664);
    host.show();
    project.doc->setSelection({});
    inspector.settle();
    inspector.openCaptionText();
    CaptionTextEditor* editor = inspector.captionTextSheet()->findChild<CaptionTextEditor*>();
    ASSERT_TRUE(editor);
    editor->findField()->setText("merhba");
    editor->replacementField()->setText("merhaba");
    editor->replaceButton()->click();
    editor->findField()->setText("dunya");
    QCoreApplication::processEvents();
    snapshot(&host, "caption-text-editor" + suffix);
    inspector.closeCaptionText();
  }
  StudioMotion::setInstant(false);
}

}  // namespace
}  // namespace pellavo
