// Window properties that other programs set on their windows: the icon data
// read as 32-bit words and the class text, as the exclusion list and the
// secret guard's window list read them.

#include "sources/screen/capture/X11WindowList.h"
#include "studio/mixer/WindowApps.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  for (const int side : {16, 36}) (void)iconFromNetWmIcon(words.data(), words.size(), side);
  (void)nameFromWmClass(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  (void)screen::classFromWmClass(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
