/*
 * Drives the data editors as a user would, with button clicks, key events and picker rows, and
 * checks what reaches the model. A small holder in each editor test plays the model: the editor
 * reads and writes it through a binding, so a value changed behind the editor's back shows only
 * after refresh(). Picks travel from a served JSON source through a picker row or a direct
 * insertPick into that same binding. Where a test cares about values a switch hides, it changes
 * the display or layout back and forth and expects the old numbers to survive.
 */
#include "studio/sceneeditor/inspector/TextBox.h"
#include "studio/sceneeditor/inspector/TextStyleEditor.h"
#include "engine/livedata/LiveSnapshot.h"
#include "engine/model/LayerPresentation.h"
#include "studio/dataviews/ImageSourceEditor.h"
#include "studio/dataviews/ListEditor.h"
#include "studio/dataviews/LiveDataPicker.h"
#include "studio/dataviews/MetricEditor.h"
#include "studio/dataviews/PickControls.h"
#include "studio/dataviews/tests/StoreFixture.h"

#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "engine/model/LayerPresentation.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>

using namespace pellavo;
using pellavo::test::waitUntil;

namespace {

// Stands in for the model. The binding's two functions capture this object's address, so a Held
// must not be moved or copied to another place while an editor still calls its binding.
template <class T>
struct Held {
  T value{};
  // Counts calls of the setter, not changes: storing an equal value counts too. That lets a test
  // prove that an action wrote nothing, which comparing values alone could not.
  int writes = 0;
  ValueBinding<T> binding() {
    return {[this] { return value; }, [this](const T& v) {
              value = v;
              ++writes;
            }};
  }
};

class EditorsTest : public pellavo::testing::StoreFixture {};

// Types as a user would, one key at a time, into a cleared field.
void typeInto(QLineEdit* field, const QString& text) {
  // clear() sets the text from code, then each character arrives as a key event with key code 0,
  // since the line edit inserts the event's text. The editor therefore sees each partial text on
  // the way, as with real typing, and not just the final one.
  field->clear();
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(field, &press);
  }
}

// A widget of fixed size for the flow layout.
class Box : public QWidget {
 public:
  // Created without a parent: adding it to a layout that sits on a widget hands it to that widget,
  // which then deletes it.
  Box(int w, int h) : size_(w, h) {}
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

}  // namespace

TEST(FlowLayoutTest, WrapsLikeWords) {
  QWidget host;
  auto* flow = new FlowLayout(6, &host);
  for (int i = 0; i < 4; ++i) flow->addWidget(new Box(80, 23));
  // Three boxes take 80 + 6 + 80 + 6 + 80 = 252 of the 260 pixels. A fourth would need 338, so it
  // wraps to y = 23 + 6 = 29 and the total height is 52.
  EXPECT_EQ(flow->measure(260), QSize(260, 23 + 6 + 23));
  const QList<QPoint> at = flow->place(QRect(0, 0, 260, 100));
  EXPECT_EQ(at, (QList<QPoint>{{0, 0}, {86, 0}, {172, 0}, {0, 29}}));
  // Without a proposal the width is 260 whatever the children.
  EXPECT_EQ(flow->measure(std::nullopt).width(), 260);
  // A box wider than the rectangle gets a row to itself. From the origin (10, 5) the 400 wide box
  // goes to y = 5 + 23 + 6 = 34 and the last one to 34 + 30 + 6 = 70. The 20 wide box cannot share
  // the row, which is already over its width.
  QWidget wide;
  auto* one = new FlowLayout(6, &wide);
  one->addWidget(new Box(80, 23));
  one->addWidget(new Box(400, 30));
  one->addWidget(new Box(20, 10));
  EXPECT_EQ(one->place(QRect(10, 5, 260, 100)), (QList<QPoint>{{10, 5}, {10, 34}, {10, 70}}));
  // An oversized first box stays on the first row. Wrapping before it would leave an empty row and
  // push it down by the gap.
  QWidget lone;
  auto* single = new FlowLayout(6, &lone);
  single->addWidget(new Box(400, 30));
  EXPECT_EQ(single->place(QRect(0, 0, 260, 100)), (QList<QPoint>{{0, 0}}));
  // With no items there is no row, so no height and no stray gap is counted.
  EXPECT_EQ(FlowLayout(6).measure(100).height(), 0);
}

