#pragma once

#include <cstdint>

namespace wl::btrieve {

// The record-manager status numbers this engine answers.
inline constexpr std::int16_t kStatusOk = 0;
inline constexpr std::int16_t kStatusInvalidOperation = 1;
inline constexpr std::int16_t kStatusIoError = 2;  // also: the file is damaged
inline constexpr std::int16_t kStatusFileNotOpen = 3;
inline constexpr std::int16_t kStatusInvalidKeyNumber = 6;
inline constexpr std::int16_t kStatusKeyNumberChanged = 7;
inline constexpr std::int16_t kStatusInvalidPositioning = 8;
inline constexpr std::int16_t kStatusEndOfFile = 9;
inline constexpr std::int16_t kStatusInvalidFileName = 11;
inline constexpr std::int16_t kStatusFileNotFound = 12;
inline constexpr std::int16_t kStatusKeyBufferTooShort = 21;
inline constexpr std::int16_t kStatusDataBufferLength = 22;
inline constexpr std::int16_t kStatusPositionBlockLength = 23;
inline constexpr std::int16_t kStatusNotBtrieveFile = 30;
inline constexpr std::int16_t kStatusAccessDenied = 46;
inline constexpr std::int16_t kStatusInvalidKeyType = 49;
inline constexpr std::int16_t kStatusFileTableFull = 86;

// A short English explanation of a status this engine answers ("unknown status" otherwise).
const char* StatusText(std::int16_t status);

}  // namespace wl::btrieve
