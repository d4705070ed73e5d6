/*
 * Translates shortcuts written with modifier signs into Qt key sequences and into the text shown
 * for them. Both public functions start from parse, which separates the modifiers from the key;
 * linuxShortcutText then goes through studioShortcut, so the text shown and the keys bound follow
 * the same mapping.
 */
#include "platform/gfx/ShortcutText.h"

#include <QStringList>

#include <optional>

namespace pellavo {
namespace {

struct Parsed {
  Qt::KeyboardModifiers mods;
  QString key;
};

// Signs are gathered as flags first because ⌃ maps differently when ⌘ is present, wherever either
// stands in the string. Every other character goes to the key.
Parsed parse(const QString& symbols) {
  bool command = false, shift = false, option = false, control = false;
  Parsed out;
  for (const QChar c : symbols) {
    switch (c.unicode()) {
      case 0x2318: command = true; break;  // ⌘
      case 0x21E7: shift = true; break;    // ⇧
      case 0x2325: option = true; break;   // ⌥
      case 0x2303: control = true; break;  // ⌃
      default: out.key += c;
    }
  }
  if (command) out.mods |= Qt::ControlModifier;
  if (shift) out.mods |= Qt::ShiftModifier;
  if (option) out.mods |= Qt::AltModifier;
  if (control) out.mods |= command ? (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) : Qt::AltModifier;
  return out;
}

// Keys the design writes as signs that QKeySequence does not read.
std::optional<Qt::Key> signedKey(const QString& key) {
  if (key.size() != 1) return std::nullopt;
  switch (key[0].unicode()) {
    case 0x21A9: return Qt::Key_Return;     // ↩
    case 0x238B: return Qt::Key_Escape;     // ⎋
    case 0x2190: return Qt::Key_Left;       // ←
    case 0x2192: return Qt::Key_Right;      // →
    case 0x2191: return Qt::Key_Up;         // ↑
    case 0x2193: return Qt::Key_Down;       // ↓
    case 0x2212: return Qt::Key_Minus;      // −
    case 0x232B: return Qt::Key_Backspace;  // ⌫
    case 0x2326: return Qt::Key_Delete;     // ⌦
    case 0x21E5: return Qt::Key_Tab;        // ⇥
    case u'+': return Qt::Key_Plus;
    default: return std::nullopt;
  }
}

}  // namespace

QKeySequence studioShortcut(const QString& symbols) {
  Parsed p = parse(symbols);
  Qt::Key key;
  if (auto k = signedKey(p.key)) {
    key = *k;
  } else {
    const QKeySequence parsed(p.key.toUpper());
    // An empty or unreadable key, or one that brings modifiers of its own, gives an empty
    // sequence.
    if (parsed.count() != 1 || parsed[0].keyboardModifiers() != Qt::NoModifier) return {};
    key = parsed[0].key();
  }
  // ⌥⌘L arrives here as Ctrl+Alt+L and leaves as Ctrl+Alt+Shift+L.
  if (p.mods == (Qt::ControlModifier | Qt::AltModifier) && key == Qt::Key_L) p.mods |= Qt::ShiftModifier;
  return QKeySequence(QKeyCombination(p.mods, key));
}

QString linuxShortcutText(const QString& symbols) {
  const Parsed p = parse(symbols);
  // Without a key there is no sequence to format, so the names are joined by hand: "⌃⌘" gives
  // "Ctrl+Alt+Shift".
  if (p.key.isEmpty()) {
    QStringList held;
    // Named as the native text names them in a combination.
    if (p.mods & Qt::ControlModifier) held << QStringLiteral("Ctrl");
    if (p.mods & Qt::AltModifier) held << QStringLiteral("Alt");
    if (p.mods & Qt::ShiftModifier) held << QStringLiteral("Shift");
    return held.join(QLatin1Char('+'));
  }
  const QKeySequence sequence = studioShortcut(symbols);
  // A key that cannot be mapped leaves the text as it was written.
  return sequence.isEmpty() ? symbols : sequence.toString(QKeySequence::NativeText);
}

}  // namespace pellavo
