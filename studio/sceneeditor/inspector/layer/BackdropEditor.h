#pragma once
// "Arka Plan" of a camera layer: keep, blur or remove the background behind
// the person, how the person is told apart, the learned plate of the empty
// room and whether segmentation keeps up.

#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/inspector/layer/SectionKit.h"
#include "engine/model/values/MatteSettings.h"

#include <QTimer>

#include <utility>

namespace pellavo {

class SegmentedTabs;
class StudioSlider;
class SwitchRow;

// Learns, shows, uses and forgets one source's plate; reads the plate store every 0.25 s while shown.
class PlateRow : public QWidget {
  Q_OBJECT
 public:
  PlateRow(QString source, ValueBinding<bool> use, EditorMatte& matte, QWidget* parent = nullptr);
  // Reads the plate again (the timer's tick).
  void poll();
  const EditorMatte::Plate& shown() const { return shown_; }
  QTimer* timer() { return &timer_; }
  SwitchRow* useSwitch() const { return use_switch_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuild();
  QString source_;
  ValueBinding<bool> use_;
  EditorMatte& matte_;
  EditorMatte::Plate shown_;
  bool built_ = false;
  QWidget* body_ = nullptr;
  SwitchRow* use_switch_ = nullptr;
  QTimer timer_;
};

// One line on the segmentation's real quality and time a frame; read every second while shown.
class MatteStatusLine : public QWidget {
  Q_OBJECT
 public:
  MatteStatusLine(QString source, MatteSettings::Quality wanted, EditorMatte& matte, QWidget* parent = nullptr);
  void poll();
  // Empty while there is no recent result.
  QString text() const { return text_; }
  bool degraded() const { return degraded_; }
  QTimer* timer() { return &timer_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString source_;
  MatteSettings::Quality wanted_;
  EditorMatte& matte_;
  QString text_;
  bool degraded_ = false;
  QTimer timer_;
};

class BackdropEditor : public LayerSectionView {
  Q_OBJECT
 public:
  using Modes = std::vector<std::pair<Layer::Backdrop, QString>>;
  using Qualities = std::vector<std::pair<MatteSettings::Quality, QString>>;
  BackdropEditor(ValueBinding<Layer> layer, Modes modes, Qualities qualities, EditorMatte& matte,
                 QWidget* parent = nullptr);
  // The mode tabs' choice by its text; a text of no mode clears the backdrop.
  void chooseMode(const QString& title);
  SegmentedTabs* modeTabs() const { return tabs_; }
  SegmentedTabs* qualityTabs() const { return quality_; }
  StudioSlider* desk() const { return desk_; }
  SwitchRow* option(const QString& field) const;
  PlateRow* plateRow() const { return plate_; }
  MatteStatusLine* statusLine() const { return status_; }
  QWidget* settings() const { return settings_; }
  QString qualityNote() const { return note_; }

 protected:
  QString shapeKey(const Layer& layer) const override;
  void build(QVBoxLayout* column, const Layer& layer) override;

 private:
  ValueBinding<MatteSettings> matteBinding() const;
  QString currentTitle(const Layer& layer) const;
  Modes modes_;
  Qualities qualities_;
  EditorMatte& matte_;
  SegmentedTabs* tabs_ = nullptr;
  SegmentedTabs* quality_ = nullptr;
  StudioSlider* desk_ = nullptr;
  PlateRow* plate_ = nullptr;
  MatteStatusLine* status_ = nullptr;
  QWidget* settings_ = nullptr;
  QString note_;
  std::vector<std::pair<QString, SwitchRow*>> options_;
};

}  // namespace pellavo
