// The search edits of the record-choosing fields: their preparation through
// the host's search of each kind, the search they then do, and a grid
// cell's commit of the chosen id.
#include <gtest/gtest.h>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/types.h"
#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "platform/com/classtable.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_testing.h"
#include "varimo/rtinstance.h"

namespace {

using com::Variant;
using host::payroll::calls;

// SetUp seeds two contractors (5 ALFA, 6 BETA) and one record each for goods, ledger accounts and
// documents. No employee is inserted, so a test that needs one adds it itself.
class SearchEdits : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    employee_ = com::register_class(CLSID_HostEmployeeSearch, L"Test.PracownikSzukaj.1", L"Test.PracownikSzukaj",
                                    &host::payroll::create_employee_search);
    employee_list_ = com::register_class(CLSID_HostEmployeeSelection, L"Test.PracownikWybor.1",
                                         L"Test.PracownikWybor", &host::payroll::create_employee_selection);
    // Tests count recorded calls. The cell test expects exactly two without clearing first, so
    // calls left over from an earlier test would break its count.
    host::payroll::clear_calls();
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (5, N'ALFA'), (6, N'BETA')");
    exec(L"INSERT INTO tw__Towar (tw_Id, tw_Symbol) VALUES (7, N'ŚRUBA')");
    exec(L"INSERT INTO pk_PlanKont (ko_Id, ko_Numer) VALUES (8, N'201-1')");
    exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_NrPelny) VALUES (9, 1, 0, N'FS 1/2026')");
  }
  // The classes are revoked before the base is torn down, so that the next test can register the
  // same class ids again.
  void TearDown() override {
    com::revoke_class(employee_);
    com::revoke_class(employee_list_);
    Database::TearDown();
  }

 private:
  // These are the registration cookies from register_class. TearDown needs them to revoke the two
  // classes.
  DWORD employee_ = 0;
  DWORD employee_list_ = 0;
};

// Runs the list as a caller would: create, Init, SetFilter, ShowModal, GetResult. choose_selection
// sets in advance what the modal window will answer, so no user is needed.
TEST_F(SearchEdits, EachKindsSelectionListAnswersTheChoiceWithItsNamesAndRecordsItsSetUp) {
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (4, N'Anna', N'Nowak')");
  struct Case {
    LONG code;
    std::vector<LONG> chosen;
    // The expected texts are in the order of the choice. Contractors are chosen as 6, 5, so BETA
    // must come before ALFA although its id is higher.
    std::vector<std::wstring> names;
  } cases[] = {
      {kFieldNavutoKh, {6, 5}, {L"BETA", L"ALFA"}}, {kFieldNavutoTw, {7}, {L"ŚRUBA"}},
      {kFieldNavutoPk, {8}, {L"201-1"}},            {kFieldNavutoPr, {4}, {L"Nowak Anna"}},
      {kFieldNavutoDok, {9}, {L"FS 1/2026"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto field = CreateFieldByType(c.code);
    const NavutoKind& kind = FieldAs<IFactoryObjectFieldNavutoKind>(field)->GetKind();
    const CLSID& clsid = *kind.lookupClass;
    host::payroll::clear_calls();
    com::ComPtr<IPtxLookup> list;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxLookup, list.put_void()), S_OK);
    ASSERT_EQ(OleRun(list.get()), S_OK);
    // Init without a data factory is refused but still recorded. That is why two Init calls are
    // expected below and the second one is examined.
    EXPECT_EQ(list->Init(nullptr, Variant(int32_t{kind.searchParameter})), E_INVALIDARG);
    ASSERT_EQ(list->Init(CRtInstance::GetDataFactory().get(), Variant(int32_t{kind.searchParameter})), S_OK);
    EXPECT_EQ(list->SetFilter(com::Bstr(L"1=1")), S_OK);
    auto view = list.query<IPtxView>();
    ASSERT_TRUE(view);
    // An empty optional stands for a closed window without a choice, which ShowModal reports as
    // S_FALSE.
    host::payroll::choose_selection(clsid, std::nullopt);
    EXPECT_EQ(view->ShowModal(nullptr, nullptr), S_FALSE);  // cancelled
    host::payroll::choose_selection(clsid, c.chosen);
    ASSERT_EQ(view->ShowModal(nullptr, nullptr), S_OK);
    // The prepared answer is held outside the list object, so it is taken back once used.
    // GetResult still has the records, because ShowModal has already taken them over.
    host::payroll::choose_selection(clsid, std::nullopt);
    com::ComPtr<IUnknown> unk;
    ASSERT_EQ(list->GetResult(unk.put()), S_OK);
    auto rs = unk.query<db::Recordset>();
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), static_cast<LONG>(c.chosen.size()));
    // Field 0 must carry the kind's own id column name and field 1 the text to show. For the
    // employee that text is the surname followed by the first name.
    for (size_t i = 0; i < c.chosen.size(); ++i, rs->MoveNext()) {
      EXPECT_EQ(rs->Fields()->Item(LONG{0})->Name(), kind.idColumn);
      EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), c.chosen[i]);
      EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_wstring(), c.names[i]);
    }
    // The last argument picks the recorded method: 5 gives the Init calls here, and 7 below gives
    // the SetFilter calls.
    auto init = calls(clsid, IID_IPtxLookup, 5);
    ASSERT_EQ(init.size(), 2u);
    EXPECT_EQ(init[1].arguments, L"instance, " + std::to_wstring(kind.searchParameter));
    auto filter = calls(clsid, IID_IPtxLookup, 7);
    ASSERT_EQ(filter.size(), 1u);
    EXPECT_EQ(filter[0].arguments, L"\"1=1\"");
  }
}

