// BIFF8 records: what Excel, LibreOffice and xlrd need to read a workbook of text cells.
#include "biff8_workbook.h"

#include <win/text.h>

#include <algorithm>
#include <map>

namespace ocr {

namespace {

// Turns sheets of text cells into the bytes of one Workbook stream. biff8_workbook() first passes
// each cell through SharedStrings, which gives it an index, and worksheet() writes those indices
// instead of text. The globals come next, because the string table is complete only once all cells
// have been added. The worksheet substreams are appended last, and each one's start is then
// patched into the sheet list. Bytes builds the body of a record, and Stream puts the type and
// length in front of it.
constexpr std::size_t kMostRecordData = 8224;
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kLabelSst = 0x00FD;
// Fifteen style formats come first; cells use the first cell format after them.
constexpr std::uint16_t kCellFormat = 15;

class Bytes {
 public:
  Bytes& u8(unsigned value) {
    data.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  // Low byte first, as in all the numbers here: u16(0x0809) appends 09 then 08, and u32 sends its
  // low half before its high half.
  Bytes& u16(unsigned value) { return u8(value & 0xFF).u8((value >> 8) & 0xFF); }
  Bytes& u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
  Bytes& utf16(const std::u16string& text) {
    for (char16_t unit : text) u16(unit);
    return *this;
  }
  std::vector<std::uint8_t> data;
};

class Stream {
 public:
  // The length field has 16 bits and the body is neither checked nor split here, so a caller with
  // much data divides it first, as write_shared_strings() does.
  void record(std::uint16_t type, const std::vector<std::uint8_t>& body) {
    Bytes header;
    header.u16(type).u16(static_cast<unsigned>(body.size()));
    bytes.insert(bytes.end(), header.data.begin(), header.data.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> bof(unsigned substream) {
  return Bytes().u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006).data;
}

// A short sheet or font name: one-byte length, uncompressed UTF-16.
Bytes& short_string(Bytes& bytes, const std::u16string& text) {
  // The length counts UTF-16 units, not characters, so a surrogate pair counts as two. One byte
  // holds at most 255.
  return bytes.u8(static_cast<unsigned>(text.size())).u8(0x01).utf16(text);
}

void write_formats(Stream& stream) {
  // Four fonts: readers take index 4 as missing, so the table starts with the usual four.
  for (int font = 0; font < 4; ++font) {
    Bytes body;
    body.u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0);
    stream.record(kFont, short_string(body, u"Arial").data);
  }
  // The loop runs to kCellFormat inclusive: formats 0 to 14 are style formats and number 15 is the
  // cell format that worksheet() names in each cell. The constant and this order must change
  // together.
  for (int format = 0; format <= kCellFormat; ++format) {
    const bool style = format < kCellFormat;
    Bytes body;
    body.u16(0).u16(0).u16(style ? 0xFFF5 : 0x0001).u8(0x20).u8(0).u8(0).u8(style ? 0xF4 : 0x00);
    body.u32(0).u32(0).u16(0x20C0);
    stream.record(kXf, body.data);
  }
  stream.record(kStyle, Bytes().u16(0x8000).u8(0).u8(0xFF).data);
}

// Strings numbered in the order they first appear. Adding "a", "b", "a" returns 0, 1, 0 and leaves
// total at 3 with two unique strings; the table's head needs both counts.
struct SharedStrings {
  std::vector<std::u16string> unique;
  std::map<std::u16string, std::uint32_t> index;
  std::uint32_t total = 0;

