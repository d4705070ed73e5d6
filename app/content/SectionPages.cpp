#include "app/content/SectionPages.h"

#include "app/content/SectionHeader.h"
#include "platform/gfx/UiFont.h"
#include "studio/look/Palette.h"
#include "support/Localized.h"

#include <QHash>
#include <QLabel>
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

QWidget* notice(const QString& title, const QString& subtitle, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!title.isEmpty()) column->addWidget(new SectionHeader(title, subtitle));
  auto* text = new QLabel(localized("Bu bölüm bu sürümde henüz yok."));
  text->setObjectName(QStringLiteral("missingPage"));
  text->setFont(gfx::uiFont(13));
  text->setAlignment(Qt::AlignCenter);
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, Palette::secondary(appearanceOf(parent)));
  text->setPalette(pal);
  column->addWidget(text, 1);
  return page;
}

}  // namespace

void registerSectionPage(AppSection section, SectionPageMaker maker) {
  if (maker) makers().insert(int(section), std::move(maker));
  else makers().remove(int(section));
}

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
