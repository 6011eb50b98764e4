// The named fillers of the host's lists. Where no caller fixes the entries
// they are chosen here, each with the values its column stores.
#include <cstdio>
#include <cwctype>
#include <iterator>

#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"

namespace {

// Lets a filler pass its entries as a braced list. The array behind such a list lives only until
// the calling statement ends, so the span must be used within this call and never kept.
int Fill(CPtxDataExchange& dx, UINT id, std::initializer_list<LBEntry> entries) {
  return CB_Fill(dx, id, std::span<const LBEntry>(entries.begin(), entries.size()));
}

// Pads the day to three places, so that one-digit and two-digit days come out equally wide: day 20
// of the next month gives " 20 ( 20 dzień następnego miesiąca)". With days up to 31 the longer
// form has 35 characters, which fits the buffer; a longer wording must be checked against the 64.
std::wstring DayText(int day, bool nextMonth) {
  wchar_t buf[64];
  std::swprintf(buf, 64, nextMonth ? L"%3d (%3d dzień następnego miesiąca)" : L"%3d (%3d dzień miesiąca)", day, day);
  return buf;
}

// Shared by CB_FillTypySkladnikaPlusAktualny and LB_FillTypySkladnika. The idents are the stored
// values, so a new type takes a new number and an existing one keeps its own.
constexpr LBEntry kTypySkladnika[] = {
    {0, L"zwykły"},
    {1, L"zasiłek rodzinny"},
    {2, L"dodatek do zasiłku rodzinnego"},
    {3, L"zasiłek pielęgnacyjny"},
    {4, L"zasiłek wyrównawczy"},
    {5, L"świadczenie rehabilitacyjne"},
    {6, L"potrącenie automatyczne"},
    {7, L"składka na PPE"},
    {8, L"składka na PPE - zwolniona"},
    {9, L"składka na PPE - opodatkowana"},
    {10, L"składka na PPE - potrącenie"},
    {11, L"uzupełnienie do płacy minimalnej"},
    {12, L"wynagrodzenie chorobowe"},
    {13, L"zasiłek chorobowy"},
    {14, L"zasiłek opiekuńczy"},
    {15, L"zasiłek macierzyński"},
    {16, L"wynagrodzenie urlopowe"},
    {17, L"dodatek za godziny nadliczbowe"},
    {18, L"dodatek za godziny nocne"},
    {19, L"ekwiwalent za urlop"},
    {20, L"akord"},
    {21, L"prowizja"},
    {22, L"naliczenie/potrącenie ewidencyjne"},
    {23, L"świadczenie rehabilitacyjne (auto)"},
    {24, L"potrącenie komornicze"},
    {25, L"nieobecność płatna"},
    {26, L"podwyższenie zasiłku macierzyńskiego"},
};

}  // namespace

// Lists each month from first to last, both included, and returns their number. The day within the
// month plays no part: 15 November 2023 to 1 February 2024 gives four entries. The list is emptied
// before the dates are checked, so an invalid date leaves it empty and returns 0, and so does a
// first month later than the last.
int CB_FillMiesiace(CPtxDataExchange& dx, UINT id, DATE first, DATE last) {
  CB_ResetContent(dx, id);
  CBroOleDateTime a(first), b(last);
  if (!a.IsValid() || !b.IsValid()) return 0;
  int y = a.GetYear(), m = a.GetMonth(), added = 0;
  // Counting year * 12 + month makes neighbouring months differ by one even across a year's end:
  // December 2023 is 24288 and January 2024 is 24289.
  const int endKey = b.GetYear() * 12 + b.GetMonth();
  for (; y * 12 + m <= endKey; ++added) {
    // The ident packs the year into the high 16 bits and the month into the low 16, so a reader
    // gets them back by dividing by 65536 and taking the remainder. It is a different number from
    // the loop's key, which only serves the comparison.
    CB_Add(dx, id, varimo::polish_month_name(m, varimo::MonthForm::Nominative) + L" " + std::to_wstring(y),
           y * 65536 + m);
    if (++m > 12) m = 1, ++y;
  }
  return added;
}

// The ident is the plain month number 1 to 12 with no year, unlike the packed value of
// CB_FillMiesiace.
int CB_Fill_Miesiac(CPtxDataExchange& dx, UINT id) {
  CB_ResetContent(dx, id);
  for (int m = 1; m <= 12; ++m) CB_Add(dx, id, NazwaMiesiaca(m), m);
  return 12;
}

