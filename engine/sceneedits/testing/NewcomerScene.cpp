/*
 * Builds a scene by adding layers to the default camera scene one insertion at a time, and
 * measures drawn pictures of it by colour. newcomerScene also records the layer ids and the tag's
 * frame while it builds; markCaptions finds the captions by that id and tagShown finds the tag by
 * that frame. captionPlates looks for the green that markCaptions sets, so markCaptions has to run
 * before the picture is drawn. NewcomerSources feeds a frame store separately and needs nothing
 * from the built scene.
 */
#include "engine/sceneedits/testing/NewcomerScene.h"

#include "engine/frames/SourceIds.h"
#include "engine/model/CaptionPlace.h"
#include "engine/scenes/ScenesFile.h"
#include "engine/sceneedits/NewLayers.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "sources/testpattern/TestPatternSource.h"
#include "support/Localized.h"

#include <QFileInfo>

#include <algorithm>

namespace pellavo::testing {

namespace {

// What the switcher does on every insertion: captions already in the scene
// move clear of a text that now covers their place.
void insert(StudioScene& scene, const std::vector<Layer>& layers) {
  // The new layers go in first, because captionClearFrame reads the scene and has to see what now
  // covers a caption.
  scene.layers.insert(scene.layers.end(), layers.begin(), layers.end());
  for (Layer& l : scene.layers)
    if (l.kind.is<LayerKind::Caption>()) l.frame = captionClearFrame(l.frame, scene);
}

// The clip's bar (208, 192, 64) is red enough but fails on green; its blue ground (64, 80, 128)
// already fails on red.
bool isTagRed(QRgb p) { return qRed(p) > 140 && qGreen(p) < 100 && qBlue(p) < 100; }
bool isPlateGreen(QRgb p) { return qGreen(p) > 110 && qRed(p) < 90 && qBlue(p) < 90; }

}  // namespace

NewcomerScene newcomerScene(const QString& video, bool captionsFirst) {
  NewcomerScene made;
  // The first start's camera scene, its camera layer over the whole canvas.
  made.scene = defaultScenes().front();
  StudioScene& scene = made.scene;

  const Layer pattern = newlayers::testPattern();
  made.pattern = pattern.id;
  insert(scene, {pattern});
  // The switcher copies a dropped file into the studio's media first; the copy plays the same.
  const Layer clip = newlayers::picture(QFileInfo(video).completeBaseName(), video, QSize(640, 360), 0.25);
  made.video = clip.id;
  insert(scene, {clip});

  const auto addCaption = [&] {
    // The caption is made from the layers present at this moment, so its starting place depends on
    // when addCaption runs.
    const Layer caption = newlayers::caption(scene.layers);
    made.caption = caption.id;
    insert(scene, {caption});
  };
  // With captions first, the insertion of the tag moves the existing caption; otherwise the
  // caption is placed during its own insertion, with the tag already there.
  if (captionsFirst) addCaption();
  const newlayers::NameTag tag = newlayers::nameTag(localized("Adın Soyadın"), localized("Unvan veya Konu"));
  scene.groups.push_back(tag.group);
  made.tag = tag.group.id;
  // insert moves captions only, so the frame read here still holds in the finished scene.
  made.tagFrame = tag.layers.front().frame;
  insert(scene, tag.layers);
  if (!captionsFirst) addCaption();
  return made;
}

bool makeNewcomerVideo(const QString& path) {
  // Blue with a yellow bar that slides along: neither the tag's red nor the plates' green.
  return mediatest::runTool(
             QStringLiteral("ffmpeg"),
             {"-v", "error", "-y", "-f", "lavfi", "-i",
              "color=c=0x405080:s=640x360:r=30:d=6,drawbox=x='mod(t*200\\,640)':y=0:w=80:h=360:color=0xd0c040:t=fill",
              "-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a",
              "aac", "-shortest", path})
      .has_value();
}

void markCaptions(NewcomerScene& made) {
  for (Layer& l : made.scene.layers) {
    // The id was taken from a caption layer, which is why the kind is dereferenced below without a
    // check.
    if (l.id != made.caption) continue;
    CaptionBox& box = l.kind.as<LayerKind::Caption>()->box;
    box.hold = 0;
    box.style = PartStyle{};
    box.style->fill = RGBA{0, 1, 0, 1};
  }
}

NewcomerSources::NewcomerSources(FrameStore& store)
    : camera_(std::make_unique<TestPatternSource>(QStringLiteral("kamera"), localized("Kamera"),
                                                  localized("KAMERA GEREKMEZ"), 0.62, store)),
      pattern_(std::make_unique<TestPatternSource>(sourceid::layerPattern, localized("Test Deseni"),
                                                   localized("KAMERA GEREKMEZ"), 0.57, store)) {
  camera_->start();
  pattern_->start();
}

// Stops both sources, last started first, before the members are destroyed.
NewcomerSources::~NewcomerSources() {
  pattern_->stop();
  camera_->stop();
}

// Each value is cut down to a whole pixel by itself: at 720 rows, y 0.76 gives 547 (from 547.2)
// and height 0.085 gives 61 (from 61.2).
QRect inPixels(const NRect& f, QSize size) {
  return QRect(int(f.x * size.width()), int(f.y * size.height()), int(f.w * size.width()), int(f.h * size.height()));
}

double tagShown(const QImage& picture, const NewcomerScene& scene) {
  const QRect tag = inPixels(scene.tagFrame, picture.size());
  // The plate's padding above the name and below the title, inside its corners.
  const int pad = std::max(1, int(0.024 * picture.height()) - 3);
  // In a 1280×720 picture the pad is 17 - 3 = 14 rows and the inset 14 columns; the lower limits
  // keep the strips off zero in tiny pictures.
  const int inset = std::max(2, int(0.011 * picture.width()));
  int red = 0, all = 0;
  for (const QRect strip : {QRect(tag.left() + inset, tag.top() + 2, tag.width() - 2 * inset, pad),
                            QRect(tag.left() + inset, tag.bottom() - pad - 1, tag.width() - 2 * inset, pad)})
    for (int y = std::max(0, strip.top()); y <= std::min(picture.height() - 1, strip.bottom()); ++y)
      for (int x = std::max(0, strip.left()); x <= std::min(picture.width() - 1, strip.right()); ++x) {
        red += isTagRed(picture.pixel(x, y));
        ++all;
      }
  // A tag wholly outside the picture leaves no pixel to count and reads as 0, not as a division by
  // zero.
  return all ? double(red) / all : 0;
}

CaptionPlates captionPlates(const QImage& picture) {
  CaptionPlates plates;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (isPlateGreen(picture.pixel(x, y))) {
        // The bounds start as a null rectangle, which united ignores, so the first green pixel
        // alone sets them.
        plates.bounds = plates.bounds.united(QRect(x, y, 1, 1));
        ++plates.count;
      }
  return plates;
}

}  // namespace pellavo::testing
