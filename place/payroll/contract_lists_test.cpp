// The two contract lists opened by their ProgIDs: the panels' conditions as
// text and on a fixture of contracts around a fixed today, the status
// choosers and labels, the menus with their parameter entries, "Wypisz
// rachunek", the state stream, the employee list after a change in the host,
// the opening rights and a printed row.
#include "place/payroll/contract_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "base/service/formcfg.h"
#include "host/dictionaries/dictwindow.h"
#include "host/window.h"
#include "payroll/print/hostprint.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/api.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_period.h"
#include "varimo/line_layout.h"
#include "varimo/rtinstance.h"
#include "varimo/sqltext.h"
#include "varimo/gridrows_testing.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using namespace contract_lists;
using testing::day;
using testing::PayrollFixture;

// The expected rows of statuses 0 to 3 are reckoned from this day, so moving it changes them.
// Contract 2, which ended on the 10th, is already out of date on the 14th but still belongs to the
// current month.
const DATE kToday = day(2026, 12, 14);

// The bill class of the list's row operations, recording what New was given.
const PTX_TABLE_DESCRIPTOR kBillSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Rach", L"pl_RachunekDoUmowyCP", L"ru_Id", nullptr, L"*", nullptr}};
// Takes the place of the real bill class when a test registers it under that class id. InitNew
// copies the creation value it was given and ShowDialog answers at once without a window, so the
// command runs to its end with no scripted user.
class RecordingBill : public CComPtxObject {
 public:
  RecordingBill() { SetTableDescriptors(kBillSets, 1); }
  HRESULT GetClassId(CLSID* c) override { return pavento::class_id(c, CLSID_CoRachunekDoUmowyCP); }
  HRESULT InitNew(const VARIANT& creation) override {
    Made().push_back(Variant(creation));
    return S_OK;
  }
  LONG ShowDialog(HWND) override { return 2; }
  // The objects are made by the class factory and the tests never hold them, so the record is a
  // static shared by all instances. It outlives each test, and whoever reads it must clear it
  // first.
  static std::vector<Variant>& Made() {
    static std::vector<Variant> made;
    return made;
  }
};

// Opens a list the way the host does and drives it through its window. Open fills erp, view and
// window in turn. The window is a plain pointer taken from the service, good only until the next
// Open or TearDown, and null after a failed opening.
class ContractLists : public PayrollFixture {
 protected:
  // The base fixture comes first because the inserts below need its connection. The fixed day must
  // be in place before a panel is made, since a new panel takes its dates from it.
  void SetUp() override {
    PayrollFixture::SetUp();
    SetContractListsToday([] { return kToday; });
    CRtInstance::SetInstance(instance.get());
    cookies_.push_back(host::dictionaries::register_dictionary_window());
    host::dictionaries::clear_dictionary_openings();
    employee(1, L"Nowak", L"Anna");
    employee(2, L"Kowal", L"Jan");
    // Around 2026-12-14: 1 open-ended from January; 2 in December, ended on
    // the 10th; 3 in 2025; 4 terminated on 5 December; 5 from next year; 6
    // from February to March.
    civil(1, 1, day(2026, 1, 1), {}, {}, 1);
    // No termination date here, so the end date alone decides: the contract is current on 10
    // December, its last day included, and no longer on the 14th.
    civil(2, 1, day(2026, 12, 1), day(2026, 12, 10), {}, 2);
    civil(3, 2, day(2025, 3, 1), day(2025, 6, 30), {}, 2);
    // The termination on 5 December comes before the agreed end in January 2027. Both dates have
    // to allow a day, so the contract is not current on 10 December although its end date lies
    // later.
    civil(4, 2, day(2026, 11, 15), day(2027, 1, 31), day(2026, 12, 5), 2);
    civil(5, 1, day(2027, 1, 5), {}, {}, 3);
    civil(6, 1, day(2026, 2, 1), day(2026, 3, 31), {}, 2);
  }
  // The view is closed before it is released, and the service is released before its class
  // registrations and the host instance go. The empty function at the end puts the clock back as
  // the source of today.
  void TearDown() override {
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    for (DWORD c : cookies_) com::revoke_class(c);
    CRtInstance::SetInstance(nullptr);
    SetContractListsToday({});
    PayrollFixture::TearDown();
  }
  // A missing end or termination date is stored as NULL, which the conditions read as open-ended.
  // The terminated flag follows the termination date, so the two cannot disagree in the fixture.
  void civil(LONG id, LONG employeeId, DATE from, std::optional<DATE> to, std::optional<DATE> ended, LONG kind) {
    connection->Execute(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Rodzaj, ucp_DataOd, "
                        L"ucp_DataDo, ucp_DataRozwiazania, ucp_Rozwiazana) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                        {Variant(int32_t{id}), Variant(int32_t{employeeId}), Variant(L"UCP/" + std::to_wstring(id)),
                         Variant(int32_t{kind}), Variant::from_date(from), date_or_null(to), date_or_null(ended),
                         Variant(int32_t{ended ? 1 : 0})});
  }
  // Stores a denial with its message. The tests pass kind 0 together with an opening right's
  // number, and the text comes back as the error description of the failed CreateView.
  void refuse(LONG kind, LONG number, const wchar_t* text = L"Brak prawa.") {
    connection->Execute(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES "
                        L"(?, ?, 0, ?)",
                        {Variant(int32_t{kind}), Variant(int32_t{number}), Variant(text)});
  }
  // Opens the list by its ProgID; CreateView's answer.
  HRESULT Open(bool civilList) {
    // An earlier list is closed first, so calling Open twice in one test behaves like closing and
    // reopening the window. The state stream test relies on this to get its choices back.
    if (view) view->CloseView();
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(civilList ? L"Lomeo.UmowyCywilnoPrawne.1" : L"Lomeo.UmowyOPrace.1", &clsid), S_OK);
    EXPECT_EQ(clsid, civilList ? CLSID_CoUmowyCPSvc : CLSID_CoUmowyPracSvc);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    EXPECT_EQ(erp.query<IPtxService>()->Init(provider(), Variant()), S_OK);
    view = erp.query<IPtxServiceView>();
    // Cleared before the attempt, so that a refused opening leaves null and not the window of the
    // list opened before it.
    window = nullptr;
    const HRESULT hr = view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider());
    // The description is taken straight after the failing call, before another COM call can
    // replace it.
    lastError = FAILED(hr) ? com::take_error_description() : std::wstring();
    if (SUCCEEDED(hr)) {
      window = dynamic_cast<CContractListView*>(dynamic_cast<CContractListService*>(erp.get())->GetView());
      EXPECT_NE(window, nullptr);
    }
    return hr;
  }
  // Reads the list again before collecting the ids, which is how a choice written directly into
  // State() reaches the rows. The answer is a set, so the order of the grid is not checked.
  std::set<LONG> Rows() {
    EXPECT_EQ(window->RefreshView(), S_OK) << ::ui::Utf8(com::take_error_description());
    return varimo::testing::RowIdSet(window->GetGrid());
  }
  CContractFilterDlg& Panel() { return *window->Filter(); }
  // The id must exist on the open panel, because the result is dereferenced unchecked. The
  // employment panel has no employee link, so kEmployeeLink is for the civil-law list only.
  ui::CComboHyperlink& Link(UINT id) { return *Panel().GetDlgItemAs<ui::CComboHyperlink>(id); }
  // The argument is a contract id, not a position in the grid. When no row has that id, the
  // current row stays as it was.
  void Select(int row) {
    CBaseGrid* grid = window->GetGrid();
    for (int r = 0; r < grid->GetDataRowCount(); ++r) {
      Variant id;
      grid->GetIdFromRow(r, &id);
      if (id.to_long() == row) grid->SetCurrentRow(r);
    }
  }
  // Asks the window with an update message, as a menu or tool bar would. A command that nothing
  // answers for counts as disabled.
  bool Enabled(UINT command) {
    ui::CCmdUI state(command);
    ui::CmdMsg msg;
    msg.id = command;
    msg.code = CN_UPDATE_COMMAND_UI;
    msg.cmdUI = &state;
    window->OnCmdMsg(msg);
    return state.enabled().value_or(false);
  }
  // Sends the command without asking whether it is enabled, so the window's own check for a
  // selected row is exercised too.
  void Run(UINT command) {
    ui::CmdMsg msg;
    msg.id = command;
    msg.code = CN_COMMAND;
    window->OnCmdMsg(msg);
  }

  std::vector<DWORD> cookies_;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  CContractListView* window = nullptr;
  std::wstring lastError;
};