TEST(ChipTest, LongSamplesAreShortened) {
  // The limit is 12 characters with the ellipsis included: 12 pass unchanged, while 13 become the
  // first 11 plus the ellipsis, which is 12 again.
  EXPECT_EQ(Chip::shortened(QStringLiteral("1, 2")), QStringLiteral("1, 2"));
  EXPECT_EQ(Chip::shortened(QStringLiteral("123456789012")), QStringLiteral("123456789012"));
  EXPECT_EQ(Chip::shortened(QStringLiteral("1234567890123")), QStringLiteral("12345678901") + QChar(0x2026));
}

TEST_F(EditorsTest, MetricNudgeStepsAndOneChangePerFrame) {
  // The steps fit a twentieth of the magnitude, rounded to a whole number and at least 1: 1234
  // gives 61.7 and so 62, 10 gives 0.5 and so 1, and -30 gives 1.5 and so 2, still positive.
  // Without a value the step is 5.
  EXPECT_EQ(MetricEditor::nudgeStep(1234), 62);
  EXPECT_EQ(MetricEditor::nudgeStep(10), 1);
  EXPECT_EQ(MetricEditor::nudgeStep(0), 1);
  EXPECT_EQ(MetricEditor::nudgeStep(-30), 2);
  EXPECT_EQ(MetricEditor::nudgeStep(std::nullopt), 5);
  Held<Metric> metric;
  // No source provides this path, so the editor has no value to show and its buttons use the
  // fallback step of 5.
  metric.value.path = QStringLiteral("yok.burada");
  const QUuid id = QUuid::createUuid();
  MetricEditor editor(metric.binding(), id, *ds, settings, nullptr);
  EXPECT_EQ(editor.valueLine(), localized("veri bekleniyor"));
  // Empty parts between dots are dropped, so the doubled dot does not produce a doubled separator.
  EXPECT_EQ(MetricEditor::pathLine(QStringLiteral("a..b.c")), QStringLiteral("a › b › c"));
  // Two clicks before the nudge is taken still give 5, not 10. Taking it empties the slot for this
  // id, so the second take finds nothing until another button is clicked.
  editor.upButton()->click();
  editor.upButton()->click();
  EXPECT_EQ(ds->live()->takeNudge(id), 5);
  EXPECT_FALSE(ds->live()->takeNudge(id));
  editor.downButton()->click();
  EXPECT_EQ(ds->live()->takeNudge(id), -5);
  // Nudges go through the live store under the metric's id. The metric itself is not written, so a
  // trial nudge leaves the model alone.
  EXPECT_EQ(metric.writes, 0);
}

TEST_F(EditorsTest, MetricDisplaySwitchKeepsHiddenValues) {
  Held<Metric> metric;
  metric.value.goal = 250;
  metric.value.arrow = true;
  metric.value.accent = RGBA{1, 0, 0, 1};
  MetricEditor editor(metric.binding(), QUuid::createUuid(), *ds, settings, nullptr);
  // A new child widget counts as hidden until its parent is first shown, so without this call the
  // isHidden() checks below would say nothing about the chosen display.
  editor.show();
  EXPECT_TRUE(editor.goalBlock()->isHidden());
  EXPECT_FALSE(editor.arrow()->isHidden());
  editor.displays()[1]->click();
  EXPECT_EQ(metric.value.display, Metric::Display::bar);
  EXPECT_FALSE(editor.goalBlock()->isHidden());
  EXPECT_TRUE(editor.arrow()->isHidden());
  // In compact form the alignment control does not exist, so align() is null and has to be checked
  // before use. Going back to the number display brings it back.
  EXPECT_EQ(editor.typography()->align(), nullptr);  // compact
  editor.displays()[0]->click();
  EXPECT_TRUE(editor.goalBlock()->isHidden());
  EXPECT_NE(editor.typography()->align(), nullptr);
  // Hiding a control does not reset its field: goal, arrow and accent come through the switch to
  // the bar and back as they were set.
  EXPECT_EQ(metric.value.goal, 250);
  EXPECT_TRUE(metric.value.arrow);
  EXPECT_EQ(metric.value.accent, (RGBA{1, 0, 0, 1}));
  // The goal reads in the app's language; a text that does not read leaves it.
  editor.displays()[2]->click();
  // The text is built with the app's locale because the decimal sign depends on it. Partial texts
  // may be read on the way; what counts is the value after the last key.
  typeInto(editor.goal(), appLocale().toString(1500.5));
  EXPECT_EQ(metric.value.goal, 1500.5);
  // typeInto empties the field first, so this covers the empty text as well as the letters:
  // neither replaces 1500.5.
  typeInto(editor.goal(), QStringLiteral("abc"));
  EXPECT_EQ(metric.value.goal, 1500.5);
}

