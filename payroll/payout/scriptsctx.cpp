// The payout as the context of component scripts and block operands: other
// components' values, the script variables of the shared table, the
// jubilee base, grade rates, seniority and read-only free queries.
#include <cwctype>

#include "base/object/sqlhelpers.h"
#include "payroll/components/wyrazenie.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/datetime.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payout {

using com::ComPtr;
using com::Variant;
using payroll::components::kScriptVariables;

namespace {


std::wstring BstrText(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

struct AmountVariable {
  LONG id;
  const wchar_t* column;
};
constexpr AmountVariable kAmounts[] = {
    {1401, L"wyp_BruttoDuze"},        {1402, L"wyp_BruttoMale"},         {1403, L"wyp_KosztUzysk"},
    {1423, L"wyp_KosztUzyskMc"},      {1424, L"wyp_KosztUzysk50"},       {1404, L"wyp_PodstawaOpodatkowania"},
    {1405, L"wyp_Podatek"},           {1406, L"wyp_Odliczenia"},         {1407, L"wyp_UbezpZdrowotne"},
    {1408, L"wyp_ZaliczkaObliczona"}, {1409, L"wyp_ZaliczkaNaPodatek"},  {1410, L"wyp_Netto"},
    {1411, L"wyp_UbezpZdrowotne2"},   {1412, L"wyp_ZUSPrac"},            {1413, L"wyp_ZUSFirma"},
    {1414, L"wyp_ZusEmer1Prac"},      {1415, L"wyp_ZusEmer1Firma"},      {1416, L"wyp_ZusEmer2Prac"},
    {1417, L"wyp_ZusRentPrac"},       {1418, L"wyp_ZusRentFirma"},       {1419, L"wyp_ZusChorPrac"},
    {1420, L"wyp_ZusWypFirma"},       {1421, L"wyp_FP"},                 {1422, L"wyp_FGSP"},
};

struct SlotVariable {
  LONG id;
  LONG slot;
};
// Currency variables read from a generation slot as they stand.
constexpr SlotVariable kCySlots[] = {
    {1001, 75}, {1002, 80}, {1004, 79}, {1005, 76}, {1006, 77}, {1007, 78}, {1301, 22}, {1302, 23},
    {1303, 30}, {1304, 14}, {1305, 15}, {1306, 16}, {1307, 17}, {1308, 18}, {1309, 232},
};
// Hours from a slot of minutes.
constexpr SlotVariable kHourSlots[] = {
    {1107, 82},  {1109, 86},  {1108, 195}, {1215, 182}, {1216, 183}, {1217, 184},
    {1218, 88},  {1219, 198}, {1223, 243}, {1222, 242}, {1221, 239},
};
// Integer variables of a slot.
constexpr SlotVariable kIntSlots[] = {
    {1101, 190}, {1102, 191}, {1103, 83}, {1104, 194}, {1105, 192}, {1106, 193}, {1110, 87}, {2102, 10}, {2103, 11},
};

template <size_t N>
const SlotVariable* FindSlot(const SlotVariable (&table)[N], LONG id) {
  for (const SlotVariable& s : table)
    if (s.id == id) return &s;
  return nullptr;
}

}  // namespace

LONG FindScriptVariableByName(const wchar_t* name) {
  if (!name) return -1;
  for (size_t i = 0; i < kScriptVariables.size(); ++i)
    if (std::wcscmp(kScriptVariables[i].name, name) == 0) return static_cast<LONG>(i);
  return -1;
}

LONG FindScriptVariableById(LONG id) {
  for (size_t i = 0; i < kScriptVariables.size(); ++i)
    if (kScriptVariables[i].id == id) return static_cast<LONG>(i);
  return -1;
}

HRESULT CCoWyplataPQV::VariableFor(BSTR name, const void* out, LONG* id) {
  if (!out) return E_INVALIDARG;
  const std::wstring text = BstrText(name);
  const LONG row = FindScriptVariableByName(text.c_str());
  if (row < 0) return com::set_error_info(E_FAIL, L"Nie ma zmiennej \"" + text + L"\".");
  if (kScriptVariables[row].b && pass_ == kPassMemberTaxable) return E_INVALIDARG;
  *id = kScriptVariables[row].id;
  return S_OK;
}

HRESULT CCoWyplataPQV::OpenReadOnly(const std::wstring& sql, ComPtr<db::Recordset>& rs) {
  rs = db::Recordset::Create();
  return OpenRS(GetReadConnection().get(), rs.get(), sql, db::adOpenStatic, db::adLockReadOnly);
}

HRESULT CCoWyplataPQV::GetComponentValueForScript(const wchar_t* name, CY* value, bool final) {
  if (!value) return E_INVALIDARG;
  const std::wstring n = name ? name : L"";
  switch (EvaluationState(n)) {
    case kEvalRunning:
      return com::set_error_info(E_FAIL, L"Składnik " + n + L" zależy od samego siebie.");
    case kEvalNoDefinition:
      *value = CY{0};
      return S_OK;
    default:
      break;
  }
  if (pass_ != kPassMemberTaxable && pass_ != kPassMemberAfterTax) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    CBroRsPosKeeper keep(components_.get(), 0);
    if (components_->State() == db::adStateClosed ||
        FindInRs(components_.get(), L"sp_Nazwa", Variant(n)) != S_OK) {
      *value = CY{0};
      return S_FALSE;
    }
    if (pass_ == kPassMemberTaxable && !IsSetFlag(components_.get(), L"sp_Opodatkowany")) return E_INVALIDARG;
    const LONG id = ReadRecordsetLong(components_.get(), L"sp_Id");
    CY nominal{}, fin{};
    HRESULT hr = EvaluateComponent(id, &nominal, &fin);
    if (FAILED(hr)) return hr;
    *value = final ? fin : nominal;
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::CalcJubileeBase(LONG variable, LONG months, CY* out) {
  *out = CY{0};
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    const std::wstring sql =
        L"SELECT SUM(wyps_WartoscFin) AS Suma FROM plb_WyplataSkladnik INNER JOIN plb_Wyplata ON wyps_IDWyplaty=wyp_Id "
        L"INNER JOIN plb_Umowa ON wyp_IdUmowy=up_Id INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id "
        L"INNER JOIN plb_Skladnik ON wyps_IdSkladnika=sp_Id WHERE DateDiff(Month,lp_Miesiac," +
        SqlOkDateW(keys_.payoutMonth) + L") BETWEEN 1 AND " + std::to_wstring(months) +
        L" AND up_IdPracownika=" + std::to_wstring(keys_.employeeId) + L" AND sp_DoPodstJub=1 AND sp_Zmiennosc=" +
        std::to_wstring(variable);
    HRESULT hr = OpenReadOnly(sql, rs);
    if (FAILED(hr)) return hr;
    if (rs->EndOfFile()) return S_OK;
    Variant sum = ReadRecordsetVariant(rs.get(), L"Suma");
    if (sum.vt != VT_CY) return S_OK;
    return DivRoundCurrency(out, sum.cyVal, CY{int64_t{months} * 10000}, 2);
  });
}

