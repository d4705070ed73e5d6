#pragma once
// A candidate short played before it is made: its pieces of the long
// recording back to back at their speeds, the caption phrase of each moment,
// a running transcript and the vertical framing the finished short will get
// (a 9:16 window, screen above face, or two speakers stacked). It has one
// player of its own; nothing is written to disk. Main thread only.

#include "audio/devices/AudioDevice.h"
#include "editor/model/EditorEdit.h"
#include "editor/model/ShortInfo.h"
#include "platform/picture/PixelBuffer.h"
#include "shorts/captions/ShortCaptions.h"
#include "speech/silencecut/SilenceCut.h"
#include "engine/model/Geometry.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class CompositionPlayer;
class Defaults;
class EditorDocument;
struct EditorLibraries;
class EditorRenderEngine;
class FrameStore;
struct EditorSnapshot;
class TakeReader;
namespace EditorPlayback {
struct Built;
}

class ShortPreviewModel : public QObject {
  Q_OBJECT
 public:
  using Preset = EditorEdit::CaptionStyle::Preset;

  // One piece of the short: [a, b) of a file's own time, played at `rate`,
  // starting at `at` on the short's timeline.
  struct Segment {
    QString url;
    double a = 0, b = 0, at = 0, rate = 1;
    bool operator==(const Segment&) const = default;
  };
  struct Crop {
    double cx = 0.5;      // centre of the shown window, fraction of the source width
    double aspect = 1.0;  // source width / height
    bool operator==(const Crop&) const = default;
  };
  struct Split {
    NRect screen;  // shown in the top box
    NRect face;    // shown in the bottom box
    bool operator==(const Split&) const = default;
  };
  struct Line {
    double start = 0;
    QString text;
    bool operator==(const Line&) const = default;
  };
  struct Vertical {
    double aspect = 16.0 / 9.0;
    std::optional<QImage> thumbnail;
  };
  struct LoadArgs {
    std::vector<Segment> pieces;
    std::optional<Vertical> vertical;  // none: a landscape preview
    std::vector<SilenceCut::Span> words;
    std::optional<QString> wordsSource;
    QString language = QStringLiteral("tr");
    double framingLength = 0;
    std::vector<QString> keepCase;
    Preset preset = Preset::classic;
    std::vector<QString> emphasis;
    std::vector<ShortInfo::FaceKey> subjects;
  };
  // The short of a take as its export draws it, redrawn from the take's
  // sources: upright, and without the recorded caption layer under the
  // preview's own captions. `record` gives the short's record on a worker
  // (it may read the take's pictures); the short is prepared from it in
  // memory on the main thread.
  struct Redraw {
    QString takeFolder;
    std::function<ShortInfo()> record;
    const EditorLibraries* libraries = nullptr;  // the take's document's, which the redrawn short reads
    Defaults* defaults = nullptr;                // what its silence cut reads
  };

  // The short of a take that `record` describes, prepared in memory as its
  // first opening prepares it; what the redrawn preview plays and the panel
  // gives the length of. None when the take cannot be read. Main thread.
  // `defaults` are the settings the editor's silence cutter reads.
  static std::unique_ptr<EditorDocument> preparedTakeShort(const QString& takeFolder, const ShortInfo& record,
                                                           const EditorLibraries& libraries, Defaults& defaults);

  // Without a device the preview is silent and runs on the media clock.
  // The pictures are presented into `store`, which outlives the model.
  explicit ShortPreviewModel(FrameStore& store, std::optional<AudioDevice> device = std::nullopt,
                             QObject* parent = nullptr);
  ~ShortPreviewModel() override;

  // With `redraw`, the picture is that short's (the pieces still place the
  // captions, and a take that cannot be read shows nothing); without it the
  // pieces' files play as they are.
  void load(LoadArgs args, std::optional<Redraw> redraw = std::nullopt);
  void seek(double t);
  void togglePlay();
  // Pauses the player (the panel going away, or before moving it).
  void pause();
  // Moves the player exactly to `t`, then shows that time.
  void scrub(double t);
  void showGroup(const std::vector<ShortGroup::Seat>& seats, double a, double b, double aspect);
  void reframe(const std::optional<QImage>& thumbnail);
  void setCaptionPreset(Preset preset);

  bool ready() const { return ready_; }
  double duration() const { return duration_; }
  double time() const { return time_; }
  bool playing() const { return playing_; }
  const std::optional<Crop>& crop() const { return crop_; }
  const std::optional<Split>& split() const { return split_; }
  double splitTop() const { return splitTop_; }
  bool group() const { return group_; }
  const std::optional<QImage>& captionImage() const { return captionImage_; }
  const std::vector<Line>& transcript() const { return transcript_; }
  std::optional<int> currentLine() const { return currentLine_; }
  const std::vector<Segment>& segments() const { return segments_; }
  const std::vector<SilenceCut::Span>& captionWords() const { return captionWords_; }
  const EditorEdit::CaptionStyle& captionStyle() const { return captionStyle_; }
  QSize captionSize() const { return captionSize_; }
  const QString& outputID() const { return outputID_; }
  CompositionPlayer& player() { return *player_; }
  // The newest picture of the player, whole (none before the first).
  PixelBufferRef frame() const;

  // The crops of a split scene's two layers for a face (the screen centre chosen when none).
  static Split splitFor(const ShortInfo::FaceKey& face, std::optional<double> screenX, double aspect);
  // The 9:8 crop of a seat's face inside its cell.
  static NRect seatCrop(const ShortGroup::Seat& seat, double aspect);

 signals:
  // Any of the values above changed.
  void changed();
  // A new picture of the player arrived.
  void frameChanged();
  // A build ended, installed or dropped as stale.
  void buildFinished(bool installed);

 private:
  void buildItem(std::vector<Segment> pieces, std::optional<Redraw> redraw, QUuid id);
  // Puts `snap` into the player (built here when `built` is none); `owner`
  // keeps alive what `reader` belongs to.
  void install(const std::shared_ptr<EditorSnapshot>& snap, std::shared_ptr<const EditorPlayback::Built> built,
               const TakeReader* reader, std::shared_ptr<EditorDocument> owner, QSize size);
  void rebuildCaptioner();
  // The source words placed on the short's timeline by `pieces`, and the spoken lines of them.
  void placeWords(const std::vector<Segment>& pieces);
  void setPlaying(bool playing);

  FrameStore& store_;
  std::unique_ptr<CompositionPlayer> player_;
  std::shared_ptr<EditorRenderEngine> engine_;
  QString outputID_;
  bool ready_ = false;
  double duration_ = 0;
  double time_ = 0;
  bool playing_ = false;
  std::optional<Crop> crop_;
  std::optional<Split> split_;
  double splitTop_ = 0.6;
  bool group_ = false;
  bool redrawn_ = false;  // the picture is the short's own, already upright
  std::optional<QImage> captionImage_;
  std::vector<Line> transcript_;
  std::optional<int> currentLine_;
  std::vector<Segment> segments_;
  std::shared_ptr<ShortCaptions> captioner_;
  std::vector<SilenceCut::Span> captionWords_;
  std::vector<SilenceCut::Span> sourceWords_;
  std::optional<QString> wordsSource_;
  QString captionLanguage_ = QStringLiteral("tr");
  EditorEdit::CaptionStyle captionStyle_;
  QSize captionSize_{1080, 1920};
  std::optional<qint64> lastCaption_;  // identity of the captioner's last picture
  QUuid loadID_ = QUuid::createUuid();
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pellavo
