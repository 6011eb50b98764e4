// IEnumVARIANT over a list of values.
#pragma once

#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/variant.h"

namespace com {

// An enumerator over copies of items. Clones share the items and start where
// the original stands.
PAVENTO_API ComPtr<IEnumVARIANT> make_enum_variant(std::vector<Variant> items);

}  // namespace com