// The choice is 6, 5 in each case and only the filter varies, so any difference in the result
// comes from the filter. The offered ids are expected as 5, 6, while the taken ones keep the order
// of the choice.
TEST_F(SearchEdits, TheSelectionListsOfferOnlyWhatTheirFilterLetsThrough) {
  struct Case {
    // Either a bare condition or a whole SELECT that yields ids. With an empty text SetFilter is
    // not called at all.
    const wchar_t* filter;
    std::vector<LONG> offered;
    std::vector<LONG> taken;  // of the choice 6, 5
  };
  const Case cases[] = {
      {L"", {5, 6}, {6, 5}},
      {L"kh_Symbol <> N'ALFA'", {6}, {6}},
      {L"SELECT kh_Id FROM kh__Kontrahent WHERE kh_Id = 5", {5}, {5}},
      {L"kh_Id = 1", {}, {}},
      {L"DELETE FROM kh__Kontrahent", {}, {}},  // a list would change data: it offers nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ui::Utf8(c.filter));
    com::ComPtr<IPtxLookup> list;
    ASSERT_EQ(CoCreateInstance(CLSID_HostContractorLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, list.put_void()),
              S_OK);
    ASSERT_EQ(list->Init(CRtInstance::GetDataFactory().get(), Variant()), S_OK);
    if (*c.filter) ASSERT_EQ(list->SetFilter(com::Bstr(c.filter)), S_OK);
    host::payroll::choose_selection(CLSID_HostContractorLookup, std::vector<LONG>{6, 5});
    const HRESULT shown = list.query<IPtxView>()->ShowModal(nullptr, nullptr);
    // The prepared answer is reset before the assertions, because a failing ASSERT leaves the test
    // at once and would otherwise keep the answer set for later tests.
    host::payroll::choose_selection(CLSID_HostContractorLookup, std::nullopt);
    EXPECT_EQ(host::payroll::offered_selection(CLSID_HostContractorLookup), c.offered);
    if (c.taken.empty()) {
      EXPECT_EQ(shown, S_FALSE) << "nothing chosen is offered: as cancelled";
      continue;
    }
    ASSERT_EQ(shown, S_OK);
    com::ComPtr<IUnknown> unk;
    ASSERT_EQ(list->GetResult(unk.put()), S_OK);
    auto rs = unk.query<db::Recordset>();
    std::vector<LONG> taken;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) taken.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    EXPECT_EQ(taken, c.taken);
  }
  // Both contractors must still be there, which shows that the DELETE given as a filter was not
  // executed.
  EXPECT_EQ(connection->Execute(L"SELECT COUNT(*) FROM kh__Kontrahent")->Fields()->Item(LONG{0})->Value().to_long(), 2);
}

