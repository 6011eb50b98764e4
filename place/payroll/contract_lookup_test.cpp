// The selection list of employment contracts for a payout over the company's
// rows: which contracts a main and an additional list offer, its window and
// the refusal of a list it cannot read.
#include "place/payroll/contract_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/service/lookup_testing.h"
#include "place/creators.h"
#include "place/payroll/contract_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "schema/ids.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using ui::testing::ScriptedUser;

// Gives each test the same payroll month, with contracts placed on both sides of every limit the
// filter checks. Employee i owns contract i, numbered UP/i, so an expected number points straight
// at its row in SetUp.
class ContractLookup : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    // March 2025: main list 10, additional lists 11 and 12.
    list(10, day(2025, 3, 1), true, false);
    list(11, day(2025, 3, 1), false, false);
    list(12, day(2025, 3, 1), false, false);
    // The only list outside March; it shows that a payout of another month does not count.
    list(13, day(2025, 2, 1), true, false);
    const wchar_t* names[] = {L"Adamska", L"Bielski", L"Cichy", L"Dudek", L"Ernst", L"Fik", L"Gil", L"Hak"};
    for (LONG i = 1; i <= 8; ++i) employee(i, names[i - 1], L"Jan", false);
    contract(1, 1, day(2025, 2, 1), day(2025, 3, 31));       // February to the end of March
    contract(2, 2, day(2024, 1, 1), day(2025, 2, 28));       // ended in February
    contract(3, 3, day(2024, 1, 1), {}, day(2025, 2, 15));   // terminated in February
    contract(4, 4, day(2025, 3, 31));                        // starts on March's last day
    contract(5, 5, day(2024, 1, 1));                         // open-ended
    contract(6, 6, day(2024, 1, 1));                         // paid on additional list 11
    contract(7, 7, day(2024, 1, 1));                         // paid on additional list 12
    contract(8, 8, day(2025, 4, 1));                         // starts in April
    // The arguments are the payout's id, its payroll list and its contract. Contracts 6 and 7 are
    // paid on different additional lists of March, which is what separates the two branches of
    // Condition.
    payout(1, 11, 6);
    payout(2, 12, 7);
    payout(3, 13, 1);  // February's payout hides nothing in March
  }

  // The list's id travels as the lookup's parameter, which ShowDialog later converts and reads.
  // Init does not check that the list exists, so a missing one shows up only when the window is
  // asked for. The caller must check for a null result.
  ComPtr<IPtxLookup> Lookup(LONG listId) {
    ComPtr<IPtxLookup> lookup;
    EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaOPraceLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()),
              S_OK);
    if (lookup) EXPECT_EQ(lookup->Init(provider(), Variant(int32_t{listId})), S_OK);
    return lookup;
  }

  // The contract numbers the window offers for the list, and its description.
  std::vector<std::wstring> Offered(LONG listId, std::wstring* description = nullptr) {
    std::vector<std::wstring> numbers;
    ComPtr<IPtxLookup> lookup = Lookup(listId);
    if (!lookup) return numbers;
    ScriptedUser user;
    user.Do(L"the grid", [&](ui::CDialog& d) {
          auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(IDC_UOP_LOOKUP_GRID);
          // A failed ASSERT leaves only this lambda, so Offered would then go on and return an
          // empty vector.
          ASSERT_NE(grid, nullptr);
          const int col = grid->FindColumn(L"Numer umowy");
          ASSERT_GE(col, 0);
          for (int r = 0; r < grid->GetRowCount(); ++r) numbers.push_back(grid->GetCellValue(r, col).to_wstring());
          if (description) *description = d.GetDlgItemText(IDC_UOP_LOOKUP_TEXT);
        })
        .Cancel();
    // Cancelling makes no choice, hence S_FALSE.
    EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
    // Sorting frees the comparisons from the grid's order. It compares text, so UP/10 would come
    // before UP/2.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
};

// Contracts 2 and 3 ended before March and 8 starts after it, so neither list offers them.
// Contract 1 stays because its payout is on February's list 13, one month away from the list's
// date. Contracts 6 and 7 are hidden from main list 10, while list 11 hides only 6, the one paid
// on it.
TEST_F(ContractLookup, MainAndAdditionalListsOfferTheContractsInForceWithoutAPayout) {
  std::wstring description;
  EXPECT_EQ(Offered(10, &description), (std::vector<std::wstring>{L"UP/1", L"UP/4", L"UP/5"}))
      << "main: a payout on any list of the month hides the contract";
  EXPECT_EQ(description, L"Lista płac główna 'LP/10' za miesiąc Marzec 2025");
  EXPECT_EQ(Offered(11, &description), (std::vector<std::wstring>{L"UP/1", L"UP/4", L"UP/5", L"UP/7"}))
      << "additional: only a payout on this list hides it";
  EXPECT_EQ(description, L"Lista płac dodatkowa 'LP/11' za miesiąc Marzec 2025");
}

