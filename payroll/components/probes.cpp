#include "payroll/components/probes.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>

#include "base/object/connection.h"
#include "host/itf/itf.h"
#include "payroll/lists/faces.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"
#include "platform/settings/registry.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace payroll {

using com::ComPtr;
using com::Variant;

namespace {

// The first row's values of a query.
HRESULT first_row(db::Connection* c, const std::wstring& sql, const std::vector<Variant>& params,
                  std::vector<Variant>& values) {
  if (!c) return com::set_error_info(E_POINTER, L"Brak połączenia z bazą danych.");
  ComPtr<db::Recordset> rs;
  HRESULT hr = OpenRS(c, rs.put(), sql, params);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    if (!rs || rs->RecordCount() == 0) com::throw_error(db::ADO_E_BOFEOF, L"Zapytanie nie dało żadnego wiersza.");
    rs->MoveFirst();
    values.clear();
    for (LONG i = 0; i < rs->Fields()->Count(); ++i) values.push_back(rs->Fields()->Item(i)->Value());
    return S_OK;
  });
}

HRESULT one_long(db::Connection* c, const std::wstring& sql, const std::vector<Variant>& params, LONG* out) {
  if (!out) return E_POINTER;
  std::vector<Variant> v;
  HRESULT hr = first_row(c, sql, params, v);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    *out = v[0].to_long();
    return S_OK;
  });
}

HRESULT exists(db::Connection* c, const std::wstring& sql, const std::vector<Variant>& params, bool* out) {
  if (!out) return E_POINTER;
  LONG v = 0;
  HRESULT hr = one_long(c, sql, params, &v);
  if (SUCCEEDED(hr)) *out = v == 1;
  return hr;
}

Variant id(LONG v) { return Variant(int32_t{v}); }

HRESULT statuses(IUnknown* host, LONG listId, std::vector<LONG>& out) {
  if (!host) return E_POINTER;
  std::vector<Variant> v;
  HRESULT hr = first_row(pavento::FactoryConnection(host).get(),
                 L"SELECT lp_StatusKsiegowyLP, lp_StatusKsiegowySkladki, lp_StatusKsiegowyZaliczki FROM plb_ListaPlac "
                 L"WHERE lp_Id = ?",
                 {id(listId)}, v);
  if (FAILED(hr)) return hr;
  out.clear();
  for (const Variant& x : v) out.push_back(x.is_empty_or_null() ? 0 : x.to_long());
  return S_OK;
}

// An integer id of a VARIANT: S_OK, S_FALSE for NULL, E_FAIL for any other value.
HRESULT attribute_id(const VARIANT& v, LONG* out) {
  if (v.vt == VT_NULL) return S_FALSE;
  if (v.vt != VT_I4) return com::set_error_info(E_FAIL, L"Identyfikator atrybutu nie jest liczbą całkowitą.");
  *out = v.lVal;
  return S_OK;
}

std::wstring id_list(const std::vector<LONG>& ids) {
  std::wstring s = L"(-98765";
  for (LONG v : ids) s += L"," + std::to_wstring(v);
  return s + L")";
}

HRESULT walk_ids(db::Recordset* rs, const wchar_t* idColumn, const wchar_t* filterColumn, const VARIANT* filterValue,
                 bool distinct, std::vector<LONG>& ids) {
  if (!rs || !idColumn) return E_POINTER;
  HR_TRY
    // A deleted current row has no bookmark: the keeper would keep nothing.
    const bool deletedCurrent = rs->State() == db::adStateOpen && !rs->BOF() && !rs->EndOfFile() &&
                                rs->Status() == db::adRecDeleted;
    std::optional<CBroRsPosKeeper> keep;
    if (!deletedCurrent) keep.emplace(rs, 0);
    if (rs->RecordCount() == 0) return S_OK;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      if (filterColumn && filterValue && !(rs->Fields()->Item(filterColumn)->Value() == Variant(*filterValue))) continue;
      const LONG v = rs->Fields()->Item(idColumn)->Value().to_long();
      if (distinct && LongArrayContains(ids, v)) continue;
      ids.push_back(v);
    }
    return S_OK;
  HR_CATCH
}

