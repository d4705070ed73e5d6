#pragma once
// The section pages of the studio's content. Each page's subsystem adds a
// maker at start-up; a section without one shows its header and a short notice.

#include "engine/switcher/AppSection.h"

#include <QHash>

#include <functional>

class QWidget;

namespace pellavo {

class Switcher;

using SectionPageMaker = std::function<QWidget*(Switcher& sw, QWidget* parent)>;
// The scene editor shown inline while editing.
using InlineEditorMaker = std::function<QWidget*(Switcher& sw, int inspectorWidth, QWidget* parent)>;

class SectionPages {
 public:
  // Replaces any maker the section had; an empty maker removes it.
  void add(AppSection section, SectionPageMaker maker);
  // Whether a subsystem added the section's page.
  bool has(AppSection section) const { return makers_.contains(int(section)); }
  // A new page for the section, owned by `parent`.
  QWidget* make(AppSection section, Switcher& sw, QWidget* parent) const;

  // Absent until the editor is added: then editing shows a notice.
  void setInlineEditor(InlineEditorMaker maker) { editor_ = std::move(maker); }
  QWidget* makeInlineEditor(Switcher& sw, int inspectorWidth, QWidget* parent) const;

  // What fills the account slot of each page's section header (the account button); none leaves it empty.
  void setAccountButton(std::function<QWidget*(QWidget* parent)> make) { account_ = std::move(make); }

 private:
  QHash<int, SectionPageMaker> makers_;
  InlineEditorMaker editor_;
  std::function<QWidget*(QWidget* parent)> account_;
};

}  // namespace pellavo
