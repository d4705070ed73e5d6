#pragma once
// The list from which the host manages the data sources: a row per source
// (status dot, key, the address's host, interval) that opens the source's
// browser, and an add button that opens the form. The panel changes nothing
// in the store itself. The settings show it as the page of their data pane;
// the live data picker shows it inside DataSourcesSheet.

#include "engine/livedata/DataSources.h"
#include "studio/dataviews/SheetView.h"

#include "studio/widgets/InWindowSheet.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace pellavo {



// The host of an address that has one, else the address unchanged.
QString addressSummary(const QString& url);

class DataSourceRow;

class DataSourcesPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DataSourcesPanel(DataSources& ds, QWidget* parent = nullptr);
  std::vector<DataSourceRow*> rows() const { return rows_; }
  QAbstractButton* addButton() const { return add_; }
  void openAdd();
  void browse(const DataSource& source);
  InWindowSheet* sheet() const { return sheet_; }
  bool adding() const { return adding_; }
  std::optional<DataSource> browsing() const { return browsing_; }

 private:
  void rebuild();
  DataSources& ds_;
  QVBoxLayout* rowsColumn_;
  std::vector<DataSourceRow*> rows_;
  QAbstractButton* add_;
  QWidget* empty_;  // the card that stands in for the list while it is empty
  QPointer<InWindowSheet> sheet_;
  bool adding_ = false;
  std::optional<DataSource> browsing_;
};

// One source's row, drawn as an elevated card; a click opens its browser.
class DataSourceRow : public QWidget {
  Q_OBJECT
 public:
  DataSourceRow(DataSource source, QColor dot, QWidget* parent = nullptr);
  const DataSource& source() const { return source_; }
  QColor dotColor() const { return dot_; }
  QString summary() const;
  QString intervalText() const;
  QSize sizeHint() const override;
  void click() { emit clicked(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  DataSource source_;
  QColor dot_;
};

// The panel presented as a sheet: title, one sentence, the panel and "Bitti".
class DataSourcesSheet : public SheetView {
  Q_OBJECT
 public:
  explicit DataSourcesSheet(DataSources& ds, QWidget* parent = nullptr);
  DataSourcesPanel* panel() const { return panel_; }
  QAbstractButton* doneButton() const { return done_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  DataSourcesPanel* panel_;
  QAbstractButton* done_;
};

}  // namespace pellavo
