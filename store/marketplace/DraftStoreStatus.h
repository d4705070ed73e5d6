#pragma once
// Where one of the user's kit drafts stands on its road to the store, derived
// afresh from what the store client holds whenever a view asks; its texts,
// its filter group and the step of the road it stands on.

#include "kits/library/KitLibrary.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo {

class StoreCenter;

class DraftStoreStatus {
 public:
  enum class Case { withdrawn, waiting, inReview, rejected, live, liveChanged, notSent, sending };
  enum class Group { notSent, pending, live, rejected };

  static DraftStoreStatus withdrawn(QString version) { return {Case::withdrawn, std::move(version), false, {}}; }
  static DraftStoreStatus waiting(QString version, bool update) { return {Case::waiting, std::move(version), update, {}}; }
  static DraftStoreStatus inReview(QString version, bool update) {
    return {Case::inReview, std::move(version), update, {}};
  }
  static DraftStoreStatus rejected(QString version, std::optional<QString> reason, bool update) {
    return {Case::rejected, std::move(version), update, std::move(reason)};
  }
  static DraftStoreStatus live(QString version) { return {Case::live, std::move(version), false, {}}; }
  static DraftStoreStatus liveChanged(QString version) { return {Case::liveChanged, std::move(version), false, {}}; }
  static DraftStoreStatus notSent() { return {Case::notSent, {}, false, {}}; }
  static DraftStoreStatus sending() { return {Case::sending, {}, false, {}}; }

  Case kind() const { return case_; }
  bool update() const { return update_; }
  const QString& versionText() const { return version_; }
  const std::optional<QString>& reason() const { return reason_; }

  QString title() const;
  QString explanation() const;
  // The version the state is about; none when empty and for notSent and sending.
  std::optional<QString> version() const;
  // For rejected: the reason as sent, when it is more than white space.
  std::optional<QString> rejectionReason() const;
  Group group() const;
  static QString groupTitle(Group group);
  static std::vector<Group> groups() { return {Group::notSent, Group::pending, Group::live, Group::rejected}; }
  // 0 "Taslak" … 3 "Yayında".
  int currentStep() const;
  static QStringList stepLabels();

  bool operator==(const DraftStoreStatus&) const = default;

 private:
  DraftStoreStatus(Case c, QString version, bool update, std::optional<QString> reason)
      : case_(c), version_(std::move(version)), update_(update), reason_(std::move(reason)) {}

  Case case_;
  QString version_;
  bool update_;
  std::optional<QString> reason_;
};

// The state of a draft from the store's busy set, the account's own items
// with their latest review, and the local publication records.
DraftStoreStatus draftStoreStatus(const StoreCenter& store, const KitLibrary::Package& package);

}  // namespace pellavo