// One number codes both the day and its month: 1 to 31 is a day of the same month, 101 to 131 a
// day of the next one, 32 the last day but one and 0 the last day. So 110 means the 10th of the
// next month. The entries follow calendar order, which is why 0 stands after 32 and not at the
// top.
int CB_Fill_DzienWyplaty(CPtxDataExchange& dx, UINT id) {
  CB_ResetContent(dx, id);
  int added = 0;
  for (int d = 1; d <= 31; ++d, ++added) CB_Add(dx, id, DayText(d, false), d);
  CB_Add(dx, id, L"przedostatni dzień miesiąca", 32);
  CB_Add(dx, id, L"ostatni dzień miesiąca", 0);
  for (int d = 1; d <= 31; ++d, ++added) CB_Add(dx, id, DayText(d, true), 100 + d);
  // The loops count 31 entries each; the two named days are added here, which makes 64.
  return added + 2;
}

// Uses the next-month codes of CB_Fill_DzienWyplaty, here 105, 110, 115 and 120, so one reading of
// the number serves both lists. The returned 4 must follow the number of days in the loop.
int CB_Fill_DzienPrzekazaniaSkladekZUS(CPtxDataExchange& dx, UINT id) {
  CB_ResetContent(dx, id);
  for (int d : {5, 10, 15, 20}) CB_Add(dx, id, DayText(d, true), 100 + d);
  return 4;
}

int CB_FillRaportZus(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"(brak)"}, {1, L"RCA"}, {2, L"RZA"}, {3, L"RSA"}});
}

int CB_FillKUP(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"nie naliczaj"}, {1, L"podstawowe"}, {2, L"podwyższone"}});
}

// The ident is the four-digit code read as a number, so a leading zero survives only in the text:
// 0110 is stored as 110, while 2210 stays 2210.
int CB_FillTytulUbezpieczenia(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{110, L"0110 - pracownik"},
                       {111, L"0111 - pracownik skierowany do pracy za granicę"},
                       {120, L"0120 - pracownik młodociany"},
                       {124, L"0124 - pracownik, osoba niepełnosprawna"},
                       {411, L"0411 - zleceniobiorca"},
                       {430, L"0430 - członek rady nadzorczej"},
                       {2210, L"2210 - osoba wykonująca umowę zlecenia, tylko ubezpieczenie zdrowotne"},
                       {3000, L"3000 - osoba bez tytułu do ubezpieczeń"}});
}

// Fills the types and makes sure that the record's current one is among them. A value outside the
// table, such as 40, is appended as "typ 40" with ident 40, giving 28 entries instead of 27;
// without it a dialog would have no entry to select for that record. The unnamed BOOL changes
// nothing.
int CB_FillTypySkladnikaPlusAktualny(CPtxDataExchange& dx, UINT id, LONG current, BOOL) {
  int added = CB_Fill(dx, id, std::span<const LBEntry>(kTypySkladnika));
  bool known = false;
  for (const LBEntry& e : kTypySkladnika) known = known || e.nIdent == current;
  if (!known) {
    CB_Add(dx, id, L"typ " + std::to_wstring(current), current);
    ++added;
  }
  return added;
}

// Offers the table alone, with no extra entry for an unknown value. The CB_ helpers take list
// boxes as well as combo boxes.
int LB_FillTypySkladnika(CPtxDataExchange& dx, UINT id) {
  return CB_Fill(dx, id, std::span<const LBEntry>(kTypySkladnika));
}

int CB_FillSpRodzaj(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"naliczenie"}, {1, L"potrącenie"}, {2, L"parametr"}});
}

// The numbers run opposite to those of CB_FillZasilkiWyplaca: here 0 is the employer and 1 is ZUS,
// so a value of one column must not be read with the other's list.
int CB_FillSpPlatnyPrzez(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"pracodawca"}, {1, L"ZUS"}});
}

int CB_FillSpCykl(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"miesięczny"}, {1, L"dzienny"}, {2, L"godzinowy"}});
}

int CB_FillSpZmiennosc(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"stały"}, {1, L"zmienny"}});
}

