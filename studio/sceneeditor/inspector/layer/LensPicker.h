#pragma once
// "Mercek": a camera layer's lens from the installed lenses, its strength and
// the lens's own settings. Only the layer's `lens` is written.

#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "studio/sceneeditor/inspector/layer/SectionKit.h"

#include <memory>

namespace pellavo {

class PictureTile;
class StudioSlider;

class LensPicker : public LayerSectionView {
  Q_OBJECT
 public:
  // The lenses and the kits' changes come from `services`; a lens's settings card edits colours
  // with the scene colours of `sw`, the switcher being edited.
  LensPicker(Switcher& sw, ValueBinding<Layer> layer, const EditorServices& services, std::shared_ptr<LensCards> cards,
             QWidget* parent = nullptr);

  static bool matches(const QString& reference, const EditorLens& lens, const std::optional<QString>& legacyTitle);
  void chooseLens(const EditorLens& lens);
  void clearLens();
  double amount() const;
  void setAmount(double amount);

  // "Yok" first, then one per installed lens.
  const std::vector<PictureTile*>& tiles() const { return tiles_; }
  StudioSlider* strength() const { return strength_; }
  QWidget* settingsCard() const { return card_; }
  QWidget* demo() const { return demo_; }
  QString hint() const { return hint_; }

 protected:
  QString shapeKey(const Layer& layer) const override;
  void build(QVBoxLayout* column, const Layer& layer) override;

 private:
  std::shared_ptr<EditorLenses> lenses_;
  Switcher& sw_;
  std::shared_ptr<LensCards> cards_;
  std::vector<PictureTile*> tiles_;
  std::vector<EditorLens> shown_;
  StudioSlider* strength_ = nullptr;
  QWidget* card_ = nullptr;
  QWidget* demo_ = nullptr;
  QString hint_;
  QMetaObject::Connection kits_;
};

}  // namespace pellavo