std::function<bool(IUnknown*, std::wstring&)>& description_editor() {
  static std::function<bool(IUnknown*, std::wstring&)> e;
  return e;
}

}  // namespace

HRESULT IsPayrollListApproved(IUnknown* host, LONG listId, bool* approved) {
  if (!approved) return E_POINTER;
  if (!host) return E_POINTER;
  std::vector<Variant> v;
  HRESULT hr = first_row(pavento::FactoryConnection(host).get(), L"SELECT lp_Zatwierdzona FROM plb_ListaPlac WHERE lp_Id = ?", {id(listId)}, v);
  if (FAILED(hr)) return hr;
  *approved = !v[0].is_empty_or_null() && v[0].to_bool();
  return S_OK;
}

HRESULT GetPayrollListAccountingStatuses(IUnknown* host, LONG listId, bool* booked) {
  if (!booked) return E_POINTER;
  std::vector<LONG> s;
  HRESULT hr = statuses(host, listId, s);
  if (SUCCEEDED(hr)) *booked = std::all_of(s.begin(), s.end(), [](LONG x) { return x == 3; });
  return hr;
}

HRESULT ReadPayrollListAccountingStatuses(IUnknown* host, LONG listId, bool* handedOver) {
  if (!handedOver) return E_POINTER;
  std::vector<LONG> s;
  HRESULT hr = statuses(host, listId, s);
  if (SUCCEEDED(hr))
    *handedOver = std::any_of(s.begin(), s.end(), [](LONG x) { return x == 1 || x == 2 || x == 4; });
  return hr;
}

HRESULT FindPayoutOfSetInMonth(db::Connection* c, LONG year, LONG month, LONG paySetId) {
  if (!c) return E_POINTER;
  ComPtr<db::Recordset> rs;
  HRESULT hr = OpenRS(c, rs.put(),
                      L"SELECT wyp_Id FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac = lp_Id AND "
                      L"Year(lp_Miesiac) = ? AND Month(lp_Miesiac) = ? WHERE wyp_IdZestawu = ?",
                      {id(year), id(month), id(paySetId)});
  if (FAILED(hr)) return hr;
  return rs && rs->RecordCount() > 0 ? S_OK : S_FALSE;
}

HRESULT CountPayoutsOfList(db::Connection* c, LONG listId, LONG* count) {
  return one_long(c, L"SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_IdListyPlac = ?", {id(listId)}, count);
}

HRESULT GetListIdOfPayout(db::Connection* c, LONG payoutId, LONG* listId) {
  return one_long(c, L"SELECT wyp_IdListyPlac FROM plb_Wyplata WHERE wyp_Id = ?", {id(payoutId)}, listId);
}

HRESULT FindPayComponentOfType(db::Connection* c, LONG type, LONG* componentId, std::wstring* name) {
  if (!componentId) return E_POINTER;
  std::vector<Variant> v;
  HRESULT hr = first_row(c, L"SELECT sp_Id, sp_Nazwa FROM plb_Skladnik WHERE sp_Typ = ? ORDER BY sp_Id", {id(type)}, v);
  if (FAILED(hr)) return hr;
  *componentId = v[0].to_long();
  if (name) *name = v[1].is_empty_or_null() ? std::wstring() : v[1].to_wstring();
  return S_OK;
}

HRESULT AnyScriptDefinitionExists(db::Connection* c, bool* out) {
  return exists(c, L"SELECT CASE WHEN EXISTS( SELECT * FROM plb_SkladnikDefinicja WHERE spd_Typ = 2 ) THEN 1 ELSE 0 END",
                {}, out);
}

HRESULT FindEcpPayoutOfContractInMonth(db::Connection* c, LONG contractId, DATE month) {
  if (!c) return E_POINTER;
  const DATE first = GetDateOnly(GDO_MONTH_FIRST, month), next = GetDateOnly(GDO_MONTH_LAST, month) + 1;
  // Asked when a payout is made and when it is checked: read once while the tables stand.
  struct Failed {
    HRESULT hr;
  };
  static db::StampedCache<std::tuple<LONG, DATE, DATE>, bool> kept({L"plb_Wyplata", L"plb_ListaPlac"}, 64);
  try {
    const bool settled = *kept.get(*c, {contractId, first, next}, [&] {
      ComPtr<db::Recordset> rs;
      HRESULT hr = OpenRS(c, rs.put(),
                          L"SELECT wyp_Id FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac = lp_Id WHERE "
                          L"wyp_RozliczaECP = 1 AND wyp_IdUmowy = ? AND lp_Miesiac >= ? AND lp_Miesiac < ?",
                          {id(contractId), Variant::from_date(first), Variant::from_date(next)});
      if (FAILED(hr)) throw Failed{hr};  // its error info stays set
      return rs && rs->RecordCount() > 0;
    });
    return settled ? PAY_E_ECPSETTLED : S_OK;
  } catch (const Failed& f) {
    return f.hr;
  }
}

