#include "platform/script/ScriptSyntax.h"

#include <JavaScriptCore/JavaScript.h>

#include <cmath>
#include <memory>

namespace pellavo {

namespace {

struct ContextRelease {
  void operator()(JSGlobalContextRef context) const { JSGlobalContextRelease(context); }
};
struct StringRelease {
  void operator()(JSStringRef string) const { JSStringRelease(string); }
};
using Context = std::unique_ptr<std::remove_pointer_t<JSGlobalContextRef>, ContextRelease>;
using String = std::unique_ptr<std::remove_pointer_t<JSStringRef>, StringRelease>;

String jsString(const QString& text) {
  return String(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()), static_cast<size_t>(text.size())));
}

QString qString(JSStringRef string) {
  return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(string)),
                 static_cast<qsizetype>(JSStringGetLength(string)));
}

}  // namespace

std::optional<QString> scriptSyntaxError(const QString& source) {
  Context context(JSGlobalContextCreate(nullptr));
  if (!context) return QStringLiteral("JavaScript could not be started");
  const String script = jsString(source);
  JSValueRef exception = nullptr;
  if (JSCheckScriptSyntax(context.get(), script.get(), nullptr, 1, &exception)) return std::nullopt;
  if (!exception) return QStringLiteral("syntax error");
  int line = 0;
  if (JSObjectRef object = JSValueToObject(context.get(), exception, nullptr)) {
    const String name = jsString(QStringLiteral("line"));
    const JSValueRef value = JSObjectGetProperty(context.get(), object, name.get(), nullptr);
    if (value && JSValueIsNumber(context.get(), value)) {
      const double n = JSValueToNumber(context.get(), value, nullptr);
      if (std::isfinite(n)) line = static_cast<int>(n);
    }
  }
  QString text;
  if (const String description{JSValueToStringCopy(context.get(), exception, nullptr)}) text = qString(description.get());
  if (text.isEmpty()) text = QStringLiteral("syntax error");
  return QStringLiteral("line %1: %2").arg(line).arg(text);
}

}  // namespace pellavo
