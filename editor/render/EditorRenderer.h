#pragma once
// Draws one instant of an edit. A recording clip is rebuilt from the take's
// logged studio state and its per-source recordings (never from the program
// recording); imported media, overlays, looks, titles, chat cards, runs and
// captions are drawn over it. A renderer belongs to one player or export job
// and is used from one thread at a time; frames are best effort, so nothing on
// this road reports or logs a failure: a missing piece is left out.

#include "editor/document/EditorSnapshot.h"
#include "editor/model/ShortInfo.h"
#include "editor/render/EditorChatLog.h"
#include "editor/render/EditorRendererServices.h"
#include "editor/render/EditorRuns.h"
#include "editor/render/WholePicture.h"
#include "output/takes/TakeFormat.h"
#include "platform/picture/Nv12Enlarge.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/compositor/CompositorState.h"
#include "engine/model/StudioScene.h"
#include "engine/vertical/VerticalLayout.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <array>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class BodyTracker;
class FrameHistory;
class PictureRenderer;
class ProgramPass;
class SceneRenderer;
class SceneRendererSource;
class SeekableSource;
class TakeReader;
class ExactVideo;
namespace MomentEngine {
class Engine;
}

class EditorRenderer {
 public:
  using Looks = std::vector<std::pair<QString, double>>;
  struct TransitionPartner {
    size_t index = 0;
    double source = 0;
    bool incoming = false;
    EditorEdit::Transition transition;
    double start = 0;
  };

  // `reader` may be none (a project of imported media only) and must outlive
  // the renderer. `preview`: the viewer's renderer (runs stepped roughly),
  // off for export (stepped exactly).
  EditorRenderer(const TakeReader* reader, std::shared_ptr<const EditorSnapshot> snapshot, bool preview);
  ~EditorRenderer();
  EditorRenderer(const EditorRenderer&) = delete;
  EditorRenderer& operator=(const EditorRenderer&) = delete;

  // A new snapshot of the same edit; the next frame starts playback afresh.
  void setSnapshot(std::shared_ptr<const EditorSnapshot> snapshot);
  const EditorSnapshot& snapshot() const { return *snap_; }

  // A buffer of the pool "<W>x<H>" with the edit at story time `t`; none when
  // nothing was drawn.
  PixelBufferRef renderFrame(double t, double width, double height);
  // Draws the edit at `t` into `buffer`; `mediaFrames` are pictures of
  // imported media decoded by the caller, by media key ("clip:<index>", "ov:…").
  bool drawFrame(PixelBuffer& buffer, const std::map<QString, PixelBufferRef>& mediaFrames, double t);

  // The clip whose decoded picture, cropped or not, fills the whole frame at
  // `t` with nothing over or beside it but plain titles and the burned-in
  // captions: no transition, look, lens, placement, opacity, turn, overlay,
  // card, adjustment, page or moment then, and a crop of the frame's shape
  // that is shown enlarged or as it is (see wholeArea). None elsewhere.
  // Reads the snapshot alone, so any thread may ask.
  static std::optional<WholePicture> wholePicture(const EditorSnapshot& snap, double t, QSize frame);
  // The pixels of a `picture`-sized picture under `crop` when they fill a
  // frame of `frame`'s size as a fitted layer draws them: the same shape to
  // half a pixel, and enlarged or kept at their size. None otherwise (bars,
  // or a reduction, which the composed road filters better).
  static std::optional<Nv12Area> wholeArea(QSize picture, const NRect& crop, QSize frame);
  // A whole picture drawn in its own 4:2:0 planes at the frame's size, the
  // titles and captions over it; none where it cannot be (the frame is then composed).
  PixelBufferRef drawWholePicture(const PixelBuffer& picture, const WholePicture& whole);

