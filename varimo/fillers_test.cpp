/*
 * Runs the fillers against a real dialog and an in-memory database, then reads the controls back
 * to compare texts, idents, order and selection. The fixture builds both anew for each test, so a
 * test may refill or add to a control without touching the next one. Most checks go through Items,
 * which returns a control's entries as pairs of text and ident. The later tests also follow the
 * values further, through typing into the account list and through saving a selection.
 */
#include "varimo/fillers.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/driver.h"
#include "platform/ui/ui.h"
#include "varimo/dates.h"

using namespace ui;

namespace {

constexpr UINT IDC_COMBO = 10, IDC_LIST = 11, IDC_SORTED = 12, IDC_EDIT = 13, IDC_ACCOUNTS = 14;

// Holds one control for each case the helpers must tell apart: a plain and a sorted drop-down
// list, a list box, an editable combo box, and an edit field that has no items at all.
class FillerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t;
    t.controls = {{Kind::ComboBox, IDC_COMBO, L"", CBS_DROPDOWNLIST},
                  {Kind::ListBox, IDC_LIST},
                  {Kind::ComboBox, IDC_SORTED, L"", CBS_DROPDOWNLIST | CBS_SORT},
                  {Kind::Edit, IDC_EDIT},
                  {Kind::ComboBox, IDC_ACCOUNTS, L"", CBS_DROPDOWN}};
    dlg_ = std::make_unique<CDialog>(t);
    dlg_->Create();
    conn_ = db::Connection::Create();
    conn_->Open(L":memory:");
    conn_->Execute(L"CREATE TABLE sl_Kategoria (kat_Id int PRIMARY KEY, kat_Nazwa nvarchar(50), kat_Typ int)", nullptr,
                   db::adExecuteNoRecords);
    // The rows go in neither by id nor by name, so an expected order can only come from the query
    // or the filler. One name has an apostrophe and an ampersand, to show that both reach the
    // control unchanged.
    for (const wchar_t* sql : {L"INSERT INTO sl_Kategoria VALUES (3, 'Zarząd', 1)",
                               L"INSERT INTO sl_Kategoria VALUES (1, 'Biuro', 1)",
                               L"INSERT INTO sl_Kategoria VALUES (2, 'O''Neil & syn', 2)"})
      conn_->Execute(sql, nullptr, db::adExecuteNoRecords);
  }
  // Narrows the item data to 32 bits before the signed conversion, so negative idents such as -2
  // compare equal to the constants.
  std::vector<std::pair<std::wstring, LONG>> Items(UINT id) {
    std::vector<std::pair<std::wstring, LONG>> out;
    for (const auto& item : dlg_->GetDlgItemAs<CItemListWnd>(id)->Items())
      out.emplace_back(item.text, static_cast<LONG>(static_cast<uint32_t>(item.data)));
    return out;
  }
  using ItemList = std::vector<std::pair<std::wstring, LONG>>;
  std::unique_ptr<CDialog> dlg_;
  com::ComPtr<db::Connection> conn_;
};

}  // namespace

TEST_F(FillerTest, TableEnumAndInsertFillers) {
  // The false flag makes this an exchange that loads the controls; saving takes one built with
  // true.
  CPtxDataExchange dx(dlg_.get(), false);
  const LBEntry table[] = {{120, L" 20 ( 20 dzień następnego miesiąca)"}, {-2, L"(wszystkie)"}};
  // The entry to select is given by ident, not by position: -2 belongs to the second entry, so
  // index 1 is expected below.
  const LONG select = -2;
  EXPECT_EQ(CB_Fill(dx, IDC_COMBO, table, 2, TRUE, &select, 0), 2);
  EXPECT_EQ(dlg_->GetDlgItemAs<CComboBox>(IDC_COMBO)->GetCurSel(), 1);
  CB_Insert(dx, IDC_COMBO, 0, L"(brak)", PTX_NO_IDENT);
  EXPECT_EQ(Items(IDC_COMBO), (ItemList{{L"(brak)", PTX_NO_IDENT},
                                       {L" 20 ( 20 dzień następnego miesiąca)", 120},
                                       {L"(wszystkie)", -2}}));
  enum class Tryb { Brak = 0, Dymek = 1, Komunikat = 2 };
  // The entries are given in the order 2, 0, 1 and the box has CBS_SORT. They must come back in
  // alphabetical order with each ident still beside its own text.
  EXPECT_EQ(CB_FillEnum<Tryb>(dx, IDC_SORTED, {{Tryb::Komunikat, L"komunikat"}, {Tryb::Brak, L"brak"}, {Tryb::Dymek, L"dymek"}}),
            3);
  EXPECT_EQ(Items(IDC_SORTED), (ItemList{{L"brak", 0}, {L"dymek", 1}, {L"komunikat", 2}}));
  std::vector<std::wstring> texts{L"(dowolna)", L"wysłana"};
  std::vector<LONG> ids{-2, 3};
  EXPECT_EQ(LB_Fill(dx, IDC_LIST, texts, ids), 2);
  EXPECT_EQ(Items(IDC_LIST), (ItemList{{L"(dowolna)", -2}, {L"wysłana", 3}}));
  // An edit field cannot hold entries, so the helper has to throw and not ignore the call.
  EXPECT_THROW(CB_Add(dx, IDC_EDIT, L"x", 1), com::com_error);
}

