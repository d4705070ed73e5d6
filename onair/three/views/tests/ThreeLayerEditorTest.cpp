// The 3D layer's inspector over installed packages and a real 3D host:
// choosing an item writes box and name in one step, the sections follow what
// the item declares, setting edits reach the box (clamped, and none stored
// when nothing differs), actions reach the running engine and an engine's
// failure shows under the menu. Pictures in both appearances.
#include "onair/three/views/ThreeLayerEditor.h"

#include "chat/editor/KitValuesEditor.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreePicker.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "engine/model/StudioScene.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace pellavo::three {
namespace {

using interaction::InteractionItem;

// Saves the id of each action it receives under the key 'action', so the action test can read back
// from the engine what a button click sent. Registered directly with the host, it needs no package
// file.
const char* const kScript = R"JS(
  var cube = new THREE.Mesh(new THREE.BoxGeometry(2, 2, 2), new THREE.MeshBasicMaterial({ color: 0x3080d0 }));
  S.scene.add(cube);
  function action(id) { S.save('action', id); }
  function frame(t) { cube.rotation.y = t; }
)JS";

// One interaction document of the test package.
QByteArray document(const char* title, bool three, const char* settings, const char* actions) {
  // The four-argument arg() fills the places in one pass, so a percent sign inside the settings or
  // actions text is never taken for another place. Without `three` the render key is left out, and
  // that alone makes the item 2D.
  return QStringLiteral(R"({"kit": 1, "type": "interaction", "name": {"tr": "%1", "en": "%1"},
    "note": {"tr": "%1 notu", "en": "%1 note"}, "symbol": "cube", %2 "script": {"asset": "s.js"},
    "settings": [%3], "actions": [%4], "place": {"at": "center", "w": 0.5, "h": 0.5}, "permissions": ["chat"]})")
      .arg(QString::fromUtf8(title), three ? QStringLiteral(R"("render": "3d",)") : QString(),
           QString::fromUtf8(settings), QString::fromUtf8(actions))
      .toUtf8();
}

// The editing test leans on these numbers: a drag can reach 5 at most, a text is cut to 8
// characters, and 1 together with "kup" are the defaults at which the box drops its values.
const char* const kSettings =
    R"({"id": "hiz", "name": {"tr": "Hız", "en": "Speed"}, "type": "slider", "min": 0, "max": 5, "default": 1},
       {"id": "yazi", "name": {"tr": "Yazı", "en": "Text"}, "type": "text", "max": 8, "default": "kup"})";
const char* const kActions =
    R"({"id": "sifirla", "name": {"tr": "Sıfırla", "en": "Reset"}, "symbol": "arrow.counterclockwise"},
       {"id": "zipla", "name": {"tr": "Zıpla", "en": "Jump"}, "symbol": "arrow.up"})";

// Package folder and library are made once for the suite; host, layer, box and name are fresh for
// each test. Box and name play the document: the editor reads and writes them through its binding,
// and a test that assigns them directly acts as an edit from elsewhere.
class ThreeLayerEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new QTemporaryDir;
    const QString packages = root_->path() + "/Packages";
    // Names the same folder that the library gets below. TearDownTestSuite unsets it again, so
    // suites that run later in this process don't inherit a folder that is gone.
    qputenv("PELLAVO_KIT_ROOT", packages.toLocal8Bit());
    const QString folder = packages + "/deneme";
    QDir().mkpath(folder);
    // The file closes when `f` leaves the scope, so its bytes are written out before the entries
    // are added to the library.
    auto put = [&](const QString& name, const QByteArray& bytes) {
      QFile f(folder + "/" + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    };
    put("s.js", "function start(s) {}\nfunction frame(t) {}\n");
    // The four documents cover the combinations the tests need: kup has settings and actions, zar
    // actions alone, duz neither. anket declares the same as kup but is 2D, so whatever is absent
    // for it is absent for that reason.
    put("kup.json", document("Küp", true, kSettings, kActions));
    put("anket.json", document("Anket", false, kSettings, kActions));
    put("zar.json", document("Zar", true, "", kActions));
    put("duz.json", document("Düz", true, "", ""));
    library_ = new interaction::InteractionLibrary(packages);
    auto& library = *library_;
    // This order is the menu order the first test expects. The 2D item sits between 3D ones, so
    // leaving it out must not disturb the rest.
    for (const char* name : {"kup.json", "anket.json", "zar.json", "duz.json"}) {
      KitLibraryEntry entry;
      entry.id = interaction::InteractionLibrary::kitID("deneme", name);
      entry.folder = folder;
      entry.origin.package = "deneme";
      entry.origin.item = name;
      ASSERT_TRUE(library.add(entry, false)) << name;
    }
  }
  static void TearDownTestSuite() {
    qunsetenv("PELLAVO_KIT_ROOT");
    delete library_;
    delete root_;
  }
  // Runs before the fixture's members are destroyed, so engines started by a test stop while the
  // host, and the library it refers to, still exist.
  void TearDown() override { host.stopAll(); }

  // The closures capture the fixture, so the editor must not outlive the test that made it.
  // `writes` counts calls of `set`, which lets a test tell one combined write from two separate
  // ones.
  std::unique_ptr<ThreeLayerEditor> make() {
    ThreeLayerEditor::Binding b;
    b.box = [this] { return box; };
    b.name = [this] { return name; };
    b.set = [this](const ThreeBox& changed, const QString& newName) {
      box = changed;
      name = newName;
      ++writes;
    };
    auto editor = std::make_unique<ThreeLayerEditor>(std::move(b), layer, host, nullptr);
    editor->resize(288, 700);
    return editor;
  }
  // Emits the signal that opening the menu would send, so entries filled in at that moment are
  // there without a popup on screen. Gives null when no entry carries the id.
  static QAction* entry(ThreeLayerEditor& editor, const QString& id) {
    emit editor.itemMenu()->menu()->aboutToShow();
    for (QAction* a : editor.itemMenu()->menu()->actions())
      if (a->data().toString() == id) return a;
    return nullptr;
  }
  static QString folder() { return root_->path() + "/Packages/deneme"; }

  static inline QTemporaryDir* root_ = nullptr;
  static inline interaction::InteractionLibrary* library_ = nullptr;  // the installed items the menu lists
  // Dereferences the library while the fixture is being constructed, which works because
  // SetUpTestSuite has run before the first fixture exists.
  ThreeHost host{*library_};
  QUuid layer = QUuid::createUuid();
  ThreeBox box;
  QString name;
  int writes = 0;
};

