// A Whisper model's files come from the model hub or a folder the user
// names: the safetensors header, the configuration and the tokenizer files
// are read without fault, and what they yield keeps its bounds (every tensor
// inside the file, every token an index of the vocabulary, the alignment
// heads inside the decoder).

#include "speech/whisper/WhisperPack.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  for (const int64_t fileSize : {int64_t(size), int64_t(size) + 4096}) {
    if (auto header = readSafetensorsHeader(bytes, fileSize)) {
      for (const auto& [name, t] : header->tensors)
        if (t.begin < 0 || t.end < t.begin || header->dataStart + t.end > fileSize) std::abort();
    }
  }

  if (auto config = readWhisperConfig(bytes, bytes, bytes)) {
    const auto& [d, t] = *config;
    if (d.vocab <= 0 || t.timestampBegin() + 1500 > d.vocab || t.eot >= d.vocab || t.sot >= d.vocab ||
        t.noSpeech >= d.vocab)
      std::abort();
    for (const auto& [layer, head] : t.alignmentHeads)
      if (layer < 0 || layer >= d.textLayers || head < 0 || head >= d.textHeads) std::abort();
    for (const std::vector<int>* list : {&t.suppress, &t.beginSuppress})
      for (int id : *list)
        if (id < 0 || id >= d.vocab) std::abort();
    for (const auto& [code, id] : t.languages)
      if (id < 0 || id >= d.vocab) std::abort();
  }

  constexpr int vocab = 2048;
  if (auto pieces = readWhisperVocab(bytes, bytes, vocab))
    if (pieces->size() != size_t(vocab)) std::abort();
  if (auto filters = readWhisperMelFilters(bytes, 80))
    if (filters->size() != size_t(80 * 201)) std::abort();
  return 0;
}
