// Pictures of the background editor in both appearances, with live tiles of
// real sample backgrounds, for looking at: each tab, the custom panel open,
// and the animated tab with palettes, settings, speed and the sound meter.

#include "kits/background/BackgroundLibrary.h"
#include "kits/background/editor/BackgroundEditor.h"
#include "kits/background/editor/MotionBackgroundEditor.h"
#include "kits/background/editor/MotionTiles.h"
#include "kits/shader/KitShader.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Renders the editor into PNG files, once in the dark and once in the light appearance, for a
// person to judge; the assertions check just that the device, the tiles and the saved files exist.
// The fixture copies sample backgrounds into a temporary library, WithSettings adds setting rows
// to its first item, and shoot() builds a new editor for each appearance, sets it up, settles its
// layout, ticks its tiles and grabs the result. `items` must be set before shoot() runs, because
// every editor reads from it. Appearance and instant motion are shared state that the test puts
// back at its end.
QString lookDir() {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::tempPath() + "/background-editor";
  QDir().mkpath(dir);
  return dir;
}

// The library's items, the first one given settings of every kind a row is made for.
struct WithSettings : LibraryBackgroundItems {
  using LibraryBackgroundItems::LibraryBackgroundItems;
  // The list holds shared const items, so the first is copied, changed and put back as a new
  // object. An empty library returns before list[0] is touched.
  std::vector<Ptr> items() const override {
    auto list = LibraryBackgroundItems::items();
    if (list.empty()) return list;
    KitBackgroundItem first = *list[0];
    KitSetting glow, shape, mirror, tint;
    glow.id = "glow";
    glow.name = "Parıltı";
    glow.kind = KitSetting::Slider{0, 2};
    glow.number = 0.75;
    shape.id = "shape";
    shape.name = "Biçim";
    shape.kind = KitSetting::Choice{{"Dalga", "Halka", "Çizgi", "Nokta"}};
    mirror.id = "mirror";
    mirror.name = "Aynala";
    mirror.kind = KitSetting::Toggle{};
    mirror.number = 1;
    tint.id = "tint";
    tint.name = "Vurgu";
    tint.kind = KitSetting::Color{};
    tint.color = "#3DE0A0";
    first.settings = {glow, shape, mirror, tint};
    first.accentName = "Işık";
    list[0] = std::make_shared<const KitBackgroundItem>(first);
    return list;
  }
  // Searches the overridden items() first, so a background naming the first item gets the copy
  // with the added settings. One with no item id, or an id not listed, goes on to the library's
  // own resolve.
  Ptr resolve(const Background& bg) const override {
    for (const auto& item : items())
      if (bg.itemID && item->id == *bg.itemID) return item;
    return LibraryBackgroundItems::resolve(bg);
  }
};

