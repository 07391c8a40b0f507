/*
 * Lays out the facts of an open file as the Stat buffer, with the file specification first and
 * then one specification for every segment of every key, in key order.
 */
#include "platform/btrieve/stat_block.h"

#include "util/bytes.h"

namespace wl::btrieve {

using util::WriteU16;
using util::WriteU32;

std::vector<std::uint8_t> BuildStatBlock(const FileFacts& facts) {
  std::size_t segments = 0;
  for (const KeyDef& key : facts.keys)
    segments += key.segments.size();
  // The buffer starts zero-filled, so the reserved bytes of each specification stay zero.
  std::vector<std::uint8_t> out(kStatFileSpecSize + segments * kStatSegmentSpecSize, 0);
  WriteU16(out.data() + 0, facts.recordLength);
  WriteU16(out.data() + 2, facts.pageSize);
  WriteU16(out.data() + 4, static_cast<std::uint16_t>(facts.keys.size()));
  WriteU32(out.data() + kStatRecordCount, facts.recordCount);
  WriteU16(out.data() + 10, facts.fileFlags);
  std::uint8_t* spec = out.data() + kStatFileSpecSize;
  for (const KeyDef& key : facts.keys) {
    for (const SegmentDef& segment : key.segments) {
      // Positions are held 0-based and written 1-based, so a segment at offset 0 is reported as 1.
      WriteU16(spec + 0, static_cast<std::uint16_t>(segment.position + 1));
      WriteU16(spec + 2, segment.length);
      WriteU16(spec + 4, segment.flags);
      // Every segment of a key repeats that key's entry count.
      WriteU32(spec + 6, key.entryCount);
      spec[10] = segment.rawType;
      spec[11] = segment.nullValue;
      spec += kStatSegmentSpecSize;
    }
  }
  return out;
}

}  // namespace wl::btrieve