TEST_F(FillerTest, QueryFillersBindTheirParameters) {
  CPtxDataExchange dx(dlg_.get(), false);
  // The apostrophe in the bound value would end a quoted literal if it were pasted into the SQL.
  // The condition drops row 2, leaving two entries, and %2 shows that a numeric column can be part
  // of the text.
  EXPECT_EQ(CB_Fill(dx, IDC_COMBO, conn_.get(), L"SELECT kat_Id, kat_Nazwa FROM sl_Kategoria WHERE kat_Nazwa <> ? ORDER BY kat_Id",
                    L"kat_Id", L"%1!ls! (%2)", {L"kat_Nazwa", L"kat_Id"}, {com::Variant(L"O'Neil & syn")}),
            2);
  EXPECT_EQ(Items(IDC_COMBO), (ItemList{{L"Biuro (1)", 1}, {L"Zarząd (3)", 3}}));
  // A bare table name is accepted in place of a SELECT.
  EXPECT_EQ(LB_Fill(dx, IDC_LIST, conn_.get(), L"sl_Kategoria", L"kat_Id", L"%1", {L"kat_Nazwa"}), 3);
  auto rs = conn_->Execute(L"SELECT kat_Id, kat_Nazwa FROM sl_Kategoria ORDER BY kat_Nazwa");
  // Leaves the recordset on its last row. The filler must still return 3 with Biuro first, so it
  // has to start from the beginning whatever the position.
  rs->MoveLast();
  EXPECT_EQ(CB_FillRS(dx, IDC_COMBO, rs.get(), L"kat_Nazwa", L"kat_Id"), 3);
  EXPECT_EQ(Items(IDC_COMBO).front(), (std::pair<std::wstring, LONG>{L"Biuro", 1}));
}

TEST_F(FillerTest, CategoriesWithTheFilterEntries) {
  CPtxDataExchange dx(dlg_.get(), false);
  // Three categories and the two filter entries make 5.
  EXPECT_EQ(LB_FillKategoria(conn_.get(), dx, IDC_LIST, TRUE, TRUE), 5);
  EXPECT_EQ(Items(IDC_LIST), (ItemList{{L"(wszystkie)", PTX_ALL_IDENT},
                                      {L"(bez kategorii)", PTX_NO_IDENT},
                                      {L"Biuro", 1},
                                      {L"O'Neil & syn", 2},
                                      {L"Zarząd", 3}}));
  // Both special entries are already there, so the size must stay 5; only the missing selection is
  // set, to "(wszystkie)" at index 0.
  DLX_InitKategoriaFilter(dx, IDC_LIST);
  EXPECT_EQ(Items(IDC_LIST).size(), 5u);
  EXPECT_EQ(dlg_->GetDlgItemAs<CListBox>(IDC_LIST)->GetCurSel(), 0);

  // The opposite start: the combo box holds just the three categories, and the filter call has to
  // add both entries itself.
  CB_FillKategoria(conn_.get(), dx, IDC_COMBO, 1, FALSE);
  DLX_InitKategoriaFilter(dx, IDC_COMBO);
  EXPECT_EQ(Items(IDC_COMBO).size(), 5u);
  EXPECT_EQ(Items(IDC_COMBO)[1].second, PTX_NO_IDENT);
}

