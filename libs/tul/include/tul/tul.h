// LibTUL: library blocks, text conversions, error texts, ciphers, log files,
// background upload and the data-file trailer shared by every library of the suite.
//
// Wide text is UTF-16 in char16_t. "ANSI" text is the locale's narrow encoding.
// Every buffer handed out is a library block: free it with TUL_Free.
#pragma once

#include <cstdint>
#include <memory>

#define TUL_API extern "C" __attribute__((visibility("default")))

enum tul_error : int {
  TUL_ERROR_NONE = 0,
  TUL_ERROR_INVALID_HANDLE = 1,
  TUL_ERROR_NULL_POINTER = 2,
  TUL_ERROR_INVALID_DATA_LENGTH = 3,
  TUL_ERROR_OUT_OF_MEMORY = 4,
  TUL_ERROR_UNICODE_TO_UTF8 = 5,
  TUL_ERROR_BASE64_CONTEXT = 6,
  TUL_ERROR_IO_BUFFER = 7,
  TUL_ERROR_UPLOAD_THREAD = 8,
  TUL_ERROR_LOAD_LOCAL_FILE = 9,
  TUL_ERROR_FILE_SIZE = 10,
  TUL_ERROR_FORMPOST = 11,
  TUL_ERROR_CURL_EASY = 12,
  TUL_ERROR_TRANSFER = 13,
  TUL_ERROR_RSA_READ_PUBLIC_KEY = 14,
  TUL_ERROR_RSA_PUBLIC_ENCRYPT = 15,
  TUL_ERROR_RSA_READ_PRIVATE_KEY = 16,
  TUL_ERROR_RSA_PRIVATE_DECRYPT = 17,
  TUL_ERROR_AES_ENCRYPT_KEY = 18,
  TUL_ERROR_AES_DECRYPT_KEY = 19,
  TUL_ERROR_READ_FILE = 20,
  TUL_ERROR_WRITE_FILE = 21,
  TUL_ERROR_SET_FILE_POINTER = 22,
  TUL_ERROR_CREATE_FILE_MAPPING = 23,
  TUL_ERROR_MAP_VIEW_OF_FILE = 24,
  TUL_ERROR_COPY_FILE = 25,
  TUL_ERROR_EMPTY_FILE = 26,
  TUL_ERROR_FILE_TAG_NON_EXIST = 27,
  TUL_ERROR_FILE_TAMPERED = 28,
};

// Library blocks.
TUL_API void* TUL_Alloc(int size);
TUL_API void TUL_Free(void* block);

namespace tul {
// Ownership of a library block in C++ code: tul::Block<char> text(TUL_UNICODE_To_UTF8(path)).
struct BlockFree {
  void operator()(void* block) const { TUL_Free(block); }
};
template <typename T>
using Block = std::unique_ptr<T, BlockFree>;
}  // namespace tul

TUL_API const char16_t* TUL_GetErrorStr(int code);

// Text conversions: a new terminated library block, or NULL.
TUL_API char16_t* TUL_UTF8_To_UNICODE(const char* text);
TUL_API char* TUL_UNICODE_To_UTF8(const char16_t* text);
TUL_API char* TUL_UNICODE_To_ANSI(const char16_t* text);
TUL_API char16_t* TUL_ANSI_To_UNICODE(const char* text);
TUL_API char* TUL_UTF8_To_ANSI(const char* text);
TUL_API char* TUL_ANSI_To_UTF8(const char* text);

// Bounded copies: count is the size of dst in characters, terminator included.
TUL_API void TUL_WCSCOPY(char16_t* dst, int count, const char16_t* src);
TUL_API void TUL_STRCOPY(char* dst, int count, const char* src);
TUL_API void TUL_WCSCAT(char16_t* dst, int count, const char16_t* src);
TUL_API void TUL_STRCAT(char* dst, int count, const char* src);

// System queries.
TUL_API int TUL_GetCPUType();                 // 2 Intel, 1 AMD, 0 other
TUL_API int TUL_GetWINType();                 // always the newest class (7) here
TUL_API int TUL_GenerateGUID(char16_t* buf);  // buf holds at least 48 characters

// Ciphers and encodings.
TUL_API int TUL_EncAES(const uint8_t* key, int len, const uint8_t* data, int* outLen, uint8_t** out);
TUL_API int TUL_DecAES(const uint8_t* key, int len, const uint8_t* data, int* outLen, uint8_t** out);
TUL_API int TUL_EncRSA(const char* publicKeyPem, int len, const uint8_t* data, int* outLen, uint8_t** out);
TUL_API int TUL_DecRSA(const char* privateKeyPem, int len, const uint8_t* data, int* outLen, uint8_t** out);
TUL_API int TUL_EncBase64(const void* data, int len, char** out, int* outLen);
TUL_API int TUL_DecBase64(const char* text, int len, uint8_t** out, int* outLen);
TUL_API int TUL_MD5(const void* data, int len, char* buf);  // buf holds at least 33 bytes

// Log files. "%s" in a format takes a char16_t text, "%hs" a narrow one.
struct CLog;
TUL_API CLog* TUL_Log_Create(const char16_t* path);
TUL_API CLog* TUL_Log_CreateEx(const char16_t* path, bool overwrite);
TUL_API int TUL_Log_Print(CLog* log, const char16_t* format, ...);
TUL_API int TUL_Log_Delete(CLog* log);

// Background upload of one file as a multipart form POST.
struct TUL_HTTP;
typedef void (*TUL_HTTP_CALLBACK)(TUL_HTTP* handle, int code, const char16_t* text, void* user);
TUL_API TUL_HTTP* TUL_Http_Create(const char16_t* localFile, const char16_t* url, const char16_t* proxy,
                                  const char16_t* fieldName, const char16_t* fileName, TUL_HTTP_CALLBACK callback,
                                  void* user);
TUL_API int TUL_Http_Delete(TUL_HTTP* handle);

// Integrity trailer: "TAVO" and the content's digest text appended to a data file.
TUL_API int TUL_IsTamper(const char16_t* path);
TUL_API int TUL_AppendTamperTag(const char16_t* path);
TUL_API int TUL_ClearTamperTag(const char16_t* path);
