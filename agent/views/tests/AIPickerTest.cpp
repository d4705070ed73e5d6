/*
 * Checks the engine picker from its plain rules up to its widgets, then the logo drawing and the
 * run that renders sample pictures. The picker fixture puts a choice store on a temporary settings
 * file and collects the ids that pickers report, so a test can change the store and read titles,
 * rows and card states back, or click and look at the collected ids. The slider and logo tests
 * need no fixture and work on numbers, paths and pixels. Application icons are cached for the
 * whole process, so the icon test has to clear that cache before a changed entry counts.
 */
#include "agent/views/AILogo.h"
#include "agent/views/AIPicker.h"
#include "agent/views/EffortCard.h"
#include "agent/views/ModelSelect.h"
#include "agent/views/lab/AIPickerLab.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace pellavo {
namespace {

// The order is part of the tests: tile numbers and subscripts below count on claude at 0, codex at
// 1 and device at 2. The device engine has no agent kind, so there is no model or effort to choose
// for it.
std::vector<AIPickerEngine> sampleEngines(bool codexAvailable = true) {
  return {{QStringLiteral("claude"), AIBrand::claude, QStringLiteral("Claude"), QStringLiteral("v2"), AgentKind::claude,
           true},
          {QStringLiteral("codex"), AIBrand::chatgpt, QStringLiteral("ChatGPT"), std::nullopt, AgentKind::codex,
           codexAvailable},
          {QStringLiteral("device"), AIBrand::device, QStringLiteral("Bu bilgisayar"), std::nullopt, std::nullopt, true}};
}

// Members are built in the order they are declared: the folder first, then the settings file
// inside it, then the store that refers to those settings. Reordering them would hand a
// constructor something not yet built.
class PickerTest : public ::testing::Test {
 protected:
  // Starts both agents from the automatic choice, so that a test sees just the model and effort it
  // sets itself.
  void SetUp() override {
    store_.setModel(std::nullopt, AgentKind::claude);
    store_.setEffort(std::nullopt, AgentKind::claude);
    store_.setModel(std::nullopt, AgentKind::codex);
    store_.setEffort(std::nullopt, AgentKind::codex);
  }
  // The callback captures the fixture and the store goes in by address, so a picker made from
  // these inputs must not outlive the test. Picks are recorded and not fed back: after a click the
  // inputs still name the old selection.
  AIPickerInputs inputs(std::vector<AIPickerEngine> engines, const QString& selected) {
    return {std::move(engines), selected, [this](const QString& id) { picked_ << id; }, &store_, QStringLiteral("auto")};
  }
  QTemporaryDir home_;
  Defaults settings_{home_.filePath(QStringLiteral("defaults.json")), {}};
  AIChoiceStore store_{settings_, AIChoiceKeys{{"pickertest.model.", "", "", "test"}, {"pickertest.effort.", "", "", "test"}}};
  QStringList picked_;
};

TEST_F(PickerTest, CurrentEngineRules) {
  const auto engines = sampleEngines();
  struct Case {
    std::vector<AIPickerEngine> engines;
    QString selected;
    std::optional<QString> picker;
    std::optional<QString> button;
  };
  const Case cases[] = {
      {engines, QStringLiteral("codex"), QStringLiteral("codex"), QStringLiteral("codex")},
      // No match: the picker has none, the button falls back to the first engine.
      {engines, QStringLiteral("nothing"), std::nullopt, QStringLiteral("claude")},
      {{}, QStringLiteral("claude"), std::nullopt, std::nullopt},
  };
  // Both lookups are reduced to an optional id, so "no engine" and "the wrong engine" fail as
  // different values. With an empty list even the button's fallback has nothing to return.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected.toStdString());
    const auto picker = pickerCurrent(c.engines, c.selected);
    const auto button = pickerButtonCurrent(c.engines, c.selected);
    EXPECT_EQ(picker ? std::optional(picker->id) : std::nullopt, c.picker);
    EXPECT_EQ(button ? std::optional(button->id) : std::nullopt, c.button);
  }
  // Nothing below the row without a current engine.
  AIPicker none(inputs(engines, QStringLiteral("nothing")));
  EXPECT_EQ(none.findChild<QWidget*>(QStringLiteral("modelSelect")), nullptr);
  EXPECT_EQ(none.findChild<QWidget*>(QStringLiteral("deviceNote")), nullptr);
  // The device engine is a current engine but has no agent kind, so its note takes the place of
  // the effort card.
  AIPicker device(inputs(engines, QStringLiteral("device")));
  EXPECT_NE(device.findChild<QWidget*>(QStringLiteral("deviceNote")), nullptr);
  EXPECT_EQ(device.findChild<QWidget*>(QStringLiteral("effortCard")), nullptr);
}

