#pragma once
// The finished broadcasts the live meter keeps, newest first: title, start
// and duration, the platforms and the peak viewer count of each. A click
// hands the report to the owner; the row's menu deletes it.

#include "live/desk/LiveReport.h"

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace pellavo {

class LiveMeter;

class LiveHistoryPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 360;
  static constexpr int kMostListHeight = 420;

  LiveHistoryPanel(LiveMeter& meter, std::function<void(const LiveReport&)> open, QWidget* parent = nullptr);

  bool showsEmpty() const;
  int rowCount() const;
  // The row widget of a report, for tests and the pointer.
  QWidget* row(int index) const;
  std::optional<QUuid> hovered() const { return hover_; }
  void setHovered(std::optional<QUuid> id);
  // The texts a row shows: title, start line, and the peak when there is one.
  QStringList rowTexts(int index) const;
  int listHeight() const;
  // The line under a report's title: start, " · " and duration.
  static QString startLine(const LiveReport& report, const QLocale& locale);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  LiveMeter& meter_;
  std::function<void(const LiveReport&)> open_;
  std::optional<QUuid> hover_;
  QWidget* empty_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::vector<QWidget*> rowWidgets_;
};

}  // namespace pellavo
