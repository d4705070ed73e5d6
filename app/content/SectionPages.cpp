#include "app/content/SectionPages.h"

#include "app/content/SectionHeader.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/TintLabel.h"
#include "support/Localized.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {

namespace {

// Painted, so its colour follows an appearance that changes after the page was made.
class MissingPageNotice final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(gfx::uiFont(13));
    p.setPen(secondaryTone(this));
    p.drawText(rect(), Qt::AlignCenter, localized("Bu bölüm bu sürümde henüz yok."));
  }
};

QWidget* notice(const QString& title, const QString& subtitle, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!title.isEmpty()) column->addWidget(new SectionHeader(title, subtitle));
  auto* text = new MissingPageNotice(page);
  text->setObjectName(QStringLiteral("missingPage"));
  column->addWidget(text, 1);
  return page;
}

}  // namespace

void SectionPages::add(AppSection section, SectionPageMaker maker) {
  if (maker) makers_.insert(int(section), std::move(maker));
  else makers_.remove(int(section));
}

QWidget* SectionPages::make(AppSection section, Switcher& sw, QWidget* parent) const {
  QWidget* page = nullptr;
  if (const auto it = makers_.constFind(int(section)); it != makers_.constEnd()) page = (*it)(sw, parent);
  if (!page) page = notice(sectionTitle(section), sectionSubtitle(section), parent);
  if (account_)
    if (auto* header = page->findChild<SectionHeader*>()) header->setAccount(account_(header));
  return page;
}

QWidget* SectionPages::makeInlineEditor(Switcher& sw, int inspectorWidth, QWidget* parent) const {
  if (editor_)
    if (QWidget* editor = editor_(sw, inspectorWidth, parent)) return editor;
  return notice({}, {}, parent);
}

}  // namespace pellavo