TEST_F(PickerTest, AnUnavailableTileIgnoresClicks) {
  AIPicker picker(inputs(sampleEngines(false), QStringLiteral("claude")));
  // Goes in both ways, by the direct call and by a real click on the tile, since neither may
  // report an engine that is not available.
  picker.clickTile(1);
  QTest::mouseClick(picker.findChild<QAbstractButton*>(QStringLiteral("engineTile1")), Qt::LeftButton);
  EXPECT_TRUE(picked_.isEmpty());
  // The device tile still answers, which shows that the silence above came from the tile's state
  // and not from a callback that is not connected.
  picker.clickTile(2);
  EXPECT_EQ(picked_, QStringList{QStringLiteral("device")});
}

TEST_F(PickerTest, HelpTextsWithAndWithoutAnEffort) {
  const auto claude = sampleEngines()[0];
  const QString automatic = pickerHelp(claude, store_);
  // With nothing stored the label is built from two empty optionals, and the caller's text for an
  // automatic effort ends the line.
  EXPECT_EQ(automatic, localized("Yapay zeka: %@ · %@", "Claude",
                                 AIModels::choiceLabel(AgentKind::claude, std::nullopt, std::nullopt,
                                                       localized("otomatik efor"), settings_)));
  EXPECT_TRUE(automatic.endsWith(localized("otomatik efor"))) << automatic.toStdString();
  store_.setModel(QStringLiteral("opus"), AgentKind::claude);
  store_.setEffort(QStringLiteral("high"), AgentKind::claude);
  // The same engine value gives a new text: the help reads the store at the time of the call, so
  // it has to be asked for again after a change.
  const QString chosen = pickerHelp(claude, store_);
  EXPECT_FALSE(chosen.endsWith(localized("otomatik efor"))) << chosen.toStdString();
  EXPECT_TRUE(chosen.contains(AIModels::effortLabel(QStringLiteral("high")))) << chosen.toStdString();
  // An engine without an agent kind and no engine at all both give the bare text, with no name or
  // model added.
  EXPECT_EQ(pickerHelp(sampleEngines()[2], store_), localized("Yapay zeka"));
  EXPECT_EQ(pickerHelp(std::nullopt, store_), localized("Yapay zeka"));
}

// With no agent installed (the chat panel before any install), the header's
// button and its help name the engine only, never a model nothing can run.
TEST_F(PickerTest, AnAgentNotInstalledNamesNoModel) {
  auto engines = sampleEngines(false);
  EXPECT_EQ(pickerButtonTitle(engines[1], store_), QStringLiteral("ChatGPT"));
  EXPECT_EQ(pickerHelp(engines[1], store_), localized("Yapay zeka"));
  // A model is stored before the engine is made unavailable, so the title has something it must
  // hold back. Availability decides first: false gives the engine's name, and setting it to true
  // again brings the stored model into the title.
  store_.setModel(QStringLiteral("opus"), AgentKind::claude);
  engines[0].available = false;
  EXPECT_EQ(pickerButtonTitle(engines[0], store_), QStringLiteral("Claude"));
  engines[0].available = true;
  EXPECT_EQ(pickerButtonTitle(engines[0], store_), AIModels::claudeModelLabel(AgentKind::claude, QStringLiteral("opus"), settings_));
  EXPECT_EQ(pickerButtonTitle(sampleEngines()[1], store_), AIModels::agentModelTitle(AgentKind::codex, settings_));
}

