// The host's dictionary window ({26DE5043-...}) as the list services'
// parameter menus open it (IErpAppCmd, slot 3, with the dictionary's
// number). The stand-in records what it was opened with; the categories'
// dictionary (1003, the entries of {FD63F49B-...}) adds one category through
// its entry object and the running instance, named as set_new_category_name
// says; the bill texts' dictionary (1038, {0BE1F7FF-...}) only records. An
// unknown number is recorded with a null class and refused (E_INVALIDARG).
#pragma once

#include <string>
#include <vector>

#include "host/itf/dictionaries.h"

namespace host::dictionaries {

inline constexpr LONG kCategoryDictionary = 1003;
inline constexpr LONG kBillTextDictionary = 1038;

struct OpenedDictionary {
  LONG number;
  CLSID dictionary;  // the class of the dictionary's entries; null: unknown
};
std::vector<OpenedDictionary> opened_dictionaries();
void clear_opened_dictionaries();
// The name of the category the next opening of 1003 adds.
void set_new_category_name(std::wstring name);

// Registers the window's class ("Pavento.HostSlownik.1"); the cookie.
DWORD register_dictionary_window();

}  // namespace host::dictionaries
