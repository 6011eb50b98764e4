/*
 * Reads a name from a source's record set and writes the name of its copy into another object.
 */
#include "payroll/lists/fields.h"

#include "platform/com/error.h"

namespace payroll::lists {

HRESULT PutCopyName(CComPtxObject& copy, IPtxDataSet* source, const wchar_t* column) {
  constexpr size_t kCopiedNameLength = 46;
  return com::guard([&] {
    com::ComPtr<IUnknown> unk;
    com::throw_if_failed(source->GetRecordset(0, unk.put()));
    auto rs = unk.query<db::Recordset>();
    if (!rs) com::throw_error(E_NOINTERFACE);
    const com::Variant name = rs->Fields()->Item(column)->Value();
    std::wstring text = name.is_empty_or_null() ? std::wstring() : name.to_wstring();
    // A name of 48 characters is cut to 46 and ends at 49 with the suffix; a NULL name gives just
    // "(1)".
    if (text.size() > kCopiedNameLength) text.resize(kCopiedNameLength);
    return copy.PutFieldString(column, (text + L"(1)").c_str());
  });
}

}  // namespace payroll::lists
