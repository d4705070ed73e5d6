#pragma once
// The caption layer's inspector: listening (status card, on/off, microphone,
// spoken language), translation (target, status, what the layer shows),
// appearance (look, size, background, accent, lines, alignment) and timing.
// It edits the layer's box through a binding and the app-wide caption
// settings on the controller; it keeps nothing, and while shown it keeps the
// sample captions running.

#include "speech/captions/Captions.h"
#include "engine/model/LiveBoxes.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QAbstractButton;
class QLabel;

namespace pellavo {

class CaptionDemo;
class MeterBar;
class SegmentedPicker;
class StudioSlider;
class SwitchRow;
class Switcher;

// What the status card shows for a listening state.
struct CaptionStatusLine {
  QString text;
  enum class Dot { muted, ink, warning, green } dot = Dot::muted;
  bool warning = false;           // the text in the warning colour
  std::optional<double> progress;  // the download bar
};
// `fetched` names what a download brings ("whisper-base, 712 MB on disk").
CaptionStatusLine captionStatusLine(const Captions::State& state, bool enabled, const std::optional<QString>& source,
                                    const QString& fetched = {});
CaptionStatusLine translationStatusLine(const Captions::TranslationState& state);
// The translation menu: "Kapalı" (empty code), then by name every target the
// translators know that is not the spoken language: installed ones, ones to
// install or download (named so), and ones not offered here with the reason
// (not choosable); a chosen target none of them knows comes last, not choosable.
struct CaptionMenuEntry {
  QString code;
  QString title;
  bool offered = true;
};
std::vector<CaptionMenuEntry> translationMenu(const QString& spoken, const QString& chosen,
                                              const QMap<QString, QString>& targetStatus,
                                              const QMap<QString, QString>& packages = {},
                                              const QMap<QString, QString>& reasons = {});

class PartStyleEditor;

class CaptionLayerEditor : public QWidget {
  Q_OBJECT
 public:
  struct Binding {
    std::function<CaptionBox()> get;
    std::function<void(const CaptionBox&)> set;
  };
  // `sw`: the switcher whose scene colours the style's colour panels offer (none: no scene colours).
  CaptionLayerEditor(Binding binding, Captions& captions, CaptionDemo& demo, Switcher* sw, QWidget* parent = nullptr);
  ~CaptionLayerEditor() override;

  // Reads the box and the controller again into every control.
  void refresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void edit(const std::function<void(CaptionBox&)>& change);

  Binding binding_;
  Captions& captions_;
  CaptionDemo& demo_;
  Switcher* sw_;
  bool shown_ = false;
  QWidget* status_ = nullptr;
  QLabel* statusText_ = nullptr;
  QWidget* statusDot_ = nullptr;
  QWidget* progress_ = nullptr;
  MeterBar* meter_ = nullptr;
  SwitchRow* enabled_ = nullptr;
  QComboBox* microphone_ = nullptr;
  QComboBox* spoken_ = nullptr;
  QLabel* heard_ = nullptr;
  QAbstractButton* download_ = nullptr;
  QComboBox* target_ = nullptr;
  QWidget* translationBlock_ = nullptr;
  QLabel* translationText_ = nullptr;
  QWidget* translationDot_ = nullptr;
  SegmentedPicker* show_ = nullptr;
  SegmentedPicker* look_ = nullptr;
  StudioSlider* size_ = nullptr;
  StudioSlider* background_ = nullptr;
  QWidget* accentRow_ = nullptr;
  std::vector<QWidget*> swatches_;
  SegmentedPicker* lines_ = nullptr;
  SegmentedPicker* align_ = nullptr;
  SegmentedPicker* hold_ = nullptr;
  QWidget* partStyleHolder_ = nullptr;
  QPointer<PartStyleEditor> partStyle_;
  std::optional<CaptionBox::Look> partStyleLook_;
  bool filling_ = false;
};

}  // namespace pellavo
