// Fillers of combo boxes, list boxes and combo-hyperlinks (CB_ and LB_ are
// the same routines for the two kinds): every item carries its numeric value
// as item data, which DLX_CBIdent / DSX_CBIdent exchange. Each returns the
// number of items it added.
//
// The query fillers take SQL text of the code's own; values from outside go
// in as bound parameters ("?"), never into the text.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "varimo/dlg_exchange.h"

namespace db {
class Connection;
class Recordset;
}  // namespace db
namespace ui {
class CItemListWnd;
}

// One entry of a table filler.
struct LBEntry {
  LONG nIdent;
  const wchar_t* lpszText;
};

// An entry of an enumeration filler.
template <class E>
struct EnumEntry {
  E value;
  const wchar_t* text;
};

PAVENTO_API int CB_Add(CPtxDataExchange& dx, UINT id, std::wstring_view text, LONG ident);
// Puts an item in at a position (0 the first; -1 or past the end appends).
PAVENTO_API int CB_Insert(CPtxDataExchange& dx, UINT id, int index, std::wstring_view text, LONG ident);
PAVENTO_API void CB_ResetContent(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_GetCount(CPtxDataExchange& dx, UINT id);

// A table of entries. reset empties the control first; select, when given,
// is the ident selected afterwards.
PAVENTO_API int CB_Fill(CPtxDataExchange& dx, UINT id, const LBEntry* table, int count, BOOL reset = TRUE,
                        const LONG* select = nullptr, int flags = 0);
PAVENTO_API int CB_Fill(CPtxDataExchange& dx, UINT id, std::span<const LBEntry> table, BOOL reset = TRUE);
// Two lists side by side: texts[i] with idents[i].
PAVENTO_API int LB_Fill(CPtxDataExchange& dx, UINT id, std::span<const std::wstring> texts,
                        std::span<const LONG> idents, BOOL reset = TRUE);

template <class E>
int CB_FillEnum(CPtxDataExchange& dx, UINT id, std::initializer_list<EnumEntry<E>> entries, BOOL reset = TRUE) {
  std::vector<LBEntry> table;
  for (const auto& e : entries) table.push_back({static_cast<LONG>(e.value), e.text});
  return CB_Fill(dx, id, std::span<const LBEntry>(table), reset);
}

// The rows of a recordset from its current position to its end: the item
// data from identColumn, the text from format (FormatMessage inserts %1,
// %2, ... as in "%1!ls!") over the text columns (NULL gives an empty text).
// The recordset is left at its end.
PAVENTO_API int CB_Fill(CPtxDataExchange& dx, UINT id, db::Recordset* rs, std::wstring_view identColumn,
                        std::wstring_view format, std::initializer_list<std::wstring_view> textColumns,
                        BOOL reset = TRUE);
// A query (or the name of a table: all its rows) run on the connection as a
// static read-only recordset, with its "?" bound to params in order.
PAVENTO_API int CB_Fill(CPtxDataExchange& dx, UINT id, db::Connection* connection, std::wstring_view query,
                        std::wstring_view identColumn, std::wstring_view format,
                        std::initializer_list<std::wstring_view> textColumns,
                        const std::vector<com::Variant>& params = {}, BOOL reset = TRUE);
PAVENTO_API int LB_Fill(CPtxDataExchange& dx, UINT id, db::Connection* connection, std::wstring_view query,
                        std::wstring_view identColumn, std::wstring_view format,
                        std::initializer_list<std::wstring_view> textColumns,
                        const std::vector<com::Variant>& params = {}, BOOL reset = TRUE);
// One text column and one item-data column of a recordset, from its first row.
PAVENTO_API int CB_FillRS(CPtxDataExchange& dx, UINT id, db::Recordset* rs, std::wstring_view textColumn,
                          std::wstring_view identColumn, BOOL reset = TRUE);

// ---- named fillers ---------------------------------------------------------------
//
// The entries of these lists are the host's; where no caller fixes them they
// are chosen here (see each).

// Filter idents.
constexpr LONG PTX_ALL_IDENT = -2;   // "(wszystkie)"

// Months from the month of first to the month of last, "styczeń 2024", item
// data year * 65536 + month.
PAVENTO_API int CB_FillMiesiace(CPtxDataExchange& dx, UINT id, DATE first, DATE last);
// The twelve months "Styczeń" .. "Grudzień", item data 1 .. 12.
PAVENTO_API int CB_Fill_Miesiac(CPtxDataExchange& dx, UINT id);
// Day codes (see DateFromDayCode of the payroll lists): 1 .. 31 the day of the
// month, 32 the day before its last, 0 its last day, 101 .. 131 the day of the
// next month. Pay days offer all of them; ZUS transfer days the statutory
// 5th, 10th, 15th and 20th of the next month (105, 110, 115, 120).
PAVENTO_API int CB_Fill_DzienWyplaty(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_Fill_DzienPrzekazaniaSkladekZUS(CPtxDataExchange& dx, UINT id);
// The ZUS report generated for a contract: 0 none, 1 RCA, 2 RZA, 3 RSA.
PAVENTO_API int CB_FillRaportZus(CPtxDataExchange& dx, UINT id);
// Tax-deductible costs: 0 none, 1 standard, 2 raised.
PAVENTO_API int CB_FillKUP(CPtxDataExchange& dx, UINT id);
// Social-insurance title codes; item data the code as a number (0110 → 110).
PAVENTO_API int CB_FillTytulUbezpieczenia(CPtxDataExchange& dx, UINT id);
// Pay-component lists: types 0 .. 26 (the current one always offered, also
// when the caller passes one outside the table); kinds 0 accrual, 1 deduction,
// 2 parameter; payer; cycle 0 month, 1 working day, 2 hour; variability.
PAVENTO_API int CB_FillTypySkladnikaPlusAktualny(CPtxDataExchange& dx, UINT id, LONG current, BOOL isNew);
PAVENTO_API int LB_FillTypySkladnika(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillSpRodzaj(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillSpPlatnyPrzez(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillSpCykl(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillSpZmiennosc(CPtxDataExchange& dx, UINT id);
// Lists of the host's records for pay components, each starting with "(brak)"
// (PTX_NO_IDENT, a NULL column): institutions (is__Instytucja by symbol;
// flag 1 adds the "(brak)" item, 0 leaves it out), cost centres (st_MPK)
// and orders (zlp__Zlecenie), by symbol.
PAVENTO_API int CB_FillInstytucje(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG flag);
PAVENTO_API int CB_FillKWMPK(db::Connection* connection, CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillKWZlecenie(db::Connection* connection, CPtxDataExchange& dx, UINT id);
// Makes a filled order list one that finds an order by its first letters
// typed: the "(brak)" item is there (added when missing) and, without a
// selection, selected.
PAVENTO_API void DLX_InitZleceniaFilter(CPtxDataExchange& dx, UINT id);
// Absence kinds 0 .. 14.
PAVENTO_API int LB_FillTypyAbsencji(CPtxDataExchange& dx, UINT id);
// Numbering and naming methods: 0 automatic, 1 by hand, 2 automatic with change (numbers only).
PAVENTO_API int LB_FillMetodaEdycjiNumeru(CPtxDataExchange& dx, UINT id);
PAVENTO_API int LB_FillMetodaEdycjiNazwy(CPtxDataExchange& dx, UINT id);
// Month a bill settles: 0 the bill's month, 1 and 2 months back.
PAVENTO_API int CB_Fill_McRozliczanyRachunkiem(CPtxDataExchange& dx, UINT id);
// Default dates of a date field: 0 none, 1 today, 2 first day of the month, 3 last day of the month.
PAVENTO_API int CB_FillDataDomyslna(CPtxDataExchange& dx, UINT id);
// Employment-contract kinds (up_Rodzaj): 1 "nieokreślony" (no end date),
// 2 "określony", 3 "okres próbny" (both end on a date), 4 "do dnia porodu",
// 5 "na zastępstwo", 6 "na wykonanie zadania".
PAVENTO_API int CB_FillRodzajUmowyPrac(CPtxDataExchange& dx, UINT id);
// Civil-law contract kinds (ucp_Rodzaj): 1 "nieokreślony" (no end date) and
// 2 "określony" (ends on a date), the two kinds the contract tells apart.
// addAny puts "(dowolny)" (PTX_ALL_IDENT) first, for filters.
PAVENTO_API int CB_FillRodzajUmowyCP(CPtxDataExchange& dx, UINT id, BOOL addAny = FALSE);
// Termination reasons, after the ways the labour code ends a contract (by
// agreement, with or without notice by either side, on expiry) and its
// expiry; item data 1 .. 8. The callers store the text, not the number.
PAVENTO_API int CB_FillPowodRozwiazania(CPtxDataExchange& dx, UINT id);
// Kinds of income of civil-law bills (ru_RodzajPrzychodu), numbered for the
// PIT-8B / PIT-11 forms: residents 1 .. 6 (mandate contract, contract for a
// specific work, board membership, management contract, copyright, other
// sources); item 6 is the heading "Nierezydenci:" (PTX_NO_IDENT, stored as
// NULL), then the same kinds of non-residents as 101 .. 106 (100 + the
// resident kind). Kinds 101 .. 110 are the ones a double-taxation agreement
// applies to.
PAVENTO_API int CB_Fill_TypUmowy_wg_Pit8B_11(CPtxDataExchange& dx, UINT id);
// How the earlier months of the holiday-pay base are chosen
// (gp_SpNalPodstWynUrl): 0 by the payroll list's month, 1 by the payment date.
PAVENTO_API int CB_FillSposobyNalPodstWynUrl(CPtxDataExchange& dx, UINT id);
// Who pays sickness benefits (gp_ZasilkiWyplaca): 0 the social insurer
// (ZUS), 1 the employer (more than 20 insured).
PAVENTO_API int CB_FillZasilkiWyplaca(CPtxDataExchange& dx, UINT id);
// The basis of the night-work supplement (ecpp_NocneJak): 0 the employee's
// own hourly rate, 1 the minimum hourly rate of the Labour Code, 2 the
// higher of the two.
PAVENTO_API int CB_FillNocneJak(CPtxDataExchange& dx, UINT id);
// How the overtime supplement of a day off (ecpp_NadliczboweWolneJak) and of
// a public holiday (ecpp_NadliczboweSwiateczneJak) is paid: 0 as on a working
// day (the first hours' and the further hours' percentages), 1 at the day's
// own percentage for every hour.
PAVENTO_API int CB_FillNadliczboweWolneJak(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillNadliczboweSwiateczneJak(CPtxDataExchange& dx, UINT id);
// What the overtime-supplement component covers (ecpp_NadliczboweSkladnik):
// 0 the pay of the overtime hours with the supplement, 1 the supplement only
// (the hours' pay stays in the time-based component).
PAVENTO_API int CB_FillNadliczboweSkladnik(CPtxDataExchange& dx, UINT id);
// Synchronisation: the company's role (0 not synchronised, 1 head office,
// 2 branch) and the command modes (0 .. 3).
PAVENTO_API int CB_FillSyncPdmTypes(CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillSyncCmdTaskModes(CPtxDataExchange& dx, UINT id);
// Categories of sl_Kategoria (kat_Id, kat_Nazwa) in name order. The combo
// filler puts "(brak)" (PTX_NO_IDENT) first when addNone is set; the list
// filler puts "(wszystkie)" (PTX_ALL_IDENT) and "(bez kategorii)"
// (PTX_NO_IDENT) first as asked. kind is kept for the callers' form: the
// table has no kinds here.
PAVENTO_API int CB_FillKategoria(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG kind = 1,
                                 BOOL addNone = FALSE);
// Document texts of sl_PavTrescDok (td_Id, td_Nazwa) in name order; kind is
// kept for the callers' form (6 bills): the table holds bill texts only.
PAVENTO_API int CB_FillTrescDokumentu(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG kind);
PAVENTO_API int LB_FillKategoria(db::Connection* connection, CPtxDataExchange& dx, UINT id, BOOL addAll = TRUE,
                                 BOOL addNone = TRUE);
// The host's employees of pr_Pracownik (pr_Id, "surname first name") in name
// order. flags is kept for the callers' form.
PAVENTO_API int CB_FillPracownik(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG flags = 0);
// The departments of vwPavDzialy (dzi_Id, dzi_Nazwa) in name order; the
// two further arguments are kept for the callers' form.
PAVENTO_API int CB_FillDzialy(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG flags = 0,
                              LONG current = 0);
// The host's numbering formats of a document kind (host_FormatNumeracji:
// hfn_Id, hfn_Nazwa of hfn_Rodzaj = kind; 3 payroll lists) in name order.
// flags is kept for the callers' form.
PAVENTO_API int CB_FillFormatNumeracji(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG kind,
                                       LONG flags = 0);
// The company's employees of pr_Pracownik (pr_Id, "surname name") in name order.
PAVENTO_API int LB_FillPracownik(db::Connection* connection, CPtxDataExchange& dx, UINT id);
// Makes a filled category list a filter: "(wszystkie)" and "(bez kategorii)"
// are there (added when missing) and, without a selection, "(wszystkie)" is selected.
PAVENTO_API void DLX_InitKategoriaFilter(CPtxDataExchange& dx, UINT id);

// The bank-operations dialog's lists. Cash registers of vwp_dks_Kasa
// (ks_Id, text ks_Symbol) by symbol, under the program's condition filter
// (empty: all); the company's staff, the host's users (hus_Id, hus_Nazwa)
// by name; the document categories with "(brak)" (PTX_NO_IDENT) first.
PAVENTO_API int CB_FillKasa(db::Connection* connection, CPtxDataExchange& dx, UINT id, std::wstring_view filter);
PAVENTO_API int CB_FillPracownicyPodmiotuCache(db::Connection* connection, CPtxDataExchange& dx, UINT id);
PAVENTO_API int CB_FillKategoriaCache(db::Connection* connection, CPtxDataExchange& dx, UINT id);
// The item of a filled company bank-account list whose number begins with
// the typed one, blanks, dashes and a "PL" prefix left aside; -1 when none.
PAVENTO_API int FindPdmRachBank(const ui::CItemListWnd& list, std::wstring_view typed);
// Makes a filled company bank-account list a filter: the first account is
// selected when none is, and an editable list selects the account typed.
PAVENTO_API void DLX_InitPdmRachBankListFilter(CPtxDataExchange& dx, UINT id);
