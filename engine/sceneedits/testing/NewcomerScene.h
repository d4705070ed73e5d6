#pragma once
// The scene a newcomer builds on the first evening, for the tests of every
// picture the studio makes of it: the first start's camera scene, then from
// the scene editor's toolbar a test pattern, a playing video file, a name tag
// and a live-captions layer, in the order and with the texts a user gets, in
// the language the process runs in (forTesting::setRunningLanguage first).
//
// Its pictures are told apart by colour: the name tag's plate is the only
// strong red of the scene, and `markCaptions` gives the caption plates a green
// nothing else wears, so a probe finds each without knowing the layout.

#include "engine/model/StudioScene.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace pellavo {

class FrameStore;
class TestPatternSource;

namespace testing {

struct NewcomerScene {
  StudioScene scene;
  QUuid pattern, video, caption;  // layer identifiers
  QUuid tag;                      // the name tag's group
  // Where the name tag's plate stands, in canvas fractions (top-down).
  NRect tagFrame;
};

// `video`: a playing file (see makeNewcomerVideo). `captionsFirst`: the
// captions added before the name tag, the other order a newcomer may take.
NewcomerScene newcomerScene(const QString& video, bool captionsFirst = false);

// A 6-second 640×360 clip of moving bars, the file a newcomer drops in; false when ffmpeg failed.
bool makeNewcomerVideo(const QString& path);

// The caption plates in a green no other part of the scene has; the words stay until new ones come.
void markCaptions(NewcomerScene& scene);

// The scene's pictures while it lives, into `store`: a synthetic camera for
// the first start's camera layer (whole canvas, its own name and clock drawn
// low on the left, where the name tag stands) and the pattern the studio
// shows for the pattern layer.
class NewcomerSources {
 public:
  explicit NewcomerSources(FrameStore& store);
  ~NewcomerSources();
  NewcomerSources(const NewcomerSources&) = delete;
  NewcomerSources& operator=(const NewcomerSources&) = delete;

 private:
  std::unique_ptr<TestPatternSource> camera_, pattern_;
};

// Probes of a picture of the scene at any size.
QRect inPixels(const NRect& frame, QSize size);
// The share of the name tag's plate showing along its top and bottom margins
// (past the rounded corners, where no text of the tag stands), 0 to 1.
double tagShown(const QImage& picture, const NewcomerScene& scene);
// The caption plates' bounds and pixel count, by their green.
struct CaptionPlates {
  QRect bounds;
  int count = 0;
};
CaptionPlates captionPlates(const QImage& picture);

}  // namespace testing
}  // namespace pellavo
