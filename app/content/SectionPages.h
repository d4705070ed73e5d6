#pragma once
// The registry of section pages. Each page's subsystem registers a maker at
// start-up; a section without one shows its header and a short notice.

#include "engine/switcher/AppSection.h"

#include <functional>

class QWidget;

namespace pellavo {

class Switcher;

using SectionPageMaker = std::function<QWidget*(Switcher& sw, QWidget* parent)>;

// Replaces any maker the section had; an empty maker removes it.
void registerSectionPage(AppSection section, SectionPageMaker maker);
// Whether a subsystem registered the section's page.
bool hasSectionPage(AppSection section);
// A new page for the section, owned by `parent`.
QWidget* makeSectionPage(AppSection section, Switcher& sw, QWidget* parent);

// The scene editor shown inline while editing; absent until the editor registers it.
using InlineEditorMaker = std::function<QWidget*(Switcher& sw, int inspectorWidth, QWidget* parent)>;
void registerInlineEditor(InlineEditorMaker maker);
QWidget* makeInlineEditor(Switcher& sw, int inspectorWidth, QWidget* parent);

}  // namespace pellavo