TEST_F(ContractLookup, APayoutWithoutAContractHidesNoOtherContract) {
  // a payouts table that admits a payout without a contract (this schema
  // does not), with the fixture's payouts and two such
  exec(L"DROP TABLE pl_Wyplata");
  exec(L"CREATE TABLE pl_Wyplata (wyp_Id int NOT NULL PRIMARY KEY, wyp_IdListyPlac int NOT NULL, wyp_IdUmowy int NULL)");
  exec(L"INSERT INTO pl_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (1, 11, 6), (2, 12, 7), (3, 13, 1), "
       L"(9, 10, NULL), (10, 11, NULL)");
  // Without the filter on null, the subquery for list 11 would yield 6 and NULL. In SQL, 1 NOT IN
  // (6, NULL) is unknown rather than true, so contract 1 and all the others would drop out and the
  // grid would be empty.
  EXPECT_EQ(Offered(10), (std::vector<std::wstring>{L"UP/1", L"UP/4", L"UP/5"}));
  EXPECT_EQ(Offered(11), (std::vector<std::wstring>{L"UP/1", L"UP/4", L"UP/5", L"UP/7"}));
}

// Follows one choice from the grid to the lookup's result, checking the window's title, bold text,
// help topic and columns on the way.
TEST_F(ContractLookup, TheChosenContractComesBackByItsNumberInABoldDescribedWindow) {
  ComPtr<IPtxLookup> lookup = Lookup(10);
  ASSERT_TRUE(lookup);
  {
    ScriptedUser user;
    user.Do(L"the window", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Lista umów o pracę");
          auto& dlg = dynamic_cast<CUmowaOPraceLookupDlg&>(d);
          EXPECT_TRUE(dlg.IsBold(IDC_UOP_LOOKUP_TEXT));
          EXPECT_EQ(dlg.HelpTopic(), L"Lista_umow_o_prace");
          auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(IDC_UOP_LOOKUP_GRID);
          ASSERT_NE(grid, nullptr);
          EXPECT_GE(grid->FindColumn(L"Pracownik"), 0);
          EXPECT_LT(grid->FindColumn(L"id (1)"), 0) << "the key is not shown";
        })
        .PickRow(IDC_UOP_LOOKUP_GRID, 0)
        .Press(IDOK);
    // OK with a picked row gives S_OK, where a cancelled window gives S_FALSE.
    ASSERT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_OK);
  }
  auto rs = svctest::LookupResult(lookup.get());
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  // the rows come by employee: Adamska's contract 1 first
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 1);
  // The name column is filled by FillResultRow from up_Numer.
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_wstring(), L"UP/1");
  EXPECT_TRUE(lookup.query<IUmowaOPraceLookup>()) << "its own interface";
}

TEST_F(ContractLookup, AListThatCannotBeReadIsToldAndNoWindowOpens) {
  // Neither id has a row in pl_ListaPlac, so ShowDialog stops at its check for exactly one record.
  for (LONG missing : {99, 0}) {
    ComPtr<IPtxLookup> lookup = Lookup(missing);
    ASSERT_TRUE(lookup);
    {
      ScriptedUser user;
      user.Answer(IDOK, L"Nie można odczytać listy płac.");
      EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE) << missing;
    }
    // The result is still a recordset after the refusal, only without rows.
    EXPECT_EQ(svctest::LookupResult(lookup.get())->RecordCount(), 0);
  }
}

// The contract whose window the user closes with OK: a contract in force in
// March is written.
class ContractAddedInItsWindow : public testing::StoredContract {
 public:
  // The null check makes the test fail unless the lookup passes itself as the owner. The inserted
  // contract starts on 2025-03-10 and has no end, so the filter for March lets it through.
  HRESULT OpenView(IUnknown* owner, IUnknown*) override {
    if (!owner) return E_POINTER;
    opened = true;
    return exec_(L"INSERT INTO pl_UmowaOPrace (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
                 L"(20, 8, N'UP/NEW', '2025-03-10')");
  }
  static inline bool opened = false;
  // The class factory creates the object without arguments, so the test reaches it through static
  // members. They outlive a test and must be set before each use.
  static inline std::function<HRESULT(const std::wstring&)> exec_;
};