TEST_F(PickerTest, DisabledBlocksThePopover) {
  QWidget window;
  window.resize(600, 500);
  // The second argument starts the button disabled; the window owns it as its child.
  auto* button = new AIPickerButton(inputs(sampleEngines(), QStringLiteral("claude")), true, &window);
  window.show();
  // A disabled button has to refuse the call from code as well as the mouse, so both are tried
  // before the state is read.
  button->toggle();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->isOpen());
  button->setDisabled(false);
  button->toggle();
  EXPECT_TRUE(button->isOpen());
  // A choice keeps the popover open.
  button->picker()->clickTile(1);
  EXPECT_EQ(picked_, QStringList{QStringLiteral("codex")});
  EXPECT_TRUE(button->isOpen());
}

TEST_F(PickerTest, ModelListRows) {
  // Row 0 stands for the automatic choice and has no id; its detail line names the model that the
  // command's own setting gives at the moment.
  const std::vector<ModelSelect::Row> rows = ModelSelect::rows(AgentKind::claude, settings_);
  ASSERT_GT(rows.size(), 1u);
  EXPECT_FALSE(rows[0].id.has_value());
  EXPECT_EQ(rows[0].title, localized("Otomatik"));
  EXPECT_EQ(rows[0].detail, localized("Komutun kendi ayarı · şu an %@", AIModels::agentModelTitle(AgentKind::claude, settings_)));
  struct Case {
    std::optional<QString> stored;
    int current;
  };
  // A stored id is looked up among the rows: "opus" is found at row 2, while no id and an id
  // missing from the list both fall back to row 0, the automatic one.
  for (const Case& c : {Case{std::nullopt, 0}, Case{QStringLiteral("opus"), 2}, Case{QStringLiteral("gone-model"), 0}}) {
    SCOPED_TRACE(c.stored.value_or("none").toStdString());
    EXPECT_EQ(ModelSelect::currentRow(rows, c.stored), c.current);
  }
  // Without a models cache the codex list is the automatic row alone.
  EXPECT_EQ(ModelSelect::rows(AgentKind::codex, settings_).size(), 1u);
}

