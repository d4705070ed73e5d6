// The moment centre's ways in besides a click: hold keys (Alt and a moment's
// hold key, seen before the menus), the application losing focus, spoken
// phrases.
#include "onair/moments/center/MomentCenter.h"

#include "onair/moments/center/MomentPhrases.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace pellavo {

void MomentCenter::heard(const QString& text) {
  if (!voice_) return;
  const std::vector<Moment> moments = visibleMoments();
  std::vector<QStringList> alternatives;
  int longest = 0;
  bool any = false;
  for (const Moment& m : moments) {
    alternatives.push_back(phraseAlternatives(phrase(m.id)));
    for (const QString& a : alternatives.back()) {
      any = true;
      longest = std::max(longest, static_cast<int>(a.count(QLatin1Char(' ')) + 1));
    }
  }
  if (!any) longest = 1;
  const QString window = voiceWindow(text, longest);
  const double now = MediaClock::now();
  if (now - lastVoiceAt_ > 1.5) {
    for (size_t i = 0; i < moments.size(); ++i) {
      if (!phraseHeard(alternatives[i], window, heardTail_)) continue;
      applyLocalPlayback();
      if (links_.engine && links_.engine->trigger(moments[i].id, false, MediaClock::now(), 3)) {
        lastVoiceAt_ = now;
        logLine(QStringLiteral("[an] sesle: ") + moments[i].title);
      }
      break;
    }
  }
  heardTail_ = window;
}

std::optional<QChar> MomentCenter::keyCharacter(const QKeyEvent& event) {
  // With Alt down the text is not the key's own character on every
  // platform: letters and digits come from the key itself.
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QChar(u'a' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return QChar(u'0' + (key - Qt::Key_0));
  const QString text = event.text();
  if (text.isEmpty() || !text.at(0).isPrint()) return std::nullopt;
  return text.at(0).toLower();
}

int MomentCenter::keyCode(const QKeyEvent& event) {
  // The physical key, so the release matches the press whatever the
  // modifiers are by then.
  if (event.nativeScanCode() != 0) return static_cast<int>(event.nativeScanCode() & 0xffff);
  return event.key() & 0xffff;
}

bool MomentCenter::handleKey(bool down, bool repeat, Qt::KeyboardModifiers modifiers, std::optional<QChar> character,
                             int code) {
  const QString holder = QStringLiteral("tuş:") + QString::number(code);
  if (!down) {
    const auto it = keys_.find(code);
    if (it == keys_.end()) return false;
    const QString id = it->second;
    keys_.erase(it);
    hold(id, false, holder);
    return true;
  }
  if (keys_.contains(code)) return true;
  const Qt::KeyboardModifiers relevant =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (relevant != Qt::AltModifier || !character) return false;
  for (const Moment& m : holdMoments()) {
    if (!m.hold->key || m.hold->key->toLower() != *character) continue;
    if (!repeat) {
      keys_[code] = m.id;
      hold(m.id, true, holder);
    }
    return true;
  }
  return false;
}

void MomentCenter::deactivated() {
  keys_.clear();
  if (!links_.engine) return;
  const double now = MediaClock::now();
  links_.engine->releaseHolder(QStringLiteral("tuş:"), now);
  links_.engine->releaseHolder(QStringLiteral("fare"), now);
}

void MomentCenter::installKeyMonitor() {
  if (!qApp) return;
  qApp->installEventFilter(this);
  if (auto* gui = qobject_cast<QGuiApplication*>(qApp)) {
    connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state != Qt::ApplicationActive) deactivated();
    });
  }
}

bool MomentCenter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
    return QObject::eventFilter(watched, event);
  // A key event may pass here once per object on its way up; every decision
  // with an effect consumes it, so the effect happens once.
  auto* key = static_cast<QKeyEvent*>(event);
  if (type != QEvent::KeyRelease) {
    currentRepeat_ = key->isAutoRepeat();
    // Read by a menu shortcut this event triggers; gone once it is handled.
    QTimer::singleShot(0, this, [this] { currentRepeat_ = false; });
  }
  const int code = keyCode(*key);
  if (type == QEvent::ShortcutOverride) {
    // A hold key wins over a menu shortcut on the same keys.
    const Qt::KeyboardModifiers relevant =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const auto character = keyCharacter(*key);
    bool mine = keys_.contains(code);
    if (!mine && relevant == Qt::AltModifier && character) {
      for (const Moment& m : holdMoments()) mine = mine || (m.hold->key && m.hold->key->toLower() == *character);
    }
    if (mine) {
      event->accept();
      return true;
    }
    return false;
  }
  const bool down = type == QEvent::KeyPress;
  return handleKey(down, down && key->isAutoRepeat(), key->modifiers(), keyCharacter(*key), code);
}

}  // namespace pellavo
