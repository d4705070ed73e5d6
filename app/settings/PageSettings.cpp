#include "app/settings/PageSettings.h"

#include "app/settings/SettingsBlocks.h"
#include "live/pageview/PageCenter.h"
#include "support/Localized.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace pellavo {

PageSettings::PageSettings(PageCenter& pc, QWidget* parent) : QWidget(parent), pc_(pc) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto* first = new SettingsCard(this);
  closeUp_ = new SettingsToggle(localized("Yakın çekim"),
                                localized("Gösterim sırasında kamera ilgili düğmeye yaklaşır; telefonda izleyen de görür."),
                                pc_.closeUp(), first);
  first->addRow(closeUp_);
  connect(closeUp_, &SettingsToggle::toggled, this, [this](bool on) { pc_.setCloseUp(on); });
  column->addWidget(first);

  auto* second = new SettingsCard(this);
  comment_ = new SettingsField(localized("Harika yayın! 🔥"), pc_.comment(), 230);
  second->addRow(new SettingsRow(localized("Gösterimde yazılan yorum"),
                                 localized("\"Yorum yaz\" gösteriminde sayfaya yazılan söz."), comment_, second));
  viewer_ = new SettingsField(localized("izleyici"), pc_.viewer(), 230);
  second->addRow(new SettingsRow(localized("Yorumu yazan izleyici"), localized("Yorumun yanında görünen ad."), viewer_,
                                 second));
  // Each keystroke is a new value of the page, like a bound text field.
  connect(comment_->edit(), &QLineEdit::textEdited, this, [this](const QString& text) { pc_.setComment(text); });
  connect(viewer_->edit(), &QLineEdit::textEdited, this, [this](const QString& text) { pc_.setViewer(text); });
  column->addWidget(second);

  column->addWidget(new SettingsFootnote(localized("Başlık, hesap adı ve görseli, abone, izleyici ve beğeni sayısı ile "
                                                   "sohbet, bağlı hesaptan ve canlı yayından alınır."),
                                         this));
  column->addStretch(1);
  connect(&pc_, &PageCenter::changed, this, [this] {
    if (closeUp_->isOn() != pc_.closeUp()) closeUp_->setOn(pc_.closeUp());
    if (comment_->text() != pc_.comment()) comment_->setText(pc_.comment());
    if (viewer_->text() != pc_.viewer()) viewer_->setText(pc_.viewer());
  });
}

}  // namespace pellavo
