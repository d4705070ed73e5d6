/*
 * Installs handlers for fatal signals and writes a crash report from inside them. The installer
 * does all the work that needs Qt or the heap in advance, filling process-wide buffers and opening
 * the report folder. On a crash, onCrash lets one thread write: writeReport creates the file and
 * writeBody streams JSON into it through a fixed buffer, after which the signal gets its default
 * action. An uncaught exception takes the same path, since onTerminate stores its text and aborts.
 * Every thread needs prepareThreadStack for a signal stack of its own, and that has an effect only
 * after installation.
 */
#include "app/crash/CrashCapture.h"

#include "app/crash/CrashSystemInfo.h"
#include "app/shell/AppIdentity.h"
#include "support/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace pellavo::crash {

namespace {

// Size of each thread's signal stack. The large tables and buffers of the handler are globals
// because they would not fit here.
constexpr size_t kAltStackBytes = 64 * 1024;
// SIGABRT is in the list because abort raises it, which is how an uncaught exception reaches the
// handler.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Filled once by the installer, read by the handler.
struct Fixed {
  char text[4096];  // PATH_MAX: a home folder is never cut short
  size_t length;
  // Cuts the text at the buffer size and adds no terminator, so readers must go by length. A cut
  // can split a UTF-8 character, which putString then replaces.
  void set(const QByteArray& bytes) {
    length = std::min(static_cast<size_t>(bytes.size()), sizeof text);
    std::memcpy(text, bytes.constData(), length);
  }
};

// What an uncaught exception said, set by the terminate handler before it
// aborts, so that the report of such an end names its reason.
// Process-wide: the crash handler's own state, made before a crash and read in the signal handler, where nothing may
// be allocated.
Fixed g_reason{};

// Process-wide: for the same reason as above.
std::atomic<bool> g_installed{false};
// Descriptor of the report folder, left open for the life of the process so that the handler can
// create and rename files relative to it.
int g_folder = -1;
Fixed g_proc, g_home, g_train, g_kernel, g_model;
char g_header[8192];
size_t g_headerLength = 0;
bool g_studioRun = true;
bool g_developmentBuild = false;
// Thread id of the one that writes the report; zero means nobody has started. It is never reset,
// so a process writes at most one report.
std::atomic<pid_t> g_owner{0};

// Process-wide: for the same reason as above.
void* g_frames[256];
// Holds the text of /proc/self/maps. Paths in g_mappings and g_images point into it, so it must
// not be read again while those tables are in use.
char g_maps[1 << 20];
char g_comm[32];

// A file-backed mapping. The path is not terminated, and the range includes start but not end.
struct Mapping {
  uintptr_t start, end, offset;
  const char* path;
  size_t pathLength;
  bool exec;
};
// Process-wide: for the same reason as above.
Mapping g_mappings[4096];
size_t g_mappingCount = 0;

struct Image {
  const char* path;
  size_t pathLength;
  uintptr_t base, end;
};
// Process-wide: for the same reason as above.
Image g_images[1024];
size_t g_imageCount = 0;

// --- async-signal-safe helpers -------------------------------------------

pid_t currentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Buffered JSON writer that uses no heap and no stdio. Only full buffers reach the file by
// themselves, so the caller must flush at the end.
struct Out {
  int fd = -1;
  char buffer[8192];
  size_t used = 0;
  bool failed = false;

