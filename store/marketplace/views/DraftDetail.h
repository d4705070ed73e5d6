#pragma once
// One draft on a sheet: its cover, title, kind, maker and age, summary, its
// store state with the one action that fits, its items each with an add
// button, and the footer with the Trash (after a confirmation) and Close. The
// sheet owns no data: it looks its draft up in the library again whenever
// the library or the store changes, and hands every action back to its
// caller except the withdrawal and the Trash.

#include "kits/library/KitLibrary.h"
#include "store/marketplace/DraftStoreStatus.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pellavo {

class DraftStoreBand;
class InWindowSheet;
class StoreCenter;

// One item of the draft: thumbnail, title, caption, and its add control.
class DraftRow : public QWidget {
  Q_OBJECT
 public:
  DraftRow(const KitLibrary::Scene& item, KitLibrary::Status status, QString needs, bool last,
           std::function<void()> add, QWidget* parent = nullptr);
  // Where an added item went ("Anlarında", "Sahnelerinde", …).
  static QString addedHelp(const QString& type);
  QWidget* control() const { return control_; }
  QString controlText() const;
  bool last() const { return last_; }
  QString needs() const { return needs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool last_;
  QString needs_;
  QWidget* control_ = nullptr;
};

class DraftDetail : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    std::function<KitLibrary::Status(const KitLibrary::Scene&, const KitLibrary::Package&)> status;
    std::function<void(const KitLibrary::Scene&, const KitLibrary::Package&)> add;
    std::function<std::optional<DraftStoreStatus>(const KitLibrary::Package&)> store;
    std::function<void()> publish, openListing, close;
  };
  DraftDetail(QString id, Services hooks, KitLibrary& lib, StoreCenter& shop, QWidget* parent = nullptr);

  const QString& id() const { return id_; }
  // For tests: what the sheet shows now.
  bool found() const { return found_; }
  QString kindLine() const;
  QString madeByLine() const;
  // The store action's text; empty when none shows (or no store section).
  QString storeAction() const;
  QWidget* storeActionButton() const { return storeAction_; }
  DraftStoreBand* band() const { return band_; }
  std::vector<DraftRow*> rows() const;
  // Presses "Çöp'e Taşı": the confirmation opens over the sheet.
  void askTrash();
  InWindowSheet* confirmation() const { return confirm_; }
  void refresh();

 signals:
  void rebuilt();

 private:
  void build(const KitLibrary::Package& package);
  void buildNotFound();

  QString id_;
  Services hooks_;
  KitLibrary& lib_;
  StoreCenter& shop_;
  bool found_ = false;
  QWidget* body_ = nullptr;
  QWidget* storeAction_ = nullptr;
  DraftStoreBand* band_ = nullptr;
  QPointer<InWindowSheet> confirm_;
  QString shown_;  // what was last built, to leave an unchanged sheet alone
};

}  // namespace pellavo
