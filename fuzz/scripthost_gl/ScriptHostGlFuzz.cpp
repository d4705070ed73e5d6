// Scripts hand the array-taking members of `__gl` any values: typed arrays
// of every kind and length, views at odd byte offsets, plain arrays, pictures,
// canvases and plain numbers in every position, after unpack settings of
// their choice. The bytes are read as a list of such calls on one live host.
// Nothing may crash, read or write outside an array, or raise a script error.

#include "kits/scripthost/gl/GLHost.h"
#include "platform/script/ScriptVM.h"

#include <QGuiApplication>
#include <QStringList>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <memory>

namespace {

// Turns the input bytes into JavaScript source that calls members of `__gl`, and runs it on one
// host kept for the whole process. For each call, bytes taken through Reader pick a member from
// kMembers and an argument count, and dataIndex says which position should mostly get a typed
// array. The argument makers only write source text, so nothing reaches the host until the
// finished script is evaluated between glHostBeginFrame and glHostEndFrame. Exceptions gather in
// Live::errors, which is read and emptied after each run. Table order decides what an input byte
// means, so reordering a table changes what saved inputs do.
const char* const kMembers[] = {
    "uniform1fv", "uniform2fv", "uniform3fv", "uniform4fv", "uniform1iv", "uniform4iv", "uniform2uiv",
    "uniformMatrix2fv", "uniformMatrix3fv", "uniformMatrix4fv", "uniformMatrix3x4fv", "bufferData", "bufferSubData",
    "getBufferSubData", "clearBufferfv", "clearBufferiv", "clearBufferuiv", "texImage2D", "texSubImage2D",
    "texImage3D", "texSubImage3D", "readPixels", "drawBuffers", "getActiveUniforms", "getUniformIndices",
    "transformFeedbackVaryings", "texImage2DSource", "texSubImage2DSource", "texSubImage3DSource", "pixelStorei",
    "pixelStorei", "bindBuffer", "texStorage2D", "texStorage3D", "getInts", "getFloats", "getBools",
    "imageFromPixels", "decodeImage", "utf8Decode", "imageCopy", "c2dFill", "c2dStroke", "c2dClip", "c2dClear",
    "c2dText", "c2dImage", "c2dPutImageData", "c2dGetImageData", "c2dMeasure", "registerFont", "drawElements",
    "vertexAttribPointer", "drawArrays", "texImage2DOffset", "fenceSync", "clientWaitSync", "deleteSync"};

// Runs parallel to kSizes: entry k there is the bytes per element of type k here, such as
// Int16Array at index 3 with 2. A type added to one needs its size at the same place in the other.
const char* const kArrays[] = {"Int8Array", "Uint8Array", "Uint8ClampedArray", "Int16Array", "Uint16Array",
                               "Int32Array", "Uint32Array", "Float32Array", "Float64Array"};
const int kSizes[] = {1, 1, 1, 2, 2, 4, 4, 4, 8};

// Numbers GL and the natives care about: enums of formats, types, targets
// and pixel-store names, edges of every integer width.
const double kNumbers[] = {0, 1, 2, 3, 4, 5, 7, 8, 16, 64, 255, 4096, 4097, -1, -2147483648.0, 4294967295.0,
                           1e300, -1e300, 0x0DE1, 0x806F, 0x8C1A, 0x8513, 0x1908, 0x1907, 0x1906, 0x1909, 0x190A,
                           0x1903, 0x8227, 0x1401, 0x1406, 0x140B, 0x8D61, 0x8033, 0x84FA, 0x8C3B, 0x8058, 0x881A,
                           0x8814, 0x88EC, 0x88EB, 0x8892, 0x8893, 0x0CF5, 0x0CF2, 0x0CF3, 0x0CF4, 0x806E, 0x806D,
                           0x0D05, 0x0D02, 0x9240, 0x9241, 0x1800, 0x1801, 0x1802, 0x0405, 0x86A3, 0x0BA2, 0x8B89};

// Where each member takes its array, so that most calls hand one there.
int dataIndex(const char* member) {
  // Positions count from zero. The uniformMatrix members must be listed here, because the prefix
  // rule below would put their array at 1 instead of 2.
  static const std::pair<const char*, int> kData[] = {
      {"texImage2D", 8}, {"texSubImage2D", 8}, {"texImage3D", 9}, {"texSubImage3D", 10}, {"readPixels", 6},
      {"bufferData", 1}, {"bufferSubData", 2}, {"getBufferSubData", 2}, {"clearBufferfv", 2}, {"clearBufferiv", 2},
      {"clearBufferuiv", 2}, {"uniformMatrix2fv", 2}, {"uniformMatrix3fv", 2}, {"uniformMatrix4fv", 2},
      {"uniformMatrix3x4fv", 2}, {"c2dPutImageData", 1}, {"imageFromPixels", 0}, {"decodeImage", 0},
      {"utf8Decode", 0}, {"registerFont", 0}, {"c2dFill", 2}, {"c2dStroke", 2}, {"c2dClip", 1}, {"c2dClear", 1}};
  for (const auto& [name, at] : kData)
    if (std::strcmp(name, member) == 0) return at;
  // Other uniform members take their array at 1, so "uniform3fv" gives 1. With -1 no position ever
  // matches in the argument loop, and at + 1 becomes 0, leaving the count as drawn.
  return std::strncmp(member, "uniform", 7) == 0 ? 1 : -1;
}

// Cursor over the input. It does not own the bytes, so it must not outlive the run that made it.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  // Past the end this gives 0 without moving, so a call begun on the last byte can still be
  // completed and the generators need no length checks.
  uint8_t byte() { return at < size ? data[at++] : 0; }
};

