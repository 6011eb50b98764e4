// The payroll list: creation from its parameters, the contract choice, the
// payouts made inside its save, the guards, the hand-over move and deletion.
#include <gtest/gtest.h>

#include <set>

#include "base/object/answers.h"
#include "host/accounting/accounting.h"
#include "host/payroll/calls.h"
#include "place/payroll/list.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using com::ComPtr;
using com::Variant;

const PTX_TABLE_DESCRIPTOR kPayoutSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Wyp", L"pl_Wyplata", L"wyp_Id", nullptr, L"*", nullptr}};

// A payout that only records its list and contract; contracts in `failing`
// cannot be calculated.
class FixturePayout : public CComPtxObject {
 public:
  // Static, because the class factory makes the payouts during the list's save, where a test has
  // no object to configure. SetUp empties it, so a failure asked for in one test does not reach
  // the next.
  static inline std::set<LONG> failing;
  FixturePayout() {
    SetTableDescriptors(kPayoutSets, 1);
    pavento::set_type(*this, 105);
  }
  HRESULT GetClassId(CLSID* c) override { return pavento::class_id(c, CLSID_CoWyplata); }
  // Accepts only an object with IWyplataNowaParam as its creation value, which is how the list
  // passes its id and the contract. A contract in `failing` ends here with an error text, before a
  // field is written.
  HRESULT InitNew(const VARIANT& creation) override {
    ComPtr<IWyplataNowaParam> p;
    if (creation.vt != VT_UNKNOWN || !creation.punkVal ||
        FAILED(creation.punkVal->QueryInterface(iid_of<IWyplataNowaParam>(), p.put_void())))
      return static_cast<HRESULT>(0x80040FEAL);
    LONG list = 0, contract = 0;
    p->get_IdLP(&list);
    p->get_IdUmowy(&contract);
    if (failing.count(contract)) return com::set_error_info(E_FAIL, L"Nie można obliczyć wypłaty.");
    HRESULT hr = PutFieldLong(L"wyp_IdListyPlac", list);
    return SUCCEEDED(hr) ? PutFieldLong(L"wyp_IdUmowy", contract) : hr;
  }
};

// Runs real lists against the test database with FixturePayout standing for CLSID_CoWyplata, so a
// test sees which payouts a list asks for without any pay being calculated.
class PayrollList : public PayrollFixture {
 protected:
  // The classes are registered once for the suite. Their cookies are kept so that
  // TearDownTestSuite can revoke them before the base fixture is taken down.
  static void SetUpTestSuite() {
    PayrollFixture::SetUpTestSuite();
    cookies.push_back(com::register_class(CLSID_CoWyplata, {}, {}, [](REFIID riid, void** ppv) {
      return CPtxComObject<FixturePayout>::CreateInstance(nullptr, riid, ppv);
    }));
    cookies.push_back(host::accounting::register_accounting());
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
    PayrollFixture::TearDownTestSuite();
  }
  static inline std::vector<DWORD> cookies;

  // Contracts 10, 11 and 12 are open from 2023 on, one for each employee. Contract 13 is a second
  // one of employee 3 that ended on 31 December 2023, so a February 2024 list has three contracts
  // to offer, not four. The recorded calls and arranged failures are process-wide and are emptied
  // before each test.
  void SetUp() override {
    PayrollFixture::SetUp();
    CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
    host::accounting::clear_failures();
    host::payroll::clear_calls();
    FixturePayout::failing.clear();
    employee(1, L"Nowak", L"Jan");
    employee(2, L"Lis", L"Anna");
    employee(3, L"Kot", L"Ewa");
    contract(10, 1, day(2023, 1, 1));
    contract(11, 2, day(2023, 1, 1));
    contract(12, 3, day(2023, 1, 1));
    contract(13, 3, day(2022, 1, 1), day(2023, 12, 31));  // ended before
  }
  void TearDown() override {
    CRtInstance::SetInstance(nullptr);
    PayrollFixture::TearDown();
  }