TEST_F(PickerTest, ModelChoiceStoresAndCloses) {
  store_.setModel(QStringLiteral("gone-model"), AgentKind::claude);
  // The last argument opens the list from the start. The stored model is one the list does not
  // have, so merely showing the widget could be enough to overwrite it.
  ModelSelect select(AgentKind::claude, store_, true);
  select.show();
  EXPECT_TRUE(select.isOpen());
  // The unknown id stays stored until a row is picked.
  EXPECT_EQ(store_.currentChoice(AgentKind::claude).model, QStringLiteral("gone-model"));
  select.choose(2);
  EXPECT_FALSE(select.isOpen());
  EXPECT_EQ(store_.currentChoice(AgentKind::claude).model, QStringLiteral("opus"));
  select.setOpen(true);
  select.choose(2);  // the current row again: stored again, closed
  EXPECT_FALSE(select.isOpen());
  EXPECT_EQ(store_.currentChoice(AgentKind::claude).model, QStringLiteral("opus"));
  select.setOpen(true);
  // Pending layout and show events have to run first, because the click is sent to the middle of
  // the row and needs its final geometry.
  QApplication::processEvents();
  QTest::mouseClick(select.findChild<QAbstractButton*>(QStringLiteral("modelRow0")), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(select.isOpen());
  // Picking the automatic row removes the stored model; no special id is written for it.
  EXPECT_FALSE(store_.currentChoice(AgentKind::claude).model.has_value());
}

TEST_F(PickerTest, EffortCardStates) {
  // The card follows the store: the checks below change the effort there and read the card again
  // without telling it anything.
  EffortCard card(AgentKind::claude, store_, QStringLiteral("auto text"));
  // Automatic: knob on "medium", dimmed, reset disabled, the caller's text.
  EXPECT_EQ(card.title(), localized("Otomatik"));
  EXPECT_FALSE(card.resetButton()->isEnabled());
  EXPECT_EQ(card.note(), QStringLiteral("auto text"));
  EXPECT_FALSE(card.showsMaxBadge());
  // An automatic effort still needs a place for the knob, so the state gives the index of
  // "medium", here 1, while the dimmed look tells it from a real choice.
  EXPECT_EQ(EffortCard::stateOf(AgentKind::claude, store_).index, 1);
  EXPECT_FALSE(card.slider()->dragX().has_value());
  store_.setEffort(QStringLiteral("max"), AgentKind::claude);
  EXPECT_TRUE(card.showsMaxBadge());
  EXPECT_TRUE(card.resetButton()->isEnabled());
  EXPECT_EQ(card.title(), AIModels::effortLabel(QStringLiteral("max")));
  store_.setEffort(QStringLiteral("low"), AgentKind::claude);
  EXPECT_FALSE(card.showsMaxBadge());
  // Resetting clears the stored effort altogether and does not write "medium", although that is
  // where the knob then rests.
  card.resetButton()->click();
  EXPECT_FALSE(store_.currentChoice(AgentKind::claude).effort.has_value());
  // An effort the model does not offer reads as automatic.
  store_.setEffort(QStringLiteral("xhigh"), AgentKind::codex);
  const EffortCard::State codex = EffortCard::stateOf(AgentKind::codex, store_);
  EXPECT_TRUE(codex.automatic);
  // The index is looked up in the model's own list of efforts, since "medium" need not stand at
  // the same place for another agent.
  EXPECT_EQ(codex.index, static_cast<int>(codex.efforts.indexOf(QStringLiteral("medium"))));
}

// A release chooses the stop with the nearest centre. With five stops the centres run from 15 to
// 285, so 270 / 4 = 67.5 between them: a pointer at 15 + 67.5 * 2.6 = 190.5 is 0.4 of a step from
// stop 3 and 0.6 from stop 2, and gives 3. Pointers beyond the ends are held at 0 or 4.
TEST(EffortSlider, ReleasesChooseTheNearestStopWithinTheEnds) {
  struct Case {
    int count;
    double pointer;
    std::optional<int> stop;
  };
  // Width 300, knob 24: stops every 67.5 points, knob centres from 15.
  const Case cases[] = {
      {5, -50, 0}, {5, 1000, 4}, {5, 15 + 67.5 * 2, 2}, {5, 15 + 67.5 * 2.6, 3},
      {1, 250, 0},             // one stop: every release chooses it
      {0, 120, std::nullopt},  // no stops: nothing is set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " @ " << c.pointer);
    std::optional<int> set;
    EffortSlider slider(c.count, std::nullopt, 0, [&set](int i) { set = i; });
    slider.resize(300, 30);
    EXPECT_EQ(slider.stopForRelease(c.pointer), c.stop);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(10, 15));
    // Mouse positions are whole numbers, so far pointers are brought to -40 or 400, still outside
    // the 300 wide slider, and 190.5 becomes 190, which is still nearest to stop 3.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(static_cast<int>(std::clamp(c.pointer, -40.0, 400.0)), 15));
    EXPECT_EQ(set, c.stop);
    // The drag position exists only while the button is held; if it stayed set, the knob would
    // keep following the old drag and not the chosen stop.
    EXPECT_FALSE(slider.dragX().has_value());
    if (c.count == 1) {
      // A single stop leaves no distance to divide, so the knob rests at its left end: 3 + 24 / 2
      // gives the first centre, 15.
      EXPECT_DOUBLE_EQ(slider.knobX(), 3);
    }
  }
}

