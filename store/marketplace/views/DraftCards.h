#pragma once
// The user's kit drafts as cards: the cover with the store state chip and the
// item count, the title and one caption line, the add control and the store
// control; the state chip on its own; and the bar that narrows the drafts to
// one state group. The views keep no state but the card's hover: they act
// through the caller's actions only.

#include "kits/library/KitLibrary.h"
#include "store/marketplace/DraftStoreStatus.h"
#include "studio/widgets/Appearance.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QLabel;

namespace pellavo {

class SegmentedTabs;
class SpinRing;

namespace draft {

// The title in the interface's language when the manifest has one, else its own.
QString displayTitle(const KitManifest& manifest);
QString displaySummary(const KitManifest& manifest);
// "Sahne" for one item (its kind's caption), else "%lld öğe".
QString contentsCaption(const KitLibrary::Package& package);
// The update time, when it is an internet date and time without fractions.
std::optional<QDateTime> updatedAt(const KitManifest& manifest);
// Caption, agent and age, joined with " · ".
QString metaLine(const KitLibrary::Package& package, const QDateTime& now = QDateTime::currentDateTimeUtc());
// The library state of the whole draft: changed over new over added.
KitLibrary::Status combinedStatus(const KitLibrary::Package& package,
                                  const std::function<KitLibrary::Status(const KitLibrary::Scene&)>& itemStatus);
// The picture of one item: a moment's or transition's sheet cut to one frame.
QImage itemPicture(const KitLibrary::Scene& item);
// The first item's picture; null without items or preview.
QImage cover(const KitLibrary::Package& package);
// The chip's short text of a state.
QString chipLabel(const DraftStoreStatus& status);
// The colour of a state's dot; grey for not sent and withdrawn.
QColor stateColor(const DraftStoreStatus& status, Appearance appearance);

}  // namespace draft

class DraftStatusChip : public QWidget {
  Q_OBJECT
 public:
  explicit DraftStatusChip(DraftStoreStatus status, QWidget* parent = nullptr);
  const DraftStoreStatus& status() const { return status_; }
  QString label() const { return draft::chipLabel(status_); }
  // The mark's colour as drawn (always on the chip's dark capsule); none for the spinner.
  std::optional<QColor> markColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DraftStoreStatus status_;
  SpinRing* spinner_ = nullptr;
};

class DraftFilterBar : public QWidget {
  Q_OBJECT
 public:
  using Group = DraftStoreStatus::Group;
  DraftFilterBar(std::map<Group, int> counts, int total, std::optional<Group> filter, QWidget* parent = nullptr);
  // The entries as shown, all first.
  const QStringList& entries() const { return entries_; }
  std::optional<Group> filter() const { return filter_; }
  // Chooses entry `index` as a click would.
  void choose(int index);
  bool segmented() const;

 signals:
  void filterChosen(std::optional<DraftStoreStatus::Group> group);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();
  QStringList entries_;
  std::optional<Group> filter_;
  SegmentedTabs* tabs_ = nullptr;
  QComboBox* menu_ = nullptr;
};

class DraftGalleryCard : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> open, add, publish;
  };
  DraftGalleryCard(KitLibrary::Package package, std::optional<DraftStoreStatus> store, KitLibrary::Status library,
                   bool fresh, bool compact, Actions actions, QWidget* parent = nullptr);

  const KitLibrary::Package& package() const { return package_; }
  bool fresh() const { return fresh_; }
  bool compact() const { return compact_; }
  // For tests: the chip (null when no state), the add control's text and
  // tooltip, the store control's text ("" when none, "…" for the spinner).
  DraftStatusChip* chip() const { return chip_; }
  QString addText() const;
  QString addHelp() const;
  QString storeText() const;
  QString storeHelp() const;
  QWidget* addControl() const { return add_; }
  QWidget* storeControl() const { return storeControl_; }
  QWidget* coverButton() const { return cover_; }
  QString metaText() const;

 private:
  KitLibrary::Package package_;
  bool fresh_, compact_;
  Actions actions_;
  QWidget* cover_ = nullptr;
  DraftStatusChip* chip_ = nullptr;
  QWidget* add_ = nullptr;
  QWidget* storeControl_ = nullptr;
  QLabel* meta_ = nullptr;
};

}  // namespace pellavo
