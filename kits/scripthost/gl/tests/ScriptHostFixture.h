#pragma once
// One GL host with a script context of its own, made current on the test's
// thread, with `__gl` installed: each test makes its own.

#include "kits/scripthost/gl/GLHost.h"
#include "platform/script/ScriptBytes.h"
#include "platform/script/ScriptVM.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

namespace pellavo::scripthost::gltest {

class ScriptHost {
 public:
  ScriptHost() {
    host = glHostCreate();
    vm = script::ScriptVM::create(10.0, QStringLiteral("gltest"));
    if (!host || !vm) return;
    script::ScriptVM* machine = vm.get();
    vm->onException = [this, machine](JSValueRef e) { errors.append(script::describeException(machine->context(), e)); };
    glHostMakeCurrent(host);
    glHostInstallAPI(host, vm->context());
  }
  ~ScriptHost() {
    vm.reset();  // handles and their pictures go with the context
    glHostMakeCurrent(nullptr);
    glHostRelease(host);
  }
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  bool ok() const { return host && vm; }
  JSContextRef ctx() const { return vm->context(); }

  JSValueRef run(const QString& source) { return vm->evaluate(source); }
  double number(const QString& source) {
    JSValueRef v = run(source);
    return v ? JSValueToNumber(ctx(), v, nullptr) : -12345;
  }
  QString text(const QString& source) { return script::toQString(ctx(), run(source)); }
  bool flag(const QString& source) {
    JSValueRef v = run(source);
    return v && JSValueToBoolean(ctx(), v);
  }
  // A frame that clears the drawing buffer to one colour.
  bool clearFrame(double r, double g, double b, int waitMicroseconds = 2'000'000) {
    glHostBeginFrame(host);
    run(QStringLiteral("__gl.clearColor(%1, %2, %3, 1); __gl.clear(0x4000);").arg(r).arg(g).arg(b));
    return glHostEndFrame(host, waitMicroseconds);
  }

  GLHost* host = nullptr;
  std::unique_ptr<script::ScriptVM> vm;
  QStringList errors;
};

// B, G, R, A of a surface pixel, row 0 on top.
inline QList<int> surfacePixel(const PixelBufferRef& surface, int x, int y) {
  const uint8_t* p = surface->row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline QImage surfaceImage(const PixelBufferRef& surface) {
  QImage image(surface->width(), surface->height(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < surface->height(); ++y)
    std::memcpy(image.scanLine(y), surface->row(y), static_cast<size_t>(surface->width()) * 4);
  return image;
}

}  // namespace pellavo::scripthost::gltest