TEST(EffortSlider, AccentsAndSparkles) {
  EXPECT_EQ(effortAccent(0, 1), effortColors()[0]);
  EXPECT_EQ(effortAccent(0, 5), effortColors()[0]);
  EXPECT_EQ(effortAccent(4, 5), effortColors()[4]);
  // Fewer stops are spread over the same scale of colours: stop 1 of 3 is half way along, which on
  // colours 0 to 4 is colour 2.
  EXPECT_EQ(effortAccent(1, 3), effortColors()[2]);
  // Both widths fit one sparkle for every 9 points: 8.9 has no room for one, and 90 gives 10.
  EXPECT_TRUE(effortSparkles(8.9, 30).empty());
  const auto sparkles = effortSparkles(90, 30);
  ASSERT_EQ(sparkles.size(), 10u);
  EXPECT_EQ(sparkles.size(), effortSparkles(90, 30).size());
  for (size_t i = 0; i < sparkles.size(); ++i) {
    // The same size must give the same sparkles again, or they would jump about with each repaint.
    EXPECT_EQ(sparkles[i].circle, effortSparkles(90, 30)[i].circle);
    // Every draw lies in [0, 0.5]: positions in the first half, sizes and opacities bounded.
    EXPECT_LE(sparkles[i].circle.x(), 45.0);
    EXPECT_GE(sparkles[i].circle.y(), 5.0);
    EXPECT_LE(sparkles[i].circle.width(), 1.8 + 1e-9);
    EXPECT_GE(sparkles[i].opacity, 0.35);
    EXPECT_LE(sparkles[i].opacity, 0.6 + 1e-9);
  }
  // The first draw from state 7.
  const uint64_t first = 7ULL * 6364136223846793005ULL + 1442695040888963407ULL;
  EXPECT_DOUBLE_EQ(sparkles[0].circle.x(), static_cast<double>(first >> 33) / 4294967295.0 * 90);
}

TEST(AILogo, SparkRaysHaveTheirLengths) {
  const QRectF box(0, 0, 200, 200);
  const QPainterPath spark = AILogo::spark(box);
  const double r = 100;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Twelve rays stand 30 degrees apart, turned by 0.08 radians. The cosine is negated because y
    // grows downwards, so angle 0 points up.
    const double angle = i * M_PI / 6 + 0.08;
    const QPointF direction(std::sin(angle), -std::cos(angle));
    const double length = AILogo::sparkRays()[static_cast<size_t>(i)] * r;
    // A ray's length is a fraction of the half width. The points 2 before and 2 after the tip pin
    // that length down without asking for the exact shape of the end.
    EXPECT_TRUE(spark.contains(box.center() + direction * (length - 2)));
    EXPECT_FALSE(spark.contains(box.center() + direction * (length + 2)));
  }
}

// The cases cover what a plain search for "Icon=" would get wrong: a key in another group or
// before the first header does not count, an empty value is passed over for the next one, and
// spaces around the value are cut off.
TEST(AILogo, DesktopEntryIconComesFromTheMainGroupOnly) {
  struct Case {
    QByteArray entry;
    std::optional<QString> icon;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nName=A\nIcon=app\n", QStringLiteral("app")},
      {"[Desktop Action New]\nIcon=action\n[Desktop Entry]\nIcon=main\n", QStringLiteral("main")},
      {"[Desktop Entry]\nIcon=\nIcon= /opt/a/icon.png \n", QStringLiteral("/opt/a/icon.png")},
      {"Icon=outside\n[Desktop Entry]\nName=A\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.toStdString());
    EXPECT_EQ(AILogo::desktopEntryIcon(c.entry), c.icon);
  }
}

QImage drawn(AIBrand brand, const Defaults* settings) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  // A new image holds undefined pixels, so it is cleared first; otherwise parts the mark leaves
  // open could give chance colours.
  image.fill(Qt::transparent);
  QPainter p(&image);
  AILogo::paint(p, QRectF(0, 0, 64, 64), brand, Qt::white, settings);
  return image;
}

// The setting replaces the built-in table; what is not a list of names finds nothing.
TEST(AILogo, TheApplicationsLookedForComeFromTheSettings) {
  QTemporaryDir home;
  Defaults settings(home.filePath(QStringLiteral("defaults.json")), {});
  EXPECT_EQ(AILogo::applicationIds(AIBrand::claude, settings),
            (QStringList{QStringLiteral("claude-desktop.desktop"), QStringLiteral("claude.desktop")}));
  // The number 3 in the list is dropped and the name beside it kept. A bare string where a list
  // belongs gives nothing, and a brand the setting leaves out gets no built-in names in its place.
  ASSERT_TRUE(settings
                  .set(QStringLiteral("ai.logo.apps"),
                       QJsonObject{{QStringLiteral("claude"), QJsonArray{QStringLiteral("mine.desktop"), 3}},
                                   {QStringLiteral("chatgpt"), QStringLiteral("one.desktop")}})
                  .ok());
  EXPECT_EQ(AILogo::applicationIds(AIBrand::claude, settings), QStringList{QStringLiteral("mine.desktop")});
  EXPECT_TRUE(AILogo::applicationIds(AIBrand::chatgpt, settings).isEmpty());
  EXPECT_TRUE(AILogo::applicationIds(AIBrand::device, settings).isEmpty());
}

