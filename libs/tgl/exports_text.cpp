// Overlay text records: library blocks with no handle and no thread rule.
#include <tgl/tgl.h>
#include <tul/tul.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <ctime>

extern "C" {

// Manages plain text records that the renderers take as input. A record is created or cloned on
// the library's heap, filled by TGL_Text_Add, given the current time by TGL_Text_UpdateTimestamp
// and finally released by TGL_Text_Delete. Each record holds one text at most, and inUse marks
// whether it does.
TGL_TEXT* TGL_Text_Create() { return static_cast<TGL_TEXT*>(TUL_Alloc(sizeof(TGL_TEXT))); }

// The copy is a separate block that needs its own TGL_Text_Delete. Null comes back for a null
// source or when memory runs out.
TGL_TEXT* TGL_Text_Clone(const TGL_TEXT* text) {
  if (text == nullptr) return nullptr;
  auto* clone = static_cast<TGL_TEXT*>(TUL_Alloc(sizeof(TGL_TEXT)));
  if (clone != nullptr) std::memcpy(clone, text, sizeof(TGL_TEXT));
  return clone;
}

int TGL_Text_Add(TGL_TEXT* rec, int position, int size, const char16_t* text, int timestamp, int timestampFormat,
                 int angle, int red, int green, int blue, int alpha) {
  if (rec == nullptr) return TGL_ERROR_INVALID_HANDLE;
  if (static_cast<unsigned>(position) > 4u) return TGL_ERROR_INVALID_POS;
  if (text == nullptr) return TGL_ERROR_NULL_POINTER;
  // The format matters only with a timestamp switched on; at timestamp 0 any value is accepted.
  if (timestamp != 0 && static_cast<unsigned>(timestampFormat) > 2u) return TGL_ERROR_TIMESTAMP_FORMAT;

  // All checks are done by now, so a refused call leaves the old record intact. Clearing also
  // wipes the stamp.
  std::memset(rec, 0, sizeof(TGL_TEXT));
  rec->inUse = 1;
  rec->pos = position;
  rec->size = size;
  rec->timestamp = timestamp != 0 ? 1 : 0;
  rec->timestampFormat = timestampFormat;
  rec->angle = angle;
  rec->red = red;
  rec->green = green;
  rec->blue = blue;
  rec->alpha = alpha;
  // The limit counts UTF-16 units, not bytes.
  TUL_WCSCOPY(rec->text, static_cast<int>(std::size(rec->text)), text);
  return TGL_OK;
}

int TGL_Text_UpdateTimestamp(TGL_TEXT* rec) {
  if (rec == nullptr) return TGL_ERROR_INVALID_HANDLE;
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2.
  rec->stamp.wYear = static_cast<uint16_t>(local.tm_year + 1900);
  rec->stamp.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
  rec->stamp.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
  rec->stamp.wDay = static_cast<uint16_t>(local.tm_mday);
  rec->stamp.wHour = static_cast<uint16_t>(local.tm_hour);
  rec->stamp.wMinute = static_cast<uint16_t>(local.tm_min);
  rec->stamp.wSecond = static_cast<uint16_t>(local.tm_sec);
  // Nanoseconds to whole milliseconds, cut off: 987654321 gives 987.
  rec->stamp.wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return TGL_OK;
}

int TGL_Text_Count(const TGL_TEXT* rec, int* count) {
  if (rec == nullptr) return TGL_ERROR_INVALID_HANDLE;
  if (count != nullptr) *count = rec->inUse != 0 ? 1 : 0;
  return TGL_OK;
}

// Empties the record but keeps its memory, ready for another TGL_Text_Add.
int TGL_Text_Clear(TGL_TEXT* rec) {
  if (rec == nullptr) return TGL_ERROR_INVALID_HANDLE;
  std::memset(rec, 0, sizeof(TGL_TEXT));
  return TGL_OK;
}

int TGL_Text_Delete(TGL_TEXT* rec) {
  if (rec == nullptr) return TGL_ERROR_INVALID_HANDLE;
  TUL_Free(rec);
  return TGL_OK;
}

}  // extern "C"
