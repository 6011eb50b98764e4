/*
 * Holds the logic behind one employee's cost card: filling it in, checking it and duplicating it.
 * Values arrive through the new-card dialog, the property setters or direct field writes, and
 * Validate is where they are all held to the same rules, whatever way they came in. Validate also
 * rewrites data, bringing the month to its first day and none markers to NULL. Powiel makes its
 * own checks, then builds a second card object through COM, fills it and lets that object validate
 * and save itself. The month arithmetic and the duplicate lookup are shared by both paths.
 */
#include "payroll/costcards/card.h"

#include "base/object/rights.h"
#include "payroll/costcards/copymonth.h"
#include "payroll/costcards/window.h"
#include "platform/com/api.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace payroll::costcards {

using com::ComPtr;
using com::Variant;

namespace {

// The number opening each entry is its data set number, so GetRecordset(1) and AddChildRow(1) mean
// the positions. Children name the column that points back to the card. The settings table is
// narrowed by a condition as well, so only rows of that object type belong to a card. A new entry
// also needs the count passed in the constructor raised.
const PTX_TABLE_DESCRIPTOR kSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"KartaKosztowWynagrodzen", L"kw__Karta", L"kkw_Id", nullptr, L"*", nullptr, 0, 0},
    {1, PTX_DATASET_CHILD, 0, L"Pozycja", L"kw_Pozycja", L"kkwp_Id", L"kkwp_IdKarty", L"*", nullptr, 1, 1},
    {2, PTX_DATASET_CHILD, 0, L"Attr", L"qv_Atrybut", L"qva_Id", L"qva_IdObiektu", L"*", L"qva_idObiektuQv = -87", 1,
     1},
};

// The position columns Powiel copies, in the order it copies them.
const wchar_t* const kPositionColumns[] = {L"kkwp_Opis",  L"kkwp_MPK",   L"kkwp_Zlecenie", L"kkwp_Wsp1",
                                           L"kkwp_Wsp2",  L"kkwp_Wsp3",  L"kkwp_Wsp4",     L"kkwp_Wsp5",
                                           L"kkwp_Wsp6",  L"kkwp_Wsp7",  L"kkwp_Wsp8",     L"kkwp_Wsp9",
                                           L"kkwp_Wsp10"};

// An id of no employee gives an empty recordset, and a null recordset counts as not found too.
bool EmployeeExists(db::Connection& c, LONG id) {
  auto rs = c.Execute(L"SELECT 1 FROM pr_Pracownik WHERE pr_Id = ?", {Variant(int32_t{id})});
  return rs && !rs->EndOfFile();
}

// The rows of a recordset from the first, its current row kept.
template <class F>
void ForEachRow(db::Recordset& rs, F&& f) {
  // An empty recordset has no current row to bookmark, so it is left alone and f is not called.
  if (rs.RecordCount() == 0) return;
  Variant mark = rs.Bookmark();
  try {
    // The callback returns false to end the walk early and true to go on.
    for (rs.MoveFirst(); !rs.EndOfFile(); rs.MoveNext())
      if (!f()) break;
  } catch (...) {
    // The caller's current row is put back even when the callback throws, then the exception
    // travels on.
    rs.Bookmark(mark);
    throw;
  }
  rs.Bookmark(mark);
}

}  // namespace

// Takes the lower bound of the month and drops the upper one: 17 May 2024 09:00 gives 1 May 2024
// 00:00. On false, *first is not written.
bool FirstOfMonth(DATE date, DATE* first) {
  DATE next = 0;
  return MonthBounds(date, first, &next);
}

bool CardExists(db::Connection& connection, LONG employee, DATE month, LONG excluded) {
  DATE first = 0, next = 0;
  // An invalid date reads as "no card", not as an error, so Validate and Powiel reject bad dates
  // with FirstOfMonth before they ask.
  if (!MonthBounds(month, &first, &next)) return false;
  // The range is half open. For 15 March 2024 it runs from 1 March up to but not including 1
  // April, so a card stored with some other day or hour of March is still found.
  auto rs = connection.Execute(
      L"SELECT 1 FROM kw__Karta WHERE (kkw_IdPracownika = ?) AND (kkw_Miesiac >= ?) AND (kkw_Miesiac < ?) AND "
      L"(kkw_Id <> ?)",
      {Variant(int32_t{employee}), Variant::from_date(first), Variant::from_date(next), Variant(int32_t{excluded})});
  return rs && !rs->EndOfFile();
}

CCoKartaKosztowWynagrodzen::CCoKartaKosztowWynagrodzen() {
  SetTableDescriptors(kSets, 3);
  SetObjectType(kCardObjectType);
  SetObjectTypeValue(kCardTypeNumber);
  SetFlagSupport(true, kCardFlagGroup);
  SetOperationRightIds(4181, 4182, 4183, 4184, 0);
}

HRESULT CCoKartaKosztowWynagrodzen::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoKartaKosztowWynagrodzen;
  return S_OK;
}

