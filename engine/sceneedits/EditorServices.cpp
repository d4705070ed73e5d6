/*
 * Keeps one EditorServices for the whole process, made on first use.
 */
#include "engine/sceneedits/EditorServices.h"

namespace pellavo {

EditorServices& EditorServices::shared() {
  static EditorServices services;
  return services;
}

}  // namespace pellavo
