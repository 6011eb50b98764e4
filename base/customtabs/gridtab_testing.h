// For tests of script-added grid tabs: the named filters as a script hands
// them over, a one-dimensional array of records of two texts (name, value).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/com/record.h"

namespace gridtab::testing {

struct NamedFilterRecord {
  BSTR name;
  BSTR value;
};

inline IRecordInfo* NamedFilterInfo() {
  static constexpr GUID lib = make_guid("{3E0C7A51-9B24-4D6F-A1C8-52F7D0B9E611}");
  static constexpr GUID type = make_guid("{3E0C7A52-9B24-4D6F-A1C8-52F7D0B9E611}");
  static const com::RecordField fields[] = {{L"Nazwa", VT_BSTR, offsetof(NamedFilterRecord, name)},
                                            {L"Wartosc", VT_BSTR, offsetof(NamedFilterRecord, value)}};
  static IRecordInfo* info = [] {
    EXPECT_EQ(com::register_record_type({lib, 1, 0, type, L"NamedFilter", sizeof(NamedFilterRecord), fields}), S_OK);
    IRecordInfo* i = nullptr;
    EXPECT_EQ(GetRecordInfoFromGuids(lib, 1, 0, 0, type, &i), S_OK);
    return i;
  }();
  return info;
}

// The array (the caller destroys it).
inline SAFEARRAY* NamedFilters(const std::vector<std::pair<std::wstring, std::wstring>>& filters) {
  SAFEARRAY* sa = SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(filters.size()), NamedFilterInfo());
  LONG i = 0;
  for (const auto& [name, value] : filters) {
    NamedFilterRecord r{SysAllocString(name.c_str()), SysAllocString(value.c_str())};
    EXPECT_EQ(SafeArrayPutElement(sa, &i, &r), S_OK);
    NamedFilterInfo()->RecordClear(&r);
    ++i;
  }
  return sa;
}

}  // namespace gridtab::testing
