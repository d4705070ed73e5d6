#include "guests/views/GuestPane.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo {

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
  column->addStretch(1);
  scroll->setWidget(content);
}

}  // namespace pellavo