  // Goes on after partial writes and interrupted calls. The first real error sets failed, and all
  // later output is dropped.
  void flush() {
    size_t done = 0;
    while (done < used && !failed) {
      const ssize_t n = ::write(fd, buffer + done, used - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) failed = true;
      else done += static_cast<size_t>(n);
    }
    // Reset even after a failure: with a full buffer put would otherwise find no room and loop
    // forever.
    used = 0;
  }
  void put(const char* text, size_t length) {
    while (length > 0) {
      if (used == sizeof buffer) flush();
      const size_t take = std::min(length, sizeof buffer - used);
      std::memcpy(buffer + used, text, take);
      used += take;
      text += take;
      length -= take;
    }
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void putChar(char c) { put(&c, 1); }
  void putUnsigned(uint64_t value) {
    char digits[24];
    size_t n = 0;
    // The digits come out last first and are written in reverse. The do loop runs once for zero,
    // so 0 gives "0" and not nothing.
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (n > 0) putChar(digits[--n]);
  }
  void putSigned(int64_t value) {
    if (value < 0) {
      putChar('-');
      // Adding one before the negation keeps the smallest int64 in range: -5 becomes 4, then 5.
      putUnsigned(static_cast<uint64_t>(-(value + 1)) + 1);
    } else {
      putUnsigned(static_cast<uint64_t>(value));
    }
  }
  // Written as a quoted string, since JSON has no hexadecimal numbers.
  void putHex(uint64_t value) {
    put("\"0x");
    char digits[20];
    size_t n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value > 0);
    while (n > 0) putChar(digits[--n]);
    putChar('"');
  }
  void putPadded(unsigned value, int width) {
    char digits[12];
    for (int i = width - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    put(digits, static_cast<size_t>(width));
  }
  // A JSON string: quotes, backslashes and control characters escaped; bytes
  // that are not valid UTF-8 become U+FFFD, so the reader always decodes it.
  void putString(const char* text, size_t length) {
    putChar('"');
    size_t i = 0;
    while (i < length) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        if (c == '"' || c == '\\') {
          putChar('\\');
          putChar(static_cast<char>(c));
        } else if (c < 0x20) {
          put("\\u00");
          putChar("0123456789abcdef"[c >> 4]);
          putChar("0123456789abcdef"[c & 15]);
        } else {
          putChar(static_cast<char>(c));
        }
        ++i;
        continue;
      }
      size_t need = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
      // The whole sequence has to lie inside the text. With é (C3 A9) at i = 3, need is 1: length
      // 5 passes, but length 4 cuts it after C3 and the byte is replaced.
      bool valid = need > 0 && i + need < length;
      for (size_t k = 1; valid && k <= need; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) valid = false;
      if (valid && need == 2) {
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) valid = false;  // overlong, surrogate
      }
      if (valid && need == 3) {
        // The second byte decides the range: after F0 a value below 90 would be an overlong form,
        // and after F4 one from 90 up would lie beyond U+10FFFF.
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) valid = false;
      }
      if (valid) {
        put(text + i, need + 1);
        i += need + 1;
      } else {
        put("\\ufffd");
        // Only one byte is skipped, so a valid character right after a broken one is still read.
        ++i;
      }
    }
    putChar('"');
  }
  void putString(const Fixed& f) { putString(f.text, f.length); }
  void putKey(const char* key) {
    putString(key, std::strlen(key));
    putChar(':');
  }
};

// Process-wide: for the same reason as above.
Out g_out;

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "SIG?";
  }
}

// Moves p past the digits and stops at the first other character, which the caller then checks.
// Without any digit it returns 0 and leaves p where it was.
uintptr_t parseHex(const char*& p, const char* end) {
  uintptr_t v = 0;
  while (p < end) {
    const char c = *p;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = (v << 4) | static_cast<uintptr_t>(d);
    ++p;
  }
  return v;
}

