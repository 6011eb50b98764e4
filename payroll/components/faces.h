// The interfaces of pay components: ISkladnikPlacowyPQV (the component
// object), ISkladnikPlacowy_Wyrazenie (an expression definition), and the
// outside interfaces the component calls: the script settings'
// IParametrySkrypty and the host print component.
#pragma once

#include "host/itf/itf.h"
#include "platform/com/com.h"
#include "platform/com/slots.h"

namespace payroll::components {

inline constexpr CLSID CLSID_CoSkladnikPlacowyPQV = make_guid("{8D8F1DD8-D1B0-4A4D-9533-BA24D191C206}");
inline constexpr CLSID CLSID_CoSkladnikPlacowy_Wyrazenie = make_guid("{59E0CA80-B14D-4A87-A89E-758770D3F8DC}");
inline constexpr CLSID CLSID_CoParametrySkrypty = make_guid("{B3AA302D-9A56-43C1-B52E-82F52F2F0AA0}");
inline constexpr CLSID CLSID_HostPrint = make_guid("{07BB3F75-2B25-477D-A3F5-B67B8B643DA9}");

}  // namespace payroll::components

// The pay component, slots 3 to 86.
struct ISkladnikPlacowyPQV : IUnknown {
  virtual HRESULT get_RecompileNeeded(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_RecompileNeeded(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Aktywny(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_Aktywny(VARIANT_BOOL value) = 0;
  virtual HRESULT UstawDefinicje_Wartosc(LONG lId, VARIANT vtDateOd, VARIANT vtDateDo, CY cyVal) = 0;
  virtual HRESULT UstawDefinicje_Skrypt(LONG lId, VARIANT vtDateOd, VARIANT vtDateDo, BSTR bstrVal) = 0;
  virtual HRESULT DodajDefinicje(LONG lTyp, LONG* lId) = 0;
  virtual HRESULT ZmienTyp(LONG lIdDefinicji, LONG lTyp) = 0;
  virtual HRESULT PodajSkryptDefinicji(LONG lIdDefinicji, BSTR* pbstrSkrypt) = 0;
  virtual HRESULT UsunDefinicje(LONG lId) = 0;
  virtual HRESULT EdytujDefinicje(LONG lId) = 0;
  virtual HRESULT EdytujNowaDefinicje(LONG lTyp, LONG* pId) = 0;
  virtual HRESULT MoznaEdytowacDefinicje() = 0;
  virtual HRESULT PodajMinDateOdDefinicji(IUnknown* pConn, LONG lIdSkladnika, VARIANT* pDtOdMin) = 0;
  virtual HRESULT get_Typ(LONG* out) = 0;
  virtual HRESULT put_Typ(LONG value) = 0;
  virtual HRESULT get_Rodzaj(LONG* out) = 0;
  virtual HRESULT put_Rodzaj(LONG value) = 0;
  virtual HRESULT get_Opodatkowany(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_Opodatkowany(VARIANT_BOOL value) = 0;
  virtual HRESULT get_PlatnyPrzez(LONG* out) = 0;
  virtual HRESULT put_PlatnyPrzez(LONG value) = 0;
  virtual HRESULT get_Nazwa(BSTR* out) = 0;
  virtual HRESULT put_Nazwa(BSTR value) = 0;
  virtual HRESULT get_NazwaNaWydruku(BSTR* out) = 0;
  virtual HRESULT put_NazwaNaWydruku(BSTR value) = 0;
  virtual HRESULT get_Opis(BSTR* out) = 0;
  virtual HRESULT put_Opis(BSTR value) = 0;
  virtual HRESULT get_IgnorujDzienDatUmowy(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_IgnorujDzienDatUmowy(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Cykl(LONG* out) = 0;
  virtual HRESULT put_Cykl(LONG value) = 0;
  virtual HRESULT get_AtrybutyDnia(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_AtrybutyDnia(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DoPodstEmRe(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_DoPodstEmRe(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DoPodstChWy(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_DoPodstChWy(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DoPodstZdr(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_DoPodstZdr(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DoKwotyChor(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_DoKwotyChor(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DoKwotyUrl(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_DoKwotyUrl(VARIANT_BOOL value) = 0;
  virtual HRESULT get_UwzglNadgodziny(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_UwzglNadgodziny(VARIANT_BOOL value) = 0;
  virtual HRESULT get_UwzglNocne(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_UwzglNocne(VARIANT_BOOL value) = 0;
  virtual HRESULT get_DoPodstJub(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_DoPodstJub(VARIANT_BOOL value) = 0;
  virtual HRESULT get_PrawaAutorskie(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_PrawaAutorskie(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Zmiennosc(LONG* out) = 0;
  virtual HRESULT put_Zmiennosc(LONG value) = 0;
  virtual HRESULT get_WartoscZero(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_WartoscZero(VARIANT_BOOL value) = 0;
  virtual HRESULT get_IdInstytucji(LONG* out) = 0;
  virtual HRESULT put_IdInstytucji(LONG value) = 0;
  virtual HRESULT get_AbsPomniejszaj(LONG lTypAbs, VARIANT_BOOL* out) = 0;
  virtual HRESULT put_AbsPomniejszaj(LONG lTypAbs, VARIANT_BOOL value) = 0;
  virtual HRESULT get_AbsUwzglPodstEmRe(LONG lTypAbs, VARIANT_BOOL* out) = 0;
  virtual HRESULT put_AbsUwzglPodstEmRe(LONG lTypAbs, VARIANT_BOOL value) = 0;
  virtual HRESULT get_AbsUwzglPodstChWy(LONG lTypAbs, VARIANT_BOOL* out) = 0;
  virtual HRESULT put_AbsUwzglPodstChWy(LONG lTypAbs, VARIANT_BOOL value) = 0;
  virtual HRESULT get_AbsUwzglKwotaChor(LONG lTypAbs, VARIANT_BOOL* out) = 0;
  virtual HRESULT put_AbsUwzglKwotaChor(LONG lTypAbs, VARIANT_BOOL value) = 0;
  virtual HRESULT get_AbsUwzglPodstZdr(LONG lTypAbs, VARIANT_BOOL* out) = 0;
  virtual HRESULT put_AbsUwzglPodstZdr(LONG lTypAbs, VARIANT_BOOL value) = 0;
  virtual HRESULT get_AutoPotracenie(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_AutoPotracenie(VARIANT_BOOL value) = 0;
  virtual HRESULT PokazDefinicje(LONG lId) = 0;
  virtual HRESULT get_MoznaDefiniowac(VARIANT_BOOL* out) = 0;
  virtual HRESULT get_NieNaliczacDodatekZaNadgodziny(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_NieNaliczacDodatekZaNadgodziny(VARIANT_BOOL value) = 0;
  virtual HRESULT get_NieUwzglWZaswOWynagrodzeniu(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_NieUwzglWZaswOWynagrodzeniu(VARIANT_BOOL value) = 0;
  virtual HRESULT get_NieUwzglDoMinimalnej(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_NieUwzglDoMinimalnej(VARIANT_BOOL value) = 0;
  virtual HRESULT get_NieUwzglGUS(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_NieUwzglGUS(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ZwolnienieZPodatku(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_ZwolnienieZPodatku(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ZwolnienieZPodatkuDlaMlodych(VARIANT_BOOL* out) = 0;
  virtual HRESULT put_ZwolnienieZPodatkuDlaMlodych(VARIANT_BOOL value) = 0;

 protected:
  ~ISkladnikPlacowyPQV() = default;
};
PAVENTO_IID(ISkladnikPlacowyPQV, "{38A92C1E-E200-40A7-9A29-00B5F5F5FB00}");

// An expression definition, slots 3 to 47.
struct ISkladnikPlacowy_Wyrazenie : IUnknown {
  virtual HRESULT Wczytaj(IUnknown* pObj, LONG lIdWyrazenia) = 0;
  virtual HRESULT Edytuj(VARIANT vOd, VARIANT vDo, VARIANT vMinOd, VARIANT vMaxDo, VARIANT_BOOL bComboDoEnabled) = 0;
  virtual HRESULT Pokaz(VARIANT vOd, VARIANT vDo) = 0;
  virtual HRESULT Zapisz(IUnknown* pObj, LONG lIdWyrazenia) = 0;
  virtual HRESULT PodajSkrypt(BSTR* pbstrSkrypt) = 0;
  virtual HRESULT get_DataOd(VARIANT* out) = 0;
  virtual HRESULT put_DataOd(VARIANT value) = 0;
  virtual HRESULT get_DataDo(VARIANT* out) = 0;
  virtual HRESULT put_DataDo(VARIANT value) = 0;
  virtual HRESULT get_Size(LONG* out) = 0;
  virtual HRESULT get_OpisSkladnika(LONG lIndex, BSTR* out) = 0;
  virtual HRESULT get_TypSkladnika(LONG lIndex, LONG* out) = 0;
  virtual HRESULT get_DF(IUnknown** out) = 0;
  virtual HRESULT put_DF(IUnknown* value) = 0;
  virtual HRESULT DodajSkladnik(BSTR bstrSkladnik, LONG lPos) = 0;
  virtual HRESULT DodajSkladnikNom(BSTR bstrSkladnik, LONG lPos) = 0;
  virtual HRESULT DodajParametr(LONG lParametr, LONG lPos) = 0;
  virtual HRESULT DodajWartosc(CY cyWartosc, LONG lPos) = 0;
  virtual HRESULT DodajOperator(LONG lOperator, LONG lPos) = 0;
  virtual HRESULT ZmienSkladnik(BSTR bstrSkladnik, LONG lPos) = 0;
  virtual HRESULT ZmienParametr(LONG lParametr, LONG lPos) = 0;
  virtual HRESULT ZmienWartosc(CY cyWartosc, LONG lPos) = 0;
  virtual HRESULT ZmienOperator(LONG lOperator, LONG lPos) = 0;
  virtual HRESULT PrzesunWGore(LONG lPos) = 0;
  virtual HRESULT PrzesunWDol(LONG lPos) = 0;
  virtual HRESULT Usun(LONG lPos) = 0;
  virtual HRESULT DodajWartoscDoPustego(IUnknown* pDataSet, LONG lIdWyrazenia, CY cyVal) = 0;
  virtual HRESULT Validate() = 0;
  virtual HRESULT get_MinDataOd(VARIANT* out) = 0;
  virtual HRESULT put_MinDataOd(VARIANT value) = 0;
  virtual HRESULT get_MaxDataDo(VARIANT* out) = 0;
  virtual HRESULT put_MaxDataDo(VARIANT value) = 0;
  virtual HRESULT Powiel(IUnknown* pDataSet, LONG lIdSrc, LONG lIdDest, VARIANT vDtOd, VARIANT vDtDo) = 0;
  virtual HRESULT get_TableDefinicja(LONG* out) = 0;
  virtual HRESULT put_TableDefinicja(LONG value) = 0;
  virtual HRESULT get_TableDefinicjaKlocek(LONG* out) = 0;
  virtual HRESULT put_TableDefinicjaKlocek(LONG value) = 0;
  virtual HRESULT get_Umowa(IUnknown** out) = 0;
  virtual HRESULT put_Umowa(IUnknown* value) = 0;
  virtual HRESULT get_IdDefinicji(VARIANT* out) = 0;
  virtual HRESULT put_IdDefinicji(VARIANT value) = 0;
  virtual HRESULT get_IdSkladnika(VARIANT* out) = 0;
  virtual HRESULT put_IdSkladnika(VARIANT value) = 0;
  virtual HRESULT get_Language(LONG* out) = 0;
  virtual HRESULT put_Language(LONG value) = 0;

 protected:
  ~ISkladnikPlacowy_Wyrazenie() = default;
};
PAVENTO_IID(ISkladnikPlacowy_Wyrazenie, "{FF1F862A-1545-4C73-8FFD-C9697354F3D3}");

// The script settings: KompilujSkrypty compiles every script definition of
// the database into the stored assembly.
struct IParametrySkrypty : IUnknown {
  // Reads the whole file into skrp_Binaria of the current record.
  virtual HRESULT WriteBinariesToField(BSTR bstrDllPath) = 0;
  virtual HRESULT KompilujSkrypty(IUnknown* dataFactory) = 0;

 protected:
  ~IParametrySkrypty() = default;
};
PAVENTO_IID(IParametrySkrypty, "{03B0077D-E15C-439B-9346-7FF8401EA166}");

// The host print component: slot 4 selects a print definition (the print
// kind of the payroll lists), 6 a definition for a kind, 16 prints to a file,
// 21 chooses a definition, 29 adds a data source (recordset, source name,
// sub-report name), 32 sets a text report parameter, 35 a report parameter,
// 39 attaches the data factory (the host object), 40 prints, 43 sets a date
// report parameter, 62 the printed object's id, 65 the print date; slot 66
// answers whether the host counts a pay component as used (a host position
// of its own choosing, since no caller of the system names it). A bill
// passes 24 an option of its print (6), 26 the dictionary of document texts
// (1051), 45 its IPtxItem, 59 the text component that filled its text and 60
// its employee. A payslip: 15 starts a series (any answer but S_OK: nothing
// is printed), 12 prints the prepared document in it, 14 e-mails it (send
// automatically, an empty text, subject, message), 63 sets the document id;
// 54 and 56 are month and year of a range's first month, 55 and 57 of its
// last, 82 and 83 its first and last pay date.
struct IHostPrintComponent : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  virtual HRESULT SelectDefinition(LONG definition) = 0;
  PAVENTO_RESERVED_SLOTS(5, 5)
  virtual HRESULT SelectDefinitionForKind(LONG /*kind*/, LONG /*definition*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(7, 11)
  virtual HRESULT PrintInSeries() { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(13, 13)
  virtual HRESULT SendByEmail(VARIANT_BOOL /*automatically*/, VARIANT /*text*/, VARIANT /*subject*/,
                              VARIANT /*message*/) {
    return E_NOTIMPL;
  }
  virtual HRESULT StartSeries() { return E_NOTIMPL; }
  virtual HRESULT PrintToFile(BSTR /*file*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(17, 20)
  virtual HRESULT ChooseDefinition(LONG /*definition*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(22, 23)
  virtual HRESULT SetPrintOption(LONG /*option*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(25, 25)
  virtual HRESULT SetTextDictionary(LONG /*dictionary*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(27, 28)
  virtual HRESULT AddDataSource(IUnknown* recordset, BSTR name, BSTR subReport) = 0;
  PAVENTO_RESERVED_SLOTS(30, 31)
  virtual HRESULT SetTextParameter(BSTR /*name*/, VARIANT /*value*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(33, 34)
  virtual HRESULT SetParameter(BSTR /*name*/, VARIANT /*value*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(36, 38)
  virtual HRESULT SetDataFactory(IUnknown* dataFactory) = 0;
  virtual HRESULT Run() = 0;
  PAVENTO_RESERVED_SLOTS(41, 42)
  virtual HRESULT SetDateParameter(BSTR /*name*/, DATE /*value*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(44, 44)
  virtual HRESULT SetPrintedItem(IUnknown* /*item*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(46, 53)
  virtual HRESULT SetFirstMonth(LONG /*month*/) { return E_NOTIMPL; }
  virtual HRESULT SetLastMonth(LONG /*month*/) { return E_NOTIMPL; }
  virtual HRESULT SetFirstYear(LONG /*year*/) { return E_NOTIMPL; }
  virtual HRESULT SetLastYear(LONG /*year*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(58, 58)
  virtual HRESULT SetTextComponent(IUnknown* /*texts*/) { return E_NOTIMPL; }
  virtual HRESULT SetEmployeeId(LONG /*employee*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(61, 61)
  virtual HRESULT SetObjectId(LONG /*id*/) { return E_NOTIMPL; }
  virtual HRESULT SetDocumentId(LONG /*id*/) { return E_NOTIMPL; }
  PAVENTO_RESERVED_SLOTS(64, 64)
  virtual HRESULT SetPrintDate(DATE /*date*/) { return E_NOTIMPL; }
  virtual HRESULT IsPayComponentUsed(LONG componentId, VARIANT_BOOL* used) = 0;
  PAVENTO_RESERVED_SLOTS(67, 81)
  virtual HRESULT SetFirstPayDate(DATE /*date*/) { return E_NOTIMPL; }
  virtual HRESULT SetLastPayDate(DATE /*date*/) { return E_NOTIMPL; }

 protected:
  ~IHostPrintComponent() = default;
};
PAVENTO_IID(IHostPrintComponent, "{A833B705-B243-4FE6-A313-D04B0C7AF28B}");