HRESULT CCoKartaKosztowWynagrodzen::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<IKartaKosztowWynagrodzen>()) {
    *ppv = static_cast<IKartaKosztowWynagrodzen*>(this);
    // The caller receives a counted reference, as COM requires of QueryInterface.
    AddRef();
    return S_OK;
  }
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

LONG CCoKartaKosztowWynagrodzen::ShowDialog(HWND parent) {
  CKartaKosztowWynagrodzenDlg dlg(*this, ::ui::CWnd::FromHandle(parent));
  return static_cast<LONG>(dlg.DoModal());
}

HRESULT CCoKartaKosztowWynagrodzen::InitNew(const VARIANT& creation) {
  // Powiel passes an integer 0 as the creation value, which is not VT_NULL, so no dialog opens
  // during a copy.
  if (creation.vt != VT_NULL) return S_OK;
  return com::guard([&]() -> HRESULT {
    CKartaKosztowWynagrodzenParamDlg dlg(*this, nullptr);
    // Cancelling is reported by a success code, and no field has been written by then.
    if (dlg.DoModal() != IDOK) return S_FALSE;
    const std::optional<DATE> chosen = com::first_of_month(dlg.Year(), dlg.Month());
    if (!chosen) return com::set_error_info(E_INVALIDARG, kBadMonthText);
    const DATE month = *chosen;
    HRESULT hr = PutFieldLong(L"kkw_IdPracownika", dlg.EmployeeId());
    if (SUCCEEDED(hr)) hr = PutFieldVariant(L"kkw_Miesiac", Variant::from_date(month));
    // Success codes are folded into S_OK, which keeps S_FALSE for the cancelled dialog alone.
    return FAILED(hr) ? hr : S_OK;
  });
}

// A bad employee or month ends the check at once, because the duplicate lookup needs both. The
// duplicate and position checks do not stop each other, so one call can report both errors.
HRESULT CCoKartaKosztowWynagrodzen::Validate() {
  ComPtr<db::Connection> c = GetDataConnection();
  if (!c) com::throw_error(E_UNEXPECTED, L"Karta nie ma połączenia z bazą danych.");
  Variant employee;
  com::throw_if_failed(GetFieldVariant(L"kkw_IdPracownika", &employee));
  // The type is tested first because lVal means something only for VT_I4; a NULL employee
  // therefore fails without a query.
  if (employee.vt != VT_I4 || !EmployeeExists(*c, employee.lVal)) {
    AddError(kCardDialog, kEmployeeCtrl, kNoEmployeeText, E_FAIL);
    return Errors().Result();
  }
  Variant month;
  com::throw_if_failed(GetFieldVariant(L"kkw_Miesiac", &month));
  DATE first = 0;
  if (month.vt != VT_DATE || !FirstOfMonth(month.date, &first)) {
    AddError(kCardDialog, kMonthCtrl, kBadMonthText, E_FAIL);
    return Errors().Result();
  }
  // A month written past put_Miesiac still becomes its first day.
  if (first != month.date) com::throw_if_failed(PutFieldVariant(L"kkw_Miesiac", Variant::from_date(first)));
  // A stored card excludes its own id, otherwise saving it again in the same month would find
  // itself as the duplicate. A new card passes 0.
  if (CardExists(*c, employee.lVal, first, IsStored() ? GetObjectIdLong() : 0))
    AddError(kCardDialog, kEmployeeCtrl, kCardExistsText, E_FAIL);

  ComPtr<db::Recordset> positions = GetRecordset(1);
  // Stops at the first position with neither value, so several such positions give one error
  // entry.
  ForEachRow(*positions, [&] {
    bool any = false;
    // Both columns are visited even when the first is filled, so a marker in either is cleared. A
    // marker with order 9 becomes NULL and 9, and the position passes.
    for (const wchar_t* column : {L"kkwp_MPK", L"kkwp_Zlecenie"}) {
      db::Field* f = positions->Fields()->Item(column);
      Variant v = f->Value();
      if (IsNoneMarker(v)) {
        f->Value(Variant::null());
        v = Variant::null();
      }
      any = any || v.vt == VT_I4;
    }
    if (!any) {
      AddError(kCardDialog, kPositionsCtrl, kNoCostText, E_FAIL);
      return false;
    }
    return true;
  });
  return Errors().Result();
}

HRESULT CCoKartaKosztowWynagrodzen::SetPositionDescription(const VARIANT& description, const VARIANT& positionId) {
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs = GetRecordset(1);
    Variant wanted;
    // The id may come in another variant type and is converted to a long; one that cannot be
    // converted gives E_FAIL.
    if (FAILED(Variant(positionId).change_type(VT_I4, &wanted))) return E_FAIL;
    bool found = false;
    ForEachRow(*rs, [&] {
      Variant id = rs->Fields()->Item(L"kkwp_Id")->Value();
      if (id.vt != VT_I4 || id.lVal != wanted.lVal) return true;
      // Changes the open recordset only; nothing is saved here.
      rs->Fields()->Item(L"kkwp_Opis")->Value(Variant(description));
      found = true;
      return false;
    });
    return found ? S_OK : E_FAIL;
  }, iid_of<IKartaKosztowWynagrodzen>());
}