int LB_FillTypyAbsencji(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"choroba"},
                       {1, L"urlop wypoczynkowy"},
                       {2, L"urlop macierzyński"},
                       {3, L"urlop wychowawczy"},
                       {4, L"urlop bezpłatny"},
                       {5, L"zwolnienie okolicznościowe płatne"},
                       {6, L"zwolnienie płatne"},
                       {7, L"opieka nad dzieckiem"},
                       {8, L"opieka"},
                       {9, L"nieobecność nieusprawiedliwiona"},
                       {10, L"poszukiwanie pracy"},
                       {11, L"nieobecność usprawiedliwiona płatna"},
                       {12, L"nieobecność usprawiedliwiona niepłatna"},
                       {13, L"służba wojskowa"},
                       {14, L"zwolnienie ze świadczenia pracy"}});
}

int LB_FillMetodaEdycjiNumeru(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"automatycznie"}, {1, L"ręcznie"}, {2, L"automatycznie z możliwością zmiany"}});
}

// Idents 0 and 1 mean the same as in LB_FillMetodaEdycjiNumeru; the mixed mode 2 is not offered
// for names.
int LB_FillMetodaEdycjiNazwy(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"automatycznie"}, {1, L"ręcznie"}});
}

int CB_Fill_McRozliczanyRachunkiem(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"miesiąc rachunku"}, {1, L"poprzedni miesiąc"}, {2, L"dwa miesiące wcześniej"}});
}

int CB_FillDataDomyslna(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"(brak)"}, {1, L"dzisiaj"}, {2, L"pierwszy dzień miesiąca"}, {3, L"ostatni dzień miesiąca"}});
}

// The idents start at 1, so a stored 0 matches no entry here.
int CB_FillRodzajUmowyPrac(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{1, L"nieokreślony"},
                       {2, L"określony"},
                       {3, L"okres próbny"},
                       {4, L"do dnia porodu"},
                       {5, L"na zastępstwo"},
                       {6, L"na wykonanie zadania"}});
}

// Offers the first two kinds of CB_FillRodzajUmowyPrac under the same idents, and on request an
// entry for any kind, as a filter needs.
int CB_FillRodzajUmowyCP(CPtxDataExchange& dx, UINT id, BOOL addAny) {
  int added = Fill(dx, id, {{1, L"nieokreślony"}, {2, L"określony"}});
  if (addAny) {
    // Must come after Fill, which empties the list first; index 0 puts the entry above the kinds.
    CB_Insert(dx, id, 0, L"(dowolny)", PTX_ALL_IDENT);
    ++added;
  }
  return added;
}

int CB_FillPowodRozwiazania(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{1, L"na mocy porozumienia stron"},
                       {2, L"za wypowiedzeniem przez pracodawcę"},
                       {3, L"za wypowiedzeniem przez pracownika"},
                       {4, L"bez wypowiedzenia przez pracodawcę z winy pracownika"},
                       {5, L"bez wypowiedzenia przez pracodawcę bez winy pracownika"},
                       {6, L"bez wypowiedzenia przez pracownika"},
                       {7, L"z upływem czasu, na który była zawarta"},
                       {8, L"wygaśnięcie umowy"}});
}

// Lists the same six kinds twice, with a heading between them. Residents get idents 1 to 6 and
// non-residents 101 to 106, so adding 100 to a kind gives its non-resident counterpart: 5 and 105
// name the same kind. The order of kKinds fixes the stored numbers, so a new kind may only go at
// its end.
int CB_Fill_TypUmowy_wg_Pit8B_11(CPtxDataExchange& dx, UINT id) {
  static constexpr const wchar_t* kKinds[] = {
      L"umowa zlecenia",
      L"umowa o dzieło",
      L"członkostwo w zarządzie lub radzie nadzorczej",
      L"kontrakt menedżerski",
      L"prawa autorskie i inne prawa majątkowe",
      L"inne źródła",
  };
  CB_ResetContent(dx, id);
  LONG kind = 1;
  for (const wchar_t* text : kKinds) CB_Add(dx, id, text, kind++);
  // The heading is an ordinary entry that a user can select. PTX_NO_IDENT makes such a choice save
  // as NULL and not as a kind.
  CB_Add(dx, id, L"Nierezydenci:", PTX_NO_IDENT);
  kind = 101;
  for (const wchar_t* text : kKinds) CB_Add(dx, id, std::wstring(L"nierezydent - ") + text, kind++);
  // Both runs through kKinds plus the heading, 13 in all; the sum follows the array when it grows.
  return 2 * static_cast<int>(std::size(kKinds)) + 1;
}

