// Error descriptions and the mapping of data-layer failures to the system's
// own codes.
#pragma once

#include <span>
#include <string>

#include "platform/com/error.h"
#include "platform/com/types.h"
#include "varimo/messages.h"

// The description of an HRESULT: the error information that the object left
// for the interface (the object answers ISupportErrorInfo with S_OK for iid;
// the thread's error information is then taken, as GetErrorInfo does), else
// the thread's error information that was set for this very code (without an
// object, or from an object that does not say: a host component), else the
// text of the code in the shared message table (message_text). Information
// set for another code is left alone: it belongs to another failure. A
// success code has an empty description.
class PAVENTO_API CGetErrorInfo {
 public:
  explicit CGetErrorInfo(HRESULT hr, IUnknown* object = nullptr, REFIID iid = IID_NULL);

  HRESULT GetHResult() const { return hr_; }
  const std::wstring& Description() const { return description_; }
  const std::wstring& GetDescription() const { return description_; }
  // Whether the description came from the object's error information.
  bool FromErrorInfo() const { return from_error_info_; }
  operator const wchar_t*() const { return description_.c_str(); }

 private:
  HRESULT hr_;
  std::wstring description_;
  bool from_error_info_ = false;
};

namespace varimo {

// One row of the mapping: a failure code of the data layer (platform/db/errors.h)
// and the system's code it is reported as; the text is the system code's text
// in the message table.
struct DataErrorMapping {
  HRESULT data_code;
  HRESULT system_code;
};

PAVENTO_API std::span<const DataErrorMapping> data_error_table();

// The system's code for a data-layer failure; any other code unchanged.
PAVENTO_API HRESULT system_code_for(HRESULT hr);

// Maps a data-layer failure before it is reported: returns the system's code
// and sets the thread's error information (for iid) to that code's text, with
// the data layer's own description on the next line when the thread's error
// information held one. Any other code is returned unchanged and its error
// information is left as it is.
PAVENTO_API HRESULT map_data_error(HRESULT hr, REFIID iid = IID_NULL);

// The same for a com_error caught from the data layer: the system's code and
// the code's text, followed by the data layer's description on the next line.
PAVENTO_API com::com_error map_data_error(const com::com_error& error);

}  // namespace varimo
