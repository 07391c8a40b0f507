// libFuzzer target: any bytes as a data file, through the whole entry point, opened both as
// usual and in salvage mode. Every input must end in statuses: no crash, no hang, no runaway
// allocation.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/btrieve/btrcall.h"

namespace {

using namespace wl::btrieve;

const std::string& InputPath() {
  static const std::string kPath = "/tmp/wl-btrieve-fuzz-" + std::to_string(::getpid()) + ".dat";
  return kPath;
}

void Walk(std::uint8_t* block, int keyNumber, std::vector<std::uint8_t>& data,
          std::vector<std::uint8_t>& key) {
  std::int16_t length = static_cast<std::int16_t>(data.size());
  std::int16_t status = BTRCALL(kOpGetFirst, block, data.data(), &length, key.data(), 255,
                                static_cast<std::int16_t>(keyNumber));
  // The engine bounds every walk itself; this cap only keeps a wrong answer from looping here.
  for (int steps = 0; status == 0 && steps < 1000000; ++steps) {
    length = 4;
    BTRCALL(kOpGetPosition, block, data.data(), &length, key.data(), 255, 0);
    length = static_cast<std::int16_t>(data.size());
    status = BTRCALL(kOpGetNext, block, data.data(), &length, key.data(), 255,
                     static_cast<std::int16_t>(keyNumber));
  }
}

// Opens the input in `mode`, asks Stat, walks every key and searches each with a key taken
// from the tail of the input.
void Exercise(std::int16_t mode, const std::uint8_t* input, std::size_t size) {
  std::vector<std::uint8_t> block(kPositionBlockSize, 0);
  std::vector<std::uint8_t> data(32767, 0);
  std::vector<std::uint8_t> key(256, ' ');
  std::memcpy(key.data(), InputPath().data(), InputPath().size());
  std::int16_t length = static_cast<std::int16_t>(data.size());
  if (BTRCALL(kOpOpen, block.data(), data.data(), &length, key.data(), 255, mode) != 0) return;
  SalvageCounts counts;
  SalvageCountsOf(block.data(), &counts);
  length = 48;
  BTRCALL(kOpStat, block.data(), data.data(), &length, key.data(), 255, 0);
  length = static_cast<std::int16_t>(data.size());
  std::int16_t stat = BTRCALL(kOpStat, block.data(), data.data(), &length, key.data(), 255, 0);
  // A damaged header fails the Stat; its keys are still worth walking.
  std::int16_t keys = stat == 0 ? static_cast<std::int16_t>(data[4] | (data[5] << 8)) : 8;
  for (int k = 0; k < keys && k < 8; ++k) {
    Walk(block.data(), k, data, key);
    std::size_t take = size < 255 ? size : 255;
    std::fill(key.begin(), key.end(), 0);
    std::memcpy(key.data(), input + size - take, take);
    length = static_cast<std::int16_t>(data.size());
    std::int16_t status = BTRCALL(kOpGetGreaterOrEqual, block.data(), data.data(), &length,
                                  key.data(), 255, static_cast<std::int16_t>(k));
    for (int steps = 0; status == 0 && steps < 64; ++steps) {
      length = static_cast<std::int16_t>(data.size());
      status = BTRCALL(kOpGetNext, block.data(), data.data(), &length, key.data(), 255,
                       static_cast<std::int16_t>(k));
    }
  }
  DamageFacts facts;
  DamageFactsOf(block.data(), &facts);
  if (facts.pages.size() > DamageFacts::kMaxPages || facts.pages.size() > facts.pageTotal ||
      facts.skippedPages.size() > DamageFacts::kMaxPages) {
    __builtin_trap();  // the lists must stay bounded
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(input, 1, size, file);
  std::fclose(file);

  Exercise(kOpenNormal, input, size);
  Exercise(kOpenSalvage, input, size);
  std::vector<std::uint8_t> block(kPositionBlockSize, 0);
  std::vector<std::uint8_t> data(16, 0);
  std::vector<std::uint8_t> key(256, ' ');
  std::int16_t length = 0;
  BTRCALL(kOpStop, block.data(), data.data(), &length, key.data(), 255, 0);
  return 0;
}