// Reads until the end of the file or until the buffer is full, and adds no terminator. A file that
// cannot be opened counts as empty.
size_t readWhole(const char* path, char* into, size_t capacity) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t used = 0;
  while (used < capacity) {
    const ssize_t n = ::read(fd, into + used, capacity - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  return used;
}

bool samePath(const char* a, size_t al, const char* b, size_t bl) { return al == bl && std::memcmp(a, b, al) == 0; }

// /proc/self/maps → file mappings, and the images (one per file with an
// executable mapping) with their load base.
void readMappings() {
  const size_t length = readWhole("/proc/self/maps", g_maps, sizeof g_maps);
  g_mappingCount = 0;
  g_imageCount = 0;
  const char* p = g_maps;
  const char* end = g_maps + length;
  // Stops when the table is full; mappings after that are unknown to imageOf.
  while (p < end && g_mappingCount < sizeof g_mappings / sizeof g_mappings[0]) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    Mapping m{};
    const char* q = p;
    m.start = parseHex(q, lineEnd);
    if (q < lineEnd && *q == '-') ++q;
    m.end = parseHex(q, lineEnd);
    while (q < lineEnd && *q == ' ') ++q;
    // The permissions read like "r-xp", so the third character tells whether code may run there.
    m.exec = lineEnd - q > 2 && q[2] == 'x';
    while (q < lineEnd && *q != ' ') ++q;  // permissions
    while (q < lineEnd && *q == ' ') ++q;
    m.offset = parseHex(q, lineEnd);
    for (int field = 0; field < 2; ++field) {  // device, inode
      while (q < lineEnd && *q == ' ') ++q;
      while (q < lineEnd && *q != ' ') ++q;
    }
    while (q < lineEnd && *q == ' ') ++q;
    // Only paths from the root are kept. Anonymous memory and entries such as [heap] or [vdso] are
    // dropped, and addresses in them belong to no image.
    if (q < lineEnd && *q == '/') {
      m.path = q;
      m.pathLength = static_cast<size_t>(lineEnd - q);
      g_mappings[g_mappingCount++] = m;
    }
    p = lineEnd + 1;
  }
  for (size_t i = 0; i < g_mappingCount; ++i) {
    const Mapping& m = g_mappings[i];
    if (!m.exec) continue;
    bool known = false;
    for (size_t k = 0; k < g_imageCount && !known; ++k)
      known = samePath(g_images[k].path, g_images[k].pathLength, m.path, m.pathLength);
    // Several executable mappings of one file make one image. Once the table is full, further
    // files get no entry and their frames are written with index -1.
    if (known || g_imageCount == sizeof g_images / sizeof g_images[0]) continue;
    // The load base is where the file's first page is mapped.
    Image image{m.path, m.pathLength, m.start - m.offset, m.end};
    bool based = false;
    // Looks at all mappings of the file, not just the executable one. With 0x1000-0x2000 at offset
    // 0 and code at 0x2000-0x4000, the image runs from 0x1000 to 0x4000. Without a mapping at
    // offset 0 the base stays start minus offset.
    for (size_t k = 0; k < g_mappingCount; ++k) {
      const Mapping& o = g_mappings[k];
      if (!samePath(o.path, o.pathLength, m.path, m.pathLength)) continue;
      if (o.offset == 0 && !based) {
        image.base = o.start;
        based = true;
      }
      image.end = std::max(image.end, o.end);
    }
    g_images[g_imageCount++] = image;
  }
}

// The image holding `address`, or -1.
int imageOf(uintptr_t address) {
  for (size_t i = 0; i < g_mappingCount; ++i) {
    const Mapping& m = g_mappings[i];
    if (address < m.start || address >= m.end) continue;
    for (size_t k = 0; k < g_imageCount; ++k)
      if (samePath(g_images[k].path, g_images[k].pathLength, m.path, m.pathLength)) return static_cast<int>(k);
    // The address lies in a mapped file that has no entry in the image table, for example a data
    // file.
    return -1;
  }
  return -1;
}

// Address of the instruction that was interrupted. Zero means unknown, and writeBody then keeps
// the whole backtrace.
uintptr_t faultingPC(const ucontext_t* uc) {
  if (!uc) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  return 0;
#endif
}