TEST(AILogo, AnInstalledApplicationsIconReplacesTheDrawnMark) {
  QTemporaryDir home;
  Defaults settings(home.filePath(QStringLiteral("defaults.json")), {});
  // Another test in this process may already have looked for icons, and its answer would still be
  // held.
  AILogo::forgetIconsForTesting();
  // The drawn chatgpt mark: a near-black square.
  EXPECT_LT(qRed(drawn(AIBrand::chatgpt, &settings).pixel(6, 32)), 40);
  const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  ASSERT_TRUE(QDir().mkpath(apps));
  QTemporaryDir icons;
  QImage red(48, 48, QImage::Format_ARGB32);
  red.fill(QColor(230, 20, 20));
  const QString icon = icons.filePath(QStringLiteral("codex.png"));
  ASSERT_TRUE(red.save(icon));
  // The file name has to be one of the ids looked for under the chatgpt brand, since these
  // settings name none of their own.
  QFile entry(apps + QStringLiteral("/codex-desktop.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
  entry.write("[Desktop Entry]\nType=Application\nName=Codex\nIcon=" + icon.toUtf8() + "\n");
  entry.close();
  // Cached for the process: the entry counts only after the cache is forgotten.
  EXPECT_LT(qRed(drawn(AIBrand::chatgpt, &settings).pixel(6, 32)), 40);
  AILogo::forgetIconsForTesting();
  const QImage withIcon = drawn(AIBrand::chatgpt, &settings);
  // One point near the edge and one in the centre: the icon has to cover the drawn mark, not sit
  // on top of a part of it.
  for (const QPoint at : {QPoint(6, 32), QPoint(32, 32)}) {
    EXPECT_GT(qRed(withIcon.pixel(at)), 200);
    EXPECT_LT(qGreen(withIcon.pixel(at)), 60);
  }
  // Other brands keep their drawn marks.
  EXPECT_FALSE(AILogo::applicationIcon(AIBrand::claude, settings).has_value());
  // The entry lies outside the temporary folders and the cache outlives the test, so both are
  // cleared for whatever runs next.
  QFile::remove(entry.fileName());
  AILogo::forgetIconsForTesting();
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// A folder that cannot be made: every picture is named as not written, and the run still ends with 0,
// leaving none of its choices in the store it was handed, nor one it found there.
TEST(AIPickerLab, APictureThatCannotBeWrittenIsNamed) {
  QTemporaryDir home;
  Defaults settings{home.filePath(QStringLiteral("defaults.json")), {}};
  ASSERT_TRUE(settings.set(QStringLiteral("aipickerlab.model.codex"), QStringLiteral("old")));
  ASSERT_TRUE(settings.set(QStringLiteral("other.key"), true));
  testing::internal::CaptureStdout();
  // Folders cannot be created under /proc, whoever runs the test, so every picture fails to be
  // written.
  const int status = runAIPickerLab(QStringLiteral("/proc/pellavo-no-such/pictures"), settings);
  const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
  EXPECT_EQ(status, 0);
  const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 14) << out.toStdString();
  for (const QString& line : lines) EXPECT_TRUE(line.startsWith(QStringLiteral("yazılamadı: "))) << line.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("yazılamadı: 1-claude"));
  EXPECT_EQ(lines[7], QStringLiteral("yazılamadı: 1-claude"));
  // Reads the file itself and not the settings object, so that what was really saved is compared.
  QFile written(settings.filePath());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).object().keys(), QStringList{QStringLiteral("other.key")});
}

}  // namespace
}  // namespace pellavo
