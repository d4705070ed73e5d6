#pragma once
// The "mine" page: the user's kit drafts as a grid of cards with their store
// states, the filter by state group, the detail sheet, the context menu and
// the Trash, beside the agent chat column that the user asks for kits in.
// Drafts that appear or change while the page is open are marked for a
// moment. Every action that installs, sends or opens goes back to the host.

#include "kits/library/KitLibrary.h"
#include "store/client/StoreCenter.h"
#include "store/marketplace/DraftStoreStatus.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QGridLayout;
class QMenu;
class QVBoxLayout;

namespace pellavo {

class Defaults;
class DraftDetail;
class DraftGalleryCard;
class InWindowSheet;
class StorePage;

class MyCreationsView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kChatLowest = 300, kChatHighest = 560;
  struct Services {
    std::function<KitLibrary::Status(const KitLibrary::Scene&, const KitLibrary::Package&)> status;
    std::function<void(const KitLibrary::Scene&, const KitLibrary::Package&)> add;
    std::function<void(const QString& id)> publish;
    std::function<void(const StoreCenter::Item&)> openListing;
    // Replaces the store's derivation of a draft's state; absent unless given.
    std::function<std::optional<DraftStoreStatus>(const KitLibrary::Package&)> storeStatus;
    // The agent chat panel of the chat column; none leaves the column empty.
    std::function<QWidget*(QWidget* parent)> chatPanel;
    // The account button over the page's corner; none leaves it out.
    std::function<QWidget*(QWidget* parent)> accountButton;
    std::optional<QString> initialDetail;
  };
  MyCreationsView(Services hooks, KitLibrary& lib, StoreCenter& shop, Defaults& defaults, QWidget* parent = nullptr);

  // Draws again what changed (an item's library state after an add).
  void refresh() { rebuild(); }
  // The failure text above the grid; none hides it.
  void setProblem(std::optional<QString> problem);

  // Settings "ai.chat.open" and "ai.chat.width".
  bool chatOpen() const;
  void setChatOpen(bool open);
  double chatWidth() const;
  // The chat panel's width for the view's width `area` (0: not laid out yet).
  static double panelWidth(double chatWidth, double area);
  // Content width, and whether the cards take the compact form.
  static double contentWidth(double area, bool chatOpen, double panelWidth);
  static bool compact(double contentWidth) { return contentWidth < 540; }

  // The derived values the page draws.
  std::optional<DraftStoreStatus> storeState(const KitLibrary::Package& package) const;
  std::map<DraftStoreStatus::Group, int> counts() const;
  std::vector<const KitLibrary::Package*> shown() const;
  QString subtitle() const;
  const std::optional<DraftStoreStatus::Group>& filter() const { return filter_; }
  void setFilter(std::optional<DraftStoreStatus::Group> filter);
  const QSet<QString>& fresh() const { return fresh_; }

  // The parts on screen now, for tests.
  std::vector<DraftGalleryCard*> cards() const;
  QWidget* chatColumn() const { return chatColumn_; }
  QWidget* invite() const { return invite_; }
  QWidget* emptyState() const { return empty_; }
  QString emptyHint() const;
  QString noMatchText() const;
  QWidget* filterBar() const { return filterBar_; }
  DraftDetail* detail() const;
  InWindowSheet* trashConfirmation() const { return trashConfirm_; }
  int gridColumns() const { return columns_; }

  // The card's context menu, as a right click shows it.
  QMenu* menuFor(const QString& id, QWidget* parent);
  void openDetail(const QString& id);
  void closeDetail();
  void askTrash(const QString& id);
  void addAll(const KitLibrary::Package& package);

 signals:
  void rebuilt();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild(bool force = false);
  void layoutChat();
  void packagesChanged();
  const KitLibrary::Package* find(const QString& id) const;
  QStringList keys() const;
  QString signature() const;

  Services hooks_;
  KitLibrary& lib_;
  StoreCenter& shop_;
  Defaults& defaults_;
  std::optional<QString> problem_;
  std::optional<DraftStoreStatus::Group> filter_;
  QSet<QString> fresh_;
  QStringList keys_;
  bool keysTaken_ = false;
  QString shown_;
  int columns_ = 0;
  bool compactShown_ = false;

  QWidget* pageHost_ = nullptr;
  StorePage* page_ = nullptr;
  QWidget* corner_ = nullptr;
  QWidget* chatColumn_ = nullptr;
  QWidget* chatPanel_ = nullptr;
  QWidget* invite_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* filterBar_ = nullptr;
  QWidget* noMatch_ = nullptr;
  QPointer<InWindowSheet> detail_;
  QPointer<InWindowSheet> trashConfirm_;
};

}  // namespace pellavo
