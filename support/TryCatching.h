#pragma once
// The boundary for exceptions of library code called from ours: runs `work`,
// and when it throws, logs "[istisna] <label>: <what>" and carries on.

#include "support/LogLine.h"

#include <QString>

#include <exception>
#include <typeinfo>
#include <utility>

namespace pellavo {

// True when `work` finished without throwing.
template <class F>
bool tryCatching(const QString& label, F&& work) {
  try {
    std::forward<F>(work)();
    return true;
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[istisna] ") + label + QStringLiteral(": ") + QString::fromUtf8(typeid(e).name()) +
            QStringLiteral(" · ") + QString::fromUtf8(e.what()));
  } catch (...) {
    logLine(QStringLiteral("[istisna] ") + label + QStringLiteral(": bilinmeyen istisna"));
  }
  return false;
}

}  // namespace pellavo