// Half of the six cases fall to the table. The others give NaN, a value from -16 to 239, or one
// from 0 to 9690 (255 * 37 + 255).
QString number(Reader& r) {
  switch (r.byte() % 6) {
    case 0: return QStringLiteral("NaN");
    case 1: return QString::number(static_cast<int>(r.byte()) - 16);
    case 2: return QString::number(r.byte() * 37 + r.byte());
    // Seventeen significant digits let a double survive the trip through text; the default six
    // would turn 4294967295 into 4.29497e+09.
    default: return QString::number(kNumbers[r.byte() % std::size(kNumbers)], 'g', 17);
  }
}

// Returns an expression, not an array. The length runs from 0 to 79, so empty arrays occur.
QString typedArray(Reader& r) {
  const int kind = r.byte() % static_cast<int>(std::size(kArrays));
  const int length = r.byte() % 80;
  const QString type = QString::fromLatin1(kArrays[kind]);
  if (r.byte() % 3 == 0) {
    // A view inside a larger buffer, at an offset of its element size.
    const int skip = (r.byte() % 5) * kSizes[kind];
    // The buffer covers the offset, the view and up to eight spare elements, so the constructor
    // itself never throws a range error. For Int16Array with length 10, a skip of 6 and 2 spare
    // elements, the buffer is 6 + 20 + 4 = 30 bytes and the view ends at byte 26.
    return QStringLiteral("new %1(new ArrayBuffer(%2), %3, %4)")
        .arg(type)
        .arg(skip + length * kSizes[kind] + r.byte() % 9 * kSizes[kind])
        .arg(skip)
        .arg(length);
  }
  // A quarter of the selector values force 255, which sets every bit in the one-byte unsigned
  // types and becomes -1 in Int8Array.
  return QStringLiteral("new %1(%2).fill(%3)").arg(type).arg(length).arg(r.byte() % 4 == 0 ? 255 : r.byte());
}

QString argument(Reader& r) {
  switch (r.byte() % 12) {
    case 0: case 1: case 2: case 3: return number(r);
    case 4: case 5: return typedArray(r);
    case 6: return QStringLiteral("new ArrayBuffer(%1)").arg(r.byte() % 70);
    case 7: return QStringLiteral("[%1, %2, %3]").arg(number(r), number(r), number(r));
    case 8: return r.byte() % 2 ? QStringLiteral("null") : QStringLiteral("undefined");
    // CV and PX are script globals that live() defines, so renaming them there breaks these
    // expressions.
    case 9: return r.byte() % 2 ? QStringLiteral("CV") : QStringLiteral("PX[0]");
    // Looks like an array by its length alone: it has no elements, and the length may be NaN,
    // negative or huge.
    case 10: return QStringLiteral("{length: %1}").arg(number(r));
    default: return QStringLiteral("'%1'").arg(QString::number(r.byte()));
  }
}

// State shared by all runs. It is allocated once and never deleted, so no host or VM teardown
// happens at exit.
struct Live {
  pellavo::scripthost::GLHost* host = nullptr;
  std::unique_ptr<pellavo::script::ScriptVM> vm;
  // Filled by the VM's exception handler and cleared at the end of a run, so one run's errors are
  // not charged to the next.
  QStringList errors;
};