int CB_FillSposobyNalPodstWynUrl(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"według miesiąca listy płac"}, {1, L"według daty wypłaty"}});
}

// Here 0 is ZUS and 1 is the employer, the reverse of CB_FillSpPlatnyPrzez.
int CB_FillZasilkiWyplaca(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"ZUS"}, {1, L"zakład pracy"}});
}

int CB_FillNocneJak(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"stawki godzinowej pracownika"},
                       {1, L"minimalnej stawki godzinowej"},
                       {2, L"wyższej z tych stawek"}});
}

int CB_FillNadliczboweWolneJak(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"jak w dni robocze"}, {1, L"według dodatku za dni wolne"}});
}

// Shares its idents with CB_FillNadliczboweWolneJak; only the text of 1 differs, naming holidays
// instead of days off.
int CB_FillNadliczboweSwiateczneJak(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"jak w dni robocze"}, {1, L"według dodatku za dni świąteczne"}});
}

int CB_FillNadliczboweSkladnik(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"wynagrodzenie z dodatkiem"}, {1, L"tylko dodatek"}});
}

int CB_FillSyncPdmTypes(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"nie synchronizowany"}, {1, L"centrala"}, {2, L"oddział"}});
}

int CB_FillSyncCmdTaskModes(CPtxDataExchange& dx, UINT id) {
  return Fill(dx, id, {{0, L"nie wykonuj"},
                       {1, L"wykonuj automatycznie"},
                       {2, L"wykonuj po potwierdzeniu"},
                       {3, L"tylko informuj"}});
}

namespace {
// Both category fillers run this query, so the combo box and the list box show the same order;
// kat_Id settles equal names.
constexpr wchar_t kKategorieSql[] = L"SELECT kat_Id, kat_Nazwa FROM sl_Kategoria ORDER BY kat_Nazwa, kat_Id";
// LB_FillKategoria and DLX_InitKategoriaFilter share these two texts, so a filter reads the same
// whichever of them put the entries in.
constexpr wchar_t kWszystkie[] = L"(wszystkie)";
constexpr wchar_t kBezKategorii[] = L"(bez kategorii)";
}  // namespace

// The unnamed LONG does not narrow the query, so categories of each kat_Typ are listed. The
// "(brak)" entry goes in after the rows, which puts it above them, and is included in the returned
// count.
int CB_FillKategoria(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG, BOOL addNone) {
  int added = CB_Fill(dx, id, connection, kKategorieSql, L"kat_Id", L"%1", {L"kat_Nazwa"});
  if (addNone) {
    CB_Insert(dx, id, 0, L"(brak)", PTX_NO_IDENT);
    ++added;
  }
  return added;
}

int CB_FillDzialy(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG, LONG) {
  return CB_Fill(dx, id, connection, L"SELECT dzi_Id, dzi_Nazwa FROM vwPavDzialy ORDER BY dzi_Nazwa", L"dzi_Id",
                 L"%1", {L"dzi_Nazwa"});
}

// Only formats whose hfn_Rodzaj equals kind are listed. The value is bound to the query's question
// mark and does not become part of its text; the last LONG is ignored.
int CB_FillFormatNumeracji(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG kind, LONG) {
  return CB_Fill(dx, id, connection,
                 L"SELECT hfn_Id, hfn_Nazwa FROM host_FormatNumeracji WHERE hfn_Rodzaj = ? ORDER BY hfn_Nazwa", L"hfn_Id",
                 L"%1", {L"hfn_Nazwa"}, {com::Variant(int32_t{kind})});
}

int CB_FillTrescDokumentu(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG) {
  return CB_Fill(dx, id, connection, L"SELECT td_Id, td_Nazwa FROM sl_PavTrescDok ORDER BY td_Nazwa", L"td_Id", L"%1",
                 {L"td_Nazwa"});
}

int LB_FillKategoria(db::Connection* connection, CPtxDataExchange& dx, UINT id, BOOL addAll, BOOL addNone) {
  int added = LB_Fill(dx, id, connection, kKategorieSql, L"kat_Id", L"%1", {L"kat_Nazwa"});
  // Serves as both the next insert position and the count of extra entries. With both flags
  // "(wszystkie)" gets index 0 and "(bez kategorii)" index 1, and three categories return 5; with
  // addNone alone its entry takes index 0.
  int at = 0;
  if (addAll) CB_Insert(dx, id, at++, kWszystkie, PTX_ALL_IDENT);
  if (addNone) CB_Insert(dx, id, at++, kBezKategorii, PTX_NO_IDENT);
  return added + at;
}

