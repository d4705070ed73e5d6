/*
 * Offers the choice between 30 and 60 frames per second: a press goes through choose(), which
 * stores it in OutputRate, and refresh() sets the lock and the note again whenever StudioActivity
 * changes.
 */
#include "app/settings/FrameRateRow.h"

#include "app/settings/SettingsServices.h"
#include "output/settings/OutputSettings.h"
#include "support/Localized.h"

#include <QHBoxLayout>

namespace pellavo {

FrameRateRow::FrameRateRow(StudioActivity& activity, QWidget* parent)
    : SettingsRow(localized("Kare hızı"), QString(), nullptr, parent), activity_(activity), fps_(OutputRate::fps()) {
  picker_ = new SegmentedPicker({localized("30 kare/sn"), localized("60 kare/sn")}, this);
  picker_->setSelection(fps_ == 60 ? 1 : 0);
  controlBox()->addWidget(picker_, 0, Qt::AlignVCenter);
  connect(picker_, &SegmentedPicker::picked, this, [this](int index) { choose(index == 1 ? 60 : 30); });
  connect(&activity, &StudioActivity::changed, this, &FrameRateRow::refresh);
  refresh();
}

bool FrameRateRow::locked() const { return activity_.live() || activity_.recording(); }

void FrameRateRow::choose(int rate) {
  // The disabled picker stops presses, but choose() is public, so the lock is tested here as well.
  if (locked()) return;
  // Anything but 60 becomes 30: a call with 50 stores 30.
  fps_ = rate == 60 ? 60 : 30;
  picker_->setSelection(fps_ == 60 ? 1 : 0);
  OutputRate::set(fps_);
  refresh();
}

void FrameRateRow::refresh() {
  const bool lock = locked();
  picker_->setEnabled(!lock);
  if (lock) setNote(localized("Yayın ya da kayıt sürerken değiştirilemez."));
  else if (fps_ == 60)
    setNote(localized("Oyun ve hızlı hareket için akıcı görüntü. Daha çok işlemci ve bant genişliği ister; Instagram ve "
                      "sanal kamera 30'da kalır."));
  else
    setNote(localized("Konuşma, sohbet ve çoğu yayın için yeterli; bilgisayarı ve bağlantıyı en az yorar."));
}

}  // namespace pellavo