// Status, kind and employee of the civil-law panel against the fixture.
TEST_F(ContractLists, TheCivilLawPanelKeepsTheContractsOfItsChoices) {
  ASSERT_EQ(Open(true), S_OK);
  // A date left at 0 means that the default made from today stays. The period is set as a pair, so
  // a case giving from must also give to.
  struct Case {
    LONG status, kind, employee;
    std::set<LONG> rows;
    DATE day = 0, from = 0, to = 0, started = 0, ended = 0;
  };
  // Status 0 is the complement of status 1, so it also holds contract 5, which has not begun yet.
  // In status 7 a termination date outweighs the end date: contract 4 counts for December 2026,
  // not for January 2027. The unknown code 99 adds no condition and keeps all six rows.
  const Case cases[] = {
      {kAll, kAll, kAll, {1, 2, 3, 4, 5, 6}},
      {0, kAll, kAll, {2, 3, 4, 5, 6}},
      {1, kAll, kAll, {1}},
      {2, kAll, kAll, {1, 2, 4}},
      {3, kAll, kAll, {1, 2, 4, 6}},
      {4, kAll, kAll, {1, 6}, day(2026, 3, 15)},
      {4, kAll, kAll, {1, 2}, day(2026, 12, 10)},
      {5, kAll, kAll, {3}, 0, day(2025, 6, 1), day(2025, 6, 30)},
      {6, kAll, kAll, {2}, 0, 0, 0, day(2026, 12, 20)},
      {6, kAll, kAll, {4}, 0, 0, 0, day(2026, 11, 1)},
      {7, kAll, kAll, {2, 4}, 0, 0, 0, 0, day(2026, 12, 31)},
      {7, kAll, kAll, {3}, 0, 0, 0, 0, day(2025, 6, 1)},
      {7, 2, 2, {4}, 0, 0, 0, 0, day(2026, 12, 1)},
      {7, 2, 1, {2}, 0, 0, 0, 0, day(2026, 12, 1)},
      {7, 3, kAll, {}, 0, 0, 0, 0, day(2026, 12, 1)},
      {kAll, 3, kAll, {5}},
      {kAll, kAll, 2, {3, 4}},
      {1, 1, 1, {1}},
      {0, 2, 2, {3, 4}},
      {99, kAll, kAll, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status " << c.status << " kind " << c.kind << " employee " << c.employee);
    ContractFilterState& s = Panel().State();
    // All cases share one open panel, so each starts again from the defaults. Otherwise the dates
    // of one case would leak into the next.
    s = DefaultContractFilter(kToday);
    s.status = c.status, s.kind = c.kind, s.employee = c.employee;
    if (c.day) s.day = c.day;
    if (c.from) s.from = c.from, s.to = c.to;
    if (c.started) s.started = c.started;
    if (c.ended) s.ended = c.ended;
    EXPECT_EQ(Rows(), c.rows);
  }
}

// The texts are compared character by character, spaces included. One state is carried through the
// whole test, so the kind and employee set for status 7 are still there when status 6 is checked.
TEST_F(ContractLists, TheConditionTextsFollowTheirPattern) {
  ContractFilterState s = DefaultContractFilter(kToday);
  // With everything at -2 the result is an empty string, not a condition that is true for each
  // row.
  EXPECT_EQ(ContractFilterCondition(L"ucp", s, true, kToday), L"");
  s.status = 1;
  const std::wstring t = SqlOkDateW(kToday);
  EXPECT_EQ(ContractFilterCondition(L"ucp", s, true, kToday),
            L" ucp_DataOd<=" + t + L" AND (ucp_DataRozwiazania IS NULL OR ucp_DataRozwiazania>=" + t +
                L") AND (ucp_DataDo IS NULL OR ucp_DataDo>=" + t + L")");
  s.status = 2;
  // Status 2 asks whether the contract touches the month of today: it starts no later than the
  // last day, and neither its termination nor its end lies before the first.
  const std::wstring first = SqlOkDateW(day(2026, 12, 1)), last = SqlOkDateW(day(2026, 12, 31));
  EXPECT_EQ(ContractFilterCondition(L"up", s, false, kToday),
            L" (up_DataOd<=" + last + L") AND (up_DataRozwiazania IS NULL OR up_DataRozwiazania>=" + first +
                L") AND (up_DataDo IS NULL OR up_DataDo>=" + first + L")");
  // The parts are joined in the order kind, status, employee. Status 7 has an OR between
  // terminated and merely ended contracts, so it stands in its own parentheses; without them the
  // kind and the employee would each bind to one branch only.
  s.status = 7, s.kind = 2, s.employee = 12;
  EXPECT_EQ(ContractFilterCondition(L"ucp", s, true, kToday),
            L"ucp_Rodzaj=2 AND ( ((ucp_DataRozwiazania IS NOT NULL) AND (ucp_DataRozwiazania BETWEEN " + first +
                L" AND " + last + L")) OR ((ucp_Datarozwiazania IS NULL) AND (ucp_DataDo IS NOT NULL) AND (ucp_DataDo "
                L"BETWEEN " + first + L" AND " + last + L"))) AND  ucp_IdPracownika=12 ");
  // The employment list has no employee part.
  EXPECT_EQ(ContractFilterCondition(L"up", s, false, kToday).find(L"IdPracownika"), std::wstring::npos);
  // Employee 12 is still in the state, yet the expected text has no employee part, because the
  // caller asks for none.
  s.status = 6;
  EXPECT_EQ(ContractFilterCondition(L"up", s, false, kToday),
            L"up_Rodzaj=2 AND  (up_DataOd BETWEEN " + first + L" AND " + last + L")");
}

TEST_F(ContractLists, TheEmploymentPanelKeepsTheContractsOfItsStatusAndKind) {
  contract(11, 1, day(2026, 1, 1));
  contract(12, 2, day(2026, 12, 1), day(2026, 12, 10));
  contract(13, 1, day(2020, 1, 1), {}, day(2026, 12, 3));
  // Contract 11 becomes kind 1 and the other two kind 2, which gives the kind cases below
  // something to tell apart.
  exec(L"UPDATE pl_UmowaOPrace SET up_Rodzaj = CASE up_Id WHEN 11 THEN 1 ELSE 2 END");
  ASSERT_EQ(Open(false), S_OK);
  EXPECT_EQ(window->GetCaptionText(), L"Umowy o pracę");
  EXPECT_EQ(Panel().GetDlgItem(kEmployeeLink), nullptr);
  // Contracts 12 and 13 are over by the 14th but both reached into December, so status 2 still
  // keeps them while status 1 keeps only 11. Status 0 with kind 1 is empty, since the one contract
  // of that kind is current.
  const struct {
    LONG status, kind;
    std::set<LONG> rows;
  } cases[] = {{kAll, kAll, {11, 12, 13}}, {1, kAll, {11}}, {0, kAll, {12, 13}}, {2, kAll, {11, 12, 13}},
               {7, kAll, {12, 13}},        {7, 2, {12, 13}},  {kAll, 1, {11}},    {0, 1, {}}};
  for (const auto& c : cases) {
    Panel().State().status = c.status;
    Panel().State().kind = c.kind;
    Panel().State().ended = day(2026, 12, 1);
    EXPECT_EQ(Rows(), c.rows) << c.status << "/" << c.kind;
  }
}

// The status link: codes 0 to 3 at once; 4 to 7 through their choosers,
// whose cancel keeps the code with the earlier dates and the label.
TEST_F(ContractLists, TheStatusChoosersSetTheDatesAndTheLabel) {
  ASSERT_EQ(Open(true), S_OK);
  ui::CComboHyperlink& status = Link(kStatusLink);
  EXPECT_EQ(status.GetWindowText(), L"(wszystkie)");
  std::vector<std::wstring> entries;
  for (const auto& item : status.Items()) entries.push_back(item.text);
  // Nine entries are the one for all and the codes 0 to 7, so index 1 is status 0.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[1], L"nieaktualne na dzisiaj");

  status.UserChoose(L"aktualne na dzisiaj");
  EXPECT_EQ(Panel().State().status, 1);
  EXPECT_EQ(status.GetWindowText(), L"aktualne na dzisiaj");
  EXPECT_EQ(Rows(), (std::set<LONG>{1}));
  {
    // The chooser runs inside UserChoose and returns only when closed, so the scripted answers
    // must be ready before the choice is made. The scope limits them to this one chooser.
    ui::testing::ScriptedUser user;
    user.Do(L"the day chooser", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Aktualne na dzień"); })
        .Type(CDowolnaDataDlg::IDC_DATA, L"2026-03-15")
        .Press(IDOK);
    status.UserChoose(L"aktualne na dowolny dzień");
  }
  EXPECT_EQ(Panel().State().day, day(2026, 3, 15));
  EXPECT_EQ(status.GetWindowText(), L"aktualne na dowolny dzień 2026-03-15");
  EXPECT_EQ(Rows(), (std::set<LONG>{1, 6}));
  {
    ui::testing::ScriptedUser user;
    user.Type(CDowolnyOkresDlg::IDC_OD, L"2025-06-01").Type(CDowolnyOkresDlg::IDC_DO, L"2025-06-30").Press(IDOK);
    status.UserChoose(L"aktualne w dowolnym okresie");
  }
  EXPECT_EQ(status.GetWindowText(), L"od 2025-06-01 do 2025-06-30");
  EXPECT_EQ(Rows(), (std::set<LONG>{3}));
  {
    // Cancelled: status 5 with the earlier period, the label as it was.
    ui::testing::ScriptedUser user;
    // A start date is typed before cancelling, to show that the typed value is dropped and the
    // period of June 2025 stays.
    user.Type(CDowolnyOkresDlg::IDC_OD, L"2026-01-01").Press(IDCANCEL);
    status.UserChoose(L"aktualne w dowolnym okresie");
  }
  EXPECT_EQ(Panel().State().status, 5);
  EXPECT_EQ(Panel().State().from, day(2025, 6, 1));
  EXPECT_EQ(status.GetWindowText(), L"od 2025-06-01 do 2025-06-30");
  {
    ui::testing::ScriptedUser user;
    // Pressing OK with nothing typed takes the month the chooser starts from, which is still the
    // one of the fixed today, December 2026.
    user.Press(IDOK);
    status.UserChoose(L"zakończone w dowolnym miesiącu");
  }
  EXPECT_EQ(status.GetWindowText(), L"zakończone w miesiącu Grudzień 2026");
  EXPECT_EQ(Rows(), (std::set<LONG>{2, 4}));
  {
    // Cancelling the day chooser after status 7: code 4 with its earlier
    // day, the label of status 7 unchanged.
    ui::testing::ScriptedUser user;
    user.Press(IDCANCEL);
    status.UserChoose(L"aktualne na dowolny dzień");
  }
  EXPECT_EQ(Panel().State().status, 4);
  EXPECT_EQ(Panel().State().day, day(2026, 3, 15));
  EXPECT_EQ(status.GetWindowText(), L"zakończone w miesiącu Grudzień 2026");
  // The rows follow the stored code and day, not the label: contracts 1 and 6 are those current on
  // 15 March, while the link still shows December.
  EXPECT_EQ(Rows(), (std::set<LONG>{1, 6}));

  // Kind and employee are taken at once; reset brings all back.
  Link(kKindLink).UserChoose(L"określony");
  Link(kEmployeeLink).UserChoose(L"Kowal Jan");
  EXPECT_EQ(Panel().State().kind, 2);
  EXPECT_EQ(Panel().State().employee, 2);
  Panel().Clear();
  EXPECT_EQ(Panel().State().status, kAll);
  EXPECT_EQ(Panel().State().kind, kAll);
  EXPECT_EQ(Panel().State().employee, kAll);
  EXPECT_EQ(status.GetWindowText(), L"(wszystkie)");
  EXPECT_EQ(Rows().size(), 6u);
}

TEST_F(ContractLists, TheLabelLaysItsLineOutAgain) {
  ASSERT_EQ(Open(true), S_OK);
  // Gives the whole window rectangle of a control, not just its right edge, so that both ends can
  // be compared.
  auto right_of = [&](UINT id) {
    RECT r{};
    Panel().GetDlgItem(id)->GetWindowRect(&r);
    return r;
  };
  const LONG before = right_of(kStatusLink).right;
  // The state is changed behind the panel's back, so LoadData is needed to carry it into the
  // controls and make the label longer.
  Panel().State().status = 6;
  Panel().LoadData();
  const RECT link = right_of(kStatusLink), next = right_of(16502);
  EXPECT_GT(link.right, before);
  EXPECT_EQ(next.left, link.right) << "the label after the link follows it";
  // The link is exactly as wide as its text, which is what lets the next label start at its right
  // edge with no gap or overlap.
  EXPECT_EQ(link.right - link.left, LineTextWidth(Link(kStatusLink).GetWindowText()));
}

// Restored statuses take today's dates, not those of an earlier window; a
// short stream keeps what it does not hold.
TEST_F(ContractLists, TheStateStreamHoldsTheChoicesAndNotTheDates) {
  ASSERT_EQ(Open(true), S_OK);
  {
    ui::testing::ScriptedUser user;
    user.Choose(CDowolnyMiesiacDlg::IDC_MIESIAC, L"Czerwiec").Type(CDowolnyMiesiacDlg::IDC_ROK, L"2025").Press(IDOK);
    Link(kStatusLink).UserChoose(L"zawarte w dowolnym miesiącu");
  }
  // The chosen month is kept as its first day; June 2025 becomes 2025-06-01.
  EXPECT_EQ(Panel().State().started, day(2025, 6, 1));
  Link(kKindLink).UserChoose(L"określony");
  Link(kEmployeeLink).UserChoose(L"Kowal Jan");
  ComPtr<IStream> s = testing::MemoryStream();
  Panel().SaveFilterState(s.get());
  ULONGLONG size = 0;
  s->Seek(0, STREAM_SEEK_END, &size);
  // Three values of four bytes: status, kind and employee. A larger size would mean that dates had
  // got into the stream.
  EXPECT_EQ(size, 12u);

  // Closed and opened again: the view configuration gives the choices back.
  ASSERT_EQ(Open(true), S_OK);
  EXPECT_EQ(Panel().State().status, 6);
  EXPECT_EQ(Panel().State().kind, 2);
  EXPECT_EQ(Panel().State().employee, 2);
  // Every date behind statuses 4 to 7 starts from today again.
  const ContractFilterState fresh = DefaultContractFilter(kToday);
  EXPECT_EQ(Panel().State().started, day(2026, 12, 1));
  EXPECT_EQ(Panel().State().day, fresh.day);
  EXPECT_EQ(Panel().State().from, day(2026, 12, 1));
  EXPECT_EQ(Panel().State().to, day(2026, 12, 31));
  EXPECT_EQ(Panel().State().ended, day(2026, 12, 1));
  EXPECT_EQ(fresh.day, kToday);
  // The label is built again from the restored status and the new month, so it names December 2026
  // and not the June 2025 chosen before.
  EXPECT_EQ(Link(kStatusLink).GetWindowText(), L"zawarte w miesiącu Grudzień 2026");
  // The only contract begun in December 2026 is number 2, and it belongs to employee 1 while the
  // restored filter asks for employee 2. Changing the employee below brings it in.
  EXPECT_EQ(Rows(), (std::set<LONG>{}));
  Panel().State().employee = 1;
  EXPECT_EQ(Rows(), (std::set<LONG>{2}));

  // Four bytes: the status only.
  ComPtr<IStream> shortStream = testing::MemoryStream();
  WriteStateLong(shortStream.get(), 1);
  // Writing leaves the position at the end, so without going back to the start the panel would
  // find nothing to read.
  shortStream->Seek(0, STREAM_SEEK_SET, nullptr);
  Panel().LoadFilterState(shortStream.get(), 1);
  EXPECT_EQ(Panel().State().status, 1);
  // The stream ended after the status, so kind and employee keep what the panel held: 2 from the
  // restored view and 1 set by hand above.
  EXPECT_EQ(Panel().State().kind, 2);
  EXPECT_EQ(Panel().State().employee, 1);
  // None: nothing changes.
  Panel().LoadFilterState(nullptr, 1);
  EXPECT_EQ(Panel().State().status, 1);
  ComPtr<IStream> empty = testing::MemoryStream();
  Panel().LoadFilterState(empty.get(), 1);
  EXPECT_EQ(Panel().State().status, 1);
}

TEST_F(ContractLists, AnEmployeeDeletedInTheHostLeavesTheEmployeeFilter) {
  ASSERT_EQ(Open(true), S_OK);
  // Makes the service's refresh interface a listener for changes of every class, which is how the
  // notifications sent below reach the list. It is taken off again at the end of the test.
  const DWORD watch = instance->watch(GUID_NULL, erp.query<IPtxRefresh>().get());
  Link(kEmployeeLink).UserChoose(L"Kowal Jan");
  EXPECT_EQ(Rows(), (std::set<LONG>{3, 4}));
  // The contracts go before the employee, so that none is left pointing to a missing person.
  exec(L"DELETE FROM pl_UmowaCP WHERE ucp_IdPracownika = 2");
  exec(L"DELETE FROM pr_Pracownik WHERE pr_Id = 2");
  ASSERT_EQ(instance->NotifyObjectsChanged(CLSID_HostEmployeeChanges, 3, Variant(int32_t{2})), S_OK);
  EXPECT_EQ(Panel().State().employee, kAll);
  EXPECT_EQ(Link(kEmployeeLink).GetWindowText(), L"(wszystkie)");
  // What is left is the entry for all and Nowak Anna.
  EXPECT_EQ(Link(kEmployeeLink).GetCount(), 2);
  // Counted directly in the grid and not through Rows(), which would read the list itself and hide
  // a notification that failed to do so. The four rows are contracts 1, 2, 5 and 6.
  CBaseGrid* grid = window->GetGrid();
  EXPECT_EQ(grid->GetDataRowCount(), 4) << "the list was read again with the new condition";
  // An employee still there stays chosen.
  Link(kEmployeeLink).UserChoose(L"Nowak Anna");
  ASSERT_EQ(instance->NotifyObjectsChanged(GUID_NULL, 0, Variant()), S_OK);
  EXPECT_EQ(Panel().State().employee, 1);
  instance->unwatch(watch);
}

TEST_F(ContractLists, TheServicesGiveTheirMenusToolsAndParameterTables) {
  for (bool civilList : {true, false}) {
    SCOPED_TRACE(civilList ? "civil-law" : "employment");
    ASSERT_EQ(Open(civilList), S_OK);
    EXPECT_EQ(window->GetCaptionText(), civilList ? L"Umowy cywilnoprawne" : L"Umowy o pracę");
    EXPECT_STREQ(window->GetHelpTopic(), civilList ? L"Umowy_cywilnoprawne" : L"Umowy_o_prace");
    EXPECT_EQ(window->GetConfigName(), civilList ? L"SerwisUmowyCywilnoprawne" : L"SerwisUmowyOPrace");
    EXPECT_EQ(window->GetTitlePane()->GetTitle(), window->GetCaptionText());
    ui::CMenu& menu = window->GetViewMenu();
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    const ui::CMenu* operations = menu.GetSubMenu(1);
    ASSERT_NE(operations, nullptr);
    std::vector<std::wstring> texts;
    for (const auto& item : operations->Items()) texts.push_back((item.flags & MF_SEPARATOR) ? L"-" : item.text);
    const std::vector<std::wstring> expected =
        civilList ? std::vector<std::wstring>{L"Wypisz r&achunek", L"-", L"Parametr&y i słowniki"}
                  : std::vector<std::wstring>{L"Parametr&y i słowniki"};
    EXPECT_EQ(texts, expected) << "the lone separator goes, a separator stands before the popup otherwise";
    const ui::CMenu* params = operations->GetSubMenu(operations->GetMenuItemCount() - 1);
    ASSERT_NE(params, nullptr);
    std::vector<UINT> ids;
    for (const auto& item : params->Items()) ids.push_back((item.flags & MF_SEPARATOR) ? 0 : item.id);
    // A separator is noted as 0 and takes no number, so the dictionaries continue right after the
    // parameter objects at 0x3463.
    const std::vector<UINT> numbered = civilList ? std::vector<UINT>{0x3460, 0x3461, 0x3462, 0, 0x3463}
                                                 : std::vector<UINT>{0x3460, 0x3461, 0x3462, 0, 0x3463, 0x3464};
    EXPECT_EQ(ids, numbered);
    std::vector<UINT> tools;
    for (const auto& b : window->GetToolBar()->Buttons()) tools.push_back(b.id);
    EXPECT_EQ(tools, (std::vector<UINT>{kNew, kEdit, kShow, kPrint}));
    std::vector<std::wstring> captions;
    for (const CBroColInfo& c : GetContractGridConfig(civilList).columns) captions.push_back(c.lpszCaption);
    const std::vector<std::wstring> columns =
        civilList ? std::vector<std::wstring>{L"id (1)", L"Pracownik", L"Numer umowy", L"Data początku umowy",
                                              L"Data końca umowy", L"Kwota na umowie", L"Rodzaj umowy",
                                              L"Data rozwiązania umowy", L"Tytuł umowy"}
                  : std::vector<std::wstring>{L"id (1)", L"Pracownik", L"Numer umowy", L"Data zatrudnienia",
                                              L"Data rozwiązania umowy", L"Rodzaj umowy", L"Data końca umowy"};
    EXPECT_EQ(captions, columns);
    std::vector<UINT> links;
    for (const ui::CWnd* c : window->GetTitlePane()->GetChildren()) links.push_back(c->GetDlgCtrlID());
    const std::vector<UINT> titleLinks = civilList ? std::vector<UINT>{kTitleLink, kNew, kEdit, kShow, kPrint, kNewBill}
                                                   : std::vector<UINT>{kTitleLink, kNew, kShow, kEdit, kPrint};
    EXPECT_EQ(links, titleLinks);
    EXPECT_EQ(ContractParameterMenu(civilList).size(), civilList ? 5u : 6u);
    // Compares addresses and not contents, so a table made anew on each call would fail here.
    EXPECT_EQ(&ContractParameterMenu(civilList), &ContractParameterMenu(civilList)) << "built once";
  }
}

// Each numbered entry opens its parameter object's window or the host's
// dictionary window with its number.
TEST_F(ContractLists, TheParameterEntriesOpenTheirObjectsAndDictionaries) {
  // Inserted out of alphabetical order on purpose of the last check: by id Zlecenie comes first,
  // by name Dzieło does.
  exec(L"INSERT INTO sl_SzablonUmowyCP (sucp_Id, sucp_Nazwa) VALUES (1, N'Zlecenie'), (2, N'Dzieło')");
  exec(L"DELETE FROM sl_SzablonUmowyOPrace");  // this case's own templates
  exec(L"INSERT INTO sl_SzablonUmowyOPrace (sup_Id, sup_Nazwa, sup_Rodzaj) VALUES (1, N'Etat', 1)");
  const struct {
    bool civil;
    UINT command;
    const wchar_t* window;  // null: the dictionary window
    LONG dictionary;
  } cases[] = {{true, 0x3460, L"Parametry umów cywilnoprawnych", 0},
               {true, 0x3461, L"Podatki i koszty", 0},
               {true, 0x3462, L"Parametry ubezpieczeń i funduszy ZUS", 0},
               {true, 0x3463, nullptr, kDictionaryCivilTexts},
               {false, 0x3460, L"Parametry umów o pracę", 0},
               {false, 0x3463, nullptr, kDictionaryComponentTemplates},
               {false, 0x3464, nullptr, kDictionaryEmploymentTexts}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(Open(c.civil), S_OK);
    host::dictionaries::clear_dictionary_openings();
    std::wstring caption;
    {
      ui::testing::ScriptedUser user;
      // Notes the caption and then cancels, so that the command can return. The same script serves
      // parameter windows and the dictionary window, and the record of openings tells which one
      // appeared.
      user.Do(L"the window", [&](ui::CDialog& d) { caption = d.GetWindowText(); }).Press(IDCANCEL);
      Run(c.command);
    }
    const auto& opened = host::dictionaries::dictionary_openings();
    if (c.window) {
      EXPECT_EQ(caption, c.window);
      EXPECT_TRUE(opened.empty());
    } else {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].number, c.dictionary);
      EXPECT_EQ(caption, host::dictionaries::dictionary_caption(c.dictionary));
    }
  }
  const auto& opened = host::dictionaries::dictionary_openings();
  // This looks at the opening of the last case, the employment texts, so that case has to stay
  // last in the table.
  EXPECT_EQ(opened.back().rows, (std::vector<std::wstring>{L"Etat"}));
  // The civil-law texts were listed in name order.
  ASSERT_EQ(Open(true), S_OK);
  host::dictionaries::clear_dictionary_openings();
  {
    ui::testing::ScriptedUser user;
    user.Press(IDCANCEL);
    Run(0x3463);
  }
  EXPECT_EQ(host::dictionaries::dictionary_openings().at(0).rows, (std::vector<std::wstring>{L"Dzieło", L"Zlecenie"}));
  // A number the host has no dictionary of.
  ComPtr<IErpAppCmd> cmd;
  ASSERT_EQ(CoCreateInstance(CLSID_HostDictionaryWindow, nullptr, CLSCTX_ALL, IID_IErpAppCmd, cmd.put_void()), S_OK);
  // The window class is called directly here, without a menu entry, since the parameter tables
  // only name numbers the host knows.
  EXPECT_EQ(cmd->Run(777, nullptr, Variant(int32_t{777})), E_INVALIDARG);
  EXPECT_EQ(com::take_error_description(), L"Nieznany słownik nr 777.");
}

