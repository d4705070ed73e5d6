#include "app/StudioCaptions.h"

#include "audio/engine/AudioCenter.h"
#include "guests/model/GuestCenter.h"
#include "live/golive/LiveCenter.h"
#include "speech/captions/CaptionDemo.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/draw/CaptionLayerDrawing.h"
#include "speech/captions/views/CaptionLayerEditor.h"
#include "studio/editor/shell/InspectorColumn.h"
#include "studio/recording/RecordCenter.h"
#include "studio/renderer/Neighbours.h"
#include "studio/switcher/Switcher.h"

#include <QPointer>

namespace pellavo {

namespace {

std::optional<CaptionBox> captionBoxOf(const Switcher& sw, const QUuid& layerID) {
  const std::optional<StudioScene> scene = sw.editingScene();
  const Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
  const auto* caption = layer ? layer->kind.as<LayerKind::Caption>() : nullptr;
  if (!caption) return std::nullopt;
  return caption->box;
}

}  // namespace

QWidget* makeCaptionLayerPanel(Switcher& sw, const QUuid& layerID, QWidget* parent) {
  if (!captionBoxOf(sw, layerID)) return nullptr;
  QPointer<Switcher> owner(&sw);
  CaptionLayerEditor::Binding binding;
  binding.get = [owner, layerID] { return owner ? captionBoxOf(*owner, layerID).value_or(CaptionBox{}) : CaptionBox{}; };
  binding.set = [owner, layerID](const CaptionBox& box) {
    if (!owner) return;
    std::optional<StudioScene> scene = owner->editingScene();
    Layer* layer = scene ? scene->layerWithID(layerID) : nullptr;
    auto* caption = layer ? layer->kind.as<LayerKind::Caption>() : nullptr;
    if (!caption || caption->box == box) return;
    caption->box = box;
    owner->updateScene(*scene);
  };
  auto* panel = new CaptionLayerEditor(std::move(binding), Captions::shared(), CaptionDemo::shared(), parent);
  QObject::connect(&sw, &Switcher::scenesChanged, panel, [panel] { panel->refresh(); });
  return panel;
}

void installStudioCaptions() {
  RendererServices::shared().makeCaption = [] { return std::make_unique<CaptionLayerDrawing>(); };
  Captions& captions = Captions::shared();
  Captions::Links& links = captions.links();
  links.channels = [] { return AudioCenter::shared().channels(); };
  links.mix = [] { return &AudioCenter::shared().mixState(); };
  links.liveValues = [] { LiveCenter::shared().liveValues(); };
  LiveCenter::shared().neighbours().captions = [] { return CaptionFeed::shared().snapshot(); };
  // A take logs the caption snapshot whenever it changed, besides the live data.
  RecordCenter::shared().setTakeFeeds([] {
    TakeFeeds feeds = liveDataTakeFeeds();
    feeds.captions = [] {
      const CaptionSnapshot s = CaptionFeed::shared().snapshot();
      return TakeFeeds::Captions{captionSnapshotJson(s), s.segments.isEmpty() && s.live.isEmpty()};
    };
    return feeds;
  });
}

void installStudioCaptionGuests() {
  // Only once the guests are configured: their model is made on first use.
  Captions::Links& links = Captions::shared().links();
  links.liveGuests = [] { return static_cast<int>(GuestCenter::shared().liveGuests().size()); };
  links.captionNames = [] { return GuestCenter::shared().captionNames(); };
  links.speakerName = [](int slot) { return GuestCenter::shared().speakerName(slot); };
}

}  // namespace pellavo