TEST_F(FillerTest, TheCompanyAccountListFindsTheNumberTyped) {
  CPtxDataExchange dx(dlg_.get(), false);
  CB_Add(dx, IDC_ACCOUNTS, L"27114020040000300201355387", 1);
  CB_Add(dx, IDC_ACCOUNTS, L"20102055581111123456789012", 2);
  DLX_InitPdmRachBankListFilter(dx, IDC_ACCOUNTS);
  auto* combo = dlg_->GetDlgItemAs<CComboBox>(IDC_ACCOUNTS);
  // Nothing was selected before, so the initialiser chose the first account.
  EXPECT_EQ(combo->GetCurSel(), 0);
  struct Case {
    const wchar_t* typed;
    int found;
  };
  // The cases cover grouping by blanks and hyphens, a prefix in small letters, a number that no
  // account begins with, and two inputs that are empty once cleaned up, the empty text and a lone
  // "PL".
  for (const Case& c : {Case{L"PL20 1020 5558", 1}, Case{L"27-1140", 0}, Case{L"pl27114020040000300201355387", 0},
                        Case{L"99", -1}, Case{L"", -1}, Case{L"PL", -1}})
    EXPECT_EQ(FindPdmRachBank(*combo, c.typed), c.found) << ui::Utf8(c.typed);
  // Typing reaches the handler mapped by the initialiser: "20 1020" becomes 201020, with which the
  // second account begins.
  ui::user::Type(*dlg_, IDC_ACCOUNTS, L"20 1020");
  EXPECT_EQ(combo->GetCurSel(), 1);
  // Neither account begins with 5555, so the handler selects nothing and the earlier choice must
  // be gone.
  ui::user::Type(*dlg_, IDC_ACCOUNTS, L"5555");
  EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(FillerTest, MonthsAndDayCodes) {
  CPtxDataExchange dx(dlg_.get(), false);
  // The range crosses a year's end and its last day comes earlier in the month than its first,
  // which must not cost an entry: November to February is four months.
  EXPECT_EQ(CB_FillMiesiace(dx, IDC_COMBO, CBroOleDateTime(2023, 11, 15), CBroOleDateTime(2024, 2, 1)), 4);
  EXPECT_EQ(Items(IDC_COMBO), (ItemList{{L"listopad 2023", 2023 * 65536 + 11},
                                       {L"grudzień 2023", 2023 * 65536 + 12},
                                       {L"styczeń 2024", 2024 * 65536 + 1},
                                       {L"luty 2024", 2024 * 65536 + 2}}));
  EXPECT_EQ(CB_Fill_Miesiac(dx, IDC_COMBO), 12);
  // Index 8 is the ninth month, so position and ident differ by one.
  EXPECT_EQ(Items(IDC_COMBO)[8], (std::pair<std::wstring, LONG>{L"Wrzesień", 9}));
  CB_Fill_DzienPrzekazaniaSkladekZUS(dx, IDC_COMBO);
  EXPECT_EQ(Items(IDC_COMBO).back(), (std::pair<std::wstring, LONG>{L" 20 ( 20 dzień następnego miesiąca)", 120}));
  EXPECT_EQ(CB_Fill_DzienWyplaty(dx, IDC_COMBO), 64);
  // Type 40 is not among the 27 known ones, so it becomes the 28th entry. The box held 64 entries
  // before, so the size also shows that it was emptied.
  CB_FillTypySkladnikaPlusAktualny(dx, IDC_COMBO, 40, FALSE);
  EXPECT_EQ(Items(IDC_COMBO).size(), 28u);
  EXPECT_EQ(Items(IDC_COMBO).back().second, 40);
}

// The idents the callers store or compare, and the texts at those places.
TEST_F(FillerTest, FixedListsCarryTheValuesTheirCallersUse) {
  CPtxDataExchange dx(dlg_.get(), false);
  using Filler = int (*)(CPtxDataExchange&, UINT);
  // Only chosen positions are compared, while count checks the length of the list and the filler's
  // return value.
  struct Case {
    const char* name;
    Filler fill;
    int count;
    std::vector<std::pair<size_t, std::pair<std::wstring, LONG>>> items;  // index, (text, ident)
  };
  // CB_FillRodzajUmowyCP has a third parameter and so does not fit Filler; lambdas without
  // captures convert to the plain function pointer and supply the flag.
  const Case cases[] = {
      {"RodzajUmowyPrac", CB_FillRodzajUmowyPrac, 6,
       {{0, {L"nieokreślony", 1}}, {1, {L"określony", 2}}, {2, {L"okres próbny", 3}}, {5, {L"na wykonanie zadania", 6}}}},
      {"RodzajUmowyCP", [](CPtxDataExchange& d, UINT i) { return CB_FillRodzajUmowyCP(d, i); }, 2,
       {{0, {L"nieokreślony", 1}}, {1, {L"określony", 2}}}},
      {"RodzajUmowyCP any", [](CPtxDataExchange& d, UINT i) { return CB_FillRodzajUmowyCP(d, i, TRUE); }, 3,
       {{0, {L"(dowolny)", PTX_ALL_IDENT}}, {2, {L"określony", 2}}}},
      {"PowodRozwiazania", CB_FillPowodRozwiazania, 8,
       {{0, {L"na mocy porozumienia stron", 1}}, {6, {L"z upływem czasu, na który była zawarta", 7}}}},
      {"TypUmowy_wg_Pit8B_11", CB_Fill_TypUmowy_wg_Pit8B_11, 13,
       {{0, {L"umowa zlecenia", 1}},
        {5, {L"inne źródła", 6}},
        {6, {L"Nierezydenci:", PTX_NO_IDENT}},
        {7, {L"nierezydent - umowa zlecenia", 101}},
        {12, {L"nierezydent - inne źródła", 106}}}},
      {"SposobyNalPodstWynUrl", CB_FillSposobyNalPodstWynUrl, 2,
       {{0, {L"według miesiąca listy płac", 0}}, {1, {L"według daty wypłaty", 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A filler that did not empty the list would now leave one entry too many.
    CB_Add(dx, IDC_COMBO, L"left over", 99);
    EXPECT_EQ(c.fill(dx, IDC_COMBO), c.count);
    ItemList items = Items(IDC_COMBO);
    // Stops here on a wrong size, because the loop below indexes into items and could otherwise
    // run past its end.
    ASSERT_EQ(items.size(), static_cast<size_t>(c.count));
    for (const auto& [index, item] : c.items) EXPECT_EQ(items[index], item) << index;
  }

  // A bill's kind of income comes back as stored; the heading stores NULL.
  CB_Fill_TypUmowy_wg_Pit8B_11(dx, IDC_COMBO);
  // Selects by ident: 105 is the fifth non-resident kind, at index 11 after six kinds, the heading
  // and four others.
  DLX_CBIdent(dx, IDC_COMBO, 105);
  CPtxDataExchange save(dlg_.get(), true);
  com::Variant v;
  ASSERT_TRUE(DSX_CBIdent(save, IDC_COMBO, v));
  EXPECT_EQ(v.to_long(), 105);
  // Index 6 is the "Nierezydenci:" heading, whose PTX_NO_IDENT must save as NULL.
  DLX_CBIndex(dx, IDC_COMBO, 6);
  ASSERT_TRUE(DSX_CBIdent(save, IDC_COMBO, v));
  EXPECT_TRUE(v.is_empty_or_null());
}

TEST_F(FillerTest, NumberingFormatsOfOneKind) {
  conn_->Execute(L"CREATE TABLE host_FormatNumeracji (hfn_Id int PRIMARY KEY, hfn_Rodzaj int, hfn_Nazwa nvarchar(50))",
                 nullptr, db::adExecuteNoRecords);
  // Within kind 3 the ids and names sort in opposite ways, so the expected order proves sorting by
  // name; the row of kind 4 must stay out.
  conn_->Execute(L"INSERT INTO host_FormatNumeracji VALUES (5, 3, 'Numer'), (6, 3, 'Nazwa'), (7, 4, 'Faktura')",
                 nullptr, db::adExecuteNoRecords);
  CPtxDataExchange dx(dlg_.get(), false);
  EXPECT_EQ(CB_FillFormatNumeracji(conn_.get(), dx, IDC_COMBO, 3, 0), 2);
  EXPECT_EQ(Items(IDC_COMBO), (ItemList{{L"Nazwa", 6}, {L"Numer", 5}}));
}