  // --- The frame road, public for the editor's tests and diagnostic modes.
  std::optional<TransitionPartner> partnerAt(size_t index, double t) const;
  static std::optional<TransitionPartner> partnerIn(const EditorSnapshot& snap, size_t index, double t);
  static double sourceTime(const EditorSnapshot::Clip& clip, double t);
  std::optional<StudioScene> sceneForClip(const EditorSnapshot::Clip& clip, size_t index,
                                          const std::optional<TakeFormat::Line>& line, double t);
  StudioScene mediaClipScene(size_t index, const QUuid& media, const EditorSnapshot::Clip& clip, double t);
  std::optional<StudioScene> verticalScene(const std::optional<StudioScene>& scene, double takeTime) const;
  // The short's own upright picture of a recorded scene (see EditorShortScene.cpp);
  // the 16:9 scene as it is outside a short.
  std::optional<StudioScene> shortScene(const std::optional<StudioScene>& scene, double takeTime);
  // The source identifier under which a short shows the take's program file.
  static constexpr const char* kProgramSource = "editor-program";
  // Where the upright frame has no picture (the holes) the scene is drawn
  // clear, over a blurred copy of its largest picture, whose rectangle this
  // names (fractions of the frame, top left).
  struct ShortFill {
    NRect picture;
    std::vector<NRect> holes;
    bool operator==(const ShortFill&) const = default;
  };
  const std::optional<ShortFill>& shortFill() const { return shortFill_; }
  static Picture withShortFill(const Picture& image, const ShortFill& fill, double width, double height);
  // The rectangles of the scene's text: each text layer, a group with text as
  // one box; and apart, the caption layers' (the live captions in the picture).
  struct ProgramBoxes {
    std::vector<NRect> text, captions;
    bool operator==(const ProgramBoxes&) const = default;
  };
  static ProgramBoxes textBoxes(const StudioScene& scene);
  // The upright window into a picture of `pictureAspect` that cuts none of
  // the text boxes (each inside it whole or clear of it) and is clear of the
  // captions, as tall as can be and nearest the centre given; none when no
  // window down to half the height is.
  static std::optional<NRect> programWindow(const ProgramBoxes& boxes, double pictureAspect, double centreX,
                                            double centreY);
  // The window a short shows of the program: that window; without one, the
  // one clear of the captions that may cut a text box; else the full height.
  // Always upright, so that it fills the short's frame.
  static NRect shortWindow(const ProgramBoxes& boxes, double pictureAspect, double centreX, double centreY);
  std::optional<StudioScene> applyClipLooks(std::optional<StudioScene> scene, const EditorSnapshot::Clip& clip,
                                            double source) const;
  static bool lookApplies(const EditorEdit::LookItem& item, EditorEdit::LookItem::Kind kind,
                          const EditorSnapshot::Clip& clip, double source);
  Looks extraClipLooks(const EditorSnapshot::Clip& clip, double source) const;
  std::optional<double> sourceAspect(const QString& source) const;
  // The face recorded for a source at a time, between its keys; none
  // without keys.
  std::optional<VerticalLayout::Face> recordedFace(const QString& source, double t) const;
  // The part of a source's picture that fills a slot of `aspect` in the tall
  // picture: about its recorded face, else about its middle.
  NRect verticalCrop(const QString& source, double aspect, double t) const;
  void resetPlayback();
  const std::optional<CompositorState>& debugState() const { return debugState_; }
  size_t frameIndex(double clock) const;

  // --- Media frames.
  PixelBufferRef orientMediaFrame(const PixelBufferRef& frame, const std::optional<std::vector<double>>& transform);
  void takeMediaFrames(const std::map<QString, PixelBufferRef>& frames);
  void ensureClipMediaFrame(size_t index, const std::optional<QUuid>& media, double source, double width,
                            double height);
  PixelBufferRef sourceFrame(const QString& id);
  // The take's program file at the frame's take time; none without one.
  PixelBufferRef programFrame();
  SeekableSource* sourceStream(const QString& id, int64_t segment);
  PixelBufferRef still(const QUuid& media, double time, double width, double height);
  PixelBufferRef photo(const EditorEdit::MediaItem& item, double width, double height);
  static int photoTier(double width, double height);
  // Stills decoded since start (diagnostic modes read it).
  static int64_t stillsDecoded();
  bool approximateStills = false;

  // --- Composition.
  bool composeFrame(const CompositorState& state, const std::optional<TakeFormat::Line>& line, PixelBuffer& buffer,
                    const Looks& extraLooks, bool recording, std::optional<double> captionTime, double takeClock,
                    double t, double width, double height);
  Picture drawOverlays(const Picture& image, double t, double width, double height, double editClock);
  Picture drawCards(const Picture& image, double t, double width, double height);
  Picture drawPage(const Picture& image, double t, double width, double height, double editClock);
  Picture drawTitles(const Picture& image, double t, double width, double height, double editClock);
  // A plain title's scene as it shows at `t`, its enter or leave motion evaluated.
  static StudioScene shownTitleScene(const EditorSnapshot::TitleShow& show, const QUuid& sceneID, double t,
                                     double width, double height);
  // Where a title scene can draw in a picture of that size (origin bottom
  // left): its layers' frames and the margin their text leaves for shadows.
  static RectF titleExtent(const StudioScene& scene, double width, double height);
  const StudioScene& emptyScene();