TEST_F(EditorsTest, MetricPickerSetsOnlyThePath) {
  serve(QStringLiteral("n"), R"({"a": 42})");
  Held<Metric> metric;
  // A format set beforehand shows whether the pick overwrites more than the path. The row's pick
  // carries a format of its own, which has to be ignored here.
  metric.value.format = QStringLiteral("kisa");
  QWidget window;
  window.resize(800, 700);
  // The window owns the editor and is also where the picker opens, so it needs a real size and has
  // to be shown before openPicker().
  auto* editor = new MetricEditor(metric.binding(), QUuid::createUuid(), *ds, settings, nullptr, &window);
  window.show();
  editor->openPicker();
  ASSERT_TRUE(editor->picker());
  EXPECT_EQ(editor->picker()->mode(), PickMode::number);
  PickRow* row = editor->picker()->row(QStringLiteral("n.a"));
  ASSERT_TRUE(row);
  // One click runs the whole chain: the row reports its pick, the editor writes the path, the
  // picker closes, and the value line already reads the new field without a refresh() from the
  // test.
  row->click();
  EXPECT_EQ(metric.value.path, QStringLiteral("n.a"));
  EXPECT_EQ(metric.value.format, QStringLiteral("kisa"));
  EXPECT_FALSE(editor->picking());
  EXPECT_EQ(editor->valueLine(), QStringLiteral("42"));
}

TEST_F(EditorsTest, ListChoosingProposesTemplateAndPicture) {
  serve(QStringLiteral("k"), R"({"top": [{"name": "Ada", "score": 7, "avatar": "https://127.0.0.1:9/a.png",
      "longtext": "abcdefghijklmnop"}], "nums": [1, 2, 3]})");
  Held<DataList> list;
  // A handwritten template is set first to show that choosing a list replaces it, since its tokens
  // may not fit the new items.
  list.value.templateText = QStringLiteral("el yazısı");
  ListEditor editor(list.binding(), *ds, nullptr);
  editor.show();
  editor.chooseList(QStringLiteral("k.top"));
  EXPECT_EQ(list.value.source, QStringLiteral("k.top"));
  // The proposal is not simply the first chip, which would be longtext. The picture field goes to
  // imageField instead and is therefore left out of the chips below.
  EXPECT_EQ(list.value.templateText, QStringLiteral("{{name}}"));
  EXPECT_EQ(list.value.imageField, QStringLiteral("avatar"));
  QStringList chips;
  for (Chip* c : editor.chips()) chips << c->title();
  EXPECT_EQ(chips, (QStringList{localized("Sıra no"), QStringLiteral("longtext"), QStringLiteral("name"),
                                QStringLiteral("score")}));
  // The chip keeps the full 16 characters as its value, although Chip::shortened would cut a text
  // of that length to 12.
  EXPECT_EQ(editor.chips()[1]->value(), QStringLiteral("abcdefghijklmnop"));
  EXPECT_FALSE(editor.imageRow()->isHidden());
  EXPECT_EQ(editor.imageField()->count(), 2);
  EXPECT_EQ(editor.imageField()->currentData().toString(), QStringLiteral("avatar"));
  EXPECT_TRUE(editor.sourceMenu()->text().contains(QStringLiteral("top")));
  // Tokens go at the end.
  struct Case {
    const char* before;
    const char* after;
  };
  // One space goes between existing text and the token, but only where the text does not already
  // end in one: "Ad:" gains a space and "Ad: " does not get a second.
  const Case cases[] = {{"", "{{name}}"}, {"Ad:", "Ad: {{name}}"}, {"Ad: ", "Ad: {{name}}"}};
  for (const Case& c : cases) {
    list.value.templateText = QString::fromUtf8(c.before);
    // The template was changed directly in the holder, so the editor must reread it before the
    // chip appends to it.
    editor.refresh();
    editor.chips()[2]->click();
    EXPECT_EQ(list.value.templateText, QString::fromUtf8(c.after)) << c.before;
  }
  // Builds on the text left by the last case above, "Ad: {{name}}", so reordering those cases
  // changes what is expected here. The first chip inserts the item's position as {{#}}.
  editor.chips()[0]->click();
  EXPECT_EQ(list.value.templateText, QStringLiteral("Ad: {{name}} {{#}}"));
  // An array of plain numbers has no members.
  editor.chooseList(QStringLiteral("k.nums"));
  // The old template and picture field are cleared rather than kept, since they name members that
  // plain numbers do not have.
  EXPECT_EQ(list.value.templateText, QString());
  EXPECT_EQ(list.value.imageField, std::nullopt);
  EXPECT_EQ(editor.chips().size(), 1u);
  EXPECT_TRUE(editor.imageRow()->isHidden());
  // The menu offers the source's arrays.
  QStringList items;
  // Each array's path is kept in the action's data, apart from the label the user sees. Separators
  // carry no path and are skipped.
  for (QAction* a : editor.sourceMenu()->menu()->actions())
    if (!a->isSeparator()) items << a->data().toString();
  EXPECT_TRUE(items.contains(QStringLiteral("k.top")));
  EXPECT_TRUE(items.contains(QStringLiteral("k.nums")));
}