// Checks the recorded arguments of each kind's preparation, then uses the prepared edit to look up
// a seeded record by id.
TEST_F(SearchEdits, EachKindPreparesItsSearchWithTheFilterAndHidesTheButtons) {
  const std::wstring null_guid = com::to_wstring(GUID_NULL);
  struct Case {
    LONG code;
    const wchar_t* parameter;
    // Id 0 with a null text marks the employee kind, whose lookup part is skipped because this
    // test inserts no employee.
    LONG id;
    const wchar_t* text;
  } cases[] = {
      {kFieldNavutoKh, L"0", 5, L"ALFA"},   {kFieldNavutoTw, L"0", 7, L"ŚRUBA"},
      {kFieldNavutoPk, L"4", 8, L"201-1"},  {kFieldNavutoPr, L"3", 0, nullptr},
      {kFieldNavutoDok, L"-1", 9, L"FS 1/2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto field = CreateFieldByType(c.code);
    auto* navuto = FieldAs<IFactoryObjectFieldNavutoKind>(field);
    ASSERT_NE(navuto, nullptr);
    // The placeholder appears twice to show that each occurrence is replaced. With no filter set,
    // both become 1=1.
    FieldAs<IFactoryObjectFieldSelect>(field)->SetSql(L"a = 1 and {filtr} or {filtr}");
    EXPECT_FALSE(navuto->IsSearchPrepared());
    const CLSID& search = *navuto->GetKind().searchClass;
    host::payroll::clear_calls();
    navuto->PrepareSearchEdit();
    EXPECT_TRUE(navuto->IsSearchPrepared());
    const auto init = calls(search, IID_IPtxSenseSearch, 3);
    ASSERT_EQ(init.size(), 1u);
    // Only parts of the Init arguments are fixed here, so they are searched for instead of
    // comparing the whole text.
    EXPECT_NE(init[0].arguments.find(L"factory, 15, "), std::wstring::npos) << init[0].arguments;
    EXPECT_NE(init[0].arguments.find(L"a = 1 and 1=1 or 1=1"), std::wstring::npos) << init[0].arguments;
    const auto classes = calls(search, IID_IPtxSenseSearch, 4);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].arguments, host::payroll::args({com::to_wstring(search), null_guid, L"0",
                                                          com::to_wstring(*navuto->GetKind().lookupClass),
                                                          c.parameter, null_guid, null_guid}));
    CBroSenseSub& edit = navuto->GetSearchEdit();
    EXPECT_FALSE(edit.IsListBtnShown());
    EXPECT_FALSE(edit.IsAddBtnShown());
    EXPECT_FALSE(edit.IsEditBtnShown());
    if (!c.text) continue;
    // The edit now finds the kind's records.
    edit.SetID(Variant(int32_t{c.id}));
    EXPECT_EQ(edit.GetId().to_long(), c.id);
    EXPECT_EQ(edit.GetWindowText(), c.text);
    // An empty variant clears the edit, and the id then reads as VT_NULL, not VT_EMPTY.
    edit.SetID(Variant());
    EXPECT_EQ(edit.GetId().vt, VT_NULL);
    // Prepared again for every cell control.
    navuto->PrepareSearchEdit();
    // A second preparation initialises the search again instead of keeping the first one, so the
    // count goes from 1 to 2.
    EXPECT_EQ(calls(search, IID_IPtxSenseSearch, 3).size(), 2u);
  }
}

TEST_F(SearchEdits, TheContractorSearchFindsByTypedText) {
  auto field = CreateFieldByType(kFieldNavutoKh);
  auto* navuto = FieldAs<IFactoryObjectFieldNavutoKind>(field);
  navuto->PrepareSearchEdit();
  CBroSenseSub& edit = navuto->GetSearchEdit();
  // The beginning of a symbol is enough and its case does not matter: "bet" finds BETA, id 6.
  edit.UserType(L"bet");
  EXPECT_EQ(edit.GetId().to_long(), 6);
  // Text that matches nothing must also drop the id found before, or the edit would still hold 6
  // under a different text.
  edit.UserType(L"zeta");
  EXPECT_EQ(edit.GetId().vt, VT_NULL);
}