class BackgroundEditorLook : public ::testing::Test {
 protected:
  // Every sample goes into the same package folder. QFile::copy does not overwrite, so the second
  // and third calls leave the assets of the first in place. The id and the origin must name the
  // same "backgrounds/<sample>.json" path.
  void install(BackgroundLibrary& lib, const QString& sample) {
    const QString folder = root.filePath("installed/pkg.look");
    QDir().mkpath(folder + "/assets");
    QDir().mkpath(folder + "/backgrounds");
    for (const QString& name : QDir(PELLAVO_BACKGROUND_SAMPLES "/assets").entryList(QDir::Files))
      QFile::copy(PELLAVO_BACKGROUND_SAMPLES "/assets/" + name, folder + "/assets/" + name);
    QFile::copy(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/" + sample + ".json", folder + "/backgrounds/" + sample + ".json");
    KitLibraryEntry e;
    e.id = BackgroundLibrary::kitID("pkg.look", "backgrounds/" + sample + ".json");
    e.origin = SceneOrigin{"pkg.look", "1", "backgrounds/" + sample + ".json", "r1"};
    e.folder = folder;
    ASSERT_TRUE(lib.install(e, true)) << sample.toStdString();
  }
  void shoot(Background start, const QString& name, const std::function<void(BackgroundEditor&)>& setUp) {
    for (Appearance a : {Appearance::dark, Appearance::light}) {
      StudioAppearance::shared().setAppearance(a);
      // Each appearance starts from its own copy: what the editor writes in the dark pass must not
      // reach the light one. It is declared before `host`, so it outlives the editor whose binding
      // refers to it.
      Background bg = start;
      QWidget host;
      host.setAutoFillBackground(true);
      QPalette pal = host.palette();
      pal.setColor(QPalette::Window, Palette::panel.in(a));
      host.setPalette(pal);
      auto* layout = new QVBoxLayout(&host);
      layout->setContentsMargins(0, 0, 0, 0);
      auto* editor = new BackgroundEditor({[&bg] { return bg; }, [&bg](const Background& b) { bg = b; }}, items,
                                           nullptr);
      layout->addWidget(editor);
      layout->addStretch(1);
      host.resize(300, 760);
      host.show();
      setUp(*editor);
      // processEvents() alone does not run deferred deletions, so widgets released with
      // deleteLater during setup would still count in the size measured below.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
      host.adjustSize();
      // adjustSize() may change the width too, so 300 is set again. The height follows the content
      // but stays at 200 or more: a hint of 150 gives 200.
      host.resize(300, std::max(200, host.sizeHint().height()));
      // Ticked by hand, so the grab does not depend on a preview's timer having fired.
      for (MotionTile* tile : editor->motionEditor()->tileViews()) tile->preview()->tick();
      const QString file = lookDir() + "/" + name + (a == Appearance::dark ? "-dark.png" : "-light.png");
      ASSERT_TRUE(host.grab().save(file));
    }
  }
  QTemporaryDir root;
  std::shared_ptr<BackgroundItems> items;
};

TEST_F(BackgroundEditorLook, EveryTabInBothAppearances) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  StudioMotion::setInstant(true);  // switches and sliders drawn where they end up
  BackgroundLibrary lib(root.path());
  install(lib, "aurora");
  install(lib, "rain");
  install(lib, "rings");
  items = std::make_shared<WithSettings>(lib);

  Background night = BackgroundPreset::all()[2].bg;
  shoot(night, "colour", [](BackgroundEditor&) {});
  shoot(night, "colour-custom", [](BackgroundEditor& e) { e.setCustom(true); });
  shoot(night, "picture-drop", [](BackgroundEditor& e) { e.selectTab(BackgroundEditor::Tab::customImage); });
  QImage picture(640, 360, QImage::Format_RGB32);
  // Red grows from 0 at the left to 254 at the right (639 * 255 / 640), blue likewise from top to
  // bottom, so a flipped or cropped picture can be told by eye.
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) picture.setPixel(x, y, qRgb(x * 255 / 640, 80, y * 255 / 360));
  const QString path = root.filePath("picture.png");
  ASSERT_TRUE(picture.save(path));
  Background withPicture = night;
  withPicture.kind = Background::Kind::image;
  withPicture.imagePath = path;
  shoot(withPicture, "picture", [](BackgroundEditor&) {});
  shoot(night, "animated", [](BackgroundEditor& e) {
    e.selectTab(BackgroundEditor::Tab::motion);
    ASSERT_FALSE(e.motionEditor()->tileViews().empty());
    ASSERT_TRUE(e.motionEditor()->controls());
  });
  Background empty;
  shoot(empty, "animated-empty", [](BackgroundEditor& e) { e.selectTab(BackgroundEditor::Tab::motion); });
  // The meter alone, with and without sound.
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    AudioReactionMeter meter;
    meter.setAutoFillBackground(true);
    QPalette pal = meter.palette();
    pal.setColor(QPalette::Window, Palette::panel.in(a));
    meter.setPalette(pal);
    meter.resize(268, meter.sizeHint().height());
    AudioAnalyzer::Bands bands;
    // Four bands feed three bars: the middle one is the mean of the second and third, here (0.4 +
    // 0.6) / 2 = 0.5.
    bands.b = {0.9f, 0.4f, 0.6f, 0.2f};
    bands.onset = 0.8f;
    meter.display(bands, true);
    ASSERT_TRUE(meter.grab().save(lookDir() + (a == Appearance::dark ? "/meter-dark.png" : "/meter-light.png")));
    meter.display(AudioAnalyzer::Bands{}, false);
    ASSERT_TRUE(meter.grab().save(lookDir() + (a == Appearance::dark ? "/meter-silent-dark.png" : "/meter-silent-light.png")));
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  StudioMotion::setInstant(false);
}

}  // namespace
}  // namespace pellavo