// Days since 1970-01-01 → civil date (proleptic Gregorian), without the C library's locks.
void civil(int64_t days, int& y, unsigned& m, unsigned& d) {
  // Shifts the count to start at 1 March of year 0, so that a leap day is the last day of its
  // year. Day 0 becomes 719468: era 4, year 369 of the era, day 306 of that year, month index 10,
  // which gives 1 January 1970.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, so they need one more.
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// "2026-12-17-151320" (UTC) into `out`; returns its length.
size_t stamp(char* out, bool forFile) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t secs = now.tv_sec;
  int64_t days = secs / 86400;
  int64_t rest = secs % 86400;
  // Division rounds towards zero, so a clock before 1970 needs a step back: -1 second becomes day
  // -1 with 86399 seconds.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int y;
  unsigned mo, d;
  civil(days, y, mo, d);
  const unsigned h = static_cast<unsigned>(rest / 3600), mi = static_cast<unsigned>(rest / 60 % 60),
                 s = static_cast<unsigned>(rest % 60);
  const unsigned parts[] = {static_cast<unsigned>(y), mo, d, h, mi, s};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  // One separator after each part but the last; a zero byte means none. The file form has no
  // colons, the other reads like 2026-12-17T15:13:20Z.
  const char* seps = forFile ? "---\0\0" : "--T::";
  size_t n = 0;
  for (int i = 0; i < 6; ++i) {
    unsigned v = parts[i];
    for (int k = widths[i] - 1; k >= 0; --k) {
      out[n + static_cast<size_t>(k)] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    n += static_cast<size_t>(widths[i]);
    if (i < 5 && seps[i] != '\0') out[n++] = seps[i];
  }
  if (!forFile) out[n++] = 'Z';
  return n;
}

void writeImagePath(const Image& image) {
  const size_t home = g_home.length;
  // Replaces the home folder with "~", which keeps the user's folder name out of the path. The
  // slash test stops /home/a from matching /home/ab, and an empty home matches nothing.
  if (home > 1 && image.pathLength > home && std::memcmp(image.path, g_home.text, home) == 0 &&
      image.path[home] == '/') {
    char tilde[4096];
    const size_t rest = std::min(image.pathLength - home, sizeof tilde - 1);
    tilde[0] = '~';
    std::memcpy(tilde + 1, image.path + home, rest);
    g_out.putString(tilde, rest + 1);
  } else {
    g_out.putString(image.path, image.pathLength);
  }
}

// Writes the second part of the report as one JSON object, piece by piece in a fixed order. It
// relies on g_out being set up by writeReport.
void writeBody(int sig, const siginfo_t* info, const ucontext_t* uc, pid_t tid) {
  Out& o = g_out;
  o.putChar('{');
  o.putKey("procName");
  o.putString(g_proc);
  o.put(",");
  o.putKey("pid");
  o.putUnsigned(static_cast<uint64_t>(::getpid()));
  o.put(",");
  o.putKey("captureTime");
  char when[32];
  const size_t whenLength = stamp(when, false);
  o.putString(when, whenLength);
  o.put(",");
  o.putKey("osVersion");
  o.putChar('{');
  o.putKey("train");
  o.putString(g_train);
  o.put(",");
  o.putKey("build");
  o.putString(g_kernel);
  o.put("},");
  o.putKey("modelCode");
  o.putString(g_model);
  o.put(",");
  o.putKey("exception");
  o.putChar('{');
  o.putKey("signal");
  o.putString(signalName(sig), std::strlen(signalName(sig)));
  o.put(",");
  o.putKey("number");
  o.putSigned(sig);
  o.put(",");
  o.putKey("code");
  o.putSigned(info ? info->si_code : 0);
  o.put(",");
  o.putKey("address");
  o.putHex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
  if (g_reason.length > 0) {
    o.put(",");
    o.putKey("reason");
    o.putString(g_reason);
  }
  o.put("},");
  o.putKey("studioRun");
  o.put(g_studioRun ? "true" : "false");
  o.put(",");
  o.putKey("developmentBuild");
  o.put(g_developmentBuild ? "true" : "false");
  o.put(",");
  o.putKey("faultingThread");
  // An index into the threads array, which holds just the crashing thread.
  o.put("0,");

  // Has to run before the frames and the image list are written, as both read its tables.
  readMappings();
  const int count = ::backtrace(g_frames, static_cast<int>(sizeof g_frames / sizeof g_frames[0]));
  const uintptr_t pc = faultingPC(uc);
  int first = 0;
  bool found = false;
  // The backtrace starts inside the handler. If the interrupted address is its third entry, first
  // becomes 2 and the handler's own frames are left out.
  for (int i = 0; i < count && !found; ++i)
    if (reinterpret_cast<uintptr_t>(g_frames[i]) == pc) {
      first = i;
      found = true;
    }

  o.putKey("threads");
  o.put("[{");
  o.putKey("id");
  o.putUnsigned(static_cast<uint64_t>(tid));
  o.put(",");
  o.putKey("name");
  // The kernel ends the name with a newline, which is trimmed below.
  size_t commLength = readWhole("/proc/thread-self/comm", g_comm, sizeof g_comm);
  while (commLength > 0 && (g_comm[commLength - 1] == '\n' || g_comm[commLength - 1] == '\0')) --commLength;
  o.putString(g_comm, commLength);
  o.put(",");
  o.putKey("triggered");
  o.put("true,");
  o.putKey("frames");
  o.putChar('[');
  bool comma = false;
  auto frame = [&](uintptr_t address) {
    if (comma) o.putChar(',');
    comma = true;
    const int image = imageOf(address);
    o.putChar('{');
    o.putKey("imageIndex");
    o.putSigned(image);
    o.put(",");
    o.putKey("imageOffset");
    // Relative to the load base, so it does not change with where the file was mapped: base 0x1000
    // and address 0x3010 give 8208. An address without an image is written as it is.
    o.putUnsigned(image >= 0 ? address - g_images[image].base : address);
    o.putChar('}');
  };
  // If the backtrace missed the interrupted address, it goes first and the full backtrace follows.
  if (!found && pc != 0) frame(pc);
  for (int i = first; i < count; ++i) frame(reinterpret_cast<uintptr_t>(g_frames[i]));
  o.put("]}],");

  o.putKey("usedImages");
  o.putChar('[');
  for (size_t i = 0; i < g_imageCount; ++i) {
    const Image& image = g_images[i];
    if (i > 0) o.putChar(',');
    o.putChar('{');
    size_t slash = image.pathLength;
    while (slash > 0 && image.path[slash - 1] != '/') --slash;
    o.putKey("name");
    o.putString(image.path + slash, image.pathLength - slash);
    o.put(",");
    o.putKey("path");
    writeImagePath(image);
    o.put(",");
    o.putKey("size");
    o.putUnsigned(image.end - image.base);
    o.putChar('}');
  }
  o.put("]}\n");
}

void writeReport(int sig, const siginfo_t* info, const ucontext_t* uc, pid_t tid) {
  // "Pellavo-2026-12-17-151320-12345.ips", written under a temporary name
  // first so that no scan ever reads half a report.
  char name[96];
  size_t n = 0;
  std::memcpy(name, "Pellavo-", 8);
  n = 8;
  n += stamp(name + n, true);
  name[n++] = '-';
  char pid[24];
  size_t pidLength = 0;
  for (uint64_t v = static_cast<uint64_t>(::getpid()); v > 0 || pidLength == 0; v /= 10)
    pid[pidLength++] = static_cast<char>('0' + v % 10);
  while (pidLength > 0) name[n++] = pid[--pidLength];
  std::memcpy(name + n, ".ips", 5);
  char temporary[112];
  temporary[0] = '.';
  std::memcpy(temporary + 1, name, n + 5);
  // Overwrites ".ips", so the temporary name ends in ".part" and the pattern in pruneReports does
  // not match it.
  std::memcpy(temporary + 1 + n, ".part", 6);

  // O_EXCL makes the open fail if the name is taken, and then no report is written. The mode lets
  // only the user read the file.
  const int fd = ::openat(g_folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  g_out.fd = fd;
  g_out.used = 0;
  g_out.failed = false;
  // The header is a line of its own, followed by the body as a second JSON object.
  g_out.put(g_header, g_headerLength);
  g_out.putChar('\n');
  writeBody(sig, info, uc, tid);
  g_out.flush();
  // The data must reach the disk before the rename, so that the final name stands for a complete
  // report. After any error the temporary file is deleted.
  const bool ok = !g_out.failed && ::fsync(fd) == 0;
  ::close(fd);
  if (ok) ::renameat(g_folder, temporary, g_folder, name);
  else ::unlinkat(g_folder, temporary, 0);
}

void restoreAndRaise(int sig, const siginfo_t* info) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // A fault the processor raised happens again when the handler returns and
  // then takes the default action with its own details; a sent signal is sent
  // again, and stays pending until then.
  const bool hardware = info && info->si_code > 0 && sig != SIGABRT;
  // The kernel gives its own faults a positive si_code, while kill gives 0 and tgkill a negative
  // one. Only those last two need sending again.
  if (!hardware) ::syscall(SYS_tgkill, ::getpid(), currentTid(), sig);
}

// Joins two texts into g_reason without allocating and cuts them at its size. Either may be null.
void setReason(const char* a, const char* b) {
  size_t n = 0;
  for (const char* part : {a, b})
    for (const char* c = part; c && *c && n < sizeof g_reason.text; ++c) g_reason.text[n++] = *c;
  g_reason.length = n;
}

// An exception nobody caught: its text goes into the report abort writes.
[[noreturn]] void onTerminate() {
  // Thrown again only to learn its type, since the text can be read from a std::exception alone.
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
      setReason("uncaught exception: ", e.what());
    } catch (...) {
      setReason("uncaught exception of an unknown type", nullptr);
    }
  } else {
    setReason("terminate without an exception", nullptr);
  }
  // Raises SIGABRT, so onCrash writes the report with the reason set above.
  std::abort();
}