  // How many times playback state was rebuilt (tests).
  int resets() const { return resets_; }
  EditorRuns* runs() const { return runs_.get(); }
  // Faces and hands for the replayed moments, analysed on the drawing thread.
  BodyTracker* tracker() const { return tracker_.get(); }
  // Past program frames; only while a moment of the edit reads them.
  FrameHistory* history() const { return history_.get(); }
  const EditorChatLog* chatLog() const { return chatLog_.get(); }
  const QString& isolation() const { return isolation_; }

 private:
  struct Stream;
  std::optional<TakeFormat::Line> lineAt(double source) const;
  bool recordsSource(const QString& id) const;
  std::optional<QString> programFile() const;
  // The program scene of a logged state, decoded once.
  const std::optional<StudioScene>& stateProgram(int64_t index);
  std::shared_ptr<PixelBufferPool> pool(const QString& key, int width, int height);
  PixelBufferRef makeStill(const EditorEdit::MediaItem& item, bool approximate, double time, double width,
                           double height);
  // The finished program picture and the program scene's own picture.
  std::pair<Picture, Picture> programPicture(const CompositorState& state, const std::optional<TakeFormat::Line>& line,
                                             double takeClock, int width, int height);
  EditorRendererServices::CaptionDrawer* refreshCaptionDrawer();
  // The caption phrase said at `time` drawn into a 4:2:0 frame; false when it could not be.
  bool drawCaptionsOver(PixelBuffer& frame, double time);
  // The plain titles showing at edit time `t`, in order, drawn into a 4:2:0 frame.
  bool drawTitlesOver(PixelBuffer& frame, double t);
  // `picture` within `extent` drawn into `box` and blended into the frame's planes.
  bool blendIntoPlanes(PixelBuffer& frame, const Picture& picture, const RectF& extent, PixelBufferRef& box);

  const TakeReader* reader_ = nullptr;
  std::shared_ptr<const EditorSnapshot> snap_;
  QMap<QString, std::vector<ShortInfo::FaceKey>> faceKeys_;  // of snap_, read once
  bool preview_ = true;
  std::shared_ptr<PictureRenderer> ctx_;
  SceneRenderer* renderer_ = nullptr;  // owned by source_
  std::unique_ptr<SceneRendererSource> source_;
  std::unique_ptr<ProgramPass> pass_;
  double lastClock_ = -std::numeric_limits<double>::infinity();
  std::map<QString, std::map<int64_t, std::unique_ptr<SeekableSource>>> streams_;
  std::map<QString, std::shared_ptr<PixelBufferPool>> pools_;
  std::map<QString, std::array<int64_t, 2>> wanted_;
  std::map<QString, std::array<int64_t, 2>> partnerSources_;
  std::vector<double> times_;
  std::optional<CompositorState> debugState_;
  QString isolation_;
  std::map<QString, PixelBufferRef> mediaFrames_;
  QHash<QString, StudioScene> mediaScenes_;
  std::map<QUuid, std::unique_ptr<ExactVideo>> stills_;
  std::map<QString, PixelBufferRef> photos_;
  QUuid overlaySceneID_ = QUuid::createUuid();
  QUuid titleSceneID_ = QUuid::createUuid();
  std::shared_ptr<EditorRuns> runs_;
  std::shared_ptr<EditorChatLog> chatLog_;
  std::unique_ptr<EditorRendererServices::CaptionDrawer> captionDrawer_;
  // Whole pictures at the frame's size, and the boxes of the titles (one per
  // title shown at once) and of the caption phrase drawn for them.
  std::shared_ptr<PixelBufferPool> wholePool_;
  std::vector<PixelBufferRef> titlesDrawn_;
  PixelBufferRef captionDrawn_;
  QString captionKey_;
  struct CachedStill {
    QUuid id;
    double r = 0;
    int w = 0;
    PixelBufferRef buffer;
  };
  std::deque<CachedStill> stillCache_;
  std::optional<StudioScene> emptyScene_;
  std::map<int64_t, std::optional<StudioScene>> statePrograms_;
  // The short's fill of the scene laid out last, and of the frame being drawn.
  std::optional<ShortFill> shortFill_, frameFill_;
  ProgramBoxes programBoxes_;
  std::optional<NRect> programWindow_;
  double programClock_ = 0;
  std::unique_ptr<ExactVideo> programVideo_;
  std::optional<std::pair<double, PixelBufferRef>> programShown_;
  // The edit's moments replayed in time order; replaced by every reset.
  std::unique_ptr<MomentEngine::Engine> moments_;
  std::unique_ptr<BodyTracker> tracker_;
  std::unique_ptr<FrameHistory> history_;
  size_t nextEvent_ = 0;
  void replayMoments(double editClock, const Picture& scene, double width, double height);
  int resets_ = 0;
};

}  // namespace pellavo