int LB_FillPracownik(db::Connection* connection, CPtxDataExchange& dx, UINT id) {
  return LB_Fill(dx, id, connection,
                 L"SELECT pr_Id, pr_Nazwisko, pr_Imie FROM pr_Pracownik ORDER BY pr_Nazwisko, pr_Imie, pr_Id", L"pr_Id",
                 L"%1 %2", {L"pr_Nazwisko", L"pr_Imie"});
}

// Completes a category list for use as a filter, whether or not its filler already added the two
// special entries. Call it after the filler: it adds what is missing, so calling it again makes no
// duplicates, and a selection already made is kept.
void DLX_InitKategoriaFilter(CPtxDataExchange& dx, UINT id) {
  // CItemListWnd covers both combo boxes and list boxes; a control of another kind, such as an
  // edit field, ends in the E_INVALIDARG error below.
  auto* list = dynamic_cast<ui::CItemListWnd*>(dx.PrepareCtrl(id));
  if (!list) com::throw_error(E_INVALIDARG, dx.PrepareCtrl(id)->Describe() + L" has no items");
  // Only the low 32 bits are compared, because item data may be wider than an ident. A negative
  // ident such as -2 then matches however its upper half was filled.
  auto has = [&](LONG ident) {
    for (const auto& item : list->Items())
      if (static_cast<uint32_t>(item.data) == static_cast<uint32_t>(ident)) return true;
    return false;
  };
  int at = 0;
  if (!has(PTX_ALL_IDENT)) CB_Insert(dx, id, at++, kWszystkie, PTX_ALL_IDENT);
  if (!has(PTX_NO_IDENT)) CB_Insert(dx, id, at, kBezKategorii, PTX_NO_IDENT);
  // This comes last because the entry it selects may have been inserted only just above.
  if (list->GetCurSel() < 0) DLX_CBIdent(dx, id, PTX_ALL_IDENT);
}

namespace {

// Shared by the lists that show "symbol - name". The query must return its columns under the names
// Symbol and Nazwa, hence the aliases in the callers' SQL, and the ident column under the name
// given in key.
int FillWithNone(db::Connection* connection, CPtxDataExchange& dx, UINT id, const wchar_t* sql, const wchar_t* key,
                 bool addNone) {
  int added = CB_Fill(dx, id, connection, sql, key, L"%1 - %2", {L"Symbol", L"Nazwa"});
  if (addNone) {
    CB_Insert(dx, id, 0, L"(brak)", PTX_NO_IDENT);
    ++added;
  }
  return added;
}

}  // namespace

// Only flag 1 adds "(brak)"; other values, even non-zero ones, leave it out. ISNULL replaces a
// missing full name, so the name column never reaches the text as NULL.
int CB_FillInstytucje(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG flag) {
  return FillWithNone(connection, dx, id,
                      L"SELECT is_Id, is_Symbol AS Symbol, ISNULL(is_NazwaPelna, N'') AS Nazwa FROM is__Instytucja "
                      L"ORDER BY is_Symbol",
                      L"is_Id", flag == 1);
}

int CB_FillKWMPK(db::Connection* connection, CPtxDataExchange& dx, UINT id) {
  return FillWithNone(connection, dx, id,
                      L"SELECT stm_Id, stm_Symbol AS Symbol, stm_Nazwa AS Nazwa FROM st_MPK ORDER BY stm_Symbol",
                      L"stm_Id", true);
}

int CB_FillKWZlecenie(db::Connection* connection, CPtxDataExchange& dx, UINT id) {
  return FillWithNone(connection, dx, id,
                      L"SELECT zlpz_Id, zlpz_Symbol AS Symbol, zlpz_Nazwa AS Nazwa FROM zlp__Zlecenie ORDER BY zlpz_Symbol",
                      L"zlpz_Id", true);
}

// Makes sure that the list has a "(brak)" entry and selects it if nothing is selected. A list from
// CB_FillKWZlecenie already has the entry, so there only the selection can change.
void DLX_InitZleceniaFilter(CPtxDataExchange& dx, UINT id) {
  auto* list = dynamic_cast<ui::CItemListWnd*>(dx.PrepareCtrl(id));
  if (!list) com::throw_error(E_INVALIDARG, dx.PrepareCtrl(id)->Describe() + L" has no items");
  // The cast through uint32_t keeps a negative ident from being sign-extended in a 64-bit
  // DWORD_PTR, where the search would look for a different value.
  if (list->FindItemData(static_cast<DWORD_PTR>(static_cast<uint32_t>(PTX_NO_IDENT))) < 0)
    CB_Insert(dx, id, 0, L"(brak)", PTX_NO_IDENT);
  if (list->GetCurSel() < 0) DLX_CBIdent(dx, id, PTX_NO_IDENT);
}