// Runs on the crashing thread, on its signal stack if it has one. The alarm limits how long a
// stuck write can hold up the process, as SIGALRM ends it by default.
void onCrash(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const pid_t me = currentTid();
  pid_t expected = 0;
  // On failure expected receives the owner's id, which tells a second fault in the writing thread
  // from a crash in another one.
  if (!g_owner.compare_exchange_strong(expected, me)) {
    if (expected == me) {
      restoreAndRaise(sig, info);  // a fault while writing: give up at once
      errno = savedErrno;
      return;
    }
    for (;;) ::pause();  // another thread writes; its signal ends the process
  }
  ::alarm(5);
  writeReport(sig, info, static_cast<const ucontext_t*>(context), me);
  restoreAndRaise(sig, info);
  errno = savedErrno;
}

// Owns a thread's signal stack and frees it when the thread ends. The stack is switched off before
// it is unmapped, so no later signal can run on released memory.
struct ThreadStack {
  void* memory = nullptr;
  ~ThreadStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory, kAltStackBytes);
  }
};

}  // namespace

QString crashFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  QString base;
  // A relative XDG_STATE_HOME is ignored. Without HOME the folder is
  // /tmp/.local/state/Pellavo/crashes.
  if (state && *state == '/') base = QString::fromLocal8Bit(state);
  else base = QString::fromLocal8Bit(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + QStringLiteral("/.local/state");
  return base + QStringLiteral("/Pellavo/crashes");
}

