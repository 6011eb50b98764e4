// The payroll-list template CCoSzablonLP: one row of plb_SzablonLP that says
// how the lists made from it are named and numbered (two formats of the
// host's numbering component and a text they may include, with an example of
// each), which category they get (kNoCategory: none) and the day codes of
// their pay day and transfers (DateFromDayCode).
//
// Life cycle (hooks of CComPtxObject):
//   - New writes the defaults: formats 6 (name) and 5 (number), empty
//     examples, no category, pay day 0, tax advances 120, contributions the
//     company's gp_DzienPrzekazaniaSkladek (105 without one).
//   - Validate requires the name, both formats and both transfer days, and a
//     name no other template has; it answers the error list's result.
//   - Before every write (data event 8) the examples are made again from the
//     formats through a throw-away payroll list, which is made without the
//     user's right to add lists and never saved.
//   - CanDelete refuses a template a pay-set template (LP_E_TEMPLATEINZP) or
//     a contract pay set (LP_E_TEMPLATEINUPZ) uses.
//   - A copy is named as the source with "(1)", the source's name cut to 46
//     characters first.
#pragma once

#include "base/object/object.h"
#include "payroll/lists/faces.h"

namespace payroll::lists {

constexpr LONG kSzablonLPLockType = 507;
constexpr LONG kSzablonLPFlagGroup = 42;
// The template window and its controls.
constexpr LONG kSzablonLPDialog = 16637;

class CCoSzablonLP : public CComPtxObjectWith<CComPtxObject, ISzablonLP, IDaneNumeracjiPQV> {
 public:
  CCoSzablonLP();

  HRESULT GetClassId(CLSID* clsid) override;
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT CopyDataSetsFrom(IPtxDataSet* source) override;
  HRESULT Validate() override;
  HRESULT CanDelete() override;
  HRESULT OnBeforeWrite() override;
  // IPtxText: the name (empty for NULL).
  HRESULT GetText(LONG unused, BSTR* text) override;
  // The template's window (CSzablonLPDlg), run modally without a parent.
  LONG ShowDialog(HWND parent) override;

  // Both examples made again from the formats; a format of 0 or less, or an
  // answer other than S_OK, leaves its example.
  HRESULT RefreshExamples();

  // ISzablonLP
  HRESULT get_SzablonNumeruListyPlac(LONG* value) override;
  HRESULT put_SzablonNumeruListyPlac(LONG value) override;
  HRESULT get_SzablonNazwyListyPlac(LONG* value) override;
  HRESULT put_SzablonNazwyListyPlac(LONG value) override;
  HRESULT get_Tekst(BSTR* value) override;
  HRESULT put_Tekst(BSTR value) override;
  HRESULT get_Nazwa(BSTR* value) override;
  HRESULT put_Nazwa(BSTR value) override;
  HRESULT get_Opis(BSTR* value) override;
  HRESULT put_Opis(BSTR value) override;
  HRESULT GenerujTytulListyPlac() override { return S_OK; }
  HRESULT get_PrzykladNazwyLP(BSTR* value) override;
  HRESULT put_PrzykladNazwyLP(BSTR value) override;
  HRESULT get_PrzykladNumeruLP(BSTR* value) override;
  HRESULT put_PrzykladNumeruLP(BSTR value) override;
  HRESULT get_IdKategorii(VARIANT* value) override;
  HRESULT put_IdKategorii(VARIANT value) override;

  // IDaneNumeracjiPQV: 7 slp_Tekst as stored.
  HRESULT GetNumberingValue(LONG kind, VARIANT* value) override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  HRESULT GetLongColumn(const wchar_t* column, LONG* value);
};

}  // namespace payroll::lists