TEST_F(SearchEdits, TheCellsShowTheRecordsTextAndTheEditCellTakesTypedText) {
  auto field = CreateFieldByType(kFieldNavutoTw);
  auto* cells = FieldAs<IFieldGridColumnContext>(field);
  std::unique_ptr<CGridCellControl> shown(cells->CreateCellStaticControl(nullptr));
  std::unique_ptr<CGridCellControl> edit(cells->CreateCellEditControl(nullptr));
  EXPECT_EQ(calls(CLSID_HostGoodsSearch, IID_IPtxSenseSearch, 3).size(), 2u);  // prepared for each
  EXPECT_EQ(shown->DisplayText(Variant(int32_t{7})), L"ŚRUBA");
  // An id without a record, like an empty value, shows as empty text and not as the raw number.
  EXPECT_EQ(shown->DisplayText(Variant(int32_t{70})), L"");
  EXPECT_EQ(shown->DisplayText(Variant()), L"");
  Variant value;
  // UserValue answers with a message, and an empty one means the text was accepted. The static
  // control refuses even a text that would match, and leaves the value untouched.
  EXPECT_NE(shown->UserValue(L"śru", &value), L"");
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(edit->UserValue(L"śru", &value), L"");
  EXPECT_EQ(value.to_long(), 7);
  EXPECT_NE(edit->UserValue(L"młotek", &value), L"");
  EXPECT_EQ(value.to_long(), 7);  // left as it was
  // Empty text is accepted by the edit control and stored as null, which is how a user clears the
  // cell.
  EXPECT_EQ(edit->UserValue(L"", &value), L"");
  EXPECT_EQ(value.vt, VT_NULL);
}

TEST_F(SearchEdits, ACellCommitWritesTheChosenIdIntoTheGridsRowAndClearsTheEdit) {
  auto field = CreateFieldByType(kFieldNavutoKh);
  field->SetColumn(L"p_Kh");
  auto* navuto = FieldAs<IFactoryObjectFieldNavutoKind>(field);
  auto* cells = FieldAs<IFieldGridColumnContext>(field);
  // No grid, or a grid without rows: nothing to write into.
  EXPECT_EQ(com::guard([&]() -> HRESULT {
              // CommitCellValue reports a missing grid by throwing. guard turns the error into its
              // HRESULT, so that it can be compared.
              cells->CommitCellValue(nullptr, 0);
              return S_OK;
            }),
            E_POINTER);

  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"Id", db::adInteger);
  // The column must be nullable, because the row is added below without a value for it.
  rs->Fields()->Append(L"p_Kh", db::adInteger, 0, db::adFldIsNullable);
  rs->Open();
  rs->AddNew();
  rs->Fields()->Item(L"Id")->Value(Variant(int32_t{1}));
  rs->Update();
  std::vector<CBroColInfo> columns = {varimo::testing::Col(1, L"Id", L"Id", bftText, 0),
                                      varimo::testing::Col(2, L"p_Kh", L"Kontrahent", bftText, 80)};
  CEditCnt cnt;
  ASSERT_EQ(cnt.SetConfig(&varimo::testing::kList, columns.data(), 2, varimo::testing::kTables, 1, nullptr, nullptr),
            S_OK);
  // The container works on this same recordset object, so what the commit writes can be read back
  // through rs.
  ASSERT_EQ(cnt.SetMainRecordset(rs.get()), S_OK);
  navuto->PrepareSearchEdit();
  navuto->GetSearchEdit().SetID(Variant(int32_t{5}));
  // The cursor is put on the row first, so that there is a current row to receive the id.
  rs->MoveFirst();
  cells->CommitCellValue(cnt.GetGrid(), 0);
  EXPECT_EQ(rs->Fields()->Item(L"p_Kh")->Value().to_long(), 5);
  // The edit must be empty after the commit, so that the next cell does not start with this cell's
  // id.
  EXPECT_EQ(navuto->GetSearchEdit().GetId().vt, VT_NULL);
}

}  // namespace
