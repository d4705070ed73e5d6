#pragma once
// One source as the store knows it now: its key, the last failure, its
// address and every value under its key as a layer would show it. From here
// the source is deleted (at once, no question), edited in the form, or left.

#include "engine/livedata/DataSources.h"
#include "studio/dataviews/SheetView.h"

#include "studio/widgets/InWindowSheet.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace pellavo {



class DataSourceBrowser : public SheetView {
  Q_OBJECT
 public:
  DataSourceBrowser(DataSource source, DataSources& ds, QWidget* parent = nullptr);
  const DataSource& source() const { return source_; }
  QLabel* statusLabel() const { return status_; }
  QTreeWidget* values() const { return list_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* closeButton() const { return close_; }
  bool editing() const { return editing_; }
  InWindowSheet* form() const { return form_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  DataSource source_;
  DataSources& ds_;
  QLabel* status_;
  QTreeWidget* list_;
  QPushButton* delete_;
  QPushButton* edit_;
  QPushButton* close_;
  bool editing_ = false;
  QPointer<InWindowSheet> form_;
};

}  // namespace pellavo