  // A new list of the month, from a parameters object.
  ComPtr<IPtxItem> new_list(DATE month, bool main, HRESULT expected = S_OK) {
    // Starts as a failure, so a helper that returned without reporting a result would not pass for
    // S_OK.
    HRESULT hr = E_UNEXPECTED;
    auto item = vedor::payroll::testing::new_list(provider(), month, main, nullptr, &hr);
    EXPECT_EQ(hr, expected);
    return item;
  }
  // Reaches the class behind the interface for members that IPtxItem does not offer. The cast
  // holds only because CCoListaPlac is what answers IListaPlac here. The temporary pointer is
  // released at once, so the reference is good only while the caller keeps `item`.
  static CCoListaPlac& object(IPtxItem* item) {
    return *static_cast<CCoListaPlac*>(com::ComPtr<IListaPlac>(ComPtr<IPtxItem>(item).query<IListaPlac>()).get());
  }
  // Gives a separate object read from the database, so a test sees the stored state and not what
  // an earlier object still holds.
  ComPtr<IPtxItem> load(LONG id) {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK);
    return item;
  }
  // The highest id is the list just saved, as long as the test has stored no other list after it.
  LONG stored_list() { return count(L"SELECT MAX(lp_Id) FROM pl_ListaPlac"); }
};

// Follows one main list from the contract choice through Save to the stored rows, then checks how
// its payouts narrow the choice of the next February lists.
TEST_F(PayrollList, ANewMainListOffersTheUnpaidContractsAndMakesThePayoutsOfTheChosen) {
  auto item = new_list(day(2024, 2, 1), true);
  CCoListaPlac& list = object(item.get());
  db::Recordset* choice = list.ContractChoice();
  ASSERT_TRUE(choice);
  ASSERT_EQ(choice->RecordCount(), 3);
  EXPECT_EQ(choice->Fields()->Item(L"Wybrany")->Type(), db::adBoolean);
  EXPECT_EQ(choice->Fields()->Item(L"Umowa")->Type(), db::adVarChar);
  // Untick the second contract.
  choice->MoveFirst();
  choice->MoveNext();
  // The contract's id is read from the row itself, so the test does not depend on the order in
  // which the choice lists the contracts.
  const LONG unticked = choice->Fields()->Item(L"Id")->Value().to_long();
  choice->Fields()->Item(L"Wybrany")->Value(Variant(false));
  // Update posts the tick to the row; the save that follows makes payouts from the Wybrany values
  // in this set.
  choice->Update();
  ASSERT_EQ(list.PutFieldString(L"lp_Numer", L"LP/1/2024"), S_OK);
  ASSERT_EQ(item->Save(), S_OK);

  const LONG id = stored_list();
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdListyPlac=" + std::to_wstring(id)), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdUmowy=" + std::to_wstring(unticked)), 0);
  const auto& calls = instance->progress().calls();
  std::vector<std::wstring> positions;
  for (const auto& c : calls)
    if (c.rfind(L"position", 0) == 0) positions.push_back(c);
  // The progress goes through three positions although one contract is unticked and only two
  // payouts are stored.
  EXPECT_EQ(positions, (std::vector<std::wstring>{L"position 1", L"position 2", L"position 3"}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), L"open");

  auto rs = connection->Execute(L"SELECT * FROM pl_ListaPlac WHERE lp_Id=" + std::to_wstring(id));
  EXPECT_EQ(rs->Fields()->Item(L"lp_Glowna")->Value().to_bool(), true);
  // The dates come from the month alone: for 1 February 2024 the payment date is the month's last
  // day, the 29th in a leap year, and lp_DataZUS is 15 March.
  EXPECT_EQ(static_cast<const VARIANT&>(rs->Fields()->Item(L"lp_DataWyplaty")->Value()).date, day(2024, 2, 29));
  EXPECT_EQ(rs->Fields()->Item(L"lp_RokPrzychodu")->Value().to_long(), 2024);
  EXPECT_EQ(static_cast<const VARIANT&>(rs->Fields()->Item(L"lp_DataZUS")->Value()).date, day(2024, 3, 15));
  EXPECT_EQ(rs->Fields()->Item(L"lp_Zatwierdzona")->Value().to_bool(), false);

  // A second main list of February offers only the unticked contract; an
  // additional one offers all three.
  auto again = new_list(day(2024, 2, 10), true);
  ASSERT_EQ(object(again.get()).ContractChoice()->RecordCount(), 1);
  auto extra = new_list(day(2024, 2, 10), false);
  EXPECT_EQ(object(extra.get()).ContractChoice()->RecordCount(), 3);
}

