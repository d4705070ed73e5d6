#pragma once
// A draft's store state as a band: its dot, title and version, the caller's
// action, the explanation, the reviewer's reason when rejected, and the
// four-step road to the store with the current step marked.

#include "store/marketplace/DraftStoreStatus.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace pellavo {

class SpinRing;
class DraftStoreBandFade;

// The road: "Taslak", "Gönderildi", "İnceleniyor", "Yayında".
class DraftStoreSteps : public QWidget {
  Q_OBJECT
 public:
  explicit DraftStoreSteps(DraftStoreStatus status, QWidget* parent = nullptr);
  void setStatus(DraftStoreStatus status);
  const DraftStoreStatus& status() const { return status_; }
  QSize sizeHint() const override { return {540, 38}; }
  QSize minimumSizeHint() const override { return {240, 38}; }
  // The text under step `s` (step 2 reads "Reddedildi" when rejected).
  QString stepName(int s) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DraftStoreStatus status_;
};

class DraftStoreBand : public QWidget {
  Q_OBJECT
 public:
  explicit DraftStoreBand(DraftStoreStatus status, QWidget* parent = nullptr);
  void setStatus(DraftStoreStatus status);
  const DraftStoreStatus& status() const { return status_; }
  // The caller's action beside the title; the band takes it over.
  void setAction(QWidget* action);
  // For tests: what the band shows.
  QString titleText() const;
  QString versionText() const;  // empty when no pill shows
  QString reasonText() const;   // empty when no reason box shows
  const DraftStoreSteps* steps() const { return steps_; }
  // While the state before the last change is still fading out.
  bool fading() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  DraftStoreStatus status_;
  QWidget* dot_ = nullptr;
  SpinRing* spinner_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* version_ = nullptr;
  QHBoxLayout* header_ = nullptr;
  QWidget* action_ = nullptr;
  QLabel* explanation_ = nullptr;
  QWidget* reasonBox_ = nullptr;
  QLabel* reason_ = nullptr;
  DraftStoreSteps* steps_ = nullptr;
  DraftStoreBandFade* fade_ = nullptr;
};

}  // namespace pellavo
