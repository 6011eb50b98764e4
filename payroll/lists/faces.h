// The payroll list's and the payroll-list template's interfaces, class ids
// and own codes: IListaPlacPQV with its print parameters, IListaPlacDane
// (also served by the payout generators' prepared lists) and ISzablonLP.
// Both objects answer the numbering data (host/numbering/itf.h).
#pragma once

#include "host/itf/numbering.h"
#include "platform/com/com.h"

namespace payroll::lists {

inline constexpr CLSID CLSID_CoListaPlacPQV = make_guid("{71D37902-01B1-4169-A458-423B41C7AC74}");
inline constexpr CLSID CLSID_CoSzablonLP = make_guid("{4DCA13EC-832D-457A-927E-5F5FD9D9CAE4}");

// A list template still used by a pay-set template, by a contract pay set.
constexpr HRESULT LP_E_TEMPLATEINZP = PAVENTO_HR(0x80041229);
constexpr HRESULT LP_E_TEMPLATEINUPZ = PAVENTO_HR(0x8004122A);
// A list number used by another list; a list name, a list number missing.
constexpr HRESULT LP_E_NUMBERNOTUNIQUE = PAVENTO_HR(0x800412C4);
constexpr HRESULT LP_E_NONAME = PAVENTO_HR(0x800412C5);
constexpr HRESULT LP_E_NONUMBER = PAVENTO_HR(0x800412C6);
// The income year is later than the year of the list's month.
constexpr HRESULT LP_E_INCOMEYEAR = PAVENTO_HR(0x800418E0);
// Collective generation (host operation 28) refused.
constexpr HRESULT LP_E_NOGENERATIONRIGHT = PAVENTO_HR(0x80041315);

// "No category" of a template's category and of the category choices.
constexpr LONG kNoCategory = static_cast<LONG>(0x80000000);

}  // namespace payroll::lists

// What DrukujDoPliku prints: the print template (kind, and id when an
// integer), the print date, whether employees with a zero amount are
// printed, and the date range with the choice by pay date.
struct ListaPlacWydrParams {
  LONG lWzorzecTyp;
  VARIANT vWzorzecId;
  DATE dtDataWydruku;
  VARIANT_BOOL vbDrukujPracZeroKwota;
  DATE dtOd;
  DATE dtDo;
  VARIANT_BOOL vbSelWgDatyWyplaty;
};

// The payroll list, slots 3 to 7. Zatwierdz and AnulujZatwierdzenie work on
// the list lId through the host instance pDF; put_UsuwajZWyplatami makes a
// later Delete of the object take the list's payouts with it.
struct IListaPlacPQV : IUnknown {
  virtual HRESULT AnulujZatwierdzenie(IUnknown* pDF, LONG lId) = 0;
  virtual HRESULT Zatwierdz(IUnknown* pDF, LONG lId) = 0;
  virtual HRESULT put_UsuwajZWyplatami(VARIANT_BOOL value) = 0;
  virtual HRESULT CzyDataWyplatyWDozwolonymOkresie(DATE* pdtDolneOgraniczenie, DATE* pdtGorneOgraniczenie) = 0;
  virtual HRESULT DrukujDoPliku(VARIANT vId, BSTR bstrPlik, ListaPlacWydrParams params) = 0;

 protected:
  ~IListaPlacPQV() = default;
};
PAVENTO_IID(IListaPlacPQV, "{16CB49C9-4E84-47D9-A0A1-8F8895F6C081}");