HRESULT AnyPayoutExists(db::Connection* c, bool* out) {
  return exists(c, L"SELECT CASE WHEN EXISTS(SELECT * FROM plb_Wyplata) THEN 1 ELSE 0 END", {}, out);
}

HRESULT AnyPayoutOrBillExists(db::Connection* c, bool* out) {
  return exists(c,
                L"SELECT CASE WHEN EXISTS(SELECT * FROM plb_RachunekDoUmowyCP) OR EXISTS(SELECT * FROM plb_Wyplata) "
                L"THEN 1 ELSE 0 END",
                {}, out);
}

HRESULT ListHasPayoutsWithStatus(db::Connection* c, LONG listId, bool* out) {
  return exists(c,
                L"SELECT CASE WHEN EXISTS(SELECT * FROM plb_Wyplata WHERE wyp_Status > 0 AND wyp_IdListyPlac = ?) "
                L"THEN 1 ELSE 0 END",
                {id(listId)}, out);
}

HRESULT GetContributionTransferDay(db::Connection* c, LONG* dayCode) {
  if (!dayCode) return E_POINTER;
  std::vector<Variant> v;
  HRESULT hr = first_row(c, L"SELECT gp_DzienPrzekazaniaSkladek FROM plb_Parametr", {}, v);
  if (FAILED(hr)) return hr;
  *dayCode = v[0].is_empty_or_null() ? 110 : v[0].to_long();
  return S_OK;
}

HRESULT GetDayHourAttributeName(db::Connection* c, const VARIANT& attribute, std::wstring* name) {
  if (!name) return E_POINTER;
  LONG n = 0;
  HRESULT hr = attribute_id(attribute, &n);
  if (hr == S_FALSE) {
    name->clear();
    return S_OK;
  }
  if (FAILED(hr)) return hr;
  std::vector<Variant> v;
  hr = first_row(c, L"SELECT agd_Nazwa FROM sl_PavAtrybutGodzinDni WHERE agd_Id = ?", {id(n)}, v);
  if (FAILED(hr)) return hr;
  *name = v[0].is_empty_or_null() ? std::wstring() : v[0].to_wstring();
  return S_OK;
}

HRESULT GetDayHourAttributeFactor(db::Connection* c, const VARIANT& attribute, CY* factor) {
  if (!factor) return E_POINTER;
  LONG n = 0;
  HRESULT hr = attribute_id(attribute, &n);
  if (hr == S_FALSE) return S_OK;
  if (FAILED(hr)) return hr;
  std::vector<Variant> v;
  hr = first_row(c, L"SELECT agd_Wspolczynnik FROM sl_PavAtrybutGodzinDni WHERE agd_Id = ?", {id(n)}, v);
  if (FAILED(hr)) return hr == db::ADO_E_BOFEOF ? E_FAIL : hr;
  if (v[0].is_empty_or_null()) return com::set_error_info(E_FAIL, L"Atrybut nie ma współczynnika.");
  *factor = v[0].to_cy();
  return S_OK;
}

HRESULT CheckPayDateInAllowedPeriod(DATE month, DATE payDate, DATE* windowStart, DATE* windowEnd) {
  CBroOleDateTime m(month), pay(payDate);
  if (m.GetStatus() != CBroOleDateTime::valid || pay.GetStatus() != CBroOleDateTime::valid)
    return com::set_error_info(E_INVALIDARG, L"Nieprawidłowa data.");
  const DATE start = GetDateOnly(GDO_MONTH_FIRST, month);
  const DATE end = GetDateOnly(GDO_MONTH_LAST, month) + 1 + 9;  // the start of the tenth day of the next month
  if (windowStart) *windowStart = start;
  if (windowEnd) *windowEnd = end;
  return payDate < start || payDate > end ? PAY_E_PAYDATEWINDOW : S_OK;
}

