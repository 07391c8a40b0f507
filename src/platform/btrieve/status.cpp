/*
 * Gives each status code a short English text for messages. Codes that are not listed here fall to
 * "unknown status", so every code gets a non-null string.
 */
#include "platform/btrieve/status.h"

namespace wl::btrieve {

const char* StatusText(std::int16_t status) {
  switch (status) {
    case kStatusOk:
      return "success";
    case kStatusInvalidOperation:
      return "invalid operation";
    case kStatusIoError:
      return "I/O error or damaged file";
    case kStatusFileNotOpen:
      return "file not open";
    case kStatusInvalidKeyNumber:
      return "invalid key number";
    case kStatusKeyNumberChanged:
      return "key number has changed";
    case kStatusInvalidPositioning:
      return "invalid positioning";
    case kStatusEndOfFile:
      return "end of file";
    case kStatusInvalidFileName:
      return "invalid file name";
    case kStatusFileNotFound:
      return "file not found";
    case kStatusKeyBufferTooShort:
      return "key buffer too short";
    case kStatusDataBufferLength:
      return "data buffer too short";
    case kStatusPositionBlockLength:
      return "position block missing";
    case kStatusNotBtrieveFile:
      // One code covers both a file that is not in the format and a format version the engine
      // cannot read.
      return "not a Btrieve data file, or a version this engine does not read";
    case kStatusAccessDenied:
      return "access to the file denied";
    case kStatusInvalidKeyType:
      return "invalid key type";
    case kStatusFileTableFull:
      return "too many open files";
    // This also catches codes that status.h may define but that are not given text here.
    default:
      return "unknown status";
  }
}

}  // namespace wl::btrieve