  std::uint32_t add(const std::u16string& text) {
    ++total;
    // The size before the push is the position a new string will take. For a known string emplace
    // changes nothing and found points to the earlier entry.
    const auto [found, added] = index.emplace(text, static_cast<std::uint32_t>(unique.size()));
    if (added) unique.push_back(text);
    return found->second;
  }
};

// The SST split into records of at most 8,224 bytes: a string header never parts from its first
// character, and a string continued in a CONTINUE record repeats its option byte there. Also the
// EXTSST bucket positions (stream offset, offset within the record) for every bucket_size-th
// string, measured from sst_offset.
void write_shared_strings(Stream& stream, const SharedStrings& strings, std::size_t bucket_size) {
  std::vector<std::vector<std::uint8_t>> records(1);
  Bytes head;
  head.u32(strings.total).u32(static_cast<std::uint32_t>(strings.unique.size()));
  records[0] = head.data;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> buckets;
  // Positions are counted from the start of this stream, which works because the globals open the
  // finished workbook stream.
  std::size_t offset = stream.bytes.size();  // where the current record starts
  auto room = [&] { return kMostRecordData - records.back().size(); };
  auto next_record = [&] {
    // Nothing is written to the stream until the end, so the offset is advanced by hand: 4 bytes
    // of record header plus the data.
    offset += 4 + records.back().size();
    records.emplace_back();
  };
  for (std::size_t at = 0; at < strings.unique.size(); ++at) {
    const std::u16string& text = strings.unique[at];
    // A header takes 3 bytes and a first character 2. With 4 bytes left an empty string still
    // fits, while any other moves to a new record, which then begins with the string's own header
    // and no extra option byte.
    if (room() < 3 + (text.empty() ? 0 : 2)) next_record();
    if (at % bucket_size == 0) {
      // The 4 counts the record header. The first string follows 8 bytes of totals, so it lies 12
      // bytes into its record.
      const std::size_t within = 4 + records.back().size();
      buckets.emplace_back(static_cast<std::uint32_t>(offset + within), static_cast<std::uint16_t>(within));
    }
    Bytes string_head;
    string_head.u16(static_cast<unsigned>(text.size())).u8(0x01);
    records.back().insert(records.back().end(), string_head.data.begin(), string_head.data.end());
    std::size_t written = 0;
    while (written < text.size()) {
      if (room() < 2) {
        next_record();
        records.back().push_back(0x01);
      }
      // Whole UTF-16 units only. A first string of 5,000 units finds 8,224 - 8 - 3 = 8,213 bytes
      // and puts 4,106 units there; the odd byte stays unused, and the other 894 follow the option
      // byte of a CONTINUE record.
      const std::size_t count = std::min(text.size() - written, room() / 2);
      Bytes characters;
      characters.utf16(text.substr(written, count));
      records.back().insert(records.back().end(), characters.data.begin(), characters.data.end());
      written += count;
    }
  }
  for (std::size_t at = 0; at < records.size(); ++at) stream.record(at == 0 ? kSst : kContinue, records[at]);
  Bytes extsst;
  extsst.u16(static_cast<unsigned>(bucket_size));
  for (const auto& [position, within] : buckets) extsst.u32(position).u16(within).u16(0);
  stream.record(kExtSst, extsst.data);
}

std::vector<std::uint8_t> worksheet(const std::vector<std::vector<std::uint32_t>>& rows, bool first) {
  Stream stream;
  stream.record(kBof, bof(0x0010));
  std::size_t columns = 0;
  // Rows may differ in length, so the widest one sets the column count: rows of 3 and 5 cells give
  // 5.
  for (const auto& row : rows) columns = std::max(columns, row.size());
  stream.record(kDimensions, Bytes()
                                 .u32(0)
                                 .u32(static_cast<std::uint32_t>(rows.size()))
                                 .u16(0)
                                 .u16(static_cast<unsigned>(columns))
                                 .u16(0)
                                 .data);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      stream.record(kLabelSst, Bytes()
                                   .u16(static_cast<unsigned>(row))
                                   .u16(static_cast<unsigned>(column))
                                   .u16(kCellFormat)
                                   .u32(rows[row][column])
                                   .data);
    }
  }
  stream.record(kWindow2, Bytes().u16(first ? 0x06B6 : 0x00B6).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0).data);
  stream.record(kEof, {});
  return stream.bytes;
}

}  // namespace

std::vector<std::uint8_t> biff8_workbook(const std::vector<Sheet>& sheets) {
  SharedStrings strings;
  std::vector<std::vector<std::vector<std::uint32_t>>> cells;
  for (const Sheet& sheet : sheets) {
    auto& rows = cells.emplace_back();
    for (const auto& row : sheet.rows) {
      auto& indices = rows.emplace_back();
      for (const std::string& cell : row) indices.push_back(strings.add(win::utf8_to_utf16(cell)));
    }
  }
  std::vector<std::vector<std::uint8_t>> substreams;
  for (std::size_t sheet = 0; sheet < sheets.size(); ++sheet) substreams.push_back(worksheet(cells[sheet], sheet == 0));

  Stream globals;
  globals.record(kBof, bof(0x0005));
  globals.record(kCodepage, Bytes().u16(1200).data);
  globals.record(kWindow1,
                 Bytes().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(600).data);
  write_formats(globals);
  // The sheet list names each substream's offset, known once the globals' size is: written with
  // zeros first and filled in at the end.
  std::vector<std::size_t> offset_fields;
  for (const Sheet& sheet : sheets) {
    Bytes body;
    body.u32(0).u8(0).u8(0);
    // Taken before the record is added: the 4 skips its header, so the field is the zero u32 that
    // opens the body.
    offset_fields.push_back(globals.bytes.size() + 4);
    globals.record(kBoundSheet, short_string(body, win::utf8_to_utf16(sheet.name)).data);
  }
  // Keeps the buckets to 128 at most: up to 1,024 strings go 8 to a bucket, and 10,000 go 79 to a
  // bucket, which makes 127.
  const std::size_t bucket_size = std::max<std::size_t>(8, (strings.unique.size() + 127) / 128);
  write_shared_strings(globals, strings, bucket_size);
  globals.record(kEof, {});

  std::vector<std::uint8_t> stream = std::move(globals.bytes);
  for (std::size_t sheet = 0; sheet < substreams.size(); ++sheet) {
    // The size before appending is where this substream starts. The saved field offsets still
    // hold, since the globals stay at the front.
    const std::uint32_t position = static_cast<std::uint32_t>(stream.size());
    for (int byte = 0; byte < 4; ++byte)
      stream[offset_fields[sheet] + byte] = static_cast<std::uint8_t>(position >> (8 * byte));
    stream.insert(stream.end(), substreams[sheet].begin(), substreams[sheet].end());
  }
  return stream;
}

}  // namespace ocr