// The right, the source fields, the target month, the employee and the duplicate are checked
// before the new object is created, so a refusal at any of them leaves nothing behind. Positions
// are copied, settings are not.
HRESULT CCoKartaKosztowWynagrodzen::Powiel(LONG lIdNowegoPracownika, DATE dtNowyMiesiac) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = AskOperationRight(GetInstanceUnknown().get(), kOpCopyCard);
    if (FAILED(hr)) return hr;
    Variant employee, month;
    com::throw_if_failed(GetFieldVariant(L"kkw_IdPracownika", &employee));
    com::throw_if_failed(GetFieldVariant(L"kkw_Miesiac", &month));
    if (employee.vt != VT_I4 || month.vt != VT_DATE)
      return com::set_error_info(E_FAIL, L"Karta źródłowa nie ma pracownika lub miesiąca.");
    DATE target = 0;
    if (!FirstOfMonth(dtNowyMiesiac, &target)) return com::set_error_info(E_INVALIDARG, kBadMonthText);
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) com::throw_error(E_UNEXPECTED, L"Karta nie ma połączenia z bazą danych.");
    if (!EmployeeExists(*c, lIdNowegoPracownika)) return com::set_error_info(KKW_E_NOEMPLOYEE, kNoEmployeeText);
    // No card is excluded here, so copying a card onto its own employee and month is refused as
    // well.
    if (CardExists(*c, lIdNowegoPracownika, target)) return com::set_error_info(KKW_E_CARDEXISTS, kCardExistsText);

    ComPtr<IPtxItem> item;
    hr = ::CoCreateInstance(CLSID_CoKartaKosztowWynagrodzen, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void());
    if (FAILED(hr)) return hr;
    hr = item->New(GetProviderUnknown().get(), Variant(int32_t{0}));
    if (FAILED(hr)) return hr;
    auto card = item.query<IKartaKosztowWynagrodzen>();
    auto data = item.query<IPtxDataSet>();
    if (!card || !data) return E_NOINTERFACE;
    if (FAILED(hr = card->put_IdPracownika(lIdNowegoPracownika))) return hr;
    if (FAILED(hr = card->put_Miesiac(target))) return hr;

    ComPtr<db::Recordset> source = GetRecordset(1);
    ComPtr<IUnknown> unk;
    if (FAILED(hr = data->GetRecordset(1, unk.put()))) return hr;
    ComPtr<db::Recordset> copy = unk.query<db::Recordset>();
    if (!copy) return E_NOINTERFACE;
    // The column writes rely on AddChildRow leaving the new row current in copy. The position's id
    // and its card id are not among the copied columns, so the new row does not take over the
    // source's keys.
    ForEachRow(*source, [&] {
      com::throw_if_failed(data->AddChildRow(1));
      for (const wchar_t* column : kPositionColumns)
        copy->Fields()->Item(column)->Value(source->Fields()->Item(column)->Value());
      return true;
    });
    if (FAILED(hr = item->Validate())) return hr;
    return item->Save();
  }, iid_of<IKartaKosztowWynagrodzen>());
}

HRESULT CCoKartaKosztowWynagrodzen::get_IdPracownika(LONG* plIdPracownika) {
  if (!plIdPracownika) return E_POINTER;
  *plIdPracownika = 0;
  return GetFieldLong(L"kkw_IdPracownika", plIdPracownika);
}

HRESULT CCoKartaKosztowWynagrodzen::put_IdPracownika(LONG lIdPracownika) {
  return PutFieldLong(L"kkw_IdPracownika", lIdPracownika);
}

// An unset month is a success with 0 in the output.
HRESULT CCoKartaKosztowWynagrodzen::get_Miesiac(DATE* pdtMiesiac) {
  if (!pdtMiesiac) return E_POINTER;
  *pdtMiesiac = 0;
  Variant v;
  HRESULT hr = GetFieldVariant(L"kkw_Miesiac", &v);
  if (FAILED(hr)) return hr;
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) return S_OK;
  Variant d;
  hr = v.change_type(VT_DATE, &d);
  if (FAILED(hr)) return hr;
  *pdtMiesiac = d.date;
  return S_OK;
}

// An invalid date is refused before the field is touched, so the earlier month stays.
HRESULT CCoKartaKosztowWynagrodzen::put_Miesiac(DATE dtMiesiac) {
  DATE first = 0;
  if (!FirstOfMonth(dtMiesiac, &first))
    return com::set_error_info(E_INVALIDARG, kBadMonthText, iid_of<IKartaKosztowWynagrodzen>());
  return PutFieldVariant(L"kkw_Miesiac", Variant::from_date(first));
}


}  // namespace payroll::costcards