// Meets the rules one at a time: a number must be given, it must be unique, and a contract must be
// chosen. After each failed Save just the reported cause is mended on the same object, so the next
// Save gets as far as the next rule.
TEST_F(PayrollList, BadCreationAndValidationWriteNothing) {
  ComPtr<IPtxItem> item;
  ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
  // Neither a plain number nor a text is a parameters object, so New refuses both.
  EXPECT_EQ(item->New(provider(), Variant(int32_t{2})), LP_E_CREATION);
  EXPECT_EQ(item->New(provider(), Variant(L"lista")), LP_E_CREATION);

  auto list = new_list(day(2024, 2, 1), true);
  CCoListaPlac& o = object(list.get());
  EXPECT_EQ(list->Save(), E_FAIL);
  ASSERT_GE(o.GetErrorCount(), 1u);
  EXPECT_EQ(o.GetErrorText(0), kNumberRequired);
  // Called through `this` because the local variable `list` hides the fixture's helper. It stores
  // list 50, whose number LP/50 the new list then tries to use.
  this->list(50, day(2024, 1, 1));
  o.PutFieldString(L"lp_Numer", L"LP/50");
  EXPECT_EQ(list->Save(), E_FAIL);
  EXPECT_EQ(o.GetErrorText(0), kNumberUnique);
  o.PutFieldString(L"lp_Numer", L"LP/51");
  db::Recordset* choice = o.ContractChoice();
  for (choice->MoveFirst(); !choice->EndOfFile(); choice->MoveNext()) {
    choice->Fields()->Item(L"Wybrany")->Value(Variant(false));
    choice->Update();
  }
  EXPECT_EQ(list->Save(), E_FAIL);
  EXPECT_EQ(o.GetErrorText(0), kNoContractChosen);
  // The one row is list 50, stored by the test itself; the three failed saves added nothing.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac"), 1);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);
}

// Contract 11 fails while its payout is made, after the list's save has begun. Neither the list
// nor a payout of another contract may remain, which shows that they share one transaction.
TEST_F(PayrollList, APayoutThatCannotBeCalculatedTakesTheListBack) {
  FixturePayout::failing.insert(11);
  auto list = new_list(day(2024, 2, 1), true);
  object(list.get()).PutFieldString(L"lp_Numer", L"LP/2");
  EXPECT_EQ(list->Save(), E_FAIL);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac"), 0);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);
  const auto& calls = instance->progress().calls();
  ASSERT_FALSE(calls.empty());
  // The progress has to be closed on the failing path too, or its window would outlive the save.
  EXPECT_EQ(calls.back(), L"end 3");
}

// One stored list is put through combinations of approval, hand-over state and the user's right,
// with a fresh object each time. Approval and state 3 block editing and deletion even with the
// right. States 1 and 4 block them only without it, and states 0 and 5 do not ask for it.
TEST_F(PayrollList, GuardsFollowApprovalHandOverAndRight1027) {
  list(1, day(2024, 2, 1), true, false);
  struct Case {
    bool approved;
    LONG state;
    bool right;
    HRESULT edit, remove;
  } cases[] = {
      {true, 0, true, LP_E_APPROVED_EDIT, LP_E_APPROVED_DELETE},
      {false, 0, false, S_OK, S_OK},
      {false, 5, false, S_OK, S_OK},
      {false, 3, true, S_FALSE, LP_E_POSTED_DELETE},
      {false, 1, true, S_OK, S_OK},
      {false, 2, true, S_OK, S_OK},
      {false, 4, true, S_OK, S_OK},
      {false, 1, false, S_FALSE, static_cast<HRESULT>(0x800413F4L)},
      {false, 4, false, S_FALSE, static_cast<HRESULT>(0x800413F4L)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.approved << " " << c.state << " " << c.right);
    hand_over_right(c.right);
    // The flag is sent as an integer, so true is stored as 1 and not as the -1 of VARIANT_TRUE.
    connection->Execute(L"UPDATE pl_ListaPlac SET lp_Zatwierdzona=? WHERE lp_Id=1", {Variant(int32_t{c.approved})});
    list_states(1, 0, c.state);
    auto item = load(1);
    // CanEdit and CanDelete run before the notice is read, so the text checked below is the one
    // that stands after both.
    const HRESULT edit = item->CanEdit();
    const HRESULT remove = item->CanDelete();
    EXPECT_EQ(edit, c.edit);
    // For these rows the value only marks that deletion must fail; the exact code is not compared.
    if (c.remove == static_cast<HRESULT>(0x800413F4L))
      EXPECT_LT(remove, 0);
    else
      EXPECT_EQ(remove, c.remove);
    const std::wstring notice = object(item.get()).m_strNoticeText;
    if (c.state == 3) EXPECT_EQ(notice, kListPostedWarning);
    if (c.state == 1 || c.state == 2 || c.state == 4) EXPECT_EQ(notice, kListHandedOverWarning);
  }
}

