// The host's dictionary window ({26DE5043-...}, IErpAppCmd): the modules'
// parameter menus run it with a dictionary's number. It records the number
// and shows that dictionary's rows (their names, in name order) in a list
// box of a window of its own, whose "Dodaj", "Popraw" and "Usuń" add, change
// and delete entries through their objects and windows where the entries
// have a class (every dictionary but 1029), over the running instance's database
// (CRtInstance): 1003 the categories, 1029 the pay-component templates,
// 1036 the civil-law contract texts, 1037 the employment contract texts,
// 1038 the bill texts, 1051 the document texts, 1053 the numbering formats,
// 1094 the SMS categories. Another number is recorded too and answered
// E_INVALIDARG ("Nieznany słownik nr N."); without a running instance
// E_POINTER. When a name was set (set_new_category_name), opening 1003 also
// adds that category through its entry object, as a user adding one there.
// The dictionary object ({6C94E2B0-...}, IPtxItem and IPtxItemView) opens
// the same window: Load takes the number, OpenView shows it over the owner
// (E_UNEXPECTED before a Load); its openings are recorded alike.
#pragma once

#include <string>
#include <vector>

#include "host/itf/dictionaries.h"
#include "host/itf/service.h"

namespace host::dictionaries {

inline constexpr CLSID CLSID_HostDictionaryWindowStandIn = ::CLSID_HostDictionaryWindow;
inline constexpr UINT kDictionaryRows = 2001, kDictionaryAdd = 2002, kDictionaryEdit = 2003, kDictionaryDelete = 2004;
inline constexpr LONG kCategoryDictionary = 1003;
inline constexpr LONG kBillTextDictionary = 1038;

struct DictionaryOpening {
  LONG number;
  std::wstring caption;             // empty for an unknown number
  std::vector<std::wstring> rows;   // what the list showed
};
const std::vector<DictionaryOpening>& dictionary_openings();
void clear_dictionary_openings();

// Each opening's number and the class of the dictionary's entries (null
// where the host has none here, or for an unknown number).
struct OpenedDictionary {
  LONG number;
  CLSID dictionary;
};
std::vector<OpenedDictionary> opened_dictionaries();
void clear_opened_dictionaries();
// The name of the category the next openings of 1003 add; empty: none.
// Clearing the openings clears it too.
void set_new_category_name(std::wstring name);

// The caption of a known dictionary; empty for another number.
std::wstring dictionary_caption(LONG number);

// The window of dictionary number over the owner window (IOleWindow), as
// the window class's Run shows it.
HRESULT OpenDictionaryWindow(LONG number, IUnknown* window);

// The window in the program's class table: the cookie. register_dictionaries
// (dictionaries.h) registers it with the dictionaries.
DWORD register_dictionary_window();
DWORD register_dictionary_object();

}  // namespace host::dictionaries
