// The compound file container: header, stream sectors, one directory sector, FAT and DIFAT sectors.
#include "compound_file.h"

#include <algorithm>

namespace ocr {

namespace {

// Wraps one stream in a compound file held in memory. The number of each kind of sector is settled
// first, then a zeroed buffer is allocated and filled in place. After the header come the stream's
// sectors from id 0, the directory sector, the FAT sectors and any DIFAT sectors, so each start id
// follows from the counts before it.
constexpr std::size_t kSector = 512;
constexpr std::size_t kIdsPerSector = kSector / 4;
constexpr std::size_t kHeaderFatIds = 109;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kMiniStreamCutoff = 4096;

void put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
  for (int byte = 0; byte < 4; ++byte) at[byte] = static_cast<std::uint8_t>(value >> (8 * byte));
}

// Fills a 128-byte entry that must already be zero, since the name's terminator and the fields not
// set here are left as they are. The name area has 64 bytes, which leaves room for 31 characters
// and the terminator.
void directory_entry(std::uint8_t* entry, const std::string& name, std::uint8_t type, std::uint32_t child,
                     std::uint32_t start, std::uint32_t size) {
  for (std::size_t at = 0; at < name.size(); ++at) put16(entry + 2 * at, static_cast<std::uint8_t>(name[at]));
  // The length is in bytes and includes the terminator: "Root Entry" gives 2 * 11 = 22.
  put16(entry + 64, static_cast<std::uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
  entry[66] = type;
  entry[67] = 1;  // black
  put32(entry + 68, kNoStream);
  put32(entry + 72, kNoStream);
  put32(entry + 76, child);
  put32(entry + 116, start);
  put32(entry + 120, size);
}

}  // namespace

std::vector<std::uint8_t> compound_file(const std::string& name, std::vector<std::uint8_t> content) {
  if (content.size() < kMiniStreamCutoff) content.resize(kMiniStreamCutoff, 0);
  const std::size_t stream_sectors = (content.size() + kSector - 1) / kSector;
  // The FAT covers every sector, its own and the DIFAT's included.
  std::size_t fat_sectors = 1, difat_sectors = 0;
  // FAT sectors need FAT entries themselves, so the counts are recomputed until they stop
  // changing. With 127 stream sectors, the first pass finds 129 sectors and asks for two FAT
  // sectors; the second finds 130, still two, and ends.
  for (;;) {
    const std::size_t all = stream_sectors + 1 + fat_sectors + difat_sectors;
    const std::size_t fat_needed = (all + kIdsPerSector - 1) / kIdsPerSector;
    // Rounds up over the 127 ids a DIFAT sector can list: 110 FAT sectors need one, 237 need two.
    const std::size_t difat_needed =
        fat_needed > kHeaderFatIds ? (fat_needed - kHeaderFatIds + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
    if (fat_needed == fat_sectors && difat_needed == difat_sectors) break;
    fat_sectors = fat_needed;
    difat_sectors = difat_needed;
  }
  const std::uint32_t directory = static_cast<std::uint32_t>(stream_sectors);
  const std::uint32_t first_fat = directory + 1;
  const std::uint32_t first_difat = first_fat + static_cast<std::uint32_t>(fat_sectors);
  const std::size_t sectors = first_difat + difat_sectors;

  std::vector<std::uint8_t> file(kSector * (1 + sectors), 0);
  std::uint8_t* header = file.data();
  const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), header);
  put16(header + 24, 0x003E);
  put16(header + 26, 0x0003);
  put16(header + 28, 0xFFFE);
  put16(header + 30, 9);
  put16(header + 32, 6);
  put32(header + 44, static_cast<std::uint32_t>(fat_sectors));
  put32(header + 48, directory);
  put32(header + 56, static_cast<std::uint32_t>(kMiniStreamCutoff));
  put32(header + 60, kEndOfChain);
  put32(header + 68, difat_sectors > 0 ? first_difat : kEndOfChain);
  put32(header + 72, static_cast<std::uint32_t>(difat_sectors));
  for (std::size_t at = 0; at < kHeaderFatIds; ++at) {
    put32(header + 76 + 4 * at, at < fat_sectors ? first_fat + static_cast<std::uint32_t>(at) : kFreeSector);
  }

  // The header takes the first 512 bytes, so sector 0 starts at byte 512.
  auto sector = [&](std::size_t id) { return file.data() + kSector * (1 + id); };
  std::copy(content.begin(), content.end(), sector(0));

  std::uint8_t* entries = sector(directory);
  // Child 1 is the index of the stream's entry right after this one. The root has no chain of its
  // own because there is no mini stream.
  directory_entry(entries, "Root Entry", 5, 1, kEndOfChain, 0);
  directory_entry(entries + 128, name, 2, kNoStream, 0, static_cast<std::uint32_t>(content.size()));
  // Four entries fill the sector. The unused ones still need their links set to no stream, as a
  // zero would point to entry 0.
  for (int unused = 2; unused < 4; ++unused) directory_entry(entries + 128 * unused, "", 0, kNoStream, 0, 0);

  std::vector<std::uint32_t> fat(fat_sectors * kIdsPerSector, kFreeSector);
  for (std::size_t id = 0; id < stream_sectors; ++id) {
    // Each sector names the next. Eight stream sectors give entries 0 to 6 the values 1 to 7 and
    // end the chain at 7.
    fat[id] = id + 1 == stream_sectors ? kEndOfChain : static_cast<std::uint32_t>(id + 1);
  }
  fat[directory] = kEndOfChain;
  for (std::size_t id = 0; id < fat_sectors; ++id) fat[first_fat + id] = kFatSector;
  for (std::size_t id = 0; id < difat_sectors; ++id) fat[first_difat + id] = kDifatSector;
  for (std::size_t id = 0; id < fat.size(); ++id)
    put32(sector(first_fat + id / kIdsPerSector) + 4 * (id % kIdsPerSector), fat[id]);

  // FAT sectors past the header's 109 are listed in DIFAT sectors, 127 each and a link to the next.
  for (std::size_t at = kHeaderFatIds; at < fat_sectors; ++at) {
    // FAT sector 109 goes to slot 0 of the first DIFAT sector, and number 236, with index 127, to
    // slot 0 of the second.
    const std::size_t index = at - kHeaderFatIds;
    put32(sector(first_difat + index / (kIdsPerSector - 1)) + 4 * (index % (kIdsPerSector - 1)),
          first_fat + static_cast<std::uint32_t>(at));
  }
  for (std::size_t id = 0; id < difat_sectors; ++id) {
    std::uint8_t* difat = sector(first_difat + id);
    for (std::size_t slot = 0; slot < kIdsPerSector - 1; ++slot) {
      const std::size_t listed = kHeaderFatIds + id * (kIdsPerSector - 1) + slot;
      // Slots past the last FAT sector are marked free, because a zero left there would name
      // sector 0.
      if (listed >= fat_sectors) put32(difat + 4 * slot, kFreeSector);
    }
    put32(difat + 4 * (kIdsPerSector - 1),
          id + 1 == difat_sectors ? kEndOfChain : first_difat + static_cast<std::uint32_t>(id + 1));
  }
  return file;
}

}  // namespace ocr
