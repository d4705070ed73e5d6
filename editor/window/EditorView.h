#pragma once
// The root of an editor window: the top bar with the project's title and
// commands, the library, viewer and inspector side by side, the timeline
// across the bottom, and the export sheet over them. Side panels show by
// themselves on a wide window, or as the user chose; their widths are
// stored settings shared by every editor window.

#include "editor/export/EditorExport.h"
#include "editor/export/EditorExportView.h"
#include "editor/panels/LibraryLists.h"
#include "editor/window/EditorNotices.h"
#include "studio/widgets/Palette.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace pellavo {

class AudioCenter;
class EditorDocument;
class EditorEffects;
class EditorInspector;
class InspectorFolds;
class EditorLibraryPanel;
class EditorPlayer;
class EditorTimelinePanel;
class EditorViewerPanel;
class VideoEditorWindows;
class Switcher;

// The editor's panel chrome: a filled card with a hairline, and the
// translucent capsule of floating bars.
namespace PanelCard {
void paint(QPainter& p, const QRectF& r, const QColor& fill, bool dark);
}
namespace Glass {
void paint(QPainter& p, const QRectF& r, bool dark);
}

// The handle between two panels; dragging it sets one side panel's width.
class PanelResizer final : public QWidget {
  Q_OBJECT
 public:
  // `sign` +1: dragging right widens (a panel on the left).
  PanelResizer(double lower, double upper, double sign, std::function<double()> width,
               std::function<void(double)> setWidth, QWidget* parent);
  static constexpr int kGrab = 3;  // the handle takes the pointer this far outside the gap

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  double lower_, upper_, sign_;
  std::function<double()> width_;
  std::function<void(double)> setWidth_;
  std::optional<double> start_;
  double pressX_ = 0;
  bool pressed_ = false;
  bool hovering_ = false;
};

class EditorView final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 6;
  static constexpr int kTopBar = 44;

  // `audio`: the studio's engine the viewer watches for a failing device; none, no watch.
  // `effects`: the studio's effects catalogue the library and the timeline's drops read.
  // `folds`: the inspector's shut sections, shared with the studio's other editor windows.
  // `windows`: the windows' hooks, whose shorts members give the top bar's shorts button and panel.
  // `studio`: the running studio's switcher, whose scenes the inspector offers scene clips; none without it.
  EditorView(const VideoEditorWindows& windows, EditorDocument& doc, EditorPlayer& player,
             EditorExportView::ChoosePath chooseExport, AudioCenter* audio, EditorEffects& effects,
             InspectorFolds& folds, Switcher* studio, QWidget* parent);
  ~EditorView() override;

  void setDark(bool dark);
  bool dark() const { return palette_.dark(); }

  // The export sheet: shown (again) with its state kept while it runs.
  void openExport();
  EditorExportView* exportSheet() const { return sheet_.data(); }
  EditorExport& exporter() { return export_; }
  // The sheet shows its choices (Escape belongs to it then).
  bool exportSheetShown() const;

  // The shorts panel over the content: opened by the top bar's button (through
  // the shorts notice for this document), closed by the panel itself.
  void openShorts();
  void closeShorts();
  QWidget* shortsPanel() const { return shortsPanel_.data(); }
  QAbstractButton* shortsButton() const { return shorts_; }

  // The panel rectangles of the last layout (tests).
  struct Layout {
    QRectF topBar, library, viewer, inspector, timeline;
    bool libraryShown = false, inspectorShown = false;
  };
  const Layout& layoutNow() const { return layout_; }
  // The stored wished widths.
  double libraryWidth() const;
  double inspectorWidth() const;
  EditorViewerPanel& viewer() { return *viewer_; }
  EditorInspector& inspector() { return *inspector_; }
  EditorLibraryPanel& library() { return *library_; }
  EditorTimelinePanel& timeline() { return *timeline_; }
  // The notices between this window's views, and the library's requests.
  EditorNotices& notices() { return notices_; }
  EditorLibraryRequests& libraryRequests() { return requests_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void relayout();
  void refreshBar();
  void refreshShortsButton();

  const VideoEditorWindows& windows_;
  EditorDocument& doc_;
  EditorPlayer& player_;
  // Handed to the panels, which hear and send them; the destructor ends those panels first.
  EditorNotices notices_;
  EditorLibraryRequests requests_;
  EditorExport export_;
  EditorExportView::ChoosePath choose_;
  QPointer<EditorExportView> sheet_;
  PanelTones palette_;
  std::optional<bool> showLibrary_, showInspector_;
  Layout layout_;
  QAbstractButton* libraryToggle_ = nullptr;
  QAbstractButton* undo_ = nullptr;
  QAbstractButton* redo_ = nullptr;
  QAbstractButton* inspectorToggle_ = nullptr;
  QAbstractButton* export_button_ = nullptr;
  QAbstractButton* shorts_ = nullptr;
  QPointer<QWidget> shortsPanel_;
  QLabel* title_ = nullptr;
  QLabel* info_ = nullptr;
  EditorLibraryPanel* library_ = nullptr;
  EditorInspector* inspector_ = nullptr;
  EditorViewerPanel* viewer_ = nullptr;
  EditorTimelinePanel* timeline_ = nullptr;
  PanelResizer* libraryResizer_ = nullptr;
  PanelResizer* inspectorResizer_ = nullptr;
};

}  // namespace pellavo
