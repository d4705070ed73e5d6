#pragma once
// What one layer shows, edited by its kind: the source menu of cameras and
// screens, a text, a box's colours, a ticker's lines, a clock's pattern, and
// the editors of the other kinds (the live data views here; chat, captions and
// 3D from the subsystems that own them).

#include "studio/sceneeditor/inspector/layer/SectionKit.h"

#include <QUuid>

#include <functional>

class QComboBox;

namespace pellavo {

class ColorField;
class MenuButton;
class SegmentedPicker;
class DataSources;
class Defaults;
class StudioSlider;
class SwitchRow;
class Switcher;
class TextBox;
struct EditorViews;
struct ScreenSource;
struct CameraInfo;

class ContentEditor : public LayerSectionView {
  Q_OBJECT
 public:
  // `data` is the store the live-data editors and pickers list, `settings` the settings store
  // handed to their pickers; `views` give the screen picker and the kinds' own editors (chat,
  // captions, 3D), and outlive the editor.
  ContentEditor(Switcher& sw, DataSources& data, const Defaults& settings, const EditorViews& views,
                ValueBinding<Layer> layer, bool pickingScreen = false, QWidget* parent = nullptr);

  // The source menu's label for a source id.
  QString sourceTitle(const QString& sourceID) const;
  void pickCamera(const CameraInfo& camera);
  void pickScreen(const ScreenSource& source);
  void adoptPickedScreen(const ScreenSource& source);
  void openScreenPicker();
  void setFixedWidth(bool fixed);
  void setGradient(bool on);
  void setTickerText(const QString& text);
  bool pickingScreen() const { return pickingScreen_; }

  MenuButton* sourceMenu() const { return source_; }
  SegmentedPicker* widthPicker() const { return width_; }
  SwitchRow* gradientSwitch() const { return gradient_; }
  ColorField* secondColor() const { return fill2_; }
  QComboBox* clockPicker() const { return clock_; }
  TextBox* textBox() const { return text_; }
  StudioSlider* cornerSlider() const { return corner_; }
  StudioSlider* speedSlider() const { return speed_; }
  // The kind's own editor (image, list, metric, chat, caption, 3D), when there is one.
  QWidget* kindEditor() const { return kind_; }

 protected:
  QString shapeKey(const Layer& layer) const override;
  void build(QVBoxLayout* column, const Layer& layer) override;

 private:
  template <class Case, class T>
  ValueBinding<T> payload(T (*read)(const Case&), void (*write)(Case&, const T&)) const;
  void buildSourceMenu();
  Switcher& sw_;
  DataSources& data_;
  const Defaults& settings_;
  const EditorViews& views_;
  bool pickingScreen_;
  MenuButton* source_ = nullptr;
  SegmentedPicker* width_ = nullptr;
  SwitchRow* gradient_ = nullptr;
  ColorField* fill2_ = nullptr;
  QComboBox* clock_ = nullptr;
  TextBox* text_ = nullptr;
  StudioSlider* corner_ = nullptr;
  StudioSlider* speed_ = nullptr;
  QWidget* kind_ = nullptr;
};

}  // namespace pellavo