DATE DateFromDayCode(DATE month, LONG code) { return code < 0 ? month : DayCodeDate(month, code); }

void EnsureIdListNotEmpty(std::wstring& list) {
  if (list.empty() || list == L"()") list = L"(-98765)";
}

HRESULT BuildIdListFromRecordset(db::Recordset* rs, std::wstring* list, const wchar_t* idColumn,
                                 const wchar_t* filterColumn, const VARIANT* filterValue) {
  if (!list) return E_POINTER;
  std::vector<LONG> ids;
  HRESULT hr = walk_ids(rs, idColumn, filterColumn, filterValue, false, ids);
  if (SUCCEEDED(hr)) *list = id_list(ids);
  return hr;
}

HRESULT CollectIdsFromRecordset(db::Recordset* rs, std::wstring* list, std::vector<LONG>* ids, const wchar_t* idColumn,
                                const wchar_t* filterColumn, const VARIANT* filterValue) {
  if (!list || !ids) return E_POINTER;
  std::vector<LONG> found;
  HRESULT hr = walk_ids(rs, idColumn, filterColumn, filterValue, true, found);
  if (FAILED(hr)) return hr;
  *ids = found;
  *list = id_list(found);
  return S_OK;
}

int IndexOfInLongArray(const std::vector<LONG>& values, LONG value) {
  auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

std::wstring FormatMinutesAsHours(LONG minutes) {
  const long long m = minutes < 0 ? -static_cast<long long>(minutes) : minutes;
  wchar_t buf[32];
  std::swprintf(buf, 32, L"%s%lld:%02lld", minutes < 0 ? "-" : "", m / 60, m % 60);
  std::wstring s = buf;
  return s;
}

LONG ReadPayoutRecalcModeOption() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Brontel\\Brontel Qv\\Pavento Qv", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return 1;
  const wchar_t* name = L"SposobPrzeliczaniaWyplat";
  DWORD value = 1;
  auto write_one = [&] {
    DWORD one = 1;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  };
  if (disposition == REG_CREATED_NEW_KEY) {
    write_one();
  } else {
    DWORD type = 0, size = sizeof value;
    LSTATUS r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (r != ERROR_SUCCESS || type != REG_DWORD) {
      value = 1;
      if (r == ERROR_MORE_DATA || r == ERROR_FILE_NOT_FOUND || (r == ERROR_SUCCESS && type != REG_DWORD)) write_one();
    } else if (value != 1 && value != 2) {
      value = 1;
      write_one();
    }
  }
  RegCloseKey(key);
  return static_cast<LONG>(value);
}

HRESULT DeletePayrollListById(IUnknown* host, LONG listId, bool withPayouts) {
  if (!host) return E_POINTER;
  ComPtr<IPtxDataFactory> factory;
  HRESULT hr = host->QueryInterface(IID_IPtxDataFactory, factory.put_void());
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    ComPtr<IPtxItem> item;
    HRESULT r = CoCreateInstance(lists::CLSID_CoListaPlacPQV, nullptr, CLSCTX_ALL, iid_of<IPtxItem>(), item.put_void());
    if (FAILED(r)) return r;
    if (!item) return E_NOINTERFACE;
    r = item->Load(factory.get(), id(listId));
    if (FAILED(r)) return r;
    ComPtr<IListaPlacPQV> list = item.query<IListaPlacPQV>();
    if (!list) return E_NOINTERFACE;
    r = list->put_UsuwajZWyplatami(withPayouts ? VARIANT_TRUE : VARIANT_FALSE);
    if (FAILED(r)) return r;
    return item->Delete(factory.get(), id(listId));
  });
}

void SetPayoutDescriptionEditor(std::function<bool(IUnknown* owner, std::wstring& text)> editor) {
  description_editor() = std::move(editor);
}

int EditPayoutDescription(IUnknown* owner, std::wstring& text) {
  if (!description_editor()) return 0;
  std::wstring edited = text;
  if (!description_editor()(owner, edited)) return 0;
  text = edited;
  return 1;
}

}  // namespace payroll
