#include "shorts/preview/ShortPreviewModel.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorOperations.h"
#include "editor/document/EditorSnapshot.h"
#include "editor/document/EditorTimeline.h"
#include "editor/media/MediaProbe.h"
#include "editor/model/CaptionPhrases.h"
#include "editor/playback/CompositionPlayer.h"
#include "editor/playback/EditorRenderEngine.h"
#include "editor/render/EditorRenderer.h"
#include "editor/silence/SilenceCutter.h"
#include "platform/MainThread.h"
#include "shorts/preview/ShortsFaces.h"
#include "engine/frames/FrameStore.h"

#include <QHash>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr double kOutputAspect = 0.5625;

// The player's pictures are the source whole; the view cuts its windows from them.
QSize renderSizeFor(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return {1280, 720};
  const double scale = std::min({1.0, 1280.0 / double(width), 1280.0 / double(height)});
  const auto even = [](double v) { return std::max(2, int(std::lround(v / 2)) * 2); };
  return {even(double(width) * scale), even(double(height) * scale)};
}

}  // namespace

ShortPreviewModel::ShortPreviewModel(FrameStore& store, std::optional<AudioDevice> device, QObject* parent)
    : QObject(parent),
      store_(store),
      outputID_(QStringLiteral("__shortpreview-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                QStringLiteral("__")) {
  player_ = std::make_unique<CompositionPlayer>(outputID_, std::move(device), store_);
  player_->onTime = [this](double t) {
    if (ready_ && t != time_) seek(t);
  };
  // The player stops by itself at the end of its item: the preview stays on
  // the last picture and does not loop.
  player_->onRate = [this] {
    if (player_->rate() == 0 && playing_) setPlaying(false);
  };
  // Pictures arrive on the player's present thread; the model may be gone by
  // the time the main thread hears of one.
  std::weak_ptr<int> alive = life_;
  store_.watch(outputID_, [this, alive](const PixelBufferRef&, double) {
    onMain([this, alive] {
      if (!alive.expired()) emit frameChanged();
    });
  });
}

ShortPreviewModel::~ShortPreviewModel() {
  store_.unwatch(outputID_);
  player_->onTime = nullptr;
  player_->onRate = nullptr;
  player_.reset();
}

PixelBufferRef ShortPreviewModel::frame() const {
  if (auto latest = store_.latest(outputID_)) return latest->buffer;
  return nullptr;
}

void ShortPreviewModel::load(LoadArgs args, std::optional<Redraw> redraw) {
  loadID_ = QUuid::createUuid();
  player_->pause();
  playing_ = false;
  ready_ = false;
  time_ = 0;
  captionImage_.reset();
  lastCaption_.reset();
  sourceWords_ = args.words;
  wordsSource_ = args.wordsSource;
  placeWords(args.pieces);

  EditorEdit::CaptionStyle style;
  style.upper = args.preset != Preset::clean;
  style.keepCase = args.keepCase;
  style.emphasis = args.emphasis;
  style.preset = args.preset;

  split_.reset();
  splitTop_ = 0.6;
  group_ = false;
  crop_.reset();
  redrawn_ = redraw && redraw->record;
  if (redrawn_) {
    // The short's own picture is upright already: shown whole.
    crop_ = Crop{0.5, kOutputAspect};
  } else if (args.vertical) {
    const double aspect = args.vertical->aspect;
    const auto face = shorts::faceBox(args.vertical->thumbnail);
    // Without a face the window goes where the picture holds something.
    const double window = std::min(kOutputAspect / aspect, 1.0);
    std::optional<double> cx = face ? std::optional(face->x) : std::nullopt;
    if (!cx && args.vertical->thumbnail) cx = ShortMaker::contentCenterX(*args.vertical->thumbnail, window);
    crop_ = Crop{cx.value_or(0.5), aspect};
    if (!args.subjects.empty()) {
      const ShortMaker::Plan plan =
          ShortMaker::framingPlan(face, args.subjects, args.framingLength, aspect, kOutputAspect);
      if (const auto* window = std::get_if<NRect>(&plan)) {
        crop_->cx = window->x + window->w / 2;
      } else if (const auto* s = std::get_if<ShortMaker::Split>(&plan); s && face) {
        split_ = splitFor(*face, s->x, aspect);
        style.y = 0.6;
      }
    }
    // A small face in a wide picture is lost in a 9:16 window: show the
    // screen above and the face below.
    if (!split_ && aspect > 1.2 && face && face->w < 0.08) {
      split_ = splitFor(*face, std::nullopt, aspect);
      style.y = 0.6;
    }
  }

  captionLanguage_ = args.language;
  captionStyle_ = style;
  captionSize_ = args.vertical || redrawn_ ? QSize(720, 1280) : QSize(1280, 720);
  rebuildCaptioner();
  emit changed();
  buildItem(std::move(args.pieces), std::move(redraw), loadID_);
}

void ShortPreviewModel::placeWords(const std::vector<Segment>& pieces) {
  segments_ = pieces;
  // The words move to the short's timeline, piece by piece; pieces sped up
  // past 1.5 go by too fast to read and carry none.
  std::vector<SilenceCut::Span> words;
  for (const Segment& piece : pieces) {
    if (!wordsSource_ || piece.url != *wordsSource_ || piece.rate > 1.5 || piece.rate <= 0) continue;
    for (const SilenceCut::Span& w : sourceWords_) {
      if (!(piece.a - 0.05 <= w.start && w.start < piece.b)) continue;
      SilenceCut::Span moved = w;
      moved.start = std::max(0.0, w.start - piece.a) / piece.rate + piece.at;
      moved.end = (std::min(w.end, piece.b) - piece.a) / piece.rate + piece.at;
      words.push_back(std::move(moved));
    }
  }
  transcript_.clear();
  for (const std::vector<size_t>& group : captionPhrases(words)) {
    QStringList texts;
    for (size_t i : group)
      if (words[i].text && !words[i].text->isEmpty()) texts << *words[i].text;
    transcript_.push_back(Line{words[group.front()].start, texts.join(QLatin1Char(' '))});
  }
  currentLine_.reset();
  captionWords_ = std::move(words);
}

std::unique_ptr<EditorDocument> ShortPreviewModel::preparedTakeShort(const QString& takeFolder, const ShortInfo& record,
                                                                     const EditorLibraries& libraries, Defaults& defaults) {
  std::unique_ptr<EditorDocument> made = EditorDocument::openUnsavedShort(takeFolder, record, libraries);
  if (!made) return nullptr;
  // Its pauses cut from the take's analysis as the editor cuts them on the
  // short's first opening; the cutter is needed for that step only.
  SilenceCutter cutter(*made, defaults, {});
  made->operations().setSilence(&cutter);
  made->operations().prepareShort();
  made->operations().setSilence(nullptr);
  return made;
}

void ShortPreviewModel::rebuildCaptioner() {
  captioner_ = captionWords_.empty()
                   ? nullptr
                   : std::make_shared<ShortCaptions>(captionWords_, captionLanguage_, captionStyle_);
}

void ShortPreviewModel::buildItem(std::vector<Segment> pieces, std::optional<Redraw> redraw, QUuid id) {
  std::weak_ptr<int> alive = life_;
  QThreadPool::globalInstance()->start([this, alive, pieces = std::move(pieces), redraw = std::move(redraw), id] {
    if (redraw && redraw->record) {
      ShortInfo record = redraw->record();
      // The document, its snapshot and the libraries they read live on the main thread.
      onMain([this, alive, id, record = std::move(record), folder = redraw->takeFolder,
              libraries = redraw->libraries, defaults = redraw->defaults] {
        if (alive.expired()) return;
        if (id != loadID_) {
          emit buildFinished(false);
          return;
        }
        std::shared_ptr<EditorDocument> made = preparedTakeShort(folder, record, *libraries, *defaults);
        if (!made) {
          install(std::make_shared<EditorSnapshot>(), nullptr, nullptr, nullptr, QSize(720, 1280));
          return;
        }
        // The prepared edit has its pauses cut: the words follow its clips.
        if (!segments_.empty()) {
          std::vector<Segment> played;
          for (const EditorClip& clip : made->timeline().clips)
            if (!clip.media) played.push_back(Segment{segments_.front().url, clip.a, clip.b, clip.ds, clip.rate});
          placeWords(played);
          rebuildCaptioner();
          emit changed();
        }
        auto snap = std::make_shared<EditorSnapshot>(*made->snapshot());
        // The preview draws the captions over the picture itself.
        snap->captions.clear();
        install(snap, nullptr, made->reader(), made, QSize(720, 1280));
      });
      return;
    }
    // A plain project made by hand: one media item per file and one clip per
    // piece; the editor's own playback composes and plays it.
    auto snap = std::make_shared<EditorSnapshot>();
    QHash<QString, std::optional<EditorEdit::MediaItem>> opened;  // every file once
    double cursor = 0;
    for (const Segment& piece : pieces) {
      if (!opened.contains(piece.url)) opened.insert(piece.url, probeMedia(piece.url));
      const auto& item = opened.value(piece.url);
      const double rate = piece.rate > 0 ? piece.rate : 1;
      const double d = std::max(0.0, piece.b - piece.a) / (std::abs(rate - 1) > 0.01 ? rate : 1);
      // An unreadable file leaves a gap; the pieces after it keep their places.
      if (item && d > 0) {
        EditorSnapshot::Clip clip;
        clip.id = QUuid::createUuid();
        clip.media = item->id;
        clip.rate = rate;
        clip.ds = cursor;
        clip.de = cursor + d;
        clip.a = piece.a;
        clip.b = piece.b;
        snap->clips.push_back(clip);
      }
      cursor += d;
    }
    for (const auto& item : opened)
      if (item) snap->media.push_back(*item);
    std::optional<EditorEdit::MediaItem> first;
    for (const Segment& piece : pieces)
      if (const auto& item = opened.value(piece.url); item && item->hasVideo) {
        first = item;
        break;
      }
    snap->fps = first && first->fps > 0 ? first->fps : 30;
    snap->duration = snap->storyEnd = cursor;
    const QSize size = first ? renderSizeFor(first->width, first->height) : QSize(1280, 720);
    std::shared_ptr<const EditorPlayback::Built> built;
    if (cursor > 0) built = std::make_shared<const EditorPlayback::Built>(EditorPlayback::build(*snap));
    onMain([this, alive, id, snap, built, size] {
      if (alive.expired()) return;
      if (id != loadID_) {
        emit buildFinished(false);
        return;
      }
      install(snap, built, nullptr, nullptr, size);
    });
  });
}

void ShortPreviewModel::install(const std::shared_ptr<EditorSnapshot>& snap,
                                std::shared_ptr<const EditorPlayback::Built> built, const TakeReader* reader,
                                std::shared_ptr<EditorDocument> owner, QSize size) {
  const double length = snap->duration;
  if (length >= 1.0 / snap->fps) {
    if (!built) built = std::make_shared<const EditorPlayback::Built>(EditorPlayback::build(*snap));
    auto* engine = new EditorRenderEngine(std::make_unique<EditorRenderer>(reader, snap, true), store_);
    // The take the renderer reads goes with the last holder of the engine,
    // on the main thread where its document lives.
    engine_ = std::shared_ptr<EditorRenderEngine>(engine, [owner = std::move(owner)](EditorRenderEngine* e) mutable {
      delete e;
      if (owner) onMain([owner = std::move(owner)] {});
    });
    auto item = std::make_shared<CompositionPlayer::Item>(built);
    item->videoComposition = CompositionPlayer::VideoComposition{engine_, size, snap->fps};
    item->audioMix = built->mix;
    player_->replaceCurrentItem(item);
    player_->seek(0, {});
  } else {
    player_->replaceCurrentItem(nullptr);
  }
  duration_ = length;
  ready_ = true;
  emit changed();
  emit buildFinished(true);
}

void ShortPreviewModel::seek(double t) {
  time_ = t;
  std::optional<int> line;
  for (int i = int(transcript_.size()) - 1; i >= 0; --i)
    if (transcript_[size_t(i)].start <= t + 0.02) {
      line = i;
      break;
    }
  currentLine_ = line;
  std::optional<QImage> caption;
  if (captioner_) caption = captioner_->drawImage(t, captionSize_.width(), captionSize_.height());
  if (caption) {
    // The captioner hands out the same picture while the phrase and word stay:
    // no new bitmap then.
    if (!lastCaption_ || *lastCaption_ != caption->cacheKey()) {
      lastCaption_ = caption->cacheKey();
      captionImage_ = std::move(caption);
    }
  } else if (lastCaption_) {
    lastCaption_.reset();
    captionImage_.reset();
  }
  emit changed();
}

void ShortPreviewModel::setPlaying(bool playing) {
  playing_ = playing;
  emit changed();
}

void ShortPreviewModel::togglePlay() {
  if (!ready_) return;
  if (playing_) {
    player_->pause();
    setPlaying(false);
    return;
  }
  if (time_ >= duration_ - 0.05) {
    player_->seek(0, {});
    time_ = 0;
  }
  player_->setRate(1);
  setPlaying(true);
}

void ShortPreviewModel::pause() {
  player_->pause();
  setPlaying(false);
}

void ShortPreviewModel::scrub(double t) {
  player_->seek(t, {});
  seek(t);
}

}  // namespace pellavo
