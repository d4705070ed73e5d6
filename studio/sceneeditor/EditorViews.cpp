#include "studio/sceneeditor/EditorViews.h"

namespace pellavo {

EditorViews& EditorViews::shared() {
  static EditorViews views;
  return views;
}

}  // namespace pellavo