// The two states are independent: a save moves 1 to 2, while a posted 3 stays 3. So 1 and 3 become
// 2 and 3.
TEST_F(PayrollList, AnEditedListMovesHandedOverPartsAndKeepsWhatAccountingWroteMeanwhile) {
  list(1, day(2024, 2, 1), true, false);
  list_states(1, 1, 3);
  {
    auto item = load(1);
    ASSERT_EQ(item->Edit(), S_OK);
    object(item.get()).PutFieldString(L"lp_Tytul", L"Luty");
    ASSERT_EQ(item->Save(), S_OK);
  }
  EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac"), 2);
  EXPECT_EQ(count(L"SELECT lp_StatusImportuSkladek FROM pl_ListaPlac"), 3);
  list_states(1, 4, 0);
  auto item = load(1);
  ASSERT_EQ(item->Edit(), S_OK);
  // The object loaded 4 and 0, but the row now holds 3 and 1. The save must go by the row: 3 is
  // kept and 1 becomes 2. Working from the loaded values would overwrite what accounting had just
  // written.
  list_states(1, 3, 1);  // accounting posts meanwhile
  object(item.get()).PutFieldString(L"lp_Tytul", L"Luty 2");
  ASSERT_EQ(item->Save(), S_OK);
  EXPECT_EQ(count(L"SELECT lp_StatusImportu FROM pl_ListaPlac"), 3);
  EXPECT_EQ(count(L"SELECT lp_StatusImportuSkladek FROM pl_ListaPlac"), 2);
}

// Accounting is told in the order 106, 111, 545, and a refusal stops the deletion. List 2 with
// payout 102 is there to show that another list is left alone.
TEST_F(PayrollList, DeletingAListDeletesItsPayoutsAndTellsAccounting) {
  list(1, day(2024, 2, 1), true, false);
  payout(100, 1, 10);
  payout(101, 1, 11);
  list(2, day(2024, 3, 1), true, false);
  payout(102, 2, 10);

  // Refusing the second message shows that a deletion already under way is undone: both lists and
  // all three payouts are still stored.
  host::accounting::fail_kind(111, E_ACCESSDENIED);
  {
    auto item = load(1);
    EXPECT_EQ(item->Delete(provider(), Variant(int32_t{1})), E_ACCESSDENIED);
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac"), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 3);
  auto told = host::payroll::calls(CLSID_HostAccounting);
  ASSERT_EQ(told.size(), 2u);  // 545 is not sent after the refusal
  EXPECT_EQ(told[1].arguments, L"1, 111");

  host::accounting::clear_failures();
  // Emptied so that the second deletion is counted from zero, without the two messages of the
  // refused one.
  host::payroll::clear_calls();
  {
    auto item = load(1);
    EXPECT_EQ(item->Delete(provider(), Variant(int32_t{1})), S_OK);
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac"), 1);
  // Payouts 100 and 101 went with their list; the one left is 102.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 1);
  told = host::payroll::calls(CLSID_HostAccounting);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].arguments, L"1, 106");
  EXPECT_EQ(told[1].arguments, L"1, 111");
  EXPECT_EQ(told[2].arguments, L"1, 545");
}

TEST_F(PayrollList, TheListIsNamedByItsNumber) {
  list(1, day(2024, 2, 1));
  auto item = load(1);
  ComPtr<IPtxText> text = item.query<IPtxText>();
  ASSERT_TRUE(text);
  BSTR b = nullptr;
  ASSERT_EQ(text->GetText(0, &b), S_OK);
  EXPECT_EQ(std::wstring(b), L"LP/1");
  // GetText hands the string over to the caller, who has to free it.
  SysFreeString(b);
}

}  // namespace
