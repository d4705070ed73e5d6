#pragma once
// The animated backgrounds tab: the installed items as live tiles and, for
// the chosen one, its palettes, its two colours, its own settings and the
// speed. Every value lives in the scene's background; the view keeps none.

#include "kits/background/editor/BackgroundItems.h"
#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/widgets/PressButton.h"

#include <QWidget>

#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace pellavo {

class MotionTile;
class StudioSlider;
class Switcher;

// One palette: its base split along the diagonal with its glow, ringed while selected.
class PaletteDot : public PressButton {
  Q_OBJECT
 public:
  PaletteDot(RGBA base, RGBA glow, bool selected, std::function<void()> action, QWidget* parent = nullptr);
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override;

 private:
  RGBA base_, glow_;
  bool selected_;
};

class MotionBackgroundEditor : public QWidget {
  Q_OBJECT
 public:
  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours).
  MotionBackgroundEditor(ValueBinding<Background> bg, std::shared_ptr<BackgroundItems> items, Switcher* sw,
                         QWidget* parent = nullptr);

  struct Tiles {
    std::vector<BackgroundItems::Ptr> tiles;
    BackgroundItems::Ptr current;
  };
  static Tiles tiles(const Background& bg, const BackgroundItems& items);
  static QString storeHint(const Background& bg, const BackgroundItems& items);
  static double speed(const Background& bg);
  static void setSpeed(Background& bg, double speed);
  static QString speedText(double speed);
  static double settingNumber(const Background& bg, const KitSetting& setting);
  static void setSettingNumber(Background& bg, const KitSetting& setting, double value);
  static RGBA settingColor(const Background& bg, const KitSetting& setting);
  static void setSettingColor(Background& bg, const KitSetting& setting, const RGBA& color);
  // The option a choice value marks among `count` options.
  static int choiceIndex(double value, int count);

  void refresh();
  const std::vector<MotionTile*>& tileViews() const { return tileViews_; }
  QLabel* notice() const { return notice_; }
  QWidget* controls() const { return controls_; }
  StudioSlider* speedSlider() const { return speed_; }

 private:
  void rebuild(const Tiles& tiles, const Background& bg);
  void buildControls(const KitBackgroundItem& item, QVBoxLayout* column);
  void edit(const std::function<void(Background&)>& change);

  ValueBinding<Background> bg_;
  std::shared_ptr<BackgroundItems> items_;
  Switcher* sw_;
  QVBoxLayout* column_;
  QLabel* notice_;
  QWidget* grid_;
  QGridLayout* gridLayout_;
  QLabel* hint_;
  QWidget* controls_ = nullptr;
  StudioSlider* speed_ = nullptr;
  std::vector<MotionTile*> tileViews_;
  std::vector<std::function<void(const Background&)>> refreshers_;
  QStringList shownKey_;
  bool built_ = false;
};

}  // namespace pellavo