// Builds the report's first line in advance, since the handler cannot use Qt. Compact form keeps
// it free of line breaks, which would split the header.
QByteArray crashHeaderLine(const QString& appName, const QString& version, const QString& build, const QString& appId) {
  const SystemInfo info = systemInfo();
  QJsonObject header{{QStringLiteral("app_name"), appName},
                     {QStringLiteral("app_version"), version},
                     {QStringLiteral("build_version"), build},
                     {QStringLiteral("bundleID"), appId},
                     {QStringLiteral("os_version"), info.train + QStringLiteral(" (") + info.kernel + QLatin1Char(')')}};
  return QJsonDocument(header).toJson(QJsonDocument::Compact);
}

bool isDevelopmentBuild() {
  QFileInfo exe(QStringLiteral("/proc/self/exe"));
  QDir dir(exe.symLinkTarget().isEmpty() ? QString() : QFileInfo(exe.symLinkTarget()).absolutePath());
  // Looks in the program's folder and the two above it: for /b/app/bin/x that is /b/app/bin,
  // /b/app and /b.
  for (int up = 0; up < 3; ++up) {
    if (dir.exists(QStringLiteral("CMakeCache.txt"))) return true;
    if (!dir.cdUp()) break;
  }
  return false;
}

// Builds with the address or thread sanitizer never capture. Otherwise only the exact value "off"
// turns it off; "OFF" or "0" leave it on.
bool captureWanted() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#else
  const char* value = std::getenv("PELLAVO_CRASHREPORT");
  return !(value && std::strcmp(value, "off") == 0);
