#pragma once
// What is drawn behind a scene, in three tabs: colours and gradients, animated
// kit backgrounds and a picture of the user's own. The tab follows the
// background's kind; every choice is written through the binding at once.

#include "kits/background/editor/BackgroundItems.h"
#include "kits/background/editor/BackgroundPanels.h"
#include "studio/widgets/inspector/ValueBinding.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QMimeData;
class QStackedWidget;

namespace pellavo {

class MotionBackgroundEditor;
class SegmentedTabs;
class Switcher;

class BackgroundEditor : public QWidget {
  Q_OBJECT
 public:
  enum class Tab { color, motion, customImage };

  // `sw`: the switcher whose scene colours the colour panels offer (none: no scene colours).
  BackgroundEditor(ValueBinding<Background> bg, std::shared_ptr<BackgroundItems> items, Switcher* sw,
                   QWidget* parent = nullptr);

  static QString title(Tab tab);
  Tab currentTab() const;
  // The tab whose title the tab bar handed back (the first when none matches).
  void pickTitle(const QString& title);
  void selectTab(Tab tab);
  void applyPreset(const BackgroundPreset& preset);
  bool presetSelected(const BackgroundPreset& preset) const;
  void chooseImage();
  // A picked or dropped file; false (and nothing written) when refused.
  bool importImage(const std::optional<QString>& path);
  void removeImage();
  // Of a drop, the first URL when it names a local file; none otherwise.
  static std::optional<QString> droppedFile(const QMimeData* data);
  void setCustom(bool custom);

  bool choosingImage() const { return choosingImage_; }
  bool custom() const { return custom_; }
  SegmentedTabs* tabs() const { return tabs_; }
  const std::vector<Swatch*>& presetSwatches() const { return swatches_; }
  Swatch* customSwatch() const { return customSwatch_; }
  CustomBackground* customPanel() const { return customPanel_; }
  MotionBackgroundEditor* motionEditor() const { return motion_; }
  // The picture shown on the picture tab, or none (the drop zone shows).
  bool showsPicture() const;
  // `animated`: a tab switch the user made; the tab bar glides and the new
  // tab fades in on the quick ease-out.
  void refresh(bool animated = false);

 private:
  QWidget* buildColorTab();
  QWidget* buildImageTab();
  void edit(const std::function<void(Background&)>& change);

  ValueBinding<Background> bg_;
  std::shared_ptr<BackgroundItems> items_;
  Switcher* sw_;
  bool choosingImage_ = false;
  bool custom_ = false;
  SegmentedTabs* tabs_;
  QStackedWidget* stack_;
  std::vector<Swatch*> swatches_;
  Swatch* customSwatch_ = nullptr;
  CustomBackground* customPanel_ = nullptr;
  MotionBackgroundEditor* motion_ = nullptr;
  QWidget* picturePane_ = nullptr;
  QWidget* dropZone_ = nullptr;
  class PictureFrame* picture_ = nullptr;
};

}  // namespace pellavo