TEST_F(ContractLists, WypiszRachunekMakesABillForTheSelectedRowOnly) {
  cookies_.push_back(com::register_class(CLSID_CoRachunekDoUmowyCP, {}, {}, [](REFIID riid, void** ppv) {
    return CPtxComObject<RecordingBill>::CreateInstance(nullptr, riid, ppv);
  }));
  // The record is shared by the whole process, so bills made by another test are removed before
  // counting.
  RecordingBill::Made().clear();
  ASSERT_EQ(Open(true), S_OK);
  Rows();
  window->GetGrid()->SetCurrentRow(-1);
  EXPECT_FALSE(Enabled(kNewBill));
  EXPECT_TRUE(Enabled(kNew));
  // Emptied so that the check below sees only messages caused by the command itself: without a
  // selected row it must neither make a bill nor say anything.
  instance->sink().clear();
  Run(kNewBill);
  EXPECT_TRUE(RecordingBill::Made().empty());
  EXPECT_TRUE(instance->sink().messages().empty());
  Select(4);
  EXPECT_TRUE(Enabled(kNewBill));
  Run(kNewBill);
  ASSERT_EQ(RecordingBill::Made().size(), 1u);
  // The new bill is given the contract's id, 4, and not the row's position in the grid.
  EXPECT_EQ(RecordingBill::Made()[0].to_long(), 4);
  // The context menu offers it; the employment list has no such command.
  const ui::CMenu context = ContractListMenu(true, false);
  EXPECT_NE(context.GetSubMenu(1)->FindItem(kNewBill), nullptr);
  EXPECT_EQ(ContractListMenu(false, false).GetSubMenu(1)->FindItem(kNewBill), nullptr);
  ASSERT_EQ(Open(false), S_OK);
  Rows();
  // The employment window maps the command to no class at all, so this is more than a disabled
  // entry.
  EXPECT_FALSE(window->ClassOfCommand(kNewBill).has_value());
}

