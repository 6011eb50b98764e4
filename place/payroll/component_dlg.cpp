/*
 * Runs a modal form for one pay component, whose public members carry the data in and out.
 * SubclassControls hands the contract's period to the two date edits, OnLoadData shows the
 * members, and OnSaveData reads the four fields, checks them and stores them last. The caller
 * fills the members before DoModal and reads them after OK; a failed check or a cancel leaves them
 * as they were. ContractPeriod needs no dialog and reads the dates straight from the contract's
 * main data set.
 */
#include "place/payroll/component_dlg.h"

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "varimo/dlg_exchange.h"

namespace vedor::payroll {

namespace {

using com::ComPtr;
using com::Variant;

ui::DialogTemplate ComponentTemplate() {
  using ui::Kind;
  ui::DialogTemplate t;
  t.caption = L"Dane składnika płacowego";
  t.controls = {{Kind::Static, IDC_SKL_PANEL},
                {Kind::Static, IDC_SKL_NAME},
                {Kind::Static, IDC_STATIC, L"&Wartość:"},
                {Kind::CurrencyEdit, IDC_SKL_VALUE},
                {Kind::Static, IDC_STATIC, L"&Parametr:"},
                {Kind::CurrencyEdit, IDC_SKL_PARAM},
                {Kind::Static, IDC_STATIC, L"Data &od:"},
                {Kind::DateEdit, IDC_SKL_FROM},
                {Kind::Static, IDC_STATIC, L"Data &do:"},
                {Kind::DateEdit, IDC_SKL_TO},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

bool IsDate(const Variant& v) { return v.vt == VT_DATE; }

// An amount that did not arrive as VT_CY counts as zero, which passes the checks for negative
// values.
CY AmountOf(const Variant& v) {
  if (v.vt == VT_CY) return static_cast<const VARIANT&>(v).cyVal;
  return CY{};
}

}  // namespace

// Both results are set to NULL first, so each early return means "no bound known". The two
// pointers must be valid even when contract is null.
void ContractPeriod(IUnknown* contract, Variant* from, Variant* to) {
  *from = Variant::null();
  *to = Variant::null();
  ComPtr<IPtxDataSet> sets;
  if (!contract || FAILED(contract->QueryInterface(iid_of<IPtxDataSet>(), sets.put_void()))) return;
  ComPtr<IUnknown> unknown;
  if (FAILED(sets->GetRecordset(0, unknown.put()))) return;
  ComPtr<db::Recordset> row = unknown.query<db::Recordset>();
  if (!row || row->EndOfFile()) return;
  const Variant start = row->Fields()->Item(L"up_DataOd")->Value();
  Variant end = row->Fields()->Item(L"up_DataDo")->Value();
  // The termination date is read only when there is no end date: without up_DataDo and with a
  // termination on 2025-06-30, the period ends on 2025-06-30.
  if (!IsDate(end)) end = row->Fields()->Item(L"up_DataRozwiazania")->Value();
  if (IsDate(start)) *from = start;
  if (IsDate(end)) *to = end;
}

CDaneSkladnikaPlacDlg::CDaneSkladnikaPlacDlg(IUnknown* contract, ui::CWnd* parent)
    : CPtxObjectDlg(contract, ComponentTemplate(), parent) {
  SetSaveOnOK(false);
  SetColorWindowBkgnd(IDC_SKL_PANEL);
  // A CY counts ten-thousandths, so CY_SCALE makes the parameter start at 1, not at 0.
  m_cyParametr.int64 = CY_SCALE;
  m_vDataDo = Variant::null();
}

void CDaneSkladnikaPlacDlg::SubclassControls() {
  from_.SubclassDlgItem(IDC_SKL_FROM, this);
  to_.SubclassDlgItem(IDC_SKL_TO, this);
  Variant start, end;
  ContractPeriod(GetObject(), &start, &end);
  // A date the contract lacks leaves its flag unset, so only the known side is sent as a bound.
  varimo::DateEditRange range;
  if (IsDate(start)) {
    range.flags |= varimo::kRangeFrom;
    range.from = start.to_date();
  }
  if (IsDate(end)) {
    range.flags |= varimo::kRangeTo;
    range.to = end.to_date();
  }
  // The message carries the address of a local, good only until this method returns. The edits are
  // subclassed above so that from_ and to_ receive it.
  for (UINT id : {IDC_SKL_FROM, IDC_SKL_TO})
    if (ui::CWnd* edit = GetDlgItem(id)) edit->SendMessage(varimo::DEM_SETRANGE, 0, reinterpret_cast<LPARAM>(&range));
}

void CDaneSkladnikaPlacDlg::OnLoadData(CPtxDataExchange& dx) {
  DLX_Text(dx, IDC_SKL_NAME, m_strNazwa);
  DLX_Text(dx, IDC_SKL_VALUE, m_cyWartosc);
  DLX_Text(dx, IDC_SKL_PARAM, m_cyParametr);
  DLX_Text(dx, IDC_SKL_FROM, m_vDataOd);
  DLX_Text(dx, IDC_SKL_TO, m_vDataDo);
}

void CDaneSkladnikaPlacDlg::OnSaveData(CPtxDataExchange& dx) {
  // The members change only when every check passes.
  Variant value, param, from, to;
  // The single & runs all four reads even when one fails; && would stop at the first bad field.
  const bool read = DSX_Text(dx, IDC_SKL_VALUE, value, VT_CY) & DSX_Text(dx, IDC_SKL_PARAM, param, VT_CY) &
                    DSX_Text(dx, IDC_SKL_FROM, from, VT_DATE) & DSX_Text(dx, IDC_SKL_TO, to, VT_DATE);
  if (!read) return;
  const CY amount = AmountOf(value), parameter = AmountOf(param);
  if (amount.int64 < 0) dx.AddError(IDC_SKL_VALUE, kComponentValueNegative);
  if (parameter.int64 < 0) dx.AddError(IDC_SKL_PARAM, kComponentParamNegative);
  // Equal days pass, and a missing date skips the comparison: 2025-02-01 to 2025-02-01 is
  // accepted, 2025-05-01 to 2025-04-30 is not.
  if (IsDate(from) && IsDate(to) && to.to_date() < from.to_date()) dx.AddError(IDC_SKL_FROM, kComponentDates);
  if (dx.HasErrors()) return;
  m_cyWartosc = amount;
  m_cyParametr = parameter;
  // After a save each date member is VT_DATE or VT_NULL, whatever type the field was read as.
  m_vDataOd = IsDate(from) ? from : Variant::null();
  m_vDataDo = IsDate(to) ? to : Variant::null();
}

}  // namespace vedor::payroll
