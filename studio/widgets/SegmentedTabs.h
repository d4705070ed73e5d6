#pragma once
// A row of text tabs: the tab whose text equals the selection sits on a
// raised rounded tile; pressing a tab reports its text. It keeps no selection
// of its own beyond what its owner sets.

#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace pellavo {

class SegmentedTabs : public QWidget {
  Q_OBJECT
 public:
  SegmentedTabs(QStringList items, QString selected, std::function<void(const QString&)> onSelect,
                QWidget* parent = nullptr);
  // `animated`: the raised tile glides to its new tab on the quick ease-out.
  void setSelected(const QString& selected, bool animated = false);
  void setItems(const QStringList& items);
  const QString& selected() const { return selected_; }
  const QStringList& items() const { return items_; }
  // The tab's rectangle (for tests and hit testing).
  QRectF tabRect(int index) const;
  // Where the raised tile stands now (empty when no tab is selected).
  QRectF highlightRect() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QStringList items_;
  QString selected_;
  // The raised tile's place in tabs (fractional while it glides).
  double highlight_ = -1;
  QPointer<QVariantAnimation> glide_;
  std::function<void(const QString&)> onSelect_;
};

}  // namespace pellavo
