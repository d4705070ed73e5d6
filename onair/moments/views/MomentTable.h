#pragma once
// The table of every installed moment on the moments settings page, hidden
// ones included, in table order: a header of column titles, one row per
// moment and the reordering by dragging a row's handle. The order is stored
// only at the drop; while dragging the rows between the start and the
// target stand one place up or down.

#include "onair/moments/views/MomentRemoval.h"
#include "kits/moments/Moment.h"
#include "studio/widgets/CardSurface.h"

#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QLabel;

namespace pellavo {

class DataSources;
class HeaderButton;
class MomentCenter;
class MomentLibrary;
struct MomentRowServices;
class MomentRow;

struct MomentDrag {
  QString id;
  int from = 0;
  double dy = 0;
  bool operator==(const MomentDrag&) const = default;
};

// The drag arithmetic, for a table of `count` rows of 46.
double limitedDragOffset(double dy, int from, int count);
std::optional<int> dragTarget(const std::optional<MomentDrag>& drag, int count);
double rowOffset(const std::optional<MomentDrag>& drag, int row, int count);
// The effect volume as the page shows it: "80%".
QString volumePercent(double volume);

class MomentTable : public CardSurface {
  Q_OBJECT
 public:
  static constexpr int kHeader = 30;

  // (row index, offset in rows): the snapshot harness's drag in progress.
  using PresetDrag = std::optional<std::pair<int, double>>;
  // `data` is the store the rows' live-data pickers list; `rows` what the studio puts into the rows.
  MomentTable(MomentCenter& mc, MomentLibrary& library, DataSources& data, const MomentRowServices& rows,
              std::function<void()> onOpenStore, QWidget* parent = nullptr, PresetDrag presetDrag = std::nullopt);

  const std::optional<MomentDrag>& drag() const { return drag_; }
  std::optional<Moment> removing() const { return removing_; }
  MomentRemoval* removalDialog() const { return dialog_; }
  const std::vector<MomentRow*>& rows() const { return rows_; }
  bool showsEmptyState() const { return empty_ != nullptr; }
  HeaderButton* storeButton() const { return storeButton_; }
  // Where row `index` stands now, offset included, in table coordinates.
  double rowTop(int index) const;

  // The rows' callbacks.
  void dragRow(int index, double dy);
  void dropRow();
  void moveRow(const QString& id, int to);
  void askRemoval(const Moment& moment);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void reload();
  void placeRows(bool animated);

  MomentCenter& mc_;
  MomentLibrary& library_;
  DataSources& data_;
  const MomentRowServices& rowServices_;
  std::function<void()> onOpenStore_;
  std::vector<MomentRow*> rows_;
  std::map<MomentRow*, double> shown_;  // each row's offset as drawn
  std::optional<MomentDrag> drag_;
  std::optional<int> lastTarget_;
  std::optional<Moment> removing_;
  QPointer<MomentRemoval> dialog_;
  QWidget* empty_ = nullptr;
  HeaderButton* storeButton_ = nullptr;
};

}  // namespace pellavo
