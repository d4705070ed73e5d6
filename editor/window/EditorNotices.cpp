#include "editor/window/EditorNotices.h"

namespace pellavo {

EditorNotices& EditorNotices::shared() {
  static auto* notices = new EditorNotices;
  return *notices;
}

}  // namespace pellavo
