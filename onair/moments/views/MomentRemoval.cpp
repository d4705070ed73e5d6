/*
 * Asks for confirmation before a moment is removed and carries the removal out. The constructor
 * builds the whole dialog from two static text builders, which can be called without a dialog.
 * Confirming removes the moment through the centre and then closes as accepted; cancelling closes
 * as rejected and leaves the moment alone. The text depends on `fromStore`, as the way to get the
 * moment back differs.
 */
#include "onair/moments/views/MomentRemoval.h"

#include "onair/moments/center/MomentCenter.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellavo {

QString MomentRemoval::titleFor(const Moment& moment) { return localized("“%@” kaldırılsın mı?", moment.title); }

QString MomentRemoval::messageFor(bool fromStore) {
  return fromStore ? localized("Bu bilgisayardan silinir; Önizleme'den ve olaylardan çıkar. İstersen mağazadan yeniden "
                               "indirebilirsin.")
                   : localized("Önizleme'den ve olaylardan çıkar. Taslağı Mağaza › Ürettiklerim'de kalır; oradan "
                               "yeniden ekleyebilirsin.");
}

MomentRemoval::MomentRemoval(Moment moment, bool fromStore, MomentCenter& mc, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("momentRemoval"));
  setWindowTitle(titleFor(moment));
  setModal(true);
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(8);
  auto* title = new QLabel(titleFor(moment), this);
  title->setFont(gfx::uiFont(13, gfx::UiWeight::bold));
  title->setWordWrap(true);
  title->setAlignment(Qt::AlignHCenter);
  auto* message = new QLabel(messageFor(fromStore), this);
  message->setFont(gfx::uiFont(11));
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignHCenter);
  // Wrapped labels take the height their text needs at the dialog's width.
  title->setMinimumHeight(title->heightForWidth(260));
  // 260 is the fixed width of 300 less the two side margins of 20, so all three numbers have to
  // change together.
  message->setMinimumHeight(message->heightForWidth(260));
  column->addWidget(title);
  column->addWidget(message);
  column->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  cancel_ = new QPushButton(localized("Vazgeç"), this);
  remove_ = new QPushButton(localized("Kaldır"), this);
  markDestructive(remove_);
  // Return cancels unless the focus has moved to the other button.
  cancel_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(remove_);
  column->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The id is copied because `moment` ends with the constructor; `mc` is held by reference and
  // must outlive the dialog. Removal comes before accept(), so whoever reacts to the accepted
  // dialog finds it done.
  connect(remove_, &QPushButton::clicked, this, [this, id = moment.id, &mc] {
    mc.remove(id);
    accept();
  });
}

void MomentRemoval::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Palette::elevated.of(this));
}

}  // namespace pellavo