Live& live() {
  static Live* l = [] {
    auto* made = new Live;
    made->host = pellavo::scripthost::glHostCreate();
    made->vm = pellavo::script::ScriptVM::create(5, QStringLiteral("fuzz"));
    if (!made->host || !made->vm) std::abort();
    pellavo::script::ScriptVM* vm = made->vm.get();
    // Installed before the first evaluate, so an exception in the setup script is kept too and
    // would make the first run abort.
    vm->onException = [made, vm](JSValueRef e) { made->errors.append(pellavo::script::describeException(vm->context(), e)); };
    // The setup script below already issues GL calls, so the host is made current and the API
    // installed first.
    pellavo::scripthost::glHostMakeCurrent(made->host);
    pellavo::scripthost::glHostInstallAPI(made->host, vm->context());
    // Leaves two textures and two buffers bound, giving generated calls something to work on. B
    // and E are named again by the restoring script at the end of each run.
    vm->evaluate(QStringLiteral(
        "var CV = __gl.c2dNew(8, 8); var PX = __gl.imageFromPixels(new Uint8Array(64).fill(200), 4, 4, false);"
        "var T2 = __gl.createTexture(); __gl.bindTexture(0x0DE1, T2);"
        "var T3 = __gl.createTexture(); __gl.bindTexture(0x806F, T3);"
        "var B = __gl.createBuffer(); __gl.bindBuffer(0x8892, B); __gl.bufferDataSize(0x8892, 256, 0x88E4);"
        "var E = __gl.createBuffer(); __gl.bindBuffer(0x8893, E); __gl.bufferDataSize(0x8893, 64, 0x88E4);"));
    return made;
  }();
  return *l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QGuiApplication* app = [] {
    // Qt reads this variable while the application object is constructed, so it has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv later, so both are static rather
    // than locals of the lambda.
    static int argc = 1;
    static char name[] = "fuzz_scripthost_gl";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  Live& l = live();
  Reader r{data, size};
  QString body;
  // The cap of 48 calls bounds the script's length however long the input is.
  for (int calls = 0; r.more() && calls < 48; ++calls) {
    const char* member = kMembers[r.byte() % std::size(kMembers)];
    const int count = r.byte() % 13;
    QStringList args;
    const int at = dataIndex(member);
    // The list is stretched to reach the array position: texSubImage3D has its array at 10, so a
    // drawn count of 4 still gives 11 arguments.
    for (int i = 0; i < std::max(count, at + 1); ++i) {
      // One selector value in four falls through to the other branches, so the array position also
      // gets wrong kinds of value.
      if (i == at && r.byte() % 4 != 0)
        args << typedArray(r);
      else if (i < 6 && r.byte() % 3 == 0)
        args << QString::number(r.byte() % 9);  // small sizes and offsets, where most faults hide
      else
        args << argument(r);
    }
    body += QStringLiteral("__gl.%1(%2);\n").arg(QString::fromLatin1(member), args.join(QStringLiteral(", ")));
  }
  // Every run starts from the same unpack state and bindings.
  body += QStringLiteral(
      "__gl.pixelStorei(0x0CF5, 4); __gl.pixelStorei(0x0CF2, 0); __gl.pixelStorei(0x0CF3, 0); __gl.pixelStorei(0x0CF4, 0);"
      "__gl.pixelStorei(0x806E, 0); __gl.pixelStorei(0x806D, 0); __gl.pixelStorei(0x9240, 0); __gl.pixelStorei(0x0D05, 4);"
      "__gl.pixelStorei(0x0D02, 0); __gl.bindBuffer(0x88EC, 0); __gl.bindBuffer(0x88EB, 0); __gl.bindBuffer(0x8892, B);"
      "__gl.bindBuffer(0x8893, E); for (var i = 1; i < 512; ++i) __gl.deleteSync(i); while (__gl.getError()) {}");
  pellavo::scripthost::glHostBeginFrame(l.host);
  l.vm->evaluate(body);
  pellavo::scripthost::glHostEndFrame(l.host, 0);
  if (!l.errors.isEmpty()) {
    // Only the first error decides. One that mentions "terminated" counts as a stopped script and
    // is let through; any other aborts.
    const bool stopped = l.errors.first().contains(QStringLiteral("terminated"));
    // Cleared before the abort decision because Live outlasts this run.
    l.errors.clear();
    if (!stopped) std::abort();
  }
  return 0;
}