// Typed access to a payroll list's fields, get before put (slots 3 to 30).
// A get given a null pointer answers E_INVALIDARG.
struct IListaPlacDane : IUnknown {
  // Miesiac: the put stores the last day of the date's month; NULL reads 0.
  virtual HRESULT get_Miesiac(DATE* value) = 0;
  virtual HRESULT put_Miesiac(DATE value) = 0;
  virtual HRESULT get_DataWyplaty(DATE* value) = 0;
  virtual HRESULT put_DataWyplaty(DATE value) = 0;
  virtual HRESULT get_DataZaliczek(DATE* value) = 0;
  virtual HRESULT put_DataZaliczek(DATE value) = 0;
  virtual HRESULT get_DataSkladek(DATE* value) = 0;
  virtual HRESULT put_DataSkladek(DATE value) = 0;
  virtual HRESULT get_Tytul(BSTR* value) = 0;
  virtual HRESULT put_Tytul(BSTR value) = 0;
  // The name and number the numbering component gives a prepared list; the
  // list itself answers E_NOTIMPL.
  virtual HRESULT get_TytulWgSzablonu(BSTR* value) = 0;
  virtual HRESULT get_Numer(BSTR* value) = 0;
  virtual HRESULT put_Numer(BSTR value) = 0;
  virtual HRESULT get_NumerWgSzablonu(BSTR* value) = 0;
  virtual HRESULT get_IdDefinicjiLP(VARIANT* value) = 0;
  virtual HRESULT put_IdDefinicjiLP(VARIANT value) = 0;
  virtual HRESULT get_Automatyczna(SHORT* value) = 0;
  virtual HRESULT put_Automatyczna(SHORT value) = 0;
  virtual HRESULT get_IdKategorii(VARIANT* value) = 0;
  virtual HRESULT put_IdKategorii(VARIANT value) = 0;
  // 1: validation of a new template-based list has the numbering component
  // give the number (the name).
  virtual HRESULT get_NumerujAutomatycznie(LONG* value) = 0;
  virtual HRESULT put_NumerujAutomatycznie(LONG value) = 0;
  virtual HRESULT get_NazywajAutomatycznie(LONG* value) = 0;
  virtual HRESULT put_NazywajAutomatycznie(LONG value) = 0;
  virtual HRESULT get_CzyPrzychodZaInnyRok(BOOL* value) = 0;
  virtual HRESULT put_CzyPrzychodZaInnyRok(BOOL value) = 0;
  virtual HRESULT get_RokPrzychodu(VARIANT* value) = 0;
  virtual HRESULT put_RokPrzychodu(VARIANT value) = 0;

 protected:
  ~IListaPlacDane() = default;
};
PAVENTO_IID(IListaPlacDane, "{114CAA7D-2A6B-45E1-9E01-0BFE85000E5B}");

// The payroll-list template (slots 3 to 19). Text gets give a new BSTR
// (empty for NULL), integer gets 0 for NULL; puts write the value as given.
struct ISzablonLP : IUnknown {
  virtual HRESULT get_SzablonNumeruListyPlac(LONG* value) = 0;
  virtual HRESULT put_SzablonNumeruListyPlac(LONG value) = 0;
  virtual HRESULT get_SzablonNazwyListyPlac(LONG* value) = 0;
  virtual HRESULT put_SzablonNazwyListyPlac(LONG value) = 0;
  virtual HRESULT get_Tekst(BSTR* value) = 0;
  virtual HRESULT put_Tekst(BSTR value) = 0;
  virtual HRESULT get_Nazwa(BSTR* value) = 0;
  virtual HRESULT put_Nazwa(BSTR value) = 0;
  virtual HRESULT get_Opis(BSTR* value) = 0;
  virtual HRESULT put_Opis(BSTR value) = 0;
  // Does nothing.
  virtual HRESULT GenerujTytulListyPlac() = 0;
  virtual HRESULT get_PrzykladNazwyLP(BSTR* value) = 0;
  virtual HRESULT put_PrzykladNazwyLP(BSTR value) = 0;
  virtual HRESULT get_PrzykladNumeruLP(BSTR* value) = 0;
  virtual HRESULT put_PrzykladNumeruLP(BSTR value) = 0;
  virtual HRESULT get_IdKategorii(VARIANT* value) = 0;
  virtual HRESULT put_IdKategorii(VARIANT value) = 0;

 protected:
  ~ISzablonLP() = default;
};
PAVENTO_IID(ISzablonLP, "{2E9A6D26-D236-47FB-AC03-BA062E8C3A75}");
