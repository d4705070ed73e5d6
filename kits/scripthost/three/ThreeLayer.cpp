/*
 * Runs a three.js stage inside a script context and carries calls both ways between them. create()
 * builds the layer, installs the GL and host functions, runs the three scripts and keeps the
 * `__stage` object they leave behind. From then on resize, renderFrame and stepFrame call into
 * that object through callStage, while the script calls back through callHost, which finds the
 * layer by a weak pointer. Image downloads leave for the application's thread and come back by id
 * through the setup's post. After detach() the GL host and machine pointers are null, and the
 * frame methods and late downloads do nothing.
 */
#include "kits/scripthost/three/ThreeLayer.h"

#include "net/api/WebClient.h"
#include "platform/MediaClock.h"
#include "platform/script/ScriptBytes.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace pellavo::three {

using namespace scripthost;

using script::JsString;

namespace {

std::optional<QString> readThreeScript(const QString& name) {
  QFile file(Paths::resourcesDir() + QStringLiteral("/Three/") + name + QStringLiteral(".js"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

enum class HostFn { now, log, asset, save, load, fetchImage };

// Private data of one native function object. The pointer is weak because the function belongs to
// the script's heap and can outlive the layer; a strong one would let the script keep the layer
// alive.
struct Binding {
  std::weak_ptr<ThreeLayer> layer;
  HostFn fn;
};

// A missing argument reads as an empty string, so the host functions need no count checks of their
// own for text.
QString argText(JSContextRef ctx, size_t count, const JSValueRef* args, size_t i) {
  if (i >= count) return {};
  return script::toQString(ctx, args[i]);
}

// Native entry point for all six host functions; the Binding tells which one was called. Locking
// the weak pointer holds the layer for the length of the call. Once the layer is gone each case
// answers a plain default: 0, false, null or undefined. An object without a Binding takes the
// `now` case and returns 0.
JSValueRef callHost(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t count, const JSValueRef args[],
                    JSValueRef*) {
  auto* b = static_cast<Binding*>(JSObjectGetPrivate(function));
  auto layer = b ? b->layer.lock() : nullptr;
  switch (b ? b->fn : HostFn::now) {
    case HostFn::now:
      return JSValueMakeNumber(ctx, layer ? layer->hostNow() : 0);
    case HostFn::log:
      if (layer) layer->hostLog(count > 0 ? int(JSValueToNumber(ctx, args[0], nullptr)) : 0, argText(ctx, count, args, 1));
      return JSValueMakeUndefined(ctx);
    case HostFn::asset:
      return layer ? layer->hostAsset(ctx, argText(ctx, count, args, 0)) : JSValueMakeNull(ctx);
    case HostFn::save: {
      if (!layer) return JSValueMakeBoolean(ctx, false);
      std::optional<QString> value;
      // A missing, null or undefined value stays nullopt, which removes the key. Other values are
      // stored as their text, so save('n', 42) is loaded as "42".
      if (count > 1 && !JSValueIsNull(ctx, args[1]) && !JSValueIsUndefined(ctx, args[1])) {
        JSValueRef exception = nullptr;
        JSStringRef s = JSValueToStringCopy(ctx, args[1], &exception);
        if (s) value = JsString::adopt(s).toQString();
      }
      return JSValueMakeBoolean(ctx, layer->hostSave(argText(ctx, count, args, 0), value));
    }
    case HostFn::load: {
      const auto v = layer ? layer->hostLoad(argText(ctx, count, args, 0)) : std::nullopt;
      return v ? script::makeString(ctx, *v) : JSValueMakeNull(ctx);
    }
    case HostFn::fetchImage:
      if (layer && count > 1) layer->hostFetchImage(ctx, argText(ctx, count, args, 0), args[1]);
      return JSValueMakeUndefined(ctx);
  }
  return JSValueMakeUndefined(ctx);
}

// Frees the Binding made in installHostAPI when the function object is collected. It touches no
// script values, since JavaScriptCore forbids that in a finalizer.
void finalizeHost(JSObjectRef object) { delete static_cast<Binding*>(JSObjectGetPrivate(object)); }

JSClassRef hostClass() {
  static JSClassRef cls = [] {
    JSClassDefinition def = kJSClassDefinitionEmpty;
    def.className = "ThreeHostFunction";
    def.callAsFunction = callHost;
    def.finalize = finalizeHost;
    return JSClassCreate(&def);
  }();
  return cls;
}

}  // namespace

// The outcome is kept for the whole process, failure included: scripts put in place after a failed
// first call are not seen until a restart.
const std::optional<ThreeScripts>& loadThreeScripts() {
  static const std::optional<ThreeScripts> scripts = []() -> std::optional<ThreeScripts> {
    auto webgl = readThreeScript(QStringLiteral("webgl"));
    auto three = readThreeScript(QStringLiteral("three"));
    auto stage = readThreeScript(QStringLiteral("stage"));
    if (!webgl || !three || !stage) return std::nullopt;
    return ThreeScripts{*webgl, *three, *stage};
  }();
  return scripts;
}

// Process-wide: a counter the benches and checks read.
std::atomic<int64_t>& threeBufferSetups() {
  static std::atomic<int64_t> n{0};
  return n;
}

// Both checks that can fail come first, so a null result leaves the script context untouched. The
// GL host must be current and `__gl` installed before the scripts run. A stage script that leaves
// no `__stage` object still yields a layer, and hasStage() is then false.
std::shared_ptr<ThreeLayer> ThreeLayer::create(script::ScriptVM& vm, JSObjectRef host, Setup setup) {
  const auto& scripts = loadThreeScripts();
  if (!scripts) return nullptr;
  GLHost* gl = glHostCreate();
  if (!gl) return nullptr;
  std::shared_ptr<ThreeLayer> layer(new ThreeLayer);
  layer->began_ = MediaClock::now();
  layer->gl_ = gl;
  layer->vm_ = &vm;
  // Reads the key and snapshot out of `setup`, so it has to come before the move on the next line.
  layer->store_ = ThreeStore::create(setup.storeKey, setup.storeSnapshot);
  layer->setup_ = std::move(setup);
  glHostMakeCurrent(gl);
  glHostInstallAPI(gl, vm.context());
  layer->installHostAPI(vm.context(), host);
  vm.evaluate(scripts->webgl, QStringLiteral("pellavo:webgl.js"));
  vm.evaluate(scripts->three, QStringLiteral("pellavo:three.js"));
  vm.evaluate(scripts->stage, QStringLiteral("pellavo:stage.js"));
  JSValueRef stage = script::property(vm.context(), vm.global(), "__stage");
  if (stage && JSValueIsObject(vm.context(), stage)) layer->stage_ = script::ProtectedValue(vm.context(), stage);
  return layer;
}

ThreeLayer::~ThreeLayer() { detach(); }

// Safe to repeat: the destructor calls it again after an explicit detach and finds nothing left to
// release. The protected values are dropped here because they must not outlive the script context.
void ThreeLayer::detach() {
  if (store_) store_->flush();
  downloads_.clear();
  stage_ = script::ProtectedValue();
  vm_ = nullptr;
  GLHost* gl = nullptr;
  {
    // Only the pointer swap needs the lock. A reader already inside currentSurface or gpuMs
    // finishes with the host first, and later ones see null, so the release can happen outside it.
    std::lock_guard guard(glLock_);
    gl = gl_;
    gl_ = nullptr;
  }
  if (gl) glHostRelease(gl);
}

void ThreeLayer::installHostAPI(JSContextRef ctx, JSObjectRef host) {
  static constexpr std::pair<const char*, HostFn> kFns[] = {
      {"now", HostFn::now},   {"log", HostFn::log},   {"asset", HostFn::asset},
      {"save", HostFn::save}, {"load", HostFn::load}, {"fetchImage", HostFn::fetchImage},
  };
  // weak_from_this works only once a shared_ptr owns the layer, so this cannot be called from the
  // constructor.
  std::weak_ptr<ThreeLayer> weak = weak_from_this();
  for (const auto& [name, fn] : kFns)
    script::setProperty(ctx, host, name, JSObjectMake(ctx, hostClass(), new Binding{weak, fn}));
}

// Looks the method up on every call, so the stage may replace or leave out any of them; a missing
// one is skipped silently. The stage object is passed as `this`.
void ThreeLayer::callStage(const char* method, const std::vector<JSValueRef>& args) {
  if (!vm_ || !stage_) return;
  JSContextRef ctx = vm_->context();
  JSValueRef fn = script::property(ctx, stage_.get(), method);
  if (!fn || !JSValueIsObject(ctx, fn)) return;
  vm_->call(fn, args.data(), args.size(), JSValueToObject(ctx, stage_.get(), nullptr));
}

void ThreeLayer::resize(double w, double h, double dpr) {
  if (!vm_ || !gl_) return;
  // Rounding before comparing keeps tiny layout changes from setting up the buffer again. For
  // example 10.4 x 0 at 1.234 becomes 16 x 16 at 1.23, and a following 10.2 x 0.3 at 1.2349 gives
  // the same box and returns early.
  const Box next{std::max(std::round(w), 16.0), std::max(std::round(h), 16.0), std::round(dpr * 100) / 100};
  if (next == box_) return;
  box_ = next;
  threeBufferSetups() += 1;
  glHostMakeCurrent(gl_);
  JSContextRef ctx = vm_->context();
  callStage("resize", {JSValueMakeNumber(ctx, next.w), JSValueMakeNumber(ctx, next.h), JSValueMakeNumber(ctx, next.dpr)});
}

bool ThreeLayer::renderFrame(int waitMicros, double t, double dt) {
  if (!vm_ || !gl_) return false;
  glHostBeginFrame(gl_);
  const double t0 = MediaClock::now();
  JSContextRef ctx = vm_->context();
  if (stage_) {
    callStage("frame", {JSValueMakeNumber(ctx, t), JSValueMakeNumber(ctx, dt)});
    // The stage's frame may already have drawn; render is called only if it has not, so the scene
    // isn't drawn twice.
    if (!glHostFrameDrawn(gl_)) callStage("render", {});
  }
  // Covers the script's work alone, in milliseconds; the wait in glHostEndFrame is left out.
  cpuMs_ = (MediaClock::now() - t0) * 1000;
  return glHostEndFrame(gl_, waitMicros);
}

// Advances the stage like renderFrame but never asks for a render, and the newest finished picture
// stays as it was.
void ThreeLayer::stepFrame(double t, double dt) {
  if (!vm_ || !gl_) return;
  glHostBeginFrame(gl_);
  const double t0 = MediaClock::now();
  JSContextRef ctx = vm_->context();
  if (stage_) callStage("frame", {JSValueMakeNumber(ctx, t), JSValueMakeNumber(ctx, dt)});
  cpuMs_ = (MediaClock::now() - t0) * 1000;
  glHostEndFrameNoPublish(gl_);
}

// The lock is held across the host call so that detach() on the script's thread cannot release the
// host halfway through.
PixelBufferRef ThreeLayer::currentSurface() const {
  std::lock_guard guard(glLock_);
  return gl_ ? glHostLatestSurface(gl_) : PixelBufferRef();
}

std::optional<Picture> ThreeLayer::currentImage() const {
  PixelBufferRef surface = currentSurface();
  if (!surface) return std::nullopt;
  return Picture::fromBuffer(std::move(surface));
}

double ThreeLayer::gpuMs() const {
  std::lock_guard guard(glLock_);
  return gl_ ? glHostGPUTime(gl_) : 0;
}

// Milliseconds since create(), or the virtual time when one is set: 1.5 gives 1500.
double ThreeLayer::hostNow() const {
  if (virtualTime) return *virtualTime * 1000;
  return (MediaClock::now() - began_) * 1000;
}

void ThreeLayer::hostLog(int level, const QString& text) {
  const double now = MediaClock::now();
  // A window opens with the first line after the previous one has run out. The 21st and later
  // lines within 10 seconds are dropped, so a script that logs each frame cannot flood the log.
  if (now - logWindow_ > kLogWindow) {
    logWindow_ = now;
    logCount_ = 0;
  }
  if (++logCount_ > kLogLines) return;
  const QString kind = level >= 2 ? QStringLiteral("hata: ") : level == 1 ? QStringLiteral("uyarı: ") : QString();
  logLine(QStringLiteral("[3d] ") + kind + text.left(600));
}

JSValueRef ThreeLayer::hostAsset(JSContextRef ctx, const QString& requested) {
  QString name = requested;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  auto it = setup_.files.constFind(name);
  // Falls back to the last part of the path: `models\seat.glb` becomes `models/seat.glb`, then
  // `seat.glb`. The request is only ever a lookup key, so nothing outside setup_.files can be
  // opened.
  if (it == setup_.files.constEnd()) it = setup_.files.constFind(name.section(QLatin1Char('/'), -1));
  if (it == setup_.files.constEnd()) return JSValueMakeNull(ctx);
  QFile file(*it);
  if (!file.open(QIODevice::ReadOnly)) return JSValueMakeNull(ctx);
  const QByteArray bytes = file.readAll();
  return script::arrayBufferCopy(ctx, bytes.constData(), size_t(bytes.size()));
}

// Keys are cut here but not in hostLoad: a value saved under a 200-character key is found only by
// its first 120 characters.
bool ThreeLayer::hostSave(const QString& key, const std::optional<QString>& value) {
  return store_->put(key.left(kKeyChars), value);
}

std::optional<QString> ThreeLayer::hostLoad(const QString& key) const { return store_->get(key); }

void ThreeLayer::hostFetchImage(JSContextRef ctx, const QString& address, JSValueRef callback) {
  if (!JSValueIsObject(ctx, callback)) return;
  const QUrl url(address, QUrl::StrictMode);
  // A refused address is answered with null before this function returns, so callers must expect
  // the callback to run inside their own call.
  if (!setup_.allowURL(address) || !url.isValid() || url.scheme() != QLatin1String("https")) {
    JSValueRef none = JSValueMakeNull(ctx);
    if (vm_) vm_->call(callback, &none, 1);
    return;
  }
  const uint64_t id = nextDownload_++;
  // The callback stays here, protected from collection, and only its id travels to the other
  // thread, which must not touch script values.
  downloads_.insert(id, std::make_shared<script::ProtectedValue>(ctx, callback));
  std::weak_ptr<ThreeLayer> weak = weak_from_this();
  auto post = setup_.post;
  // Requests go out from the application's thread, whose event loop runs them.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, [url, weak, id, post] {
    QNetworkRequest request(url);
    request.setTransferTimeout(6000);
    request.setRawHeader("User-Agent", "Pellavo");
    // allowURL has judged this address only, so redirects are not followed.
    request.setMaximumRedirectsAllowed(0);
    QNetworkReply* reply = sharedWebClient().get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64) {
      // Counts the bytes as they arrive, which also catches a body whose size was not announced.
      // abort() still emits finished, so the handler below remains the one place that answers.
      if (got > kMaxDownload) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
      if (announcesMoreThan(*reply, kMaxDownload)) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, weak, id, post] {
      reply->deleteLater();
      std::optional<QByteArray> body = reply->readAll();
      // An empty body is reported as null; one of exactly kMaxDownload bytes still passes.
      if (body->isEmpty() || body->size() > kMaxDownload) body.reset();
      // This runs on the application's thread, so post has to move the block to where the script
      // may be entered.
      post([weak, id, body] {
        if (auto self = weak.lock()) self->deliverDownload(id, body);
      });
    });
  });
}

void ThreeLayer::deliverDownload(uint64_t id, std::optional<QByteArray> body) {
  // Taking the entry makes the answer a one-time event. After detach() the table is empty and a
  // late reply ends here.
  auto callback = downloads_.take(id);
  if (!callback || !vm_ || !gl_) return;
  // The callback may make GL calls, for instance to upload the image, and it runs outside any
  // frame that would have set the context.
  glHostMakeCurrent(gl_);
  JSContextRef ctx = vm_->context();
  JSValueRef arg = body ? JSValueRef(script::arrayBufferCopy(ctx, body->constData(), size_t(body->size())))
                        : JSValueMakeNull(ctx);
  vm_->call(callback->get(), &arg, 1);
}

}  // namespace pellavo::three
