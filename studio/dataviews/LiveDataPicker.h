#pragma once
// The small panel, shown in a popover, from which the host picks one piece of
// live data: every source's fields (and, when inserting, its arrays) with
// their current values, narrowed by a search. A click hands the row's pick to
// the caller; a row's menu offers other uses through the pick handler. The
// panel never closes itself. It also opens the data sources sheet, the form
// for a new source, or adds a sample source of exchange rates.

#include "studio/dataviews/DataPick.h"

#include <QImage>
#include "studio/widgets/InWindowSheet.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QLineEdit;
class QMenu;
class QScrollArea;

namespace pellavo {

class Defaults;



// The "ellipsis.circle" menu of a row: its items go to the pick handler.
class PickMenu : public QToolButton {
  Q_OBJECT
 public:
  PickMenu(PickMenuItems items, PickHandler handler, QWidget* parent = nullptr);
  void setShown(bool visible);
  bool shown() const { return visible_; }
  const PickMenuItems& items() const { return items_; }
  QMenu* itemMenu() const { return menu_; }
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PickMenuItems items_;
  QMenu* menu_;
  bool visible_ = false;
};

// One 42-point row: the icon box (a picture when the row has an address),
// title over subtitle, and the menu when there is one.
class PickRow : public QWidget {
  Q_OBJECT
 public:
  PickRow(PickRowData data, std::function<void()> action, PickHandler handler, QWidget* parent = nullptr);
  const PickRowData& data() const { return data_; }
  PickMenu* menu() const { return menu_; }
  bool hovered() const { return hover_; }
  // The picture is in (a row with an address whose picture has arrived).
  bool showsPicture() const { return !picture_.isNull(); }
  void click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void lookForPicture();
  PickRowData data_;
  std::function<void()> action_;
  PickMenu* menu_ = nullptr;
  bool hover_ = false;
  QImage picture_;
  int looks_ = 0;
};

class PickList;

class LiveDataPicker : public QWidget {
  Q_OBJECT
 public:
  using Mode = PickMode;
  // `pickHandler` receives the menus' picks; callers pass their `onPick` again.
  // `settings` gives the sample source's address.
  LiveDataPicker(Mode mode, PickHandler onPick, PickHandler pickHandler, DataSources& ds, const Defaults& settings,
                 QWidget* parent = nullptr);

  Mode mode() const { return mode_; }
  const std::vector<PickSection>& sections() const { return sections_; }
  void setQuery(const QString& query);
  QLineEdit* searchField() const { return search_; }
  QScrollArea* list() const { return scroll_; }
  bool showsEmptyState() const { return empty_ && empty_->isVisible(); }
  // The rows made so far (they are made as they scroll into view).
  std::vector<PickRow*> rows() const;
  PickRow* row(const QString& path) const;

  void openSources();
  void openNewSource();
  void addSample();
  InWindowSheet* sheet() const { return sheet_; }
  bool managing() const { return managing_; }
  bool adding() const { return adding_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  Mode mode_;
  PickHandler onPick_;
  PickHandler handler_;
  DataSources& ds_;
  const Defaults& settings_;
  QString query_;
  std::vector<PickSection> sections_;
  QWidget* empty_ = nullptr;
  QWidget* searchRow_ = nullptr;
  QLineEdit* search_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  PickList* listView_ = nullptr;
  QPointer<InWindowSheet> sheet_;
  bool managing_ = false;
  bool adding_ = false;
  bool rebuildQueued_ = false;
};

}  // namespace pellavo