HRESULT CCoWyplataPQV::GetGradeRate(LONG variableId, CY* out) {
  *out = CY{0};
  return com::guard([&]() -> HRESULT {
    if (components_->State() == db::adStateClosed || components_->EndOfFile() || components_->BOF()) return S_OK;
    const LONG id = ReadRecordsetLong(components_.get(), L"sp_Id");
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenReadOnly(L"SELECT sp_Cykl FROM plb_Skladnik WHERE sp_Id=" + std::to_wstring(id), rs);
    if (FAILED(hr)) return hr;
    if (rs->EndOfFile()) return S_OK;
    Variant cycle = ReadRecordsetVariant(rs.get(), L"sp_Cykl");
    if (cycle.vt != VT_I4 && cycle.vt != VT_I2 && cycle.vt != VT_I8) return S_OK;
    const LONG c = ReadRecordsetLong(components_.get(), L"sp_Cykl");
    const LONG k = (variableId - 1051) + 2 * c;
    static constexpr const wchar_t* kColumns[] = {L"sza_MiesiecznaMin", L"sza_MiesiecznaMax", L"sza_DziennaMin",
                                                  L"sza_DziennaMax",    L"sza_GodzinowaMin",  L"sza_GodzinowaMax"};
    if (k < 0 || k > 5) return S_OK;
    hr = OpenReadOnly(std::wstring(L"SELECT ") + kColumns[k] +
                          L" FROM plb_UmowaDzialStanowisko INNER JOIN sl_StawkaZaszeregowania ON udz_IdKategorii=sza_Id "
                          L"WHERE udz_IdUmowy=" + std::to_wstring(keys_.contractId) + L" ORDER BY udz_DataOd DESC",
                      rs);
    if (FAILED(hr)) return hr;
    if (!rs->EndOfFile()) *out = ReadRecordsetCurrency(rs.get(), kColumns[k]);
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::GetSeniorityYears(bool inCompany, LONG* years) {
  *years = 0;
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(CLSID_HostSeniority, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
  if (SUCCEEDED(hr)) hr = OleRun(unknown.get());
  if (FAILED(hr)) return hr;
  ComPtr<ISeniority> seniority = unknown.query<ISeniority>();
  if (!seniority) return E_POINTER;
  // The component's answers are checked: a failure is not 0 years.
  hr = seniority->Init(GetInstanceUnknown().get(), keys_.employeeId);
  if (FAILED(hr)) return hr;
  LONG y = 0;
  hr = seniority->GetYears(keys_.monthLast, inCompany ? VARIANT_TRUE : VARIANT_FALSE, &y);
  if (FAILED(hr)) return hr;
  *years = y;
  return S_OK;
}

// ---- IScriptsCtx ----

HRESULT CCoWyplataPQV::WartoscSkladnika(BSTR bstrSkladnik, CY* pVal) {
  if (!pVal) return E_INVALIDARG;
  return GetComponentValueForScript(BstrText(bstrSkladnik).c_str(), pVal, true);
}

HRESULT CCoWyplataPQV::WartoscSkladnikaNom(BSTR bstrSkladnik, CY* pVal) {
  if (!pVal) return E_INVALIDARG;
  return GetComponentValueForScript(BstrText(bstrSkladnik).c_str(), pVal, false);
}

HRESULT CCoWyplataPQV::WartoscZmiennejCy(BSTR bstrZmienna, CY* pVal) {
  LONG id = 0;
  HRESULT hr = VariableFor(bstrZmienna, pVal, &id);
  if (FAILED(hr)) return hr;
  return com::guard([&]() -> HRESULT {
    if (const SlotVariable* s = FindSlot(kCySlots, id)) {
      *pVal = RegisterCurrency(s->slot, kGenRegister);
      return S_OK;
    }
    if (const SlotVariable* s = FindSlot(kHourSlots, id))
      return DivRoundCurrency(pVal, CY{int64_t{RegisterLong(s->slot, kGenRegister)} * 10000}, CY{60 * 10000}, 2);
    for (const AmountVariable& a : kAmounts)
      if (a.id == id) {
        *pVal = GetAmountField(a.column);
        return S_OK;
      }
    switch (id) {
      case 1011: return CalcJubileeBase(0, 3, pVal);
      case 1012: return CalcJubileeBase(1, 3, pVal);
      case 1013: return CalcJubileeBase(1, 6, pVal);
      case 1014: return CalcJubileeBase(1, 12, pVal);
      case 1051:
      case 1052: return GetGradeRate(id, pVal);
      default: return E_INVALIDARG;
    }
  });
}

HRESULT CCoWyplataPQV::WartoscZmiennejInt(BSTR bstrZmienna, LONG* pVal) {
  LONG id = 0;
  HRESULT hr = VariableFor(bstrZmienna, pVal, &id);
  if (FAILED(hr)) return hr;
  if (const SlotVariable* s = FindSlot(kIntSlots, id)) {
    *pVal = RegisterLong(s->slot, kGenRegister);
    return S_OK;
  }
  if (id >= 1201 && id <= 1214) {
    *pVal = CountDaysOfType(id - 1201);
    return S_OK;
  }
  switch (id) {
    case 1220: *pVal = CountDaysOfType(14); return S_OK;
    case 1901: return GetSeniorityYears(true, pVal);
    case 1902: return GetSeniorityYears(false, pVal);
    case 2001: *pVal = keys_.employeeId; return S_OK;
    case 2101: *pVal = keys_.contractId; return S_OK;
    default: return E_INVALIDARG;
  }
}

HRESULT CCoWyplataPQV::WartoscZmiennejBool(BSTR bstrZmienna, VARIANT_BOOL* pVal) {
  LONG id = 0;
  HRESULT hr = VariableFor(bstrZmienna, pVal, &id);
  if (FAILED(hr)) return hr;
  if (id < 1601 || id > 1605) return E_INVALIDARG;
  *pVal = RegisterVariantBool(slot::kSettleTimeRecords + (id - 1601), kGenRegister);
  return S_OK;
}

HRESULT CCoWyplataPQV::WartoscZmiennejDate(BSTR bstrZmienna, DATE* pVal) {
  LONG id = 0;
  HRESULT hr = VariableFor(bstrZmienna, pVal, &id);
  if (FAILED(hr)) return hr;
  if (id == 1501) *pVal = keys_.paymentDate;
  else if (id == 1502) *pVal = keys_.payoutMonth;
  else return E_INVALIDARG;
  return S_OK;
}

HRESULT CCoWyplataPQV::WartoscZmiennejString(BSTR bstrZmienna, BSTR* pVal) {
  LONG id = 0;
  HRESULT hr = VariableFor(bstrZmienna, pVal, &id);
  if (FAILED(hr)) return hr;
  const std::wstring* text = id == 2002 ? &names_.first : id == 2003 ? &names_.last : id == 2004 ? &names_.full : nullptr;
  if (!text) return E_INVALIDARG;
  *pVal = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
  return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCoWyplataPQV::WartoscZapytaniaSQL(BSTR bstrSQL, CY* pCyVal) {
  if (!pCyVal) return E_INVALIDARG;
  *pCyVal = CY{0};
  const std::wstring sql = BstrText(bstrSQL);
  if (!IsReadOnlyQuery(sql))
    return com::set_error_info(E_ACCESSDENIED, L"Zapytanie skryptu może tylko czytać dane (jedno polecenie SELECT).");
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenReadOnly(sql, rs);
    if (FAILED(hr)) return hr;
    if (rs->State() == db::adStateClosed || rs->EndOfFile()) return S_OK;
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    if (v.vt == VT_CY) *pCyVal = v.cyVal;
    return S_OK;
  });
}

HRESULT CCoWyplataPQV::WartoscZapytaniaSQL_ForXML(BSTR bstrSQL, BSTR* pbstrXml) {
  if (!pbstrXml) return E_INVALIDARG;
  const std::wstring sql = BstrText(bstrSQL);
  if (!IsReadOnlyQuery(sql))
    return com::set_error_info(E_ACCESSDENIED, L"Zapytanie skryptu może tylko czytać dane (jedno polecenie SELECT).");
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = OpenReadOnly(sql + L" FOR XML AUTO", rs);
    if (FAILED(hr)) return hr;
    std::wstring xml;
    if (rs->State() != db::adStateClosed && !rs->EndOfFile()) {
      Variant v = rs->Fields()->Item(LONG{0})->Value();
      if (v.vt == VT_BSTR) xml = v.to_wstring();
    }
    *pbstrXml = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
    return S_OK;
  });
}

}  // namespace payout
