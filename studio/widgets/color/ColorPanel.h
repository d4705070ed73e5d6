#pragma once
// The studio's one colour chooser. It edits a bound colour in place: every
// drag, commit, swatch and sampled colour is written through the binding at
// once, so what the colour belongs to follows live. Top to bottom: the
// saturation/brightness square, hue and (with `alpha`) opacity sliders beside
// the screen sampler, the hex and opacity fields, then the shelves of the
// edited scene's colours, the recent colours and the presets. Closing after a
// change makes the colour the first recent one.

#include "studio/widgets/color/ColorValues.h"
#include "engine/model/StudioScene.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace pellavo {

class ColorSampler;
class RecentColors;
class FieldBox;
class SBSquare;
class ShelfSection;
class Switcher;
class TrackSlider;

// Where a colour setting lives: read it, write it whole.
struct ColorBinding {
  std::function<RGBA()> get;
  std::function<void(const RGBA&)> set;
};

class ColorPanel : public QWidget {
  Q_OBJECT
 public:
  enum class Field { hex, alpha };
  static constexpr int kWidth = 232;
  static constexpr int kSceneColorLimit = 10;

  // `sw` gives the edited scene's colours, `recents` the recent ones; without
  // one there is no such shelf (and, without `recents`, nothing is recorded).
  ColorPanel(ColorBinding color, bool alpha, Switcher* sw, RecentColors* recents, QWidget* parent = nullptr);
  ~ColorPanel() override;

  RGBA color() const { return binding_.get(); }
  bool alpha() const { return alpha_; }
  HSB hsb() const { return hsb_; }
  RGBA start() const { return start_; }
  QString hexText() const;
  QString alphaText() const;
  std::optional<Field> focus() const;
  const std::vector<RGBA>& sceneColors() const { return sceneColors_; }
  const std::vector<RGBA>& recents() const { return recents_; }

  // The operations behind the controls.
  void setHSB(const HSB& hsb);  // the square and the hue slider
  void applyHSB();
  void commitHex();
  void commitAlpha();
  void pick(const RGBA& swatch);
  void startSampler();
  void samplerPicked(std::optional<RGBA> sampled);
  // The bound colour changed, here or elsewhere.
  void colorChanged(const RGBA& color);
  // Reads the binding again after a change made elsewhere.
  void sync() { colorChanged(binding_.get()); }
  // The binding's owner is going: the panel keeps editing a copy of the last colour.
  void detach();

  // The parts, for the field's popover and for tests.
  SBSquare* square() const { return square_; }
  TrackSlider* hueSlider() const { return hue_; }
  TrackSlider* alphaSlider() const { return opacity_; }
  QLineEdit* hexField() const;
  QLineEdit* alphaField() const;
  QWidget* samplerButton() const { return samplerButton_; }
  QList<ShelfSection*> shelves() const;
  bool sampling() const { return sampler_ != nullptr; }
  // What makes the sampler the sampler button starts; the desktop's by default.
  void setSamplerMaker(std::function<std::unique_ptr<ColorSampler>()> make) { makeSampler_ = std::move(make); }

 signals:
  // After every write through the binding.
  void colorEdited(const pellavo::RGBA& color);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void appeared();
  void disappeared();
  void write(const RGBA& color);
  void rebuildShelves();
  void refreshControls();

  ColorBinding binding_;
  bool alpha_;
  QPointer<Switcher> sw_;
  QPointer<RecentColors> recentColors_;
  HSB hsb_;
  RGBA start_;
  RGBA last_;
  std::vector<RGBA> sceneColors_;
  std::vector<RGBA> recents_;
  std::unique_ptr<ColorSampler> sampler_;
  std::function<std::unique_ptr<ColorSampler>()> makeSampler_;  // none: makeColorSampler
  bool shown_ = false;

  SBSquare* square_ = nullptr;
  TrackSlider* hue_ = nullptr;
  TrackSlider* opacity_ = nullptr;
  QWidget* samplerButton_ = nullptr;
  FieldBox* hexBox_ = nullptr;
  FieldBox* alphaBox_ = nullptr;
  QVBoxLayout* shelfColumn_ = nullptr;
};

// The panel with opacity on its own colour, for UI snapshots: the colour comes
// from the snapshot option "colorpanel" (hex), else 0A84FF.
class ColorPanelDemo : public QWidget {
  Q_OBJECT
 public:
  explicit ColorPanelDemo(Switcher* sw = nullptr, RecentColors* recents = nullptr, QWidget* parent = nullptr);
  ColorPanel* panel() const { return panel_; }
  RGBA color() const { return color_; }
  static RGBA startColor(const QHash<QString, QString>& options);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RGBA color_;
  ColorPanel* panel_;
};

}  // namespace pellavo