TEST_F(ContractLookup, DodajMakesAContractThroughItsWindowAndTheGridShowsIt) {
  ContractAddedInItsWindow::opened = false;
  ContractAddedInItsWindow::exec_ = [&](const std::wstring& sql) {
    exec(sql);
    return S_OK;
  };
  // While this registration lasts, CoCreateInstance in NewObjectThroughItsWindow gets the test's
  // class instead of the real contract.
  const DWORD cookie = com::register_class(CLSID_CoUmowaOPrace, {}, {}, [](REFIID riid, void** ppv) {
    return CPtxComObject<ContractAddedInItsWindow>::CreateInstance(nullptr, riid, ppv);
  });
  ComPtr<IPtxLookup> lookup = Lookup(10);
  ASSERT_TRUE(lookup);
  {
    ScriptedUser user;
    user.Do(L"before", [](ui::CDialog& d) {
          // The three rows are UP/1, UP/4 and UP/5; the count after "Dodaj" is compared with this.
          EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_UOP_LOOKUP_GRID)->GetRowCount(), 3);
        })
        .Press(ID_UOP_LOOKUP_ADD)
        .Do(L"after", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_UOP_LOOKUP_GRID)->GetRowCount(), 4) << "refreshed";
        })
        .Cancel();
    EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
  }
  // Revoked so that later tests get the real contract class again.
  com::revoke_class(cookie);
  EXPECT_TRUE(ContractAddedInItsWindow::opened);
  EXPECT_EQ(Offered(10), (std::vector<std::wstring>{L"UP/1", L"UP/4", L"UP/5", L"UP/NEW"}));
}

// The same through the contract's own window, as the user fills it.
TEST_F(ContractLookup, DodajOpensTheContractWindowAndTheSavedContractIsOffered) {
  // The fixture's contracts were written past the id allocator.
  db::reserve_ids(*connection, L"pl_UmowaOPrace", 8);
  ComPtr<IPtxLookup> lookup = Lookup(10);
  ASSERT_TRUE(lookup);
  {
    ScriptedUser user;
    // The new contract runs from 2025-03-10 to 2025-03-31, so its end gives a month difference of
    // 0 and it remains in force for the March list.
    user.Press(ID_UOP_LOOKUP_ADD)
        .Do(L"the contract window", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Umowa o pracę"); })
        .Choose(up_dlg::kEmployee, L"Hak Jan")
        .Type(up_dlg::kNumber, L"UP/NEW")
        .Choose(up_dlg::kKind, L"określony")
        .Type(up_dlg::kFrom, L"2025-03-10")
        .Type(up_dlg::kTo, L"2025-03-31")
        .Press(IDOK)
        .Do(L"after", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_UOP_LOOKUP_GRID)->GetRowCount(), 4) << "refreshed";
        })
        .Cancel();
    // Cancelling the selection does not undo the contract, which was already saved by OK in its
    // own window.
    EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
  }
  // Hak is the eighth name in SetUp, so choosing "Hak Jan" must store employee 8.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPrace WHERE up_Numer = N'UP/NEW' AND up_IdPracownika = 8"), 1);
  EXPECT_EQ(Offered(10), (std::vector<std::wstring>{L"UP/1", L"UP/4", L"UP/5", L"UP/NEW"}));
}

TEST_F(ContractLookup, TheListIsNotAggregated) {
  ComPtr<IUnknown> outer = com::make<svctest::ChoiceCallback>();
  // Starts as null so the last check can show that a refused creation hands out no pointer.
  IUnknown* part = nullptr;
  EXPECT_EQ(vedor::kCreators.uplookup(outer.get(), IID_IUnknown, reinterpret_cast<void**>(&part)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(part, nullptr);
}

// Description is static and needs no database here, so a plain TEST is enough. The default list is
// additional and has no valid date, which leaves both month and year at -1.
TEST(ContractLookupText, TheDescriptionOfAListWithoutADate) {
  ContractLookupList list;
  list.number = L"X";
  EXPECT_EQ(CUmowaOPraceLookupDlg::Description(list), L"Lista płac dodatkowa 'X' za miesiąc -1 -1");
}

}  // namespace
}  // namespace vedor::payroll