#endif
}

void installProgramCapture(const char* program) {
  if (!captureWanted()) return;
  CaptureSetup setup;
  setup.folder = crashFolder();
  setup.headerLine = crashHeaderLine(QStringLiteral("Pellavo"), appVersion(), appBuild(), appId());
  setup.procName = QFileInfo(QString::fromLocal8Bit(program)).fileName().toUtf8();
  setup.home = QString::fromLocal8Bit(std::getenv("HOME") ? std::getenv("HOME") : "");
  setup.studioRun = !CommandLine::process().hasModeFlag();
  setup.developmentBuild = isDevelopmentBuild();
  // Old reports are pruned only once capture is in place, which leaves the newest twenty.
  if (installCrashCapture(setup)) pruneReports(setup.folder, 20);
}

void pruneReports(const QString& folder, int keep) {
  // Sorted by time with the newest first, so removal starts at index keep: with 23 reports and
  // keep 20, the last three go.
  const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.ips")}, QDir::Files, QDir::Time);
  for (qsizetype i = keep; i < files.size(); ++i) QFile::remove(files[i].absoluteFilePath());
}

bool captureInstalled() { return g_installed.load(); }

// Gives the calling thread its own signal stack, because sigaltstack works per thread. Without
// one, a stack overflow leaves the handler no room to run. Repeated calls do nothing.
void prepareThreadStack() {
  if (!g_installed.load()) return;
  thread_local ThreadStack stack;
  if (stack.memory) return;
  stack_t current{};
  // A stack set up by someone else stays in use; memory remains null, so the destructor does not
  // touch it.
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  void* memory = ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t ss{};
  ss.ss_sp = memory;
  ss.ss_size = kAltStackBytes;
  if (::sigaltstack(&ss, nullptr) != 0) {
    ::munmap(memory, kAltStackBytes);
    return;
  }
  // Stored only after the stack is active, so the destructor never frees one that was not taken
  // into use.
  stack.memory = memory;
}

bool installCrashCapture(const CaptureSetup& setup) {
  // A second call changes nothing: the first setup stays, even if this one differs.
  if (g_installed.load()) return true;
  const QByteArray folder = QFile::encodeName(setup.folder);
  if (!QDir().mkpath(setup.folder)) return false;
  ::chmod(folder.constData(), 0700);
  g_folder = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_folder < 0) return false;

  // A header that does not fit is replaced by an empty object, as a cut one would not be valid
  // JSON.
  const QByteArray header = setup.headerLine.size() < static_cast<qsizetype>(sizeof g_header) ? setup.headerLine
                                                                                              : QByteArray("{}");
  std::memcpy(g_header, header.constData(), static_cast<size_t>(header.size()));
  g_headerLength = static_cast<size_t>(header.size());
  g_proc.set(setup.procName);
  // writeImagePath expects the slash after the home folder, so "/home/a/" becomes "/home/a". A
  // home of "/" becomes empty and turns the shortening off.
  QByteArray home = QFile::encodeName(setup.home);
  while (home.endsWith('/')) home.chop(1);
  g_home.set(home);
  const SystemInfo info = systemInfo();
  g_train.set(info.train.toUtf8());
  g_kernel.set(info.kernel.toUtf8());
  g_model.set(info.model.toUtf8());
  g_studioRun = setup.studioRun;
  g_developmentBuild = setup.developmentBuild;

  // The first backtrace loads the unwinder; the handler must never be the one to.
  void* warm[4];
  (void)::backtrace(warm, 4);

  // Must come before prepareThreadStack, which returns at once while this is false.
  g_installed.store(true);
  std::set_terminate(onTerminate);
  prepareThreadStack();
  // The handlers come last, when every buffer they read is filled. Earlier handlers are not kept,
  // so a crash ends in the default action.
  for (int sig : kSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = onCrash;
    // SA_SIGINFO passes the fault address and registers to onCrash, and SA_ONSTACK runs it on the
    // thread's signal stack.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
  return true;
}

}  // namespace pellavo::crash