// The name follows the chosen item only while it equals the title of the item before it; anything
// else counts as typed by the user and stays. The values belong to the old item, so a choice drops
// them.
TEST_F(ThreeLayerEditorTest, TheMenuListsOnlyInstalled3DItemsAndChoosingOneWritesBoxAndNameOnce) {
  InteractionItem direct;
  direct.id = "test:yalniz";
  direct.title = "Yalnız";
  direct.three = true;
  host.registerDirect(direct, QString::fromUtf8(kScript));
  const KitValues changed{{"hiz", KitValue::number(3)}};
  struct Case {
    const char* what;
    QString from;
    QString name;
    std::optional<KitValues> values;
    InteractionItem choose;
    QString wantName;
    std::optional<QString> wantPath;
  };
  // These carry an id and a title but no path, so the path expected in the box has to be found
  // through the id.
  InteractionItem zar;
  zar.id = "kit:deneme/zar";
  zar.title = "Zar";
  InteractionItem kup;
  kup.id = "kit:deneme/kup";
  kup.title = "Küp";
  // In the first case the box holds kup and the name is its title "Küp", so choosing zar gives
  // "Zar". In the third the old id resolves to nothing, so there is no title to compare with and
  // the same name "Küp" stays.
  const std::vector<Case> cases = {
      {"named after its item: follows", kup.id, "Küp", changed, zar, "Zar", folder() + "/zar.json"},
      {"a typed name stays", kup.id, "Sahnemin küpü", changed, zar, "Sahnemin küpü", folder() + "/zar.json"},
      {"an unresolved item never renames", "kit:gitti/x", "Küp", std::nullopt, zar, "Küp", folder() + "/zar.json"},
      {"the same item again drops its values", kup.id, "Küp", changed, kup, "Küp", folder() + "/kup.json"},
      {"an item without a library entry has no path", kup.id, "Küp", changed, direct, "Yalnız", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The path starts out empty in each case, so a path found afterwards was written by the choice
    // and is not left over.
    box = ThreeBox{c.from, std::nullopt, c.values};
    name = c.name;
    writes = 0;
    auto editor = make();
    editor->chooseItem(c.choose);
    // A single call shows that box and name arrive together, with no state between them in which
    // one is new and the other old.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(box, (ThreeBox{c.choose.id, c.wantPath, std::nullopt}));
    EXPECT_EQ(name, c.wantName);
  }

  // The menu: the 3D items in library order, never the 2D one, each choosing its item.
  box = ThreeBox{kup.id, folder() + "/kup.json", std::nullopt};
  auto editor = make();
  emit editor->itemMenu()->menu()->aboutToShow();
  QStringList ids;
  for (QAction* a : editor->itemMenu()->menu()->actions()) ids << a->data().toString();
  EXPECT_EQ(ids, QStringList({"kit:deneme/kup", "kit:deneme/zar", "kit:deneme/duz"}));
  // Goes through the menu entry instead of chooseItem(), which ties the entry's id to the item
  // that ends up in the box.
  entry(*editor, "kit:deneme/duz")->trigger();
  EXPECT_EQ(box.item, "kit:deneme/duz");
  // No refresh() is called here: the editor updates its own title after a choice.
  EXPECT_EQ(editor->itemMenu()->title(), "Düz");
}

TEST_F(ThreeLayerEditorTest, SectionsFollowWhatTheItemDeclares) {
  struct Case {
    QString item;
    QString menuTitle;
    bool actions;
    bool settings;
    bool note;
  };
  const QString missing = localized("Paket bulunamadı");
  // A 2D item is treated like a package that isn't installed: the menu shows the missing text, and
  // neither sections nor note appear, although anket declares both settings and actions.
  for (const Case& c : std::vector<Case>{{"kit:deneme/kup", "Küp", true, true, true},
                                         {"kit:deneme/zar", "Zar", true, false, true},
                                         {"kit:deneme/duz", "Düz", false, false, true},
                                         {"kit:deneme/anket", missing, false, false, false},
                                         {"kit:gitti/x", missing, false, false, false}}) {
    SCOPED_TRACE(c.item.toStdString());
    box = ThreeBox{c.item, std::nullopt, std::nullopt};
    auto editor = make();
    EXPECT_EQ(editor->itemMenu()->title(), c.menuTitle);
    EXPECT_EQ(editor->actionsSection() != nullptr, c.actions);
    EXPECT_EQ(editor->settingsSection() != nullptr, c.settings);
    // The note label exists in every case and is merely hidden. isHidden() is asked because the
    // editor is never shown in this test, and isVisible() would be false throughout.
    EXPECT_EQ(!editor->findChild<QLabel*>("threeItemNote")->isHidden(), c.note);
  }
  // Another item through the binding (an undo, say) rebuilds the sections.
  box = ThreeBox{"kit:deneme/duz", std::nullopt, std::nullopt};
  auto editor = make();
  // The box changes without a call of `set`, so the editor can learn of it only through refresh().
  // Going from duz to kup must create sections that weren't there before.
  box.item = "kit:deneme/kup";
  editor->refresh();
  ASSERT_NE(editor->settingsSection(), nullptr);
  EXPECT_EQ(editor->actionButtons().size(), 2);
}

TEST_F(ThreeLayerEditorTest, SettingEditsReachTheBoxClampedAndNoneAreStoredWhenNothingDiffers) {
  box = ThreeBox{"kit:deneme/kup", folder() + "/kup.json", std::nullopt};
  auto editor = make();
  editor->show();
  // The track's rectangle and the mouse events need a laid-out window, so the test waits until it
  // is on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  auto* slider = editor->valuesEditor()->findChild<StudioSlider*>();
  ASSERT_NE(slider, nullptr);
  // A drag past the track's end stops at the setting's maximum.
  const QRectF track = slider->trackRect();
  // The press lands inside the track, then move and release go 200 pixels beyond its right end,
  // where an unclamped value would exceed 5.
  QTest::mousePress(slider, Qt::LeftButton, {}, track.center().toPoint());
  QTest::mouseMove(slider, QPoint(int(track.right()) + 200, int(track.center().y())));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(track.right()) + 200, int(track.center().y())));
  ASSERT_TRUE(box.values);
  EXPECT_EQ(box.values->value("hiz"), KitValue::number(5));
  // A setting edit must carry the item and its path along unchanged, since the binding writes the
  // whole box.
  EXPECT_EQ(box.item, "kit:deneme/kup");
  EXPECT_EQ(box.path, folder() + "/kup.json");
  // A text longer than the setting allows is cut to its length.
  auto* field = editor->valuesEditor()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  // (as a paste would bring it)
  emit field->textEdited(QStringLiteral("a very long text"));
  // The signal is emitted directly, so no limit of the input field itself can help. Of the 16
  // characters the first 8 remain: "a very l".
  EXPECT_EQ(box.values->value("yazi"), KitValue::text("a very l"));
  // Back to the defaults: the box keeps no values at all, not an empty map.
  emit field->textEdited(QStringLiteral("kup"));
  // Both settings must be back for the values to vanish: after the text alone, the slider's 5
  // still differs from its default of 1.
  emit slider->valueEdited(1);
  EXPECT_EQ(box.values, std::nullopt) << (box.values ? box.values->size() : 0);
}

