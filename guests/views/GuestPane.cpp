#include "guests/views/GuestPane.h"

#include "guests/model/GuestCenter.h"
#include "guests/views/GuestViewLook.h"
#include "support/Localized.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// A wrapped line in the secondary ink of the appearance it is drawn in.
class PaneHint : public QWidget {
 public:
  PaneHint(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setFont(gfx::uiFont(12));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  QString text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, w), 10000), Qt::TextWordWrap, text_).height();
  }
  QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(guestlook::secondary(this));
    p.drawText(rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
  }

 private:
  QString text_;
};

}  // namespace

GuestPane::GuestPane(GuestCenter& gc, GuestSectionParts parts, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("guestsPane"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The inspector's own ground shows through.
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 2, 0, 12);
  column->setSpacing(0);
  section_ = new GuestSection(gc, {}, parts, content);
  column->addWidget(section_);
  // The tab alone would show a bare header: say what comes here and how.
  auto* hintBox = new QWidget(content);
  auto* hintColumn = new QVBoxLayout(hintBox);
  hintColumn->setContentsMargins(12, 4, 12, 0);
  hint_ = new PaneHint(localized("Henüz konuk yok. Davet bağlantısı için yukarıdaki düğmeye bas; kapıyı çalanlar "
                                 "burada görünür."),
                       hintBox);
  hint_->setObjectName(QStringLiteral("guestsEmpty"));
  hintColumn->addWidget(hint_);
  column->addWidget(hintBox);
  column->addStretch(1);
  scroll->setWidget(content);
  auto follow = [&gc, hintBox] {
    hintBox->setVisible(gc.guests().isEmpty() && gc.door().knocks().isEmpty() && !gc.leftNote());
  };
  for (auto signal : {&GuestCenter::guestsChanged, &GuestCenter::leftNoteChanged}) connect(&gc, signal, this, follow);
  connect(&gc.door(), &GuestDoor::knocksChanged, this, follow);
  follow();
}

}  // namespace pellavo