TEST_F(EditorsTest, ListChipsAreLimitedToTwentyFour) {
  QByteArray item = "{";
  // Builds one object with the members m0 to m29, six more than the chips have room for.
  for (int i = 0; i < 30; ++i) item += (i ? "," : "") + QByteArray("\"m") + QByteArray::number(i) + "\": \"v\"";
  item += "}";
  serve(QStringLiteral("w"), "{\"rows\": [" + item + "]}");
  Held<DataList> list;
  // The source is set before the editor is built, so the chips must come from the binding alone,
  // without chooseList().
  list.value.source = QStringLiteral("w.rows");
  ListEditor editor(list.binding(), *ds, nullptr);
  // That is 24 member chips plus the one for the item's position, which does not count towards the
  // limit.
  EXPECT_EQ(editor.chips().size(), 25u);
}

TEST_F(EditorsTest, ListSteppersLayoutsAndRowBackground) {
  Held<DataList> list;
  list.value.limit = 2;
  list.value.columns = 5;
  list.value.layout = DataList::Layout::grid;
  list.value.spacing = 12;
  ListEditor editor(list.binding(), *ds, nullptr);
  editor.show();
  EXPECT_TRUE(editor.sourceMenu()->text().endsWith(localized("%@ · %lld öğe", QString(), 0LL)));
  // More clicks than there are steps: 2 goes to 1 on the first, and the rest do nothing because
  // the button is disabled at the limit. The upper ends below work alike, 49 stopping at 50 and 5
  // columns at 6.
  for (int i = 0; i < 3; ++i) editor.limit()->minus()->click();
  EXPECT_EQ(list.value.limit, 1);
  EXPECT_FALSE(editor.limit()->minus()->isEnabled());
  list.value.limit = 49;
  editor.refresh();
  for (int i = 0; i < 3; ++i) editor.limit()->plus()->click();
  EXPECT_EQ(list.value.limit, 50);
  EXPECT_FALSE(editor.limit()->plus()->isEnabled());
  for (int i = 0; i < 3; ++i) editor.columns()->plus()->click();
  EXPECT_EQ(list.value.columns, 6);
  EXPECT_FALSE(editor.columns()->plus()->isEnabled());
  EXPECT_FALSE(editor.spacing()->isHidden());
  // Rotation shows one set of controls and hides another. Columns and spacing keep their values of
  // 6 and 12 while hidden, so returning to the grid restores them.
  editor.layouts()[3]->click();  // rotate
  EXPECT_EQ(list.value.layout, DataList::Layout::rotate);
  EXPECT_TRUE(editor.columns()->isHidden());
  EXPECT_TRUE(editor.spacing()->isHidden());
  EXPECT_FALSE(editor.interval()->isHidden());
  editor.layouts()[2]->click();  // grid again
  EXPECT_EQ(list.value.columns, 6);
  EXPECT_EQ(list.value.spacing, 12);
  EXPECT_FALSE(editor.columns()->isHidden());
  // Off and on again gives black at half opacity, not the colour chosen between.
  list.value.rowBackground = RGBA{1, 0, 0, 1};
  editor.refresh();
  EXPECT_FALSE(editor.rowColor()->isHidden());
  // Off is stored as no colour at all, not as a flag beside the colour. The red is therefore gone,
  // and switching on again has to start from the default.
  editor.rowBackground()->click();
  EXPECT_EQ(list.value.rowBackground, std::nullopt);
  EXPECT_TRUE(editor.rowColor()->isHidden());
  editor.rowBackground()->click();
  EXPECT_EQ(list.value.rowBackground, (RGBA{0, 0, 0, 0.5}));
}