TEST_F(ThreeLayerEditorTest, ActionsReachTheRunningEngineAndAFailureShowsUnderTheMenu) {
  if (!loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  InteractionItem item;
  item.id = "test:eylemli";
  item.title = "Eylemli";
  item.three = true;
  item.actions = {{"zipla", "Zıpla", "arrow.up"}};
  host.registerDirect(item, QString::fromUtf8(kScript));
  box = ThreeBox{item.id, std::nullopt, std::nullopt};
  const QString key = uuidText(layer);
  // The frame is requested under the key of the same layer the editor is given, so the host holds
  // an engine for that layer before a button is pressed.
  host.threeFrame(key, box, nullptr, 320, 240, 1, true);
  ASSERT_TRUE(host.hasSlot(key));
  auto engine = host.engines(key).at(0);
  // The queue runs its work in order, so an empty sync returns once everything queued before it is
  // done, here the loading of the script. The same trick follows the click and the post below.
  engine->queue().sync([] {});
  auto editor = make();
  editor->tick();
  EXPECT_EQ(editor->status(), std::nullopt);
  ASSERT_EQ(editor->actionButtons().size(), 1);
  editor->actionButtons().at(0)->click();
  engine->queue().sync([] {});
  std::optional<QString> saved;
  // `saved` is captured by reference and filled on the engine's queue. Reading it is valid only
  // after the sync that follows.
  engine->post([&](interaction::InteractionScript& s) {
    if (s.three) saved = s.three->store().get("action");
  });
  engine->queue().sync([] {});
  // The store hands back JSON text, so the quotation marks are part of the value.
  EXPECT_EQ(saved, QStringLiteral("\"zipla\""));

  // An item whose script throws on loading: its error shows on the next tick.
  InteractionItem broken = item;
  broken.id = "test:bozuk";
  host.registerDirect(broken, QStringLiteral("throw new Error('kırık');"));
  box = ThreeBox{broken.id, std::nullopt, std::nullopt};
  editor->refresh();
  host.threeFrame(key, box, nullptr, 320, 240, 1, true);
  for (auto& e : host.engines(key)) e->queue().sync([] {});
  // The engine has already failed here, yet nothing shows: the editor picks up the status when it
  // ticks and isn't told of it.
  EXPECT_FALSE(editor->statusLabel()->isVisibleTo(editor.get()));
  editor->tick();
  ASSERT_TRUE(editor->status());
  EXPECT_TRUE(editor->status()->contains("kırık")) << editor->status()->toStdString();
  // isVisibleTo() answers for the label as if the editor were shown, which it isn't in this test.
  EXPECT_TRUE(editor->statusLabel()->isVisibleTo(editor.get()));
  EXPECT_EQ(editor->statusLabel()->text(), *editor->status());
}

TEST_F(ThreeLayerEditorTest, Pictures) {
  QDir().mkpath(PELLAVO_SNAPSHOT_DIR);
  for (const Appearance look : {Appearance::dark, Appearance::light}) {
    // "yok" matches no document of the package, so this round pictures the state of an item that
    // isn't found.
    for (const char* which : {"kup", "zar", "yok"}) {
      box = ThreeBox{QStringLiteral("kit:deneme/") + which, std::nullopt, std::nullopt};
      QWidget window;
      window.setAutoFillBackground(true);
      QPalette palette = window.palette();
      palette.setColor(QPalette::Window, Palette::panel.in(look));
      window.setPalette(palette);
      setWindowAppearance(&window, look);
      ThreeLayerEditor::Binding b{[this] { return box; }, [] { return QStringLiteral("Küp"); },
                                  [this](const ThreeBox& changed, const QString&) { box = changed; }, {}};
      // The window owns the editor and takes it along at the end of the round.
      auto* editor = new ThreeLayerEditor(std::move(b), layer, host, nullptr, &window);
      editor->setFixedWidth(288);
      if (QLatin1String(which) == QLatin1String("kup")) {
        // The warning row as a failing engine shows it.
        editor->statusLabel()->setText(QStringLiteral("line 3: TypeError: undefined is not an object"));
        editor->statusLabel()->parentWidget()->show();
      }
      // Measured after the warning row has been shown, so that the picture has room for it.
      window.resize(288, editor->sizeHint().height());
      editor->resize(window.size());
      window.show();
      QCoreApplication::processEvents();
      // Gives names such as three-layer-editor-kup-koyu.png, one per item and appearance. The test
      // checks that the picture could be saved, not what it looks like.
      const QString name = QStringLiteral(PELLAVO_SNAPSHOT_DIR "/three-layer-editor-") + which + "-" +
                           (look == Appearance::dark ? "koyu" : "aydinlik") + ".png";
      EXPECT_TRUE(window.grab().save(name));
    }
  }
}

}  // namespace
}  // namespace pellavo::three
