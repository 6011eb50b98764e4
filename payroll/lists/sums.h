// The payroll list's sums for the host's accounting side: the sums of its
// pay-component values, and amounts split over cost centres and orders by
// the salary cost cards (kw__Karta, kw_Pozycja, the coefficient numbers of
// kw_Parametr). The list answers IListaPlacKwota and ILP_DaneKastela
// (host/itf/listsums.h) beside these.
#pragma once

#include "host/itf/listsums.h"

struct IWartoscSkladnikaPlacowego : IUnknown {
  // The sum of each pay component's final values over the list (SKLADNIK,
  // SUMA), per employee too (PRAC first) when vbPracownik is true.
  virtual HRESULT GetComponentSums(VARIANT_BOOL vbPracownik, IUnknown** ppRs) = 0;

 protected:
  ~IWartoscSkladnikaPlacowego() = default;
};
PAVENTO_IID(IWartoscSkladnikaPlacowego, "{3F3B2AB2-0D0C-4A0E-ADF6-483C2F25C464}");

// Amounts split over cost centres (MPK) and orders (ZLECENIE). The switches
// come in the order employee, order, cost centre; the key columns of a
// result in the order PRAC, MPK, ZLECENIE, each only when chosen.
struct IExListaPlacPQV_Kwoty : IUnknown {
  // One amount of the list chosen by its code, split by each employee's card
  // for the list's month by the coefficient kw_Parametr names for it; every
  // employee's rows add up to the employee's amount (the rounding difference
  // on the row of the largest absolute amount). Columns: keys, SUMA.
  virtual HRESULT GetAmountByCode(LONG lKod, VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                                  IUnknown** ppRs) = 0;
  // The pay-component values, each split by its own setting (type 0: its own
  // cost centre and order; type 1: by the card's coefficient it names);
  // SKLADNIK, keys, SUMA, largest sum first, the list-wide rounding
  // difference on the first row.
  virtual HRESULT GetComponentSumsGrouped(VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                                          IUnknown** ppRs) = 0;
  // The distinct key combinations of the component split; no switch on is
  // E_INVALIDARG.
  virtual HRESULT GetGroupingKeys(VARIANT_BOOL vbPracownik, VARIANT_BOOL vbZlecenie, VARIANT_BOOL vbMpk,
                                  IUnknown** ppRs) = 0;

 protected:
  ~IExListaPlacPQV_Kwoty() = default;
};
PAVENTO_IID(IExListaPlacPQV_Kwoty, "{95924E18-3789-4483-B117-33CCB6024A49}");

namespace payroll::lists {

// The amount codes of GetAmountByCode: the amount's expression over
// plb_Wyplata and its coefficient column of kw_Parametr; null for a code
// that is not one.
struct AmountCode {
  LONG code;
  const wchar_t* amount;
  const wchar_t* coefficient;
};
const AmountCode* find_amount_code(LONG code);

}  // namespace payroll::lists
