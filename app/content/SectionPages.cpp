#include "app/content/SectionPages.h"

#include "app/content/SectionHeader.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {

namespace {

QHash<int, SectionPageMaker>& makers() {
  static QHash<int, SectionPageMaker> table;
  return table;
}

InlineEditorMaker& editorMaker() {
  static InlineEditorMaker maker;
  return maker;
}

// Painted, so its colour follows an appearance that changes after the page was made.
class MissingPageNotice final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(gfx::uiFont(13));
    p.setPen(Palette::secondary(appearanceOf(this)));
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

void registerSectionPage(AppSection section, SectionPageMaker maker) {
  if (maker) makers().insert(int(section), std::move(maker));
  else makers().remove(int(section));
}

bool hasSectionPage(AppSection section) { return makers().contains(int(section)); }

QWidget* makeSectionPage(AppSection section, Switcher& sw, QWidget* parent) {
  if (const auto it = makers().constFind(int(section)); it != makers().constEnd())
    if (QWidget* page = (*it)(sw, parent)) return page;
  return notice(sectionTitle(section), sectionSubtitle(section), parent);
}

void registerInlineEditor(InlineEditorMaker maker) { editorMaker() = std::move(maker); }

QWidget* makeInlineEditor(Switcher& sw, int inspectorWidth, QWidget* parent) {
  if (editorMaker())
    if (QWidget* editor = editorMaker()(sw, inspectorWidth, parent)) return editor;
  return notice({}, {}, parent);
}

}  // namespace pellavo