// A right click on a list's grid opens its context menu (16533, 16526): on a
// row every command, the row made current; without one only "Dodaj". The
// chosen command runs on the clicked row.
TEST_F(ContractLists, ARightClickOnTheGridOpensTheContextMenuOfTheList) {
  cookies_.push_back(com::register_class(CLSID_CoRachunekDoUmowyCP, {}, {}, [](REFIID riid, void** ppv) {
    return CPtxComObject<RecordingBill>::CreateInstance(nullptr, riid, ppv);
  }));
  RecordingBill::Made().clear();
  std::vector<ComPtr<::payroll::print::CHostPrintStandIn>> made;
  cookies_.push_back(::payroll::print::InstallHostPrintWith({}, &made));
  contract(11, 1, day(2026, 1, 1));
  // Builds the expected enabled state of each menu entry: all on when a row was clicked, otherwise
  // only the one for a new contract.
  const auto states = [](std::initializer_list<UINT> commands, bool row) {
    std::map<UINT, bool> out;
    for (UINT c : commands) out[c] = row || c == kNew;
    return out;
  };
  const std::initializer_list<UINT> civilItems = {kNew, kEdit, kDelete, kShow, kPrint, kNewBill},
                                    employmentItems = {kNew, kEdit, kDelete, kShow, kPrint};
  // Returns -1 for an id not in the grid, the same value that stands for a click beside the rows,
  // so the id asked for must be listed.
  const auto row_of = [this](LONG id) {
    CBaseGrid* grid = window->GetGrid();
    for (int r = 0; r < grid->GetDataRowCount(); ++r) {
      Variant v;
      grid->GetIdFromRow(r, &v);
      if (v.to_long() == id) return r;
    }
    return -1;
  };
  ASSERT_EQ(Open(true), S_OK);
  Rows();
  {
    ui::testing::MenuWatchingUser user;
    // One answer for each menu in turn: 0 leaves the first without a choice, and the second runs
    // the bill command.
    user.ChooseMenuItem(0).ChooseMenuItem(kNewBill);
    // With no current row beforehand, the bill for contract 4 can only come from the click having
    // made its row current.
    window->GetGrid()->SetCurrentRow(-1);
    EXPECT_EQ(window->GetGrid()->UserRightClick(-1), L"");
    EXPECT_EQ(window->GetGrid()->UserRightClick(row_of(4)), L"");
    EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{states(civilItems, false), states(civilItems, true)}));
  }
  ASSERT_EQ(RecordingBill::Made().size(), 1u);
  EXPECT_EQ(RecordingBill::Made()[0].to_long(), 4);
  ASSERT_EQ(Open(false), S_OK);
  Rows();
  {
    ui::testing::MenuWatchingUser user;
    user.ChooseMenuItem(kPrint);
    EXPECT_EQ(window->GetGrid()->UserRightClick(row_of(11)), L"");
    EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{states(employmentItems, true)}));
  }
  ASSERT_FALSE(made.empty());
  ASSERT_EQ(made.back()->Journal().size(), 1u);
  EXPECT_EQ(made.back()->Journal()[0].parameters.at(0).second.to_long(), 11);
}