TEST_F(EditorsTest, ImageSourceSummariesAndWrites) {
  struct Case {
    QString path;
    const char* symbol;
    QString summary;
  };
  const Case cases[] = {
      {"{{kur.items.0.logo}}", "bolt.horizontal", localized("Canlı veri: %@", QStringLiteral("kur › items › 0 › logo"))},
      {"https://img.ornek.com/a/b.png", "globe", QStringLiteral("img.ornek.com")},
      {"https://x.com/{{a.b}}", "bolt.horizontal", localized("Canlı veri: %@", QStringLiteral("https://x › com/a › b"))},
      {"", "photo", QString()},
      {"/home/u/Media/1234abcd-logo.png", "photo", QStringLiteral("1234abcd-logo.png")},
      // A copy the studio made shows the name the user picked, not the copy's prefix.
      {mediaFolder() + "/1A2B3C4D-klip.mp4", "photo", QStringLiteral("klip.mp4")},
      {mediaFolder() + "/1A2B3C4D", "photo", QStringLiteral("1A2B3C4D")},
      {"http://", "globe", QStringLiteral("http://")},
  };
  // Two edges are worth keeping: an address without a host shows its whole text instead of
  // nothing, and a name in the media folder without the "-" is not cut.
  for (const Case& c : cases) {
    EXPECT_EQ(ImageSourceEditor::symbolName(c.path), QString::fromUtf8(c.symbol)) << c.path.toStdString();
    EXPECT_EQ(ImageSourceEditor::summary(c.path), c.summary) << c.path.toStdString();
  }

  QFile file(folder.filePath(QStringLiteral("logo.png")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // These three bytes are no real picture. The checks that follow look only at the copy's name and
  // at whether it exists.
  file.write("png");
  file.close();
  Held<QString> path;
  path.value = QStringLiteral("https://img.ornek.com/x.png");
  QWidget window;
  window.resize(700, 600);
  // The file chooser passed to the editor captures this variable by reference, so the test can
  // change the answer later; emptied, it plays a user who cancels.
  QString chosen = file.fileName();
  auto* editor = new ImageSourceEditor(path.binding(), *ds, settings, [&] { return chosen; }, &window);
  window.show();
  EXPECT_EQ(editor->addressField()->text(), path.value);
  // Typing does not store; Return does, and only an http text.
  editor->addressField()->setText(QStringLiteral("https://127.0.0.1:9/yeni.png"));
  EXPECT_EQ(path.writes, 0);
  for (const char* typed : {"ftp://x/y.png", "HTTPS://x/y.png", "https://127.0.0.1:9/yeni.png"}) {
    editor->addressField()->setText(QString::fromUtf8(typed));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor->addressField(), &press);
  }
  EXPECT_EQ(path.writes, 1);
  EXPECT_EQ(path.value, QStringLiteral("https://127.0.0.1:9/yeni.png"));
  // Two choices of one file make two copies named with 8 characters and "-".
  editor->chooseFile();
  const QString first = path.value;
  editor->chooseFile();
  const QString second = path.value;
  for (const QString& copy : {first, second}) {
    const QString name = QFileInfo(copy).fileName();
    // The eight-character prefix differs for each copy, so choosing the same file twice does not
    // overwrite the copy another layer may still use. The tooltip leaves the prefix out.
    EXPECT_EQ(name.mid(8), QStringLiteral("-logo.png")) << name.toStdString();
    EXPECT_TRUE(QFile::exists(copy));
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(editor->summaryLabel()->toolTip(), QStringLiteral("logo.png"));
  chosen.clear();
  // An empty answer from the chooser leaves the earlier path in place instead of clearing it.
  editor->chooseFile();
  EXPECT_EQ(path.value, second);
  // Only an image pick changes the path; every pick closes the picker.
  serve(QStringLiteral("k"), R"({"logo": "https://127.0.0.1:9/l.png", "n": 1})");
  editor->openPicker();
  ASSERT_TRUE(editor->picker());
  EXPECT_EQ(editor->picker()->mode(), PickMode::image);
  // Unlike a metric's path, a picked picture is stored as a token in braces. The braces are what
  // make the editor show the live-data symbol afterwards.
  editor->picker()->row(QStringLiteral("k.logo"))->click();
  EXPECT_EQ(path.value, QStringLiteral("{{k.logo}}"));
  EXPECT_FALSE(editor->picking());
  EXPECT_EQ(editor->shownSymbol(), QStringLiteral("bolt.horizontal"));
}

TEST_F(EditorsTest, TextBoxAppendsTokensAtTheEnd) {
  struct Case {
    const char* before;
    DataPick pick;
    const char* after;
  };
  // A token carries its format after a bar, and the plain format adds nothing. A line break counts
  // as a space, so "Satır\n" gets no extra one. Metric, image and list picks have no text form:
  // they leave the text alone.
  const Case cases[] = {
      {"", pick::Value{QStringLiteral("yayin.izleyici"), DataFormat::plain}, "{{yayin.izleyici}}"},
      {"Merhaba", pick::Value{QStringLiteral("yayin.izleyici"), DataFormat::integer}, "Merhaba {{yayin.izleyici|tam}}"},
      {"Merhaba ", pick::Value{QStringLiteral("a.b"), DataFormat::plain}, "Merhaba {{a.b}}"},
      {"Satır\n", pick::Value{QStringLiteral("a.b"), DataFormat::upper}, "Satır\n{{a.b|buyuk}}"},
      {"Kal", pick::Metric{QStringLiteral("a.b"), Metric::Display::bar}, "Kal"},
      {"Kal", pick::Image{QStringLiteral("a.b")}, "Kal"},
      {"Kal", pick::List{QStringLiteral("a.b")}, "Kal"},
  };
  QWidget window;
  window.resize(700, 600);
  Held<QString> text;
  auto* box = new TextBox(text.binding(), 68, std::nullopt, *ds, settings, &window);
  window.show();
  // No hint was passed, so no hint label exists and hint() is null.
  EXPECT_EQ(box->hint(), nullptr);
  EXPECT_EQ(box->editor()->height(), 68);
  for (const Case& c : cases) {
    text.value = QString::fromUtf8(c.before);
    box->refresh();
    // The caret in the middle changes nothing.
    QTextCursor cursor = box->editor()->textCursor();
    cursor.setPosition(int(text.value.size() / 2));
    box->editor()->setTextCursor(cursor);
    box->openPicker();
    ASSERT_TRUE(box->picker());
    EXPECT_EQ(box->picker()->mode(), PickMode::token);
    EXPECT_TRUE(box->pickingData());
    // The pick is handed over directly, so no source has to be served and kinds a row would not
    // offer can be tried. The picker must close even when the text stays the same.
    box->insertPick(c.pick);
    EXPECT_EQ(text.value, QString::fromUtf8(c.after)) << c.before;
    EXPECT_FALSE(box->pickingData());
  }
  // A row's click inserts its plain token.
  serve(QStringLiteral("s"), R"({"ok": true})");
  text.value = QStringLiteral("Durum:");
  box->refresh();
  box->openPicker();
  box->picker()->row(QStringLiteral("s.ok"))->click();
  EXPECT_EQ(text.value, QStringLiteral("Durum: {{s.ok}}"));
  EXPECT_EQ(box->editor()->toPlainText(), text.value);
}

// The stream's keys are Turkish words: the field shows their names, the layer
// keeps the keys byte for byte, and what the user types or pastes lands beside them.
TEST_F(EditorsTest, TextBoxShowsStreamNamesAndKeepsTheKeys) {
  const QString chat = QStringLiteral("{{yayin.sohbet.yazar}}: {{yayin.sohbet.mesaj}}");
  const QString shown = QStringLiteral("{{") + localized("Sohbet › Yazar") + QStringLiteral("}}: {{") +
                        localized("Sohbet › Mesaj") + QStringLiteral("}}");
  QWidget window;
  window.resize(700, 600);
  Held<QString> text;
  text.value = chat;
  auto* box = new TextBox(text.binding(), 68, std::nullopt, *ds, settings, &window);
  window.show();
  EXPECT_EQ(box->editor()->toPlainText(), shown);
  // Translating keys to names happens only on display. A write here would mean that merely opening
  // the editor changes the layer.
  EXPECT_EQ(text.writes, 0);

  // The caret has to be at the end first, or the typed character would land elsewhere, perhaps
  // inside a token.
  box->editor()->moveCursor(QTextCursor::End);
  QKeyEvent bang(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("!"));
  QApplication::sendEvent(box->editor(), &bang);
  EXPECT_EQ(text.value, chat + QStringLiteral("!"));
  EXPECT_EQ(box->editor()->toPlainText(), shown + QStringLiteral("!"));

  // A pasted key and a picked one are stored as keys; the pasted one stays as pasted.
  box->editor()->insertPlainText(QStringLiteral(" {{yayin.sure}}"));
  // The stored text has not changed since the paste, so refresh() must leave the field as it is.
  // Rebuilding it could turn the pasted key into its shown name under the user's hands.
  box->refresh();
  EXPECT_EQ(text.value, chat + QStringLiteral("! {{yayin.sure}}"));
  EXPECT_EQ(box->editor()->toPlainText(), shown + QStringLiteral("! {{yayin.sure}}"));
  box->openPicker();
  // A picked key takes the other route: it is stored as a key but appears under its name at once.
  box->insertPick(pick::Value{QStringLiteral("yayin.baslik"), DataFormat::plain});
  EXPECT_EQ(text.value, chat + QStringLiteral("! {{yayin.sure}} {{yayin.baslik}}"));
  EXPECT_TRUE(box->editor()->toPlainText().endsWith(QStringLiteral("{{") + localized("Yayın başlığı") +
                                                    QStringLiteral("}}")));
}

TEST_F(EditorsTest, TextStyleWeightsAndCompactForm) {
  Held<TextStyle> style;
  style.value.weight = TextStyle::Weight::semibold;
  TextStyleEditor full(style.binding(), false, nullptr);
  // The menu offers regular, medium and bold at 0, 1 and 2. Semibold is not among them, so nothing
  // is selected, instead of a nearby weight being claimed.
  EXPECT_EQ(full.weight()->currentIndex(), -1);
  EXPECT_NE(full.align(), nullptr);
  EXPECT_FALSE(full.more()->isOpen());
  // Emits the signal the combo box sends when a user chooses an entry. Changing the index from
  // code would not send it, so the editor's write would go untested.
  full.weight()->activated(0);
  EXPECT_EQ(style.value.weight, TextStyle::Weight::regular);
  full.weight()->activated(2);
  EXPECT_EQ(style.value.weight, TextStyle::Weight::bold);
  full.align()->picked(1);
  EXPECT_EQ(style.value.align, TextStyle::Align::center);
  full.uppercase()->click();
  EXPECT_TRUE(style.value.uppercase);
  // No step here touched the shadow. Each write has to carry the rest of the style along with the
  // one property that changed.
  EXPECT_TRUE(style.value.shadow);
  style.value.weight = TextStyle::Weight::heavy;
  full.refresh();
  EXPECT_EQ(full.weight()->currentIndex(), -1);
  // Showing a weight the menu lacks must not write one it has; heavy stays until the user picks
  // something else.
  EXPECT_EQ(style.value.weight, TextStyle::Weight::heavy);
  TextStyleEditor compact(style.binding(), true, nullptr);
  EXPECT_EQ(compact.align(), nullptr);
  EXPECT_EQ(TextStyleEditor::weightEntry(TextStyle::Weight::medium), 1);
}
