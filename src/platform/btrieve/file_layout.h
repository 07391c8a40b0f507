#pragma once

// Where things are in a Btrieve 5.x or 6.x data file, as the reader understands it. Each group
// matches a table of README.md in this folder; offsets are from the start of the structure.

#include <cstddef>
#include <cstdint>

namespace wl::btrieve::layout {

// Page sizes a 5.x or 6.x file may have: a multiple of kMinPageSize up to kMaxPageSize.
inline constexpr std::uint32_t kMinPageSize = 512;
inline constexpr std::uint32_t kMaxPageSize = 4096;

// The file control record: page 0 (5.x), or the newer of pages 0 and 1 (6.x).
inline constexpr std::size_t kFcrSignature = 0x00;       // 4: 00 00 00 00 (5.x), "FC" 00 00 (6.x)
inline constexpr std::size_t kFcrUsageCount = 0x04;      // u32 (6.x): the larger copy is active
inline constexpr std::size_t kFcrVersionV5 = 0x06;       // u16: 0x0300 to 0x05ff
inline constexpr std::size_t kFcrPageSize = 0x08;        // u16
inline constexpr std::size_t kFcrLayout = 0x0A;          // u16: 0 for every layout read here
inline constexpr std::size_t kFcrFreeSlotHead = 0x10;    // swapped u32 (5.x): first free slot
inline constexpr std::size_t kFcrKeyCount = 0x14;        // u16
inline constexpr std::size_t kFcrRecordLength = 0x16;    // u16: the fixed part
inline constexpr std::size_t kFcrPhysicalLength = 0x18;  // u16: the whole slot
inline constexpr std::size_t kFcrRecordCount = 0x1A;     // swapped u32
inline constexpr std::size_t kFcrLastDataPage = 0x1E;    // swapped u32 (5.x): page being filled
inline constexpr std::size_t kFcrConsistency = 0x22;     // u16 (5.x): 0xffff needs recovery
// 5.x: the pages of the file; 6.x: the logical pages in use. A file that holds fewer pages than
// this names was cut short.
inline constexpr std::size_t kFcrPageCount = 0x26;      // swapped u32
inline constexpr std::size_t kFcrLastPageFree = 0x2A;   // u16 (5.x): unused bytes of that page
inline constexpr std::size_t kFcrDefaultAcs = 0x3C;     // 8 bytes (6.x): a name, blank-padded
inline constexpr std::size_t kFcrVersionV6 = 0x4A;      // u16: 0x0600 to 0x06ff
inline constexpr std::size_t kFcrKeyCountByte = 0x76;   // u8 (6.x): equals the key count
inline constexpr std::size_t kFcrKeyTable = 0x78;       // u16 (6.x): where the key table is
inline constexpr std::size_t kFcrFileFlags = 0x106;     // u16
inline constexpr std::size_t kFcrFirstSegment = 0x110;  // the first key segment descriptor

// The key table (6.x): a u16 per key, the offset in the control record of its first segment.
inline constexpr std::size_t kKeyTableEntrySize = 2;

inline constexpr std::size_t kAcsNameLength = 8;
inline constexpr std::uint16_t kInconsistent = 0xFFFF;

// File flags (kFcrFileFlags).
inline constexpr std::uint16_t kFileVariable = 0x0001;
inline constexpr std::uint16_t kFileBlankTruncation = 0x0002;
inline constexpr std::uint16_t kFileCompressed = 0x0008;
inline constexpr std::uint16_t kFileVariableTailTables = 0x0800;

// A key segment descriptor (30 bytes). The key's own facts are in its first segment only.
inline constexpr std::size_t kSegmentSize = 30;
inline constexpr std::size_t kSegmentRoot = 0x00;         // swapped u32: page reference
inline constexpr std::size_t kSegmentEntryCount = 0x04;   // swapped u32
inline constexpr std::size_t kSegmentFlags = 0x08;        // u16: the kKey... bits
inline constexpr std::size_t kSegmentKeyLength = 0x0A;    // u16: all segments together
inline constexpr std::size_t kSegmentEntrySize = 0x0C;    // u16: one index entry
inline constexpr std::size_t kSegmentDupOffset = 0x12;    // u16: duplicate pair in the slot
inline constexpr std::size_t kSegmentPosition = 0x14;     // u16: in the slot (after the prefix)
inline constexpr std::size_t kSegmentLength = 0x16;       // u16
inline constexpr std::size_t kSegmentAcsPageHigh = 0x19;  // u8: bits 16-23 of the ACS page
inline constexpr std::size_t kSegmentAcsPageLow = 0x1A;   // u16: bits 0-15 of the ACS page
inline constexpr std::size_t kSegmentType = 0x1C;         // u8: extended key type
inline constexpr std::size_t kSegmentNullValue = 0x1D;    // u8
// No key has more segments; a flag chain longer than this is damage.
inline constexpr std::size_t kMaxSegments = 119;
inline constexpr std::uint16_t kMaxKeyLength = 255;

// Every page but a control record or allocation table begins with its own reference (5.x: its
// page number; 6.x: its type and logical page) and a usage word.
inline constexpr std::size_t kPageReference = 0x00;  // swapped u32
inline constexpr std::size_t kPageUsage = 0x04;      // u16
// In kPageUsage: set on 5.x data pages, clear on index and variable pages.
inline constexpr std::uint16_t kPageDataBit = 0x8000;
// Page types of 6.x references: the top byte of a swapped u32.
inline constexpr std::uint8_t kPageTypeAcs = 'A';
inline constexpr std::uint8_t kPageTypeData = 'D';
inline constexpr std::uint8_t kPageTypeVariable = 'V';
inline constexpr std::uint8_t kPageTypeIndex = 0x80;  // plus the key number
inline constexpr std::uint32_t kPageNumberMask = 0x00FFFFFF;

// A data page: the reference and usage word, then slots of the physical record length.
inline constexpr std::size_t kDataPageHeader = 6;

// A slot: the 6.x usage prefix (0: a free slot), the record, the variable-part pointer (files
// of variable records), then a [previous][next] pair per linked-duplicate key.
inline constexpr std::uint16_t kV6SlotPrefix = 2;
inline constexpr std::uint32_t kVariablePointerSize = 4;
inline constexpr std::uint32_t kDuplicatePairSize = 8;
// A 5.x free slot begins with the address of the next free slot and holds zeros after it.
// Salvage takes any slot with nothing but zeros after its first kFreeSlotHead bytes for a free
// one, and where the chain is empty or broken while the header counts fewer records than the
// slots left, also one with nothing but zeros from kFreeSlotZeroFrom on.
inline constexpr std::size_t kFreeSlotHead = 4;
inline constexpr std::size_t kFreeSlotZeroFrom = 8;

// An index page: header, then entries of the key's entry size.
inline constexpr std::size_t kIndexEntryCount = 0x06;  // u16
inline constexpr std::size_t kIndexLastChild = 0x08;   // swapped u32: after the last entry
inline constexpr std::size_t kIndexFirstChild = 0x0C;  // swapped u32: before the first entry
inline constexpr std::size_t kIndexEntries = 0x10;
// An entry: the key value, one record address (or first and last of a duplicate chain), and
// the child after it. The last entry's child slot is unused (its child is kIndexLastChild), so
// a page of n entries needs kIndexEntries - kChildSize + n x entry size bytes.
inline constexpr std::uint32_t kChildSize = 4;
inline constexpr std::uint32_t kUniqueEntryExtra = 8;   // address + child
inline constexpr std::uint32_t kLinkedEntryExtra = 12;  // first + last + child

// A page allocation table page (6.x): pairs at physical pages 2 + k x (page size / 4).
inline constexpr std::size_t kPatSignature = 0x00;   // "PP"
inline constexpr std::size_t kPatUsageCount = 0x04;  // u32: the larger copy is active
inline constexpr std::uint32_t kPatFirstPair = 2;
inline constexpr std::uint32_t kPatEntrySize = 4;
// Entry j (1 .. page size / 4 - 2) at kPatEntrySize x (j + 1): hi, type, lo, mid.
inline constexpr std::size_t kPatEntryType = 1;
inline constexpr std::uint32_t kPatHeaderEntries = 2;

// An alternate collating sequence page.
inline constexpr std::size_t kAcsMarker = 0x06;  // u8: kAcsMarkerValue
inline constexpr std::uint8_t kAcsMarkerValue = 0xAC;
inline constexpr std::size_t kAcsName = 0x07;   // kAcsNameLength bytes
inline constexpr std::size_t kAcsTable = 0x0F;  // 256 bytes
inline constexpr std::size_t kAcsTableSize = 256;

// A variable page: fragments from kVariableData, and a table of fragment offsets growing down
// from the page end (entry f at page size - 2 x (f + 1); entry n marks the free space).
inline constexpr std::size_t kVariableFragmentCount = 0x0A;  // u16: n
inline constexpr std::size_t kVariableData = 0x0C;
inline constexpr std::uint32_t kFragmentEntrySize = 2;
inline constexpr std::uint16_t kFragmentDeleted = 0xFFFF;
inline constexpr std::uint16_t kFragmentOffsetMask = 0x7FFF;
// 5.x: the fragment begins with the pointer to the next one (6.x fragments always do).
inline constexpr std::uint16_t kFragmentChained = 0x8000;

// Page numbers stored in three bytes: a page allocation table entry (hi, type, lo, mid) and a
// variable-part pointer (hi, lo, mid, fragment).
inline std::uint32_t PatEntryPage(const std::uint8_t* entry) {
  return (static_cast<std::uint32_t>(entry[0]) << 16) |
         (static_cast<std::uint32_t>(entry[3]) << 8) | entry[2];
}

inline std::uint32_t VariablePointerPage(const std::uint8_t* pointer) {
  return (static_cast<std::uint32_t>(pointer[0]) << 16) |
         (static_cast<std::uint32_t>(pointer[2]) << 8) | pointer[1];
}

inline constexpr std::size_t kVariablePointerFragment = 3;

}  // namespace wl::btrieve::layout
