/*
 * Builds a whole one-channel 32-bit float WAVE file in memory, lowest byte first whatever the
 * host's order, then writes it through QSaveFile, so a failed write leaves an existing file as it
 * was.
 */
#include "speech/whisper/FloatWave.h"

#include <QSaveFile>

#include <cstring>

namespace pellavo {

namespace {

void putLittle32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}
void putLittle16(QByteArray& out, uint16_t v) {
  out.append(char(v & 0xff));
  out.append(char(v >> 8));
}

}  // namespace

bool writeFloatWave(const QString& path, const std::vector<float>& samples, int rate) {
  const uint32_t dataBytes = uint32_t(samples.size() * sizeof(float));
  QByteArray out;
  out.reserve(int(58 + dataBytes));
  out.append("RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 26 for fmt, 12 for fact and 8 for the
  // data header make 50.
  putLittle32(out, 50 + dataBytes);
  out.append("WAVEfmt ", 8);
  putLittle32(out, 18);
  putLittle16(out, 3);  // IEEE float
  putLittle16(out, 1);
  putLittle32(out, uint32_t(rate));
  putLittle32(out, uint32_t(rate) * 4);
  putLittle16(out, 4);
  putLittle16(out, 32);
  putLittle16(out, 0);
  out.append("fact", 4);
  putLittle32(out, 4);
  putLittle32(out, uint32_t(samples.size()));
  out.append("data", 4);
  putLittle32(out, dataBytes);
  for (float s : samples) {
    uint32_t bits = 0;
    std::memcpy(&bits, &s, 4);
    putLittle32(out, bits);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(out) != out.size()) return false;
  return file.commit();
}

}  // namespace pellavo
