#pragma once
// One row of the moments table: drag handle, show check box, title with its
// origin, the voice phrase and on-screen text fields, the key hint and the
// row tools (reset or live data, then the menu). It keeps no data of its
// own: everything is read from the moment centre and the library, every
// keystroke is written through the centre, and reordering and removal go
// back to the table through callbacks.

#include "kits/moments/Moment.h"
#include "onair/moments/views/MomentRowServices.h"
#include "studio/dataviews/DataPick.h"
#include "studio/widgets/Popover.h"

#include <QCheckBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QMenu;

namespace pellavo {

class DataSources;
class MomentCenter;
class MomentLibrary;
class RowTool;

// An inline text field on a rounded well that writes on every change.
class CellField : public QWidget {
  Q_OBJECT
 public:
  CellField(const QString& placeholder, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QString text() const;
  // Shows `text` without reporting an edit; keeps the cursor when unchanged.
  void setText(const QString& text);
  bool focused() const;
  // Hidden moments' fields are drawn faded; they stay editable.
  void setFaded(bool faded);

 signals:
  void edited(const QString& text);
  void focusChanged(bool focused);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* edit_;
  bool hover_ = false;
  double opacity_ = 1.0;
};

// The row's "show in the preview" check box, in the small size; its name is
// read by assistive tools though never drawn.
class MomentShowBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit MomentShowBox(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {22, 46}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The small box's side, inside the 22-point frame.
  static constexpr double kSide = 12;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// The token a live-data pick puts into an on-screen text, with the space
// before it when `current` needs one; empty for picks that add nothing.
QString stampWithToken(const QString& current, const DataPick& pick);
// The origin line of a moment and its tooltip.
struct MomentOrigin {
  QString text;
  QString tooltip;
  bool official = false;
};
MomentOrigin momentOrigin(const MomentLibrary& library, const QString& id);
// Characters as the user sees them.
int visibleLength(const QString& text);

class MomentRow : public QWidget {
  Q_OBJECT
 public:
  enum class Field { phrase, stamp };
  struct Calls {
    std::function<void(double)> onDrag;
    std::function<void()> onDrop;
    std::function<void(int)> onMove;
    std::function<void()> onRemove;
  };
  static constexpr int kPitch = 46;

  // `data` is the store the stamp's live-data picker lists.
  // `services`: the settings popover's card.
  MomentRow(Moment moment, int index, int count, Calls calls, MomentCenter& mc, MomentLibrary& library,
            DataSources& data, const MomentRowServices& services, QWidget* parent = nullptr);

  const Moment& moment() const { return moment_; }
  int index() const { return index_; }
  void setPlace(int index, int count);
  void setDragging(bool dragging);
  bool dragging() const { return dragging_; }
  // Reads everything shown again from the centre and the library.
  void refresh(const Moment& moment);

  bool hidden() const;
  std::optional<QString> conflict() const;
  std::optional<Field> focus() const;
  CellField* phraseField() const { return phrase_; }
  MomentShowBox* showBox() const { return showBox_; }
  // How far the hover tint has faded in, 0…1.
  double hoverLevel() const { return hoverLevel_; }
  CellField* stampField() const { return stamp_; }
  // The first row tool (reset or live data; null when neither) and the menu tool.
  RowTool* firstTool() const { return first_; }
  RowTool* menuTool() const { return menuTool_; }
  // The row menu; `popup` is the menu tool's form (its reset is animated).
  QMenu* menu(QWidget* parent, bool popup);
  // The accessibility actions.
  void moveUp();
  void moveDown();
  // The handle's rectangle, where a drag begins.
  QRect handleRect() const { return {0, 0, 26, kPitch}; }
  QRect checkRect() const { return {26, 0, 22, kPitch}; }
  QRect conflictRect() const;
  QString conflictTooltip() const;
  QString titleTooltip() const { return moment_.note; }

  void openLiveData();
  void openSettings();
  Popover* popover() const { return popover_; }
  // Whether the menu offers "Anın Ayarları…".
  bool hasSettings() const;
  // The live-data popover's pick.
  void insertPick(const DataPick& pick);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void layoutParts();
  void updateTools();
  void toggleHidden();
  void fadeHover(bool hover);
  void writePhrase(const QString& text);
  void writeStamp(const QString& text);

  Moment moment_;
  int index_;
  int count_;
  Calls calls_;
  MomentCenter& mc_;
  MomentLibrary& library_;
  DataSources& data_;
  const MomentRowServices& services_;
  bool dragging_ = false;
  bool hover_ = false;
  double hoverLevel_ = 0;
  std::optional<double> pressY_;
  MomentShowBox* showBox_;
  CellField* phrase_;
  CellField* stamp_;
  RowTool* first_ = nullptr;
  RowTool* menuTool_;
  std::optional<Field> lastFocus_;
  QPointer<Popover> popover_;
};

}  // namespace pellavo