// ---- the bank-operations dialog's lists ---------------------------------------

int CB_FillKasa(db::Connection* connection, CPtxDataExchange& dx, UINT id, std::wstring_view filter) {
  std::wstring sql = L"SELECT ks_Id, ks_Symbol, ks_Nazwa FROM vwp_dks_Kasa";
  // The filter is an SQL condition without the word WHERE, for example ks_Id = 3; an empty one
  // lists each row of the view.
  if (!filter.empty()) sql += L" WHERE (" + std::wstring(filter) + L")";
  sql += L" ORDER BY ks_Symbol, ks_Id";
  // Only the symbol is shown, although the query reads ks_Nazwa too.
  return CB_Fill(dx, id, connection, sql, L"ks_Id", L"%1!ls!", {L"ks_Symbol"});
}

// The entries are the rows of host_Uzytkownik with hus_Id as ident, and the query is issued again
// at each call.
int CB_FillPracownicyPodmiotuCache(db::Connection* connection, CPtxDataExchange& dx, UINT id) {
  return CB_Fill(dx, id, connection, L"SELECT hus_Id, hus_Nazwa FROM host_Uzytkownik ORDER BY hus_Nazwa, hus_Id",
                 L"hus_Id", L"%1!ls!", {L"hus_Nazwa"});
}

int CB_FillKategoriaCache(db::Connection* connection, CPtxDataExchange& dx, UINT id) {
  // The 1 has no effect, as CB_FillKategoria ignores that argument; TRUE puts "(brak)" on top.
  return CB_FillKategoria(connection, dx, id, 1, TRUE);
}

namespace {

// An account number without its blanks and country prefix, in capitals.
std::wstring AccountDigits(std::wstring_view text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L' ' && c != L'-') out += static_cast<wchar_t>(std::towupper(c));
  // The prefix can be tested only after the loop, when blanks are gone and letters are capitals:
  // "pl 27-1140" has become "PL271140" and now loses its first two characters. A bare "PL" ends up
  // empty.
  if (out.rfind(L"PL", 0) == 0) out.erase(0, 2);
  return out;
}

}  // namespace

// Returns the index of the first entry whose number begins with the typed one, or -1. Both sides
// pass through AccountDigits, so "PL20 1020 5558" is compared as 2010205558 and grouping in either
// text does not matter.
int FindPdmRachBank(const ui::CItemListWnd& list, std::wstring_view typed) {
  const std::wstring want = AccountDigits(typed);
  // Each number begins with an empty string, so without this test a cleared field or a lone "PL"
  // would pick the first account.
  if (want.empty()) return -1;
  for (int i = 0; i < list.GetCount(); ++i)
    if (AccountDigits(list.GetLBText(i)).rfind(want, 0) == 0) return i;
  return -1;
}

// Call this once the accounts are in the list, since the first one is selected here if none is
// yet. Unlike the other two filter initialisers it accepts only a combo box.
void DLX_InitPdmRachBankListFilter(CPtxDataExchange& dx, UINT id) {
  auto* list = dynamic_cast<ui::CComboBox*>(dx.PrepareCtrl(id));
  if (!list) com::throw_error(E_INVALIDARG, dx.PrepareCtrl(id)->Describe() + L" is no combo box");
  if (list->GetCurSel() < 0 && list->GetCount() > 0) list->SetCurSel(0);
  // An editable list takes the account whose number begins with what is
  // typed, blanks and the country prefix left aside.
  if (list->HasEdit() && list->GetParent()) {
    // The handler keeps the plain pointer to the combo box, so the control must live as long as
    // the parent can call it. It searches the list anew at each edit, so accounts added later are
    // found too.
    list->GetParent()->MapControl(id, CBN_EDITCHANGE, [list] {
      const int found = FindPdmRachBank(*list, list->GetWindowText());
      // Without a match the handler leaves the selection untouched.
      if (found >= 0) list->SetCurSel(found);
    });
  }
}