// The related modules of each list come from the per-form file of its ProgID.
TEST_F(ContractLists, TheAssociatedModulesAreThoseOfTheListsProgId) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("contract-lists-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ::setenv("PAVENTO_APPDATA", folder.c_str(), 1);
  {
    // Only the civil-law list gets a file. It also has a section for the employment list, which
    // must stay without effect, because that list looks in the file of its own ProgID.
    std::ofstream f(FormConfigPath(L"Lomeo.UmowyCywilnoPrawne.1"));
    f << "<cfg><assoc><assoc_service progid=\"Lomeo.UmowyCywilnoPrawne.1\">"
         "<module text=\"Rachunki\" command=\"13500\"/></assoc_service>"
         "<assoc_service progid=\"Lomeo.UmowyOPrace.1\"><module text=\"Wypłaty\" command=\"13501\"/>"
         "</assoc_service></assoc></cfg>";
  }
  ASSERT_EQ(Open(true), S_OK);
  ASSERT_EQ(window->GetAssocMenu().GetMenuItemCount(), 1);
  EXPECT_EQ(window->GetAssocMenu().GetMenuItemID(0), 13500u);
  ASSERT_EQ(Open(false), S_OK);
  EXPECT_EQ(window->GetAssocMenu().GetMenuItemCount(), 0) << "its own file has none";
  ::unsetenv("PAVENTO_APPDATA");
  std::filesystem::remove_all(folder);
}

