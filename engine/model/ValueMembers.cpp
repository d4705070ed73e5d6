// The special members and comparisons of the scene's largest values, compiled
// here once (see LayerKind.h).

#include "engine/model/StudioScene.h"

namespace pellavo {

// The members are defaulted out of line, so this file holds their one definition and others call
// it. Copy, move and comparison still go field by field, so a new field joins them with no edit
// here.
LayerKind::LayerKind() noexcept = default;
LayerKind::LayerKind(const LayerKind&) = default;
LayerKind::LayerKind(LayerKind&&) noexcept = default;
LayerKind& LayerKind::operator=(const LayerKind&) = default;
LayerKind& LayerKind::operator=(LayerKind&&) noexcept = default;
LayerKind::~LayerKind() = default;
bool LayerKind::operator==(const LayerKind&) const = default;

// The noexcept move lets a std::vector of layers move its elements when it grows, instead of
// copying them.
Layer::Layer() noexcept = default;
Layer::Layer(const Layer&) = default;
Layer::Layer(Layer&&) noexcept = default;
Layer& Layer::operator=(const Layer&) = default;
Layer& Layer::operator=(Layer&&) noexcept = default;
Layer::~Layer() = default;
bool Layer::operator==(const Layer&) const = default;

StudioScene::StudioScene() noexcept = default;
StudioScene::StudioScene(const StudioScene&) = default;
StudioScene::StudioScene(StudioScene&&) noexcept = default;
StudioScene& StudioScene::operator=(const StudioScene&) = default;
StudioScene& StudioScene::operator=(StudioScene&&) noexcept = default;
StudioScene::~StudioScene() = default;
// Comparison goes member by member, so two scenes with the same layers in another order are
// unequal.
bool StudioScene::operator==(const StudioScene&) const = default;

}  // namespace pellavo
