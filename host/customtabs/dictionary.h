// The host's dictionary service (CLSID_DictionaryService) over fo_Slownik and
// its entries (fo_SlownikPozycja): OpenDictionary refuses a dictionary the
// table does not hold (E_INVALIDARG); GetEntryClass gives the entry class
// below with the dictionary id as the creation value. An entry is a small
// business object with its own window (the name); DictionaryRules can make
// its permission check (CanEdit, S_FALSE) or its New (E_ACCESSDENIED) fail.
// Calls of the service are recorded in DictionaryRules::calls.
#pragma once

#include <string>
#include <vector>

#include "host/itf/customtabs.h"

namespace host::customtabs {

inline constexpr CLSID CLSID_DictionaryEntry = make_guid("{C6B1E2D4-7A93-4F0E-8D25-1B6C9E3A7F40}");

struct DictionaryRules {
  bool refuse_permission = false;
  bool fail_new = false;
  std::vector<std::wstring> calls;  // "open 5", "class 5"
};
// The rules of this process's service and entries.
DictionaryRules& dictionary_rules();

// Registers the service and the entry class: the cookies.
std::vector<DWORD> register_dictionary_service();

}  // namespace host::customtabs