TEST_F(ContractLists, ARefusedOpeningRightMakesNoWindow) {
  refuse(0, kRightCivilList, L"Brak dostępu do umów cywilnoprawnych.");
  EXPECT_TRUE(FAILED(Open(true)));
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(dynamic_cast<CContractListService*>(erp.get())->GetView(), nullptr);
  EXPECT_EQ(lastError, L"Brak dostępu do umów cywilnoprawnych.");
  // The employment list asks its own right.
  EXPECT_EQ(Open(false), S_OK);
  // The same list opened a moment ago, so the refusal that follows shows that the right is asked
  // at each opening and not remembered.
  refuse(0, kRightEmploymentList);
  EXPECT_TRUE(FAILED(Open(false)));
  EXPECT_EQ(lastError, L"Brak prawa.");
}

TEST_F(ContractLists, PrintingARowOfTheEmploymentListGivesPrintout301) {
  std::vector<ComPtr<::payroll::print::CHostPrintStandIn>> made;
  cookies_.push_back(::payroll::print::InstallHostPrintWith({}, &made));
  contract(11, 1, day(2026, 1, 1));
  ASSERT_EQ(Open(false), S_OK);
  Rows();
  Select(11);
  Run(kPrint);
  ASSERT_FALSE(made.empty());
  ASSERT_EQ(made.back()->Journal().size(), 1u);
  // The printout gets the contract's id as its single parameter, under the name checked below, so
  // both the number and that name are part of what the printout definition depends on.
  const auto& printed = made.back()->Journal()[0];
  EXPECT_EQ(printed.definition, 301);
  ASSERT_EQ(printed.parameters.size(), 1u);
  EXPECT_EQ(printed.parameters[0].first, L"IdUmowy");
  EXPECT_EQ(printed.parameters[0].second.to_long(), 11);
}

}  // namespace
}  // namespace vedor::payroll
