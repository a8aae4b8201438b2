// The texts TUL_GetErrorStr gives for the library's error codes.
#include <tul/tul.h>

#include <iterator>

namespace {

// Maps error codes to fixed English texts through a constant table that TUL_GetErrorStr searches
// by code.
struct ErrorText {
  int code;
  const char16_t* text;
};

// Rows are found by their code and not by their position, so their order is free. A code added to
// tul_error needs a row here too, or its lookup gives null.
constexpr ErrorText kErrorTexts[] = {
    {TUL_ERROR_NONE, u"no error"},
    {TUL_ERROR_INVALID_HANDLE, u"invalid handle"},
    {TUL_ERROR_NULL_POINTER, u"null pointer"},
    {TUL_ERROR_INVALID_DATA_LENGTH, u"invalid data length"},
    {TUL_ERROR_OUT_OF_MEMORY, u"out of memory"},
    {TUL_ERROR_UNICODE_TO_UTF8, u"convert UNICODE characters to UTF8 characters failure"},
    {TUL_ERROR_BASE64_CONTEXT, u"failed to create BASE64 codec context"},
    {TUL_ERROR_IO_BUFFER, u"failed to allocate IO buffer"},
    {TUL_ERROR_UPLOAD_THREAD, u"failed to create upload thread"},
    {TUL_ERROR_LOAD_LOCAL_FILE, u"failed to load local file"},
    {TUL_ERROR_FILE_SIZE, u"failed to get file size"},
    {TUL_ERROR_FORMPOST, u"failed to build multi-part formposts"},
    {TUL_ERROR_CURL_EASY, u"failed to start a libcurl easy session"},
    {TUL_ERROR_TRANSFER, u"failed to perform a file transfer"},
    {TUL_ERROR_RSA_READ_PUBLIC_KEY, u"failed to read RSA public key"},
    {TUL_ERROR_RSA_PUBLIC_ENCRYPT, u"RSA public key encryption failure"},
    {TUL_ERROR_RSA_READ_PRIVATE_KEY, u"failed to read RSA private key"},
    {TUL_ERROR_RSA_PRIVATE_DECRYPT, u"RSA private key decryption failure"},
    {TUL_ERROR_AES_ENCRYPT_KEY, u"failed to set AES encryption key"},
    {TUL_ERROR_AES_DECRYPT_KEY, u"failed to set AES decryption key"},
    {TUL_ERROR_READ_FILE, u"ReadFile failure"},
    {TUL_ERROR_WRITE_FILE, u"WriteFile failure"},
    {TUL_ERROR_SET_FILE_POINTER, u"SetFilePointerEx failure"},
    {TUL_ERROR_CREATE_FILE_MAPPING, u"CreateFileMapping failure"},
    {TUL_ERROR_MAP_VIEW_OF_FILE, u"MapViewOfFile failure"},
    {TUL_ERROR_COPY_FILE, u"CopyFile failure"},
    {TUL_ERROR_EMPTY_FILE, u"empty file"},
    {TUL_ERROR_FILE_TAG_NON_EXIST, u"file tag non-exist"},
    {TUL_ERROR_FILE_TAMPERED, u"file was tampered"},
};

}  // namespace

// The text returned is a constant in the library and not a library block, so callers must not pass
// it to TUL_Free. It stays valid as long as the library is loaded.
const char16_t* TUL_GetErrorStr(int code) {
  for (const ErrorText& row : kErrorTexts) {
    if (row.code == code) {
      return row.text;
    }
  }
  // An unknown code gives null rather than a general text, so callers have to test the result
  // before printing it.
  return nullptr;
}
