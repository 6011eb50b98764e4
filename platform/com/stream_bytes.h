// Bytes in and out of a memory stream.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/api.h"
#include "platform/com/ptr.h"

namespace com {

// A memory stream holding the bytes, at its start. Failures are raised.
PAVENTO_API ComPtr<IStream> stream_of_bytes(std::string_view bytes);
// The stream's whole content, read from its start; the stream is left after
// what was read. Failures are raised.
PAVENTO_API std::string stream_bytes(IStream* stream);

}  // namespace com
