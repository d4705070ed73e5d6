#pragma once
// One store listing in full, shown as a sheet: media, the header with its
// facts, notes and warnings, the package's contents with a state each, the
// ratings, and a bottom bar with the state note, "Kapat" and the one main
// action. Everything is read from the store's loaded state and follows it;
// the page's only own state is whether the removal confirmation is up.

#include "kits/library/KitLibrary.h"
#include "store/client/StoreCenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace pellavo {

class InWindowSheet;
class Switcher;

// What the main action area shows, first rule first.
enum class StoreDetailAction { spinner, ownMenu, update, installed, installedRemovable, get };
StoreDetailAction storeDetailAction(const StoreCenter& shop, const StoreCenter::Item& item);

class StoreDetail : public QWidget {
  Q_OBJECT
 public:
  using Close = std::function<void()>;
  using ShowCreator = std::function<void(const StoreCenter::Creator&)>;
  // `sw` may be null (no studio yet): the contents then show no state.
  StoreDetail(Switcher* sw, QString id, Close close, ShowCreator showCreator, StoreCenter& shop, KitLibrary& lib,
              QWidget* parent = nullptr);

  const QString& id() const { return id_; }
  bool found() const { return found_; }
  bool confirmRemove() const { return confirmRemove_; }
  QSize sizeHint() const override;
  StoreDetailAction shownAction() const { return action_; }
  // The removal confirmation while it is up.
  InWindowSheet* confirmation() const { return confirmation_; }

 private:
  void build();
  void refresh();
  void fillActions(const StoreCenter::Item& item);
  void fillStates(const StoreCenter::Item& item);
  void askRemove(QWidget* anchor);
  QWidget* header(const StoreCenter::Item& item);
  QWidget* contents(const StoreCenter::Item& item);

  Switcher* sw_;
  QString id_;
  Close close_;
  ShowCreator showCreator_;
  StoreCenter& shop_;
  KitLibrary& lib_;
  bool confirmRemove_ = false;
  bool found_ = false;
  bool built_ = false;
  StoreDetailAction action_ = StoreDetailAction::get;
  QPointer<InWindowSheet> confirmation_;
  QLabel* problem_ = nullptr;
  QLabel* note_ = nullptr;
  QHBoxLayout* actions_ = nullptr;
  // One slot per content row, by path, where its state goes.
  std::vector<std::pair<QString, QHBoxLayout*>> states_;
};

}  // namespace pellavo
