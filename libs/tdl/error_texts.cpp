// The error texts of TDL_GetErrorStr.
#include <tdl/tdl.h>

namespace {

// Maps the library's numeric error codes to fixed UTF-16 texts for the host. The exported function
// searches a constant table of code and text pairs and hands back the stored pointer. Nothing is
// allocated or changed, so calls from several threads do not disturb each other.
struct ErrorText {
  int code;
  const char16_t* text;
};

// The misspellings are the texts hosts already show and log; they stay as they are.
constexpr ErrorText kErrorTexts[] = {
    {0, u"no error"},
    {2, u"invalid handle"},
    {3, u"invalid data length"},
    {4, u"null pointer"},
    {5, u"no devices were detected"},
    {6, u"invalid stream format"},
    {7, u"failed to create an instance of the specified object class"},
    {8, u"failed to specifie a filter graph for the capture graph builder to use"},
    {9, u"failed to retrieve pointers to the supported interfaces on an object"},
    {10, u"failed to add a filter to the graph and names it by using the pName parameter"},
    {11, u"failed to switch the entire filter graph into a running state"},
    {12, u"failed to pause all the filters in the filter graph"},
    {13, u"failed to switch all filters in the filter graph to a stopped state"},
    {14, u"failed to set a property or retrieves property information"},
    {15, u"failed to create an enumerator for a specified device category"},
    {16, u"failed to retrieve the pin with the specified identifier"},
    {17, u"failed to get the filter pin"},
    {18, u"failed to connect the two pins, using intermediates if necessary"},
    {19, u"failed to specifie a callback method to call on incoming samples"},
    {20, u"failed to search the graph for a specified interface, starting from a specified filter"},
    {21, u"failed to retrieve the current or preferred output format"},
    {22, u"failed to set the output format on the pin"},
    {23, u"failed to set the reference clock"},
    {24, u"failed to set the pin of the application's preferred allocator properties"},
    {25, u"unknown device model"},
    {26, u"invalid support device list"},
    {27, u"failed to get device exposure range"},
    {28, u"set device exposure failed"},
    {29, u"get device exposure failed"},
    {30, u"retrieves a list of property pages failed"},
    {31, u"invokes a new property frame failed"},
};

}  // namespace

TDL_API const char16_t* TDL_GetErrorStr(int code) {
  // A search by code and not an index, because the table has a gap: the text for code 2 stands at
  // position 1. The returned literal lasts as long as the library is loaded, and the caller must
  // not free it.
  for (const ErrorText& entry : kErrorTexts)
    if (entry.code == code) return entry.text;
  // Code 1 has no row and ends here, as do negative codes and those above 31, so the host must be
  // ready for a null text.
  return nullptr;
}
