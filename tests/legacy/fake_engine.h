#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "legacy/gateway.h"

namespace wl::legacy::testing {

// Stands in for the record manager: records the arguments of every call and answers what the
// test's handler says (0 when there is none). One fake is current at a time, because the
// gateway binds a plain function pointer.
class FakeEngine {
 public:
  struct Call {
    std::int16_t operation = 0;
    const void* positionBlock = nullptr;
    const void* data = nullptr;
    std::int16_t dataLength = 0;
    std::string key;  // the key buffer's bytes up to the key length
    bool keyEndsWithZero = false;
    std::int16_t keyLength = 0;
    std::int16_t keyNumber = 0;
  };
  // Sees the call (already recorded) and may write into the buffers it was given.
  using Handler = std::function<std::int16_t(const Call&, std::byte* positionBlock,
                                             std::span<std::byte> data, char* key)>;

  FakeEngine() { current = this; }
  ~FakeEngine() { current = nullptr; }
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  static std::int16_t Entry(std::int16_t operation, void* positionBlock, void* dataBuffer,
                            std::int16_t* dataLength, void* keyBuffer, std::int16_t keyLength,
                            std::int16_t keyNumber) {
    FakeEngine& self = *current;
    auto* key = static_cast<char*>(keyBuffer);
    Call call{operation,
              positionBlock,
              dataBuffer,
              *dataLength,
              std::string(key, static_cast<std::size_t>(keyLength)),
              key[keyLength] == '\0',
              keyLength,
              keyNumber};
    self.calls.push_back(call);
    if (self.lengthAnswer) *dataLength = self.lengthAnswer(call);
    if (!self.handler) return 0;
    return self.handler(
        call, static_cast<std::byte*>(positionBlock),
        {static_cast<std::byte*>(dataBuffer), static_cast<std::size_t>(call.dataLength)}, key);
  }

  std::vector<Call> calls;
  Handler handler;
  // The data length the engine writes back; left as the caller gave it when unset.
  std::function<std::int16_t(const Call&)> lengthAnswer;

 private:
  static inline FakeEngine* current = nullptr;
};

}  // namespace wl::legacy::testing
