#pragma once
// The 36-point bar over the timeline: the select and blade tools, split and
// delete, the silence cutter, the snapping and skimming switches, the
// overview of the whole edit with the visible window, the zoom slider with
// its fit button, and the keys help.

#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QSlider;
class QFrame;

namespace pellavo {

class EditorDocument;
class SilenceButton;
class SilenceCutter;
class TimelineViewport;

// A symbol button of the bar, in the normal or active foreground.
class TimelineBarButton final : public PressButton {
  Q_OBJECT
 public:
  enum class Look { tool, action, toggle, plain };
  TimelineBarButton(const QString& symbol, Look look, QSize size, QWidget* parent);
  void setActive(bool active);
  bool active() const { return active_; }
  void setPaletteOf(const PanelTones& p);
  void setSymbol(const QString& symbol, QColor tint = {});

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  QString symbol_;
  QColor tint_;
  Look look_;
  bool active_ = false;
  PanelTones palette_;
};

class ZoomControls final : public QWidget {
  Q_OBJECT
 public:
  ZoomControls(EditorDocument& doc, TimelineViewport& viewport, QWidget* parent);
  void setPaletteOf(const PanelTones& p);
  QSlider& slider() { return *slider_; }
  TimelineBarButton& fitButton() { return *fit_; }
  static constexpr int kSteps = 10000;

 private:
  void refresh();
  EditorDocument& doc_;
  TimelineViewport& viewport_;
  QSlider* slider_ = nullptr;
  TimelineBarButton* fit_ = nullptr;
};

class TimelineOverview final : public QWidget {
  Q_OBJECT
 public:
  TimelineOverview(EditorDocument& doc, TimelineViewport& viewport, QWidget* parent);
  void setPaletteOf(const PanelTones& p);
  void seek(double x);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  EditorDocument& doc_;
  TimelineViewport& viewport_;
  PanelTones palette_;
};

namespace timeline {
// The keys of the video editor's keyboard map, as the help lists them (the
// scene editor has an EditorShortcuts of its own in the enclosing namespace).
class EditorShortcuts final : public QWidget {
  Q_OBJECT
 public:
  explicit EditorShortcuts(const PanelTones& p, QWidget* parent = nullptr);
  static std::vector<std::pair<QString, QString>> rows();
  static double rowHeight(const QString& description);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PanelTones palette_;
};
}  // namespace timeline

class TimelineToolbar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 36;
  TimelineToolbar(EditorDocument& doc, TimelineViewport& viewport, QWidget* parent);
  void setPaletteOf(const PanelTones& p);
  // The cutter the silence button runs; none hides the button.
  void setSilence(SilenceCutter* cutter);
  bool showKeys() const { return keysPopup_ && keysPopup_->isVisible(); }
  void setShowKeys(bool show);
  QWidget* keysPopup() const { return keysPopup_.data(); }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();
  void relayout();
  bool silenceOffered() const;

  EditorDocument& doc_;
  TimelineViewport& viewport_;
  PanelTones palette_;
  QPointer<SilenceCutter> silence_;
  TimelineBarButton* select_ = nullptr;
  TimelineBarButton* blade_ = nullptr;
  TimelineBarButton* split_ = nullptr;
  TimelineBarButton* delete_ = nullptr;
  SilenceButton* silenceButton_ = nullptr;
  TimelineBarButton* snapping_ = nullptr;
  TimelineBarButton* skimming_ = nullptr;
  TimelineOverview* overview_ = nullptr;
  ZoomControls* zoom_ = nullptr;
  TimelineBarButton* keys_ = nullptr;
  QPointer<timeline::EditorShortcuts> keysPopup_;
};

}  // namespace pellavo
