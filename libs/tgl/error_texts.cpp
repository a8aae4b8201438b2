// The texts TGL_GetErrorStr gives for the library's error codes.
#include <tgl/tgl.h>

#include <iterator>

namespace {

// Maps the library's error codes to fixed UTF-16 texts. TGL_GetErrorStr walks a constant table
// built at compile time, so a lookup allocates nothing and changes no state.
struct ErrorText {
  int code;
  const char16_t* text;
};

constexpr ErrorText kErrorTexts[] = {
    {TGL_OK, u"no error"},
    {TGL_ERROR_INITIALIZED, u"TGL has been initialized"},
    {TGL_ERROR_INVALID_HANDLE, u"invalid handle"},
    {TGL_ERROR_CROSS_THREAD, u"reject cross-thread access"},
    {TGL_ERROR_INVALID_SIZE, u"width or height parameters are invalid"},
    {TGL_ERROR_INVALID_POS, u"pos is out of valid value range"},
    {TGL_ERROR_NULL_POINTER, u"null pointer"},
    {TGL_ERROR_TIMESTAMP_FORMAT, u"invalid time stamp format"},
    {TGL_ERROR_GL_VERSION, u"current OpenGL version is not support"},
    {TGL_ERROR_DEFAULT_FONT, u"Microsoft YaHei font not installed"},
    {TGL_ERROR_FONT_NOT_FOUND, u"font not installed"},
    {TGL_ERROR_OUT_OF_MEMORY, u"out of memory"},
    {TGL_ERROR_GLEW, u"failed to initialize GLEW"},
    {TGL_ERROR_WINDOW, u"failed to create a OpenGL window"},
    {TGL_ERROR_PIXEL_FORMAT_MATCH,
     u"appropriate pixel format supported by the device context failed to match the given pixel format "
     u"specification"},
    {TGL_ERROR_PIXEL_FORMAT_SET,
     u"failed to setting pixel format of the specified device context to the format specified by the "
     u"iPixelFormat index"},
    {TGL_ERROR_CONTEXT_CREATE, u"failed to create a new OpenGL rendering context"},
    {TGL_ERROR_CONTEXT_CURRENT,
     u"failed to make a specified OpenGL rendering context the calling thread's current rendering context"},
    {TGL_ERROR_FREETYPE, u"initialize a new FreeType library object failure"},
    {TGL_ERROR_FONT_OPEN, u"failed to open a font by pathname"},
    {TGL_ERROR_GDIPLUS, u"initialize Windows GDI+ failure"},
};
// Stops the build when a row is added or dropped without changing this count too.
static_assert(std::size(kErrorTexts) == 21);

}  // namespace

// Compares codes row by row, so the order of the table does not matter and codes need not be
// consecutive. The text is a string literal that stays owned by the library; the caller must not
// free it.
extern "C" const char16_t* TGL_GetErrorStr(int code) {
  for (const ErrorText& row : kErrorTexts) {
    if (row.code == code) return row.text;
  }
  // A code without a row gives null, which callers must handle before using the text.
  return nullptr;
}
