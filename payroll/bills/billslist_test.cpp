// The bills window: its service's tables, the command names, the parameter
// menu, and the window's commands over a company of three bills, driven as
// the user drives them (questions answered, balloons read).
#include "payroll/bills/billslist.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/service/cmdhash.h"
#include "base/service/formcfg.h"
#include "base/service/service_testing.h"
#include "host/dictionaries/dictwindow.h"
#include "host/payroll/components.h"
#include "host/texts/texts.h"
#include "payroll/bills/bills_testing.h"
#include "payroll/bills/cap.h"
#include "payroll/bills/schedulegen.h"
#include "payroll/params/opening.h"
#include "payroll/params/params.h"
#include "payroll/print/hostprint.h"
#include "place/vedor_ids.h"
#include "varimo/rtinstance.h"
#include "platform/settings/settings_testing.h"

namespace payroll::bills::testing {
namespace {

namespace cmd = list_ids;
using payouts::ClearRecordedBankOperations;
using payouts::RecordedBankOperations;
using ui::testing::ScriptedUser;

// ---- the service's tables ----

TEST(BillsService, CommandNamesResolveInAnyCaseAndByNumber) {
  ComPtr<CCoRachunkiPQVSvc> svc(new CPtxComObject<CCoRachunkiPQVSvc>());
  EXPECT_EQ(svc->Descriptor1(), kBillsServiceNumber);
  // The table size is pinned with an ASSERT because the rows below are read by fixed index, up to
  // 16.
  const auto named = svc->GetNamedCommands();
  ASSERT_EQ(named.size(), 24u);
  // The hash is written out as a literal and compared twice, once with the table and once with
  // CommandNameHash, so a change in either the stored value or the hashing shows up by itself.
  EXPECT_EQ(named[0].nHash, 0x18DE8F1Eu);
  EXPECT_EQ(CommandNameHash(L"Dodaj rachunek do UC"), 0x18DE8F1Eu);
  // The Polish letter is hashed in the encoding the comparison uses.
  EXPECT_EQ(named[2].nHash, 0x40D3568Cu);
  // Row 16 has an empty name but a real command number. It can be reached by number, as "#16796"
  // in the cases below, while an empty name resolves to 0.
  EXPECT_EQ(std::wstring(named[16].lpszName), L"");
  EXPECT_EQ(named[16].nCmdId, 16796u);
  // An expected 0 means that no command was found. "usun obiekt" gives 0 because ignoring case
  // does not turn ń into n, and "Dodaj rachunek" gives 0 because the beginning of a longer name is
  // not a match.
  const service_testing::CommandCase cases[] = {
      {1, L"Dodaj rachunek do UC", 13312},
      {1, L"dodaj RACHUNEK do uc", 13312},
      {1, L"DODAJ RACHUNEK DO UC", 13312},
      {1, L"Usuń obiekt", 13344},
      {1, L"USUŃ OBIEKT", 13344},
      {1, L"usun obiekt", 0},
      {1, L"#16796", 16796},
      {1, L"", 0},
      {1, L"Ewidencja godzin dla umów CP", 16581},
      {1, L"Dodaj wyplate z kasy", 16802},
      {1, L"Dodaj rachunek", 0},
      {11, L"16575", 16575},
  };
  service_testing::ExpectCommandsResolve(*svc, cases);
  const auto buttons = svc->GetToolbarButtons();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(std::wstring(buttons[3].lpszText), L"Drukuj (Ctrl+P)");
}

TEST(BillsService, ScheduleMessagesInTheSingularPluralAndMonthForms) {
  struct Case {
    // The outcome is filled by position. Judging by the expected texts, the values are the bills
    // made, the lump-sum bills not made, the bills lowered, whether a monthly limit was passed,
    // and the first and last date of the months concerned.
    ScheduleOutcome outcome;
    std::wstring tail;  // after the first two lines
  };
  // The head stops just before the number, so the check can add the count of 4 that the cases
  // share and then the tail of the case.
  const std::wstring head = L"Wygenerowano rachunki na podstawie harmonogramów.\nLiczba utworzonych rachunków: ";
  // This part ends at the preposition because the next word depends on the case: "miesiącu" for
  // one month, "miesiącach" for a range.
  const std::wstring limit =
      L"\nWygenerowanie pewnych rachunków spowodowało, że są umowy z rachunkami ryczałtowymi, z których suma "
      L"rachunków w ";
  const std::wstring after = L" przekroczyła limit - szczegóły na stronie głównej";
  // A count of 1 takes "rachunku ... którego" and a count of 3 takes "rachunków ... których". 1
  // and 31 July 2024 fall in one month, so "07.2024" stands alone, while November 2023 to February
  // 2024 is written as "11.2023 - 02.2024". In the last case both count sentences appear, the
  // bills not made before the lowered ones.
  const Case cases[] = {
      {{4, 0, 0, false, 0, 0}, L""},
      {{4, 1, 0, false, 0, 0}, L"\nNie wygenerowano 1 rachunku ryczałtowego którego kwota przekroczyła limit."},
      {{4, 3, 0, false, 0, 0}, L"\nNie wygenerowano 3 rachunków ryczałtowych których kwota przekroczyła limit."},
      {{4, 0, 0, true, day(2024, 7, 1), day(2024, 7, 31)}, limit + L"miesiącu 07.2024" + after},
      {{4, 0, 0, true, day(2023, 11, 1), day(2024, 2, 1)}, limit + L"miesiącach 11.2023 - 02.2024" + after},
      // The same month number in two years is a range.
      {{4, 0, 0, true, day(2023, 5, 1), day(2024, 5, 1)}, limit + L"miesiącach 05.2023 - 05.2024" + after},
      {{4, 0, 1, false, 0, 0}, L"\nKwota 1 rachunku została ograniczona zgodnie z umową."},
      {{4, 2, 5, false, 0, 0},
       L"\nNie wygenerowano 2 rachunków ryczałtowych których kwota przekroczyła limit.\nKwoty 5 rachunków zostały "
       L"ograniczone zgodnie z umową."},
  };
  for (const Case& c : cases) EXPECT_EQ(ScheduleMessage(c.outcome), head + L"4" + c.tail) << ::ui::Utf8(c.tail);
  // The day is dropped: 5 December 2024 gives the same text as any other day of that month.
  EXPECT_EQ(MonthText(day(2024, 12, 5)), L"12.2024");
}

// ---- the window over a company ----

// The cap the window calls: what it was asked, and a failure it is told to give.
struct CapCall {
  LONG bill;
  // The two interface pointers are kept just as "was it given", so a recorded call holds no
  // reference to the instance or the connection after the test's window is gone.
  bool schedule, instance, connection;
};
// Stands in for the class that lowers a bill to its contract's amount. The window creates its own
// object through the class id, so the test never holds that object; the calls and the prepared
// failure therefore live in statics that the test can reach.
class RecordingCap final : public com::Object<IRachunekKorekta, com::SupportErrorInfo<IRachunekKorekta>> {
 public:
  // The call is recorded before the answer is chosen, so a call that is told to fail counts in
  // Calls() as well.
  HRESULT KorygujKwoteRachunkuDoKwotyUmowy(IUnknown* instance, IUnknown* connection, LONG bill,
                                            VARIANT_BOOL schedule) override {
    // A VARIANT_BOOL is true as -1, so it is compared with VARIANT_FALSE and not with 1.
    Calls().push_back({bill, schedule != VARIANT_FALSE, instance != nullptr, connection != nullptr});
    const HRESULT hr = Failure();
    // The prepared failure is used up by one call. A test sets it just before the command that
    // should meet it, and the next call succeeds again.
    Failure() = S_OK;
    // The text travels as COM error information beside the result code. That is how the edit test
    // can expect this very sentence in the host's message.
    if (FAILED(hr))
      return com::set_error_info(hr, L"Nie udało się zapisać rachunku: dysk pełny.", iid_of<IRachunekKorekta>());
    return S_OK;
  }
  static std::vector<CapCall>& Calls() {
    static std::vector<CapCall> calls;
    return calls;
  }
  // Returns a reference so that a test can assign the next result, as in Failure() = E_FAIL.
  static HRESULT& Failure() {
    static HRESULT hr = S_OK;
    return hr;
  }
};

class BillsWindow : public BillFixture {
 protected:
  // Class registrations serve the whole suite, so they are made once here. The cap registered here
  // is the recording one; a test that needs the real cap registers it on top and revokes it at its
  // end.
  static void SetUpTestSuite() {
    BillFixture::SetUpTestSuite();
    cookies.push_back(host::texts::register_text_component());
    cookies.push_back(host::dictionaries::register_dictionary_window());
    cookies.push_back(register_schedule_bills_generator());
    cookies.push_back(com::register_class(CLSID_CoRachunekKorekta, L"", L"", [](REFIID riid, void** ppv) {
      return com::create_instance<RecordingCap>(nullptr, riid, ppv);
    }));
    // The other parameter windows, recorded as the contract parameters are.
    for (const CLSID& clsid : {CLSID_CoParametrySkladkiZus, CLSID_CoParametryPodatekDochodowy,
                               params::CLSID_CoParametryPavento})
      cookies.push_back(com::register_class(clsid, L"", L"", [clsid](REFIID riid, void** ppv) {
        // The class id is captured by copy because this factory runs long after the loop that
        // registered it has finished.
        return hp::create_parameter_window(clsid, riid, ppv);
      }));
  }

  void SetUp() override {
    BillFixture::SetUp();
    plain_mandate();
    // The statics of the recording cap and the recorded bank operations outlive a test, so
    // leftovers of the previous test are removed before the next one counts its own.
    RecordingCap::Calls().clear();
    RecordingCap::Failure() = S_OK;
    ClearRecordedBankOperations();
    // The process id and the test's name are both part of the folder name, so tests running at the
    // same time in different processes do not write to or remove each other's files.
    folder = std::filesystem::temp_directory_path() /
             ("bills-window-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    print_cookie = payroll::print::InstallHostPrintWith({folder}, &prints);
    // The module row carries the window's ProgID. The configuration test later expects its uim_Id,
    // 1, as the module's id.
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, 9, N'Rachunki', "
         L"N'Dazirizedaror.Rachunki.1')");
    // A second contractor for the labels.
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (8, N'Anna', N'Nowak')");
    // Contract 4 belongs to employee 8 and takes its start date from contract 3; the other values
    // are literals. Because it is an INSERT from a SELECT, nothing would be inserted if contract 3
    // were not there yet. The labels test moves a bill to this contract to get a second employee.
    exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, ucp_IdNumeracji, "
         L"ucp_TekstNumeracji, ucp_IdTresciRachunku, ucp_RodzajPrzychodu, ucp_KosztyProcent, ucp_RodzajKosztow, "
         L"ucp_PrzelewProcent) SELECT 4, 8, 2, N'UZ/2/2024', ucp_DataOd, 10, N'UZ2', 1, 8, 20, 1, 100 FROM plb_UmowaCP "
         L"WHERE ucp_Id = 3");
    // Three bills in three months: no bill has another of its month.
    for (int m : {1, 2, 3}) bills.push_back(stored_bill(day(2025, m, 10)));
    // Cleared after the bills are stored, so that calls recorded while the data was being prepared
    // are not counted as the window's own.
    hp::clear_calls();
    host::dictionaries::clear_dictionary_openings();
    // The host's dictionary window reads the running instance's database.
    CRtInstance::SetInstance(instance.get());
  }
  void TearDown() override {
    CRtInstance::SetInstance(nullptr);
    // The view is null when a test failed before its window was opened.
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    com::revoke_class(print_cookie);
    prints.clear();
    // Done for every test, so a test that sets the clock does not have to put it back itself, even
    // when an assertion ends it early.
    com::clear_local_now();
    std::filesystem::remove_all(folder);
    BillFixture::TearDown();
  }

  // Opens the service in the instance's main window and keeps the concrete classes beside the
  // interfaces, so that tests can call members the interfaces do not offer.
  void Open() {
    ASSERT_NO_FATAL_FAILURE(service_testing::OpenServiceView<RachunkiSvcFactory>(
        provider(), static_cast<IPtxWnd*>(&instance->window()), erp, view));
    // The static cast rests on the factory named above, which makes this class. The view is
    // checked with a dynamic cast instead, because it comes back through a more general type.
    service = static_cast<CCoRachunkiPQVSvc*>(erp.get());
    list = dynamic_cast<CRachunkiQvSvcView*>(service->GetView());
    ASSERT_NE(list, nullptr);
  }
  void Choose(std::vector<LONG> ids) { ASSERT_EQ(list->GetContainer().SelectRowsFromIDs(ids), S_OK); }
  // The grid has chosen rows and, apart from them, a current row. Both are taken away so that a
  // command finds no bill by either way.
  void ChooseNone() {
    list->GetContainer().SelectRowsFromIDs({});
    list->GetGrid()->SetCurrentRow(-1);
  }
  // The balloons the window showed, texts only; emptied.
  std::vector<std::wstring> Balloons() {
    // Reads the log of the top-level window and picks the balloons out of it. The caption is
    // checked here for each of them, so tests compare texts alone. The whole log is emptied, other
    // kinds of entries included, and the next call returns just what was shown since.
    std::vector<std::wstring> out;
    ui::CWnd* top = list->GetTopLevelParent();
    for (const ui::ShownEntry& e : top->ShownLog())
      if (e.what == ui::ShownEntry::What::Balloon) {
        EXPECT_EQ(e.caption, kBillsCaption);
        out.push_back(e.text);
      }
    top->ClearShownLog();
    return out;
  }
  // Joins each message as "title: text" and empties the sink, so two calls in a row never return
  // the same message twice.
  std::vector<std::wstring> HostMessages() {
    std::vector<std::wstring> out;
    for (const auto& m : instance->sink().messages()) out.push_back(m.title + L": " + m.text);
    instance->sink().clear();
    return out;
  }
  // The condition is pasted into the statement as it stands; "1 = 1" counts the whole table.
  LONG count(const std::wstring& where) {
    return scalar(L"SELECT COUNT(*) FROM plb_RachunekDoUmowyCP WHERE " + where).to_long();
  }
  // Writes each recorded call as its slot number with the arguments in brackets: slot 4 called
  // with 7 becomes "4(7)". A whole sequence of calls can then be compared as a list of texts,
  // order included.
  std::vector<std::wstring> CallsOf(REFCLSID clsid) {
    std::vector<std::wstring> out;
    for (const hp::Call& c : hp::calls(clsid)) out.push_back(std::to_wstring(c.slot) + L"(" + c.arguments + L")");
    return out;
  }
  // Asks the window for a command's state by the same update message that menus and buttons use.
  // When no handler sets a state the command counts as enabled, hence the default of true.
  bool Enabled(UINT command) {
    ui::CCmdUI state(command);
    ui::CmdMsg msg;
    msg.id = command;
    msg.code = CN_UPDATE_COMMAND_UI;
    msg.cmdUI = &state;
    list->OnCmdMsg(msg);
    return state.enabled().value_or(true);
  }
  // Writes the flag straight into the table, passing by the window's questions and rights, so a
  // test can prepare an approved bill without running the command it is testing.
  void Approve(LONG id) { exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_Zatwierdzony = 1 WHERE ru_Id = " + std::to_wstring(id)); }

  // Ids of the bills of 10 January, February and March 2025, in that order: bills[1] is the
  // February one.
  std::vector<LONG> bills;
  std::filesystem::path folder;
  DWORD print_cookie = 0;
  std::vector<ComPtr<payroll::print::CHostPrintStandIn>> prints;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  // Both pointers are borrowed from the object held in erp. They are set by Open() and must not be
  // used before it or after TearDown releases the service.
  CCoRachunkiPQVSvc* service = nullptr;
  CRachunkiQvSvcView* list = nullptr;
};

TEST_F(BillsWindow, ItsConfigurationMenusAndToolbar) {
  Open();
  EXPECT_EQ(list->GetCaptionText(), L"Rachunki");
  EXPECT_EQ(list->GetConfigName(), L"Pavento.Rachunki");
  EXPECT_EQ(list->GetContainer().GetConfigName(), L"Pavnteo.Rachunki");
  EXPECT_EQ(list->GetRowKind(), 1);
  EXPECT_EQ(list->GetFilterStateVersion(), 2);
  ASSERT_NE(list->GetFlagSupport(), nullptr);
  LONG number = 0;
  EXPECT_EQ(erp->GetWindowNumber(&number), S_OK);
  EXPECT_EQ(number, 3);
  // One row for each of the three bills stored in SetUp.
  EXPECT_EQ(list->GetGrid()->GetDataRowCount(), 3);
  // The drop-down only on "Drukuj": the print menu of four items.
  EXPECT_EQ(list->GetButtonMenu(cmd::kNew), nullptr);
  EXPECT_EQ(list->GetButtonMenu(cmd::kEdit), nullptr);
  const ui::CMenu* print = list->GetButtonMenu(cmd::kPrint);
  ASSERT_NE(print, nullptr);
  ASSERT_EQ(print->GetMenuItemCount(), 4);
  EXPECT_EQ(print->GetMenuItemID(3), cmd::kLabels);
  // The module menu: "&Rachunek" and "&Operacje", the last with the parameters popup.
  ui::CMenu& menu = list->GetViewMenu();
  ASSERT_GE(menu.GetMenuItemCount(), 2);
  std::wstring text;
  menu.GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_EQ(text, L"&Operacje");
  EXPECT_NE(menu.FindItem(cmd::kFromSchedules), nullptr);
  EXPECT_EQ(menu.FindItem(cmd::kWorkingHours), nullptr) << "only in the context menu";
  ui::CMenu context;
  ASSERT_TRUE(context.LoadMenu(cmd::kContextMenu));
  ui::CMenu* popup = context.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemID(0), cmd::kNew);
  // The last entry is found by the item count, so this holds the order of the menu's ends without
  // fixing how many entries lie between them.
  EXPECT_EQ(popup->GetMenuItemID(popup->GetMenuItemCount() - 1), cmd::kSwitchContext);
  ASSERT_NE(context.FindItem(cmd::kWorkingHours), nullptr);
  EXPECT_EQ(context.FindItem(cmd::kWorkingHours)->text, L"Ewidencja godzin dla umów CP\tCtrl+G");
  // The module's grid objects: the window has one grid.
  ComPtr<IUnknown> automation;
  // The automation object is asked for as a plain IUnknown and then queried for the module's
  // interface, which is the route a script host takes.
  ASSERT_EQ(erp.query<IPtxService>()->GetAutomationObject(automation.put()), S_OK);
  auto modul = automation.query<QVA::_Modul>();
  ASSERT_NE(modul, nullptr);
  // Grids are counted from 1, so with one grid both 0 and 2 are out of range: the numbers just
  // below and just above the valid one.
  for (LONG n : {0, 2}) {
    ComPtr<IDispatch> grid;
    EXPECT_EQ(modul->GridObject(Variant(int32_t{n}), grid.put()), E_INVALIDARG) << n;
  }
  ComPtr<IDispatch> grid;
  EXPECT_EQ(modul->GridObject(Variant(int32_t{1}), grid.put()), S_OK);
  EXPECT_NE(grid, nullptr);
  LONG module = 0;
  EXPECT_EQ(modul->get_ModuleId(&module), S_OK);
  EXPECT_EQ(module, 1);
  // Accelerators: Ctrl+G and Ctrl+I reach their commands.
  Choose({bills[0]});
  EXPECT_TRUE(list->TranslateAccelerator('I', 2));
  // 7 is the employee of contract 3, to which the fixture's bills belong. The list is compared in
  // order: the employee is handed over first, then the component is opened.
  EXPECT_EQ(CallsOf(CLSID_HostEmployeeInformer), (std::vector<std::wstring>{L"4(7)", L"5(owner, instance)"}));
  EXPECT_TRUE(list->TranslateAccelerator('G', 2));
  EXPECT_EQ(CallsOf(CLSID_HostCivilWorkingHours).size(), 3u);
}

// The row preview answers kind 19 for every row, through the window's grid;
// the associated modules come from the form configuration of the window's
// ProgID.
TEST_F(BillsWindow, ItsRowPreviewAndItsAssociatedModules) {
  namespace fs = std::filesystem;
  // mkdtemp writes the generated letters over the X's in place, so the path has to be a modifiable
  // string and is complete only after the call.
  std::string appdata = (fs::temp_directory_path() / "bills-assoc-XXXXXX").string();
  ASSERT_NE(::mkdtemp(appdata.data()), nullptr);
  ::setenv("PAVENTO_APPDATA", appdata.c_str(), 1);
  {
    // The path is asked for after the variable above has been set, so the configuration is written
    // under the temporary folder.
    std::ofstream f(FormConfigPath(L"Dazirizedaror.Rachunki.1"));
    // Two services are written on purpose. Only the entry under the window's own ProgID may reach
    // its menu, so the test expects one item, 13502, and not 13501.
    f << "<cfg><assoc><assoc_service progid=\"Pavento.Wyplaty.1\"><module text=\"Inny\" command=\"13501\"/>"
         "</assoc_service><assoc_service progid=\"Dazirizedaror.Rachunki.1\">"
         "<module text=\"Umowy cywilnoprawne\" command=\"13502\"/></assoc_service></assoc></cfg>";
  }
  const DWORD cookie =
      com::register_class(CLSID_CoRachunkiPQVSvc, L"Dazirizedaror.Rachunki.1", L"Dazirizedaror.Rachunki",
                          [](REFIID riid, void** ppv) { return RachunkiSvcFactory::create(nullptr, riid, ppv); });
  // An ASSERT leaves the test body at once, so the clean-up sits in a destructor that runs on that
  // path too. The folder is removed with an error code because a destructor must not throw.
  struct Undo {
    DWORD cookie;
    std::string folder;
    ~Undo() {
      com::revoke_class(cookie);
      ::unsetenv("PAVENTO_APPDATA");
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } undo{cookie, appdata};
  Open();
  const ui::CMenu& assoc = list->GetAssocMenu();
  ASSERT_EQ(assoc.GetMenuItemCount(), 1);
  EXPECT_EQ(assoc.GetMenuItemID(0), 13502u);

  CBaseCnt& grid = list->GetContainer();
  ASSERT_EQ(grid.GetHtmlPreviewCallback(), list->GetHtmlPreviewCallback());
  // The angle brackets in the comment test the escaping: they have to arrive in the preview as
  // &lt; and &gt;, or the browser would take the word for a tag.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_Komentarz = N'Ograniczono <kwotę>' WHERE ru_Id = " +
       std::to_wstring(bills[1]));
  for (LONG bill : bills) {
    Choose({bill});
    ASSERT_EQ(grid.UpdateHtmlPreview(), S_OK);
    EXPECT_EQ(grid.GetHtmlPreviewKind().vt, VT_I4);
    EXPECT_EQ(grid.GetHtmlPreviewKind().lVal, 19);
    const std::wstring& html = grid.GetHtmlPreviewText();
    // The bill's number was given when it was stored, so it is read back from the table instead of
    // being written here.
    EXPECT_NE(html.find(L"Rachunek " + text(L"SELECT ru_Numer FROM plb_RachunekDoUmowyCP WHERE ru_Id = " +
                                           std::to_wstring(bill))),
              std::wstring::npos);
    EXPECT_NE(html.find(L"Do wypłaty"), std::wstring::npos);
    // Compares two truth values, so it checks both directions: the comment must be in the preview
    // of bills[1] and must be missing from the other two.
    EXPECT_EQ(html.find(L"Ograniczono &lt;kwotę&gt;") != std::wstring::npos, bill == bills[1]) << ::ui::Utf8(html);
  }
  ChooseNone();
  EXPECT_EQ(grid.UpdateHtmlPreview(), S_FALSE) << "no row, no preview";
  // A boolean asked is set true.
  Choose({bills[0]});
  // The value goes in as false, so a true afterwards can only have been set by the callback.
  Variant asked(false), document;
  EXPECT_TRUE(list->GetHtmlPreviewCallback()->GetPreview(&grid, &document, &asked));
  EXPECT_EQ(asked.vt, VT_BOOL);
  EXPECT_NE(asked.boolVal, VARIANT_FALSE);
}

TEST_F(BillsWindow, TheParameterMenuOpensItsObjectsAndDictionaries) {
  Open();
  // The separator takes no command.
  const auto& entries = service->ParameterEntries();
  // Seven entries against eight menu items: the separator at position 4 makes the difference, and
  // the command numbers run on across it, from 13408 to 13414.
  ASSERT_EQ(entries.size(), 7u);
  ui::CMenu* operations = list->GetViewMenu().GetSubMenu(1);
  ASSERT_NE(operations, nullptr);
  // The parameter popup is looked up as the last item of the operations menu, so commands added
  // before it do not disturb the test.
  ui::CMenu* popup = operations->GetSubMenu(operations->GetMenuItemCount() - 1);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->GetMenuItemCount(), 8);
  std::vector<UINT> numbers;
  for (int i = 0; i < popup->GetMenuItemCount(); ++i)
    if (!(popup->GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR)) numbers.push_back(popup->GetMenuItemID(i));
  EXPECT_EQ(numbers, (std::vector<UINT>{13408, 13409, 13410, 13411, 13412, 13413, 13414}));
  EXPECT_TRUE(popup->GetMenuState(4, MF_BYPOSITION) & MF_SEPARATOR);

  // The order here must follow the menu, since entry n is sent as command 13408 + n and compared
  // with objects[n].
  const CLSID objects[] = {CLSID_HostCivilContractParameters, CLSID_CoParametrySkladkiZus,
                           CLSID_CoParametryPodatekDochodowy, params::CLSID_CoParametryPavento};
  for (UINT n = 0; n < 4; ++n) {
    ASSERT_TRUE(list->SendCommand(13408 + n));
    EXPECT_EQ(CallsOf(objects[n]), (std::vector<std::wstring>{L"5(1)", L"6(owner, instance)"})) << n;
  }
  for (UINT n = 4; n < 7; ++n) ASSERT_TRUE(list->SendCommand(13408 + n));
  std::vector<LONG> opened;
  for (const auto& d : host::dictionaries::opened_dictionaries()) opened.push_back(d.number);
  // The last three entries open dictionaries instead of objects: 13412 gives 1003, 13413 gives
  // 1051 and 13414 gives 1053.
  EXPECT_EQ(opened, (std::vector<LONG>{1003, 1051, 1053}));
  EXPECT_TRUE(HostMessages().empty());
}

TEST_F(BillsWindow, DeleteOneAsksTheBillsQuestionSeveralTheListsAndCountThem) {
  Open();
  Approve(bills[1]);  // an approved bill cannot be deleted
  {
    ScriptedUser user;
    Choose(bills);
    // Answering No must leave all three bills and show no balloon. The choice of rows survives it,
    // which is why the second attempt does not choose them again.
    user.Answer(IDNO, L"Czy chcesz usunąć wybrane rachunki ?");
    ASSERT_TRUE(list->SendCommand(cmd::kDelete));
    EXPECT_TRUE(user.Check());
    EXPECT_EQ(count(L"1 = 1"), 3);
    EXPECT_TRUE(Balloons().empty());
    user.Answer(IDYES, L"Czy chcesz usunąć wybrane rachunki ?");
    ASSERT_TRUE(list->SendCommand(cmd::kDelete));
  }
  // Three were chosen and the approved one stayed, so the count says 2 of 3. The balloon with the
  // count is the only one; the bill that could not be deleted does not get one of its own.
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Usunięto 2 z 3 rachunków."}));
  EXPECT_EQ(count(L"1 = 1"), 1);
  EXPECT_EQ(count(L"ru_Id = " + std::to_wstring(bills[1])), 1);
  EXPECT_EQ(list->GetGrid()->GetDataRowCount(), 1);

  // One bill: its own question, no count.
  const LONG fourth = stored_bill(day(2025, 4, 10));
  // The fourth bill was stored directly in the database, so the list has to be read again before
  // its row can be chosen.
  ASSERT_EQ(list->RefreshView(), S_OK);
  ScriptedUser user;
  Choose({fourth});
  // The script is given part of the question only; the full text of a single bill's question is
  // longer.
  user.Answer(IDYES, L"Czy na pewno usunąć");
  ASSERT_TRUE(list->SendCommand(cmd::kDelete));
  EXPECT_TRUE(user.Check());
  EXPECT_EQ(count(L"ru_Id = " + std::to_wstring(fourth)), 0);
  EXPECT_TRUE(Balloons().empty());
}

TEST_F(BillsWindow, BulkDeleteAsksEachBillsOwnQuestions) {
  Open();
  // Handed over to accounting; and a second bill in March, the third one's month.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_StatusImportuRachunku = 1 WHERE ru_Id = " + std::to_wstring(bills[0]));
  // Puts two bills in one month, which is what brings up the "Fundusz Pracy" question when either
  // of them is to be deleted.
  const LONG sameMonth = stored_bill(day(2025, 3, 20));
  ASSERT_EQ(list->RefreshView(), S_OK);
  const std::wstring question = L"Czy chcesz usunąć wybrane rachunki ?";
  {
    ScriptedUser user;
    Choose({bills[0], bills[1]});
    // The answers are used in the order given: first the question for the whole list, then the one
    // that bills[0] raises. bills[1] raises none, so it is deleted and the count is 1 of 2.
    user.Answer(IDYES, question).Answer(IDNO, L"Rachunek został przekazany do księgowości. Czy na pewno go usunąć?");
    ASSERT_TRUE(list->SendCommand(cmd::kDelete));
  }
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Usunięto 1 z 2 rachunków."}));
  EXPECT_EQ(count(L"ru_Id = " + std::to_wstring(bills[0])), 1);
  EXPECT_EQ(count(L"ru_Id = " + std::to_wstring(bills[1])), 0);
  // The bill kept is not left locked.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM bro_blokada").to_long(), 0);
  {
    // Each March bill has the other in its month: the first asked is kept, the second goes.
    ScriptedUser user;
    Choose({bills[2], sameMonth});
    // Keeping the first bill means that the second still has a neighbour in its month, so the
    // question comes up again. Had the first been deleted, the second would have gone without
    // being asked about.
    user.Answer(IDYES, question).Answer(IDNO, L"Fundusz Pracy").Answer(IDYES, L"Fundusz Pracy");
    ASSERT_TRUE(list->SendCommand(cmd::kDelete));
  }
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Usunięto 1 z 2 rachunków."}));
  // Checks that one of the two March bills is left without saying which, because the test does not
  // fix the order in which they are handled.
  EXPECT_EQ(count(L"ru_Id IN (" + std::to_wstring(bills[2]) + L", " + std::to_wstring(sameMonth) + L")"), 1);
  // Two bills are left at this point, bills[0] and one of March. Leaving out bills[0] makes the
  // maximum the id of the March survivor, whichever it is.
  const LONG march = scalar(L"SELECT MAX(ru_Id) FROM plb_RachunekDoUmowyCP WHERE ru_Id <> " + std::to_wstring(bills[0]))
                         .to_long();
  {
    // Yes to the hand-over question; the March bill alone now asks nothing.
    ScriptedUser user;
    Choose({bills[0], march});
    user.Answer(IDYES, question).Answer(IDYES, L"Rachunek został przekazany do księgowości.");
    ASSERT_TRUE(list->SendCommand(cmd::kDelete));
  }
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Usunięto 2 z 2 rachunków."}));
  EXPECT_EQ(count(L"1 = 1"), 0);
}

TEST_F(BillsWindow, PrintSeveralCountsThePrintedOnes) {
  // A bill without a text cannot be printed, which gives the one failure among three. It is
  // changed before Open() so that the window starts from this state.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_IdTresciRachunku = NULL WHERE ru_Id = " + std::to_wstring(bills[2]));
  Open();
  Choose(bills);
  {
    ScriptedUser user;
    user.Answer(IDYES, L"Czy chcesz wydrukować wybrane rachunki ?");
    ASSERT_TRUE(list->SendCommand(cmd::kPrint));
  }
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Wydrukowano 2 z 3 rachunków."}));
  size_t documents = 0;
  for (const auto& p : prints) documents += p->Journal().size();
  EXPECT_EQ(documents, 2u);
  // No message of the bill without a text: its printing shows none.
  EXPECT_TRUE(HostMessages().empty());
  const auto& calls = instance->progress().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), L"open");
  EXPECT_NE(std::find(calls.begin(), calls.end(), L"caption Drukowanie rachunków 0"), calls.end());
  // The progress window must be gone when the command ends, including this run, in which one bill
  // could not be printed.
  EXPECT_EQ(instance->progress().window(), nullptr) << "closed";
  // Nothing chosen: nothing asked, nothing printed.
  ChooseNone();
  ScriptedUser user;
  // The handler is called directly because its result matters here: S_FALSE says that there was
  // nothing to do.
  EXPECT_EQ(list->OnPrintObject(0), S_FALSE);
  EXPECT_TRUE(Balloons().empty());
}

TEST_F(BillsWindow, ApprovalAndItsCancellationCountTheBillsDone) {
  Open();
  Approve(bills[2]);
  Choose(bills);
  {
    ScriptedUser user;
    user.Answer(IDYES, L"Czy chcesz zatwierdzić wybrane rachunki ?");
    ASSERT_TRUE(list->SendCommand(cmd::kApprove));
  }
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Zatwierdzono 2 z 3 rachunków."}));
  // All three are approved although the balloon counts 2, since bills[2] was approved beforehand
  // and the count covers just the bills changed by this command.
  EXPECT_EQ(count(L"ru_Zatwierdzony = 1"), 3);
  // Takes the approval off one bill behind the window's back, so the cancellation meets one bill
  // it cannot do and reports 2 of 3. The rows chosen earlier are still chosen.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_Zatwierdzony = 0 WHERE ru_Id = " + std::to_wstring(bills[0]));
  {
    ScriptedUser user;
    user.Answer(IDYES, L"Czy chcesz anulować zatwierdzenie wybranych rachunków ?");
    ASSERT_TRUE(list->SendCommand(cmd::kCancelApproval));
  }
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Anulowano zatwierdzenie 2 z 3 rachunków."}));
  EXPECT_EQ(count(L"ru_Zatwierdzony = 1"), 0);
  // One bill that cannot be approved: its error, no count and no question.
  Approve(bills[1]);
  Choose({bills[1]});
  ScriptedUser user;
  ASSERT_TRUE(list->SendCommand(cmd::kApprove));
  EXPECT_EQ(Balloons(), (std::vector<std::wstring>{L"Rachunek jest już zatwierdzony."}));
  // A refused right: the host tells it, nothing else happens.
  refuse(0, kOpApproval);
  Choose({bills[0]});
  // No text is given for this answer: the message is the host's own, and the test only needs it to
  // be closed.
  user.Answer(IDOK);
  ASSERT_TRUE(list->SendCommand(cmd::kApprove));
  EXPECT_TRUE(Balloons().empty());
  // The one approved bill is bills[1] from the step before; the refused command left bills[0] as
  // it was.
  EXPECT_EQ(count(L"ru_Zatwierdzony = 1"), 1);
}

TEST_F(BillsWindow, NewAndEditCapTheSavedBillOnly) {
  // The date is fixed in April, a month in which the fixture has no bill, so the new bill has no
  // neighbour in its month.
  com::set_local_now(day(2025, 4, 15));
  Open();
  {
    // The creation parameters cancelled: no bill, no cap, no message.
    ScriptedUser user;
    user.Cancel();
    ASSERT_TRUE(list->SendCommand(cmd::kNew));
  }
  EXPECT_TRUE(RecordingCap::Calls().empty());
  EXPECT_TRUE(HostMessages().empty());
  // A bill made for the contract and saved in its window is capped.
  list->SetObjectClass(0, CLSID_CoRachunekDoUmowyCPPQV, Variant(int32_t{3}));
  {
    ScriptedUser user;
    user.Press(IDOK);
    ASSERT_TRUE(list->SendCommand(cmd::kNew));
  }
  ASSERT_EQ(count(L"1 = 1"), 4);
  // Ids grow, so the largest one belongs to the bill just made.
  const LONG made = scalar(L"SELECT MAX(ru_Id) FROM plb_RachunekDoUmowyCP").to_long();
  ASSERT_EQ(RecordingCap::Calls().size(), 1u);
  EXPECT_EQ(RecordingCap::Calls()[0].bill, made);
  // The flag tells bills made from a schedule from those made by hand; a bill entered in its
  // window has to arrive with false.
  EXPECT_FALSE(RecordingCap::Calls()[0].schedule);
  EXPECT_TRUE(RecordingCap::Calls()[0].instance && RecordingCap::Calls()[0].connection);
  {
    // A window closed without saving: no cap.
    ScriptedUser user;
    user.Cancel();
    ASSERT_TRUE(list->SendCommand(cmd::kNew));
  }
  EXPECT_EQ(RecordingCap::Calls().size(), 1u);
  EXPECT_EQ(count(L"1 = 1"), 4);

  // Edit: closed without saving, no cap; saved, the cap; a cap that fails is told.
  Choose({bills[1]});
  // The row is made current as well as chosen, because editing works on one particular row and not
  // on the whole choice.
  list->GetGrid()->SetCurrentRow(list->GetGrid()->FindRow(Variant(int32_t{bills[1]})));
  {
    ScriptedUser user;
    user.Cancel();
    ASSERT_TRUE(list->SendCommand(cmd::kEdit));
  }
  EXPECT_EQ(RecordingCap::Calls().size(), 1u);
  // Set after the cancelled edit, so it waits for the next call of the cap, the one that follows
  // the saved edit.
  RecordingCap::Failure() = E_FAIL;
  {
    ScriptedUser user;
    user.Press(IDOK).Answer(IDOK, L"Nie udało się zapisać rachunku: dysk pełny.");
    ASSERT_TRUE(list->SendCommand(cmd::kEdit));
  }
  // The failed call is recorded too, so the count goes from 1 to 2.
  ASSERT_EQ(RecordingCap::Calls().size(), 2u);
  EXPECT_EQ(RecordingCap::Calls()[1].bill, bills[1]);
  const auto told = HostMessages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(L"Nie udało się zapisać rachunku: dysk pełny."), std::wstring::npos) << ::ui::Utf8(told[0]);
  // The bill stays as it was saved, and unlocked.
  EXPECT_EQ(count(L"ru_Id = " + std::to_wstring(bills[1])), 1);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM bro_blokada").to_long(), 0);
}

// With the real cap: an edited bill that takes its contract past the amount
// is lowered, which it could not be while the window's object held its lock.
TEST_F(BillsWindow, AnEditedBillIsCappedAtItsContractsAmount) {
  // zl() takes hundredths, so zl(300000) is 3000.00. Each of the three bills is raised to that
  // amount, which makes 9000.00 for the contract.
  for (LONG id : bills) {
    auto b = loaded(id);
    ASSERT_EQ(b->GetItem()->Edit(), S_OK);
    ASSERT_EQ(b->put_KwotaRachunku(zl(300000)), S_OK);
    ASSERT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  }
  // The total is read back from the table and not assumed, and the limit is then set 100.00 below
  // it: 9000.00 gives 8900.00. The limit is switched on after the bills are saved, so that saving
  // them above was not affected by it.
  const CY total = scalar(L"SELECT SUM(ru_KwotaRachunku) FROM plb_RachunekDoUmowyCP").to_cy();
  const CY before = scalar(L"SELECT ru_KwotaRachunku FROM plb_RachunekDoUmowyCP WHERE ru_Id = " +
                           std::to_wstring(bills[1])).to_cy();
  exec(L"UPDATE plb_UmowaCP SET ucp_OgraniczKwoteRachunkow = 1, ucp_Kwota = ? WHERE ucp_Id = 3",
       {Variant(CY{total.int64 - zl(10000).int64})});
  // Registered over the recording cap for this test and revoked right after the command, so that
  // later tests get the recording one again.
  const DWORD real = register_cap_class();
  Open();
  Choose({bills[1]});
  list->GetGrid()->SetCurrentRow(list->GetGrid()->FindRow(Variant(int32_t{bills[1]})));
  {
    ScriptedUser user;
    // Nothing is changed in the window; pressing OK saves the bill as it is, and that is enough
    // for the cap to look at the contract and ask.
    user.Press(IDOK).Answer(IDYES, L"Czy chcesz aby program automatycznie skorygował kwotę bieżącego rachunku?");
    ASSERT_TRUE(list->SendCommand(cmd::kEdit));
  }
  com::revoke_class(real);
  EXPECT_TRUE(HostMessages().empty());
  EXPECT_EQ(before.int64, zl(300000).int64);
  // The excess of 100.00 comes off the edited bill alone: 3000.00 becomes 2900.00.
  EXPECT_EQ(scalar(L"SELECT ru_KwotaRachunku FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(bills[1]))
                .to_cy()
                .int64,
            before.int64 - zl(10000).int64);
}

TEST_F(BillsWindow, TheScheduleGeneratorsAnswerIsTold) {
  Open();
  ClearScheduleBillsRuns();
  ScheduleBillsAnswer a;
  // Three bills made, one lump-sum bill not made, none lowered, and a limit passed in July 2024.
  // Both dates are the same day, so the message must use the form for a single month.
  a.values = {3, 1, 0, true, day(2024, 7, 1), day(2024, 7, 1)};
  // From here the generator gives this prepared answer instead of working on the schedules, so the
  // test covers just what the window tells the user.
  AnswerScheduleBills(a);
  {
    ScriptedUser user;
    user.Answer(IDOK, L"Liczba utworzonych rachunków: 3");
    ASSERT_TRUE(list->SendCommand(cmd::kFromSchedules));
  }
  auto told = HostMessages();
  ASSERT_EQ(told.size(), 1u);
  // The expected text comes from the same function the window uses; its wording is pinned by the
  // message test near the top.
  EXPECT_EQ(told[0], std::wstring(kScheduleTitle) + L": " + ScheduleMessage(a.values));
  EXPECT_NE(told[0].find(L"w miesiącu 07.2024 przekroczyła"), std::wstring::npos);
  ASSERT_EQ(ScheduleBillsRuns().size(), 1u);
  EXPECT_TRUE(ScheduleBillsRuns()[0].instance && ScheduleBillsRuns()[0].window);

  a.result = E_FAIL;
  AnswerScheduleBills(a);
  {
    ScriptedUser user;
    // On failure a fixed sentence is shown and the prepared values are left out, although they are
    // still in the answer.
    user.Answer(IDOK, L"Wystąpił błąd podczas tworzenia rachunków");
    ASSERT_TRUE(list->SendCommand(cmd::kFromSchedules));
  }
  told = HostMessages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], std::wstring(kScheduleTitle) + L": Wystąpił błąd podczas tworzenia rachunków");
  // Another success code: nothing told.
  a.result = S_FALSE;
  AnswerScheduleBills(a);
  ASSERT_TRUE(list->SendCommand(cmd::kFromSchedules));
  EXPECT_TRUE(HostMessages().empty());
  // The prepared answer is shared state that outlives the test. Taking it away lets the following
  // test run the real generator.
  AnswerScheduleBills(std::nullopt);
}

// The generator itself: the due rows without a bill get one, capped at the
// contract as schedule bills are.
TEST_F(BillsWindow, TheScheduleGeneratorMakesTheDueBills) {
  // Noon on 1 May 2025. The schedule row planned for 1 May is due on that day itself, the one of
  // 10 April is overdue, and the one of 10 June is still to come.
  com::set_local_now(day(2025, 5, 1) + 0.5);
  // Two due rows of 1000 meet a limit of 1500, so one bill keeps 1000 and the other is lowered to
  // 500. That is the one lowered bill in the message, and the sum of 1500 checked below.
  exec(L"UPDATE plb_UmowaCP SET ucp_OgraniczKwoteRachunkow = 1, ucp_Kwota = 1500 WHERE ucp_Id = 3");
  exec(L"INSERT INTO plb_UmowaCPHarmonogram (uch_Id, uch_IdUmowy, uch_DataPlanowana, uch_KwotaRachunku) VALUES "
       L"(1, 3, '20250410', 1000), (2, 3, '20250501', 1000), (3, 3, '20250610', 1000)");
  const DWORD real = register_cap_class();
  Open();
  // The new bills reach the list through the host's notifications.
  const DWORD watch = instance->watch(CLSID_CoRachunekDoUmowyCPPQV, erp.query<IPtxRefresh>().get());
  {
    ScriptedUser user;
    user.Answer(IDOK, L"Liczba utworzonych rachunków: 2\nKwota 1 rachunku została ograniczona zgodnie z umową.");
    ASSERT_TRUE(list->SendCommand(cmd::kFromSchedules));
  }
  EXPECT_EQ(HostMessages().size(), 1u);
  EXPECT_EQ(count(L"ru_IdHarmonogramu IS NOT NULL"), 2);
  EXPECT_EQ(count(L"ru_IdHarmonogramu = 3"), 0) << "not due yet";
  EXPECT_EQ(scalar(L"SELECT SUM(ru_KwotaRachunku) FROM plb_RachunekDoUmowyCP WHERE ru_IdHarmonogramu IS NOT NULL")
                .to_cy()
                .int64,
            zl(150000).int64);
  // The three bills of the fixture and the two new ones. The list was not refreshed by the test,
  // so the rows came through the notifications watched above.
  EXPECT_EQ(list->GetGrid()->GetDataRowCount(), 5);
  // Run again: nothing is due without a bill.
  {
    ScriptedUser user;
    // Rows 1 and 2 already have their bills and row 3 is not due, so a second run must make
    // nothing. This is what keeps a repeated command from doubling the bills.
    user.Answer(IDOK, L"Liczba utworzonych rachunków: 0");
    ASSERT_TRUE(list->SendCommand(cmd::kFromSchedules));
  }
  EXPECT_EQ(count(L"ru_IdHarmonogramu IS NOT NULL"), 2);
  // The watch is ended here, while the window is still open; TearDown closes it afterwards.
  instance->unwatch(watch);
  com::revoke_class(real);
}

TEST_F(BillsWindow, TheListReportCoversTheCurrentMonth) {
  // A time in the afternoon of 17 March 2026. The report's dates must be whole days, so the 0.6
  // may not show up in the parameters: they are 1 March and 31 March exactly.
  com::set_local_now(day(2026, 3, 17) + 0.6);
  Open();
  ASSERT_TRUE(list->SendCommand(cmd::kListReport));
  ASSERT_EQ(prints.size(), 1u);
  ASSERT_EQ(prints[0]->Journal().size(), 1u);
  const auto& printed = prints[0]->Journal()[0];
  EXPECT_EQ(printed.definition, kListReportKind);
  EXPECT_TRUE(printed.dataFactory);
  ASSERT_EQ(printed.parameters.size(), 2u);
  EXPECT_EQ(printed.parameters[0].first, L"pDataOd");
  EXPECT_EQ(printed.parameters[0].second.date, day(2026, 3, 1));
  EXPECT_EQ(printed.parameters[1].first, L"pDataDo");
  EXPECT_EQ(printed.parameters[1].second.date, day(2026, 3, 31));
  // Either right refused: no report.
  refuse(1, kFnListReport);
  ASSERT_TRUE(list->SendCommand(cmd::kListReport));
  // The count of print objects stays at the one made by the first report, so the refused command
  // did not even start a print.
  EXPECT_EQ(prints.size(), 1u);
}

TEST_F(BillsWindow, LabelsNameEachEmployeeOnce) {
  const LONG other = stored_bill(day(2025, 5, 10));
  // Moves the fourth bill to contract 4, and with it to employee 8. It is done before Open() so
  // that the list already shows it.
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_IdUmowy = 4 WHERE ru_Id = " + std::to_wstring(other));
  Open();
  hp::clear_calls();
  // Employee 8's bill stands between those of employee 7, so dropping neighbours that repeat would
  // not be enough to name 7 once.
  Choose({bills[0], bills[1], other, bills[2]});
  ASSERT_TRUE(list->SendCommand(cmd::kLabels));
  std::vector<std::wstring> got = CallsOf(CLSID_HostEmployeeLabels);
  ASSERT_EQ(got.size(), 5u);
  // The test leaves the order of the two employees open, so just the first two calls are sorted;
  // the remaining three must come in the order given. The size was asserted before, which keeps
  // begin() + 2 inside the list.
  std::sort(got.begin(), got.begin() + 2);
  EXPECT_EQ(got, (std::vector<std::wstring>{L"3(7)", L"3(8)", L"4(instance)", L"6(6)", L"5()"}));
  // Nothing chosen: no labels.
  hp::clear_calls();
  ChooseNone();
  ASSERT_TRUE(list->SendCommand(cmd::kLabels));
  EXPECT_TRUE(CallsOf(CLSID_HostEmployeeLabels).empty());
}

TEST_F(BillsWindow, TheRowsEmployeeAndContractCommands) {
  Open();
  Choose({bills[1]});
  list->GetGrid()->SetCurrentRow(list->GetGrid()->FindRow(Variant(int32_t{bills[1]})));
  struct Case {
    UINT command;
    CLSID clsid;
    std::vector<std::wstring> calls;
  };
  // All cases run on the same February bill, so 7 stands for its employee and 3 for its contract
  // throughout.
  const Case cases[] = {
      {cmd::kShowEmployee, CLSID_HostEmployee, {L"5(7)", L"5(owner, instance)"}},
      {cmd::kShowContract, CLSID_HostCivilContract, {L"5(3)", L"5(owner, instance)"}},
      {cmd::kInformer, CLSID_HostEmployeeInformer, {L"4(7)", L"5(owner, instance)"}},
      {cmd::kHolidayData, CLSID_HostHolidayData, {L"3(instance, employee, 7)", L"4()"}},
      {cmd::kHolidayEquivalents, CLSID_HostHolidayEquivalents, {L"3(instance, site, 7)", L"4()"}},
      {cmd::kWorkingHours, CLSID_HostCivilWorkingHours, {L"3(instance, 7)", L"6(3)", L"7(parent)"}},
      {cmd::kOtherIncomes, CLSID_HostOtherIncomesRegister, {L"3(instance, employee, 7, 1, 24)", L"4()"}},
      {cmd::kAuthorCosts, CLSID_HostAuthorCostsRegister, {L"3(instance, employee, 7, 1, 26)", L"4()"}},
  };
  for (const Case& c : cases) {
    // Cleared before each command, because two cases may record calls under the same class and the
    // comparison covers the whole list.
    hp::clear_calls();
    ASSERT_TRUE(list->SendCommand(c.command)) << c.command;
    EXPECT_EQ(CallsOf(c.clsid), c.calls) << c.command;
  }
  EXPECT_TRUE(HostMessages().empty());
  // A component's failure is told.
  hp::fail_call(CLSID_HostHolidayEquivalents, iid_of<IHostHolidayEquivalents>(), 4, E_ACCESSDENIED);
  ASSERT_TRUE(list->SendCommand(cmd::kHolidayEquivalents));
  // The failure was set for slot 4, the second of the two calls in the table above, so the command
  // had already started when it failed; the user must still get one message.
  EXPECT_EQ(HostMessages().size(), 1u);
  // A refused right ends the command before anything is made.
  hp::clear_calls();
  refuse(0, payouts::kOpHolidayData);
  ASSERT_TRUE(list->SendCommand(cmd::kHolidayData));
  // The empty list shows that the right is checked before the component is created or given the
  // employee.
  EXPECT_TRUE(CallsOf(CLSID_HostHolidayData).empty());
}

// The opening data's window, seen from inside: which row, and whether in edit.
struct OpeningSeen {
  LONG id = 0;
  bool inEdit = false;
};
// The hook is a plain function and cannot capture the test's variables, so what it sees goes into
// this static.
OpeningSeen& Seen() {
  static OpeningSeen seen;
  return seen;
}
// Runs in place of the dialog. It is called while the command holds the object in edit, which is
// the one moment when the state can be observed.
LONG OpeningWindow(params::CCoDaneWdrozeniowePracownikaPQV& o, HWND) {
  Seen() = {o.GetObjectIdLong(), o.GetState() == PTX_STATE_EDIT};
  return 2;
}

TEST_F(BillsWindow, TheOpeningDataOfTheRowsEmployeeInItsWindow) {
  const DWORD opening =
      com::register_class(params::CLSID_CoDaneWdrozeniowePracownikaPQV, L"", L"", [](REFIID riid, void** ppv) {
        return CPtxComObject<params::CCoDaneWdrozeniowePracownikaPQV>::CreateInstance(nullptr, riid, ppv);
      });
  params::SetDialogHook<params::CCoDaneWdrozeniowePracownikaPQV>(&OpeningWindow);
  // The opening data has its own id, 41, different from the employee's 7, so the check below shows
  // that the row was looked up through the employee and not opened under his number.
  exec(L"INSERT INTO pr_BO (pbo_Id, pbo_IdPracownika) VALUES (41, 7)");
  Open();
  Choose({bills[0]});
  // An id of 0 afterwards means that the hook did not run; the second half of the test relies on
  // this.
  Seen() = {};
  ASSERT_TRUE(list->SendCommand(cmd::kOpeningData));
  EXPECT_EQ(Seen().id, 41);
  EXPECT_TRUE(Seen().inEdit);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM bro_blokada").to_long(), 0) << "the edit ends with the window";
  EXPECT_TRUE(HostMessages().empty());
  // An employee without opening data: told.
  exec(L"DELETE FROM pr_BO");
  Seen() = {};
  ASSERT_TRUE(list->SendCommand(cmd::kOpeningData));
  EXPECT_EQ(Seen().id, 0);
  const auto told = HostMessages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(L"Pracownik nie ma danych wdrożeniowych."), std::wstring::npos) << ::ui::Utf8(told[0]);
  // The hook is kept outside the fixture and TearDown does not remove it, so the test takes it off
  // itself.
  params::SetDialogHook<params::CCoDaneWdrozeniowePracownikaPQV>(nullptr);
  com::revoke_class(opening);
}

TEST_F(BillsWindow, NothingChosenRunsNothing) {
  Open();
  ChooseNone();
  ScriptedUser user;  // any question would fail the script
  for (UINT command : {cmd::kDelete, cmd::kPrint, cmd::kApprove, cmd::kCancelApproval, cmd::kLabels, cmd::kWorkingHours,
                       cmd::kPrintTransfers, cmd::kBankOperations, cmd::kCashPayouts, cmd::kShowEmployee,
                       cmd::kShowContract, cmd::kInformer, cmd::kHolidayData}) {
    // The result is not checked, since a command without rows may just as well be disabled as do
    // nothing. What counts is the absence of balloons, calls, messages and changed rows.
    list->SendCommand(command);
    EXPECT_TRUE(Balloons().empty()) << command;
  }
  EXPECT_TRUE(hp::calls().empty());
  EXPECT_TRUE(RecordedBankOperations().empty());
  EXPECT_TRUE(HostMessages().empty());
  EXPECT_EQ(count(L"1 = 1"), 3);
  EXPECT_EQ(count(L"ru_Zatwierdzony = 1"), 0);
}

TEST_F(BillsWindow, WorkingHoursNeedExactlyOneChosenRow) {
  Open();
  struct Case {
    std::vector<LONG> chosen;
    bool enabled;
  };
  // None, one and two chosen rows: the cases on both sides of the one count that is allowed.
  const Case cases[] = {{{}, false}, {{bills[0]}, true}, {{bills[0], bills[2]}, false}};
  for (const Case& c : cases) {
    if (c.chosen.empty()) ChooseNone();
    else Choose(c.chosen);
    EXPECT_EQ(Enabled(cmd::kWorkingHours), c.enabled) << c.chosen.size();
    hp::clear_calls();
    // Called directly, past the enabled state, to show that the handler keeps the same rule by
    // itself: with none or two rows chosen it must not reach the component.
    list->OnWorkingHours();
    EXPECT_EQ(CallsOf(CLSID_HostCivilWorkingHours).empty(), !c.enabled) << c.chosen.size();
  }
}

// A right click on the grid opens menu 2029 with the rules of the commands:
// on a row the row commands and the working hours; with two bills chosen no
// working hours. The chosen command runs.
TEST_F(BillsWindow, ARightClickOnTheGridOpensTheContextMenu) {
  Open();
  ChooseNone();
  {
    ui::testing::MenuWatchingUser user;
    // Two menus will open in turn. The first is closed without a choice, which 0 stands for, and
    // the second picks the working hours.
    user.ChooseMenuItem(0).ChooseMenuItem(cmd::kWorkingHours);
    // Row -1 is a click outside the rows. With nothing chosen, the row commands must be greyed
    // there while adding a new bill stays possible.
    EXPECT_EQ(list->GetGrid()->UserRightClick(-1), L"");
    hp::clear_calls();
    // Nothing was chosen beforehand, so the bill that enables the row commands in the second menu
    // comes from the click itself.
    EXPECT_EQ(list->GetGrid()->UserRightClick(list->GetGrid()->FindRow(Variant(int32_t{bills[0]}))), L"");
    ASSERT_EQ(user.shown.size(), 2u);
    for (UINT c : {cmd::kEdit, cmd::kDelete, cmd::kShow, cmd::kWorkingHours}) {
      EXPECT_FALSE(user.shown[0].at(c)) << c;
      EXPECT_TRUE(user.shown[1].at(c)) << c;
    }
    EXPECT_TRUE(user.shown[0].at(cmd::kNew));
  }
  // Checked after the calls were cleared between the two clicks, so they stem from the second
  // menu's choice.
  EXPECT_FALSE(CallsOf(CLSID_HostCivilWorkingHours).empty());
  Choose({bills[0], bills[2]});
  {
    ui::testing::MenuWatchingUser user;
    user.ChooseMenuItem(0);
    // The click outside the rows leaves the two chosen bills chosen: deleting stays enabled, while
    // the working hours, which need one bill, do not.
    EXPECT_EQ(list->GetGrid()->UserRightClick(-1), L"");
    ASSERT_EQ(user.shown.size(), 1u);
    EXPECT_FALSE(user.shown[0].at(cmd::kWorkingHours));
    EXPECT_TRUE(user.shown[0].at(cmd::kDelete));
  }
}

TEST_F(BillsWindow, TheBankEntriesHandTheChosenBillsToTheDialog) {
  Open();
  ChooseNone();
  for (UINT command : {cmd::kPrintTransfers, cmd::kBankOperations, cmd::kCashPayouts})
    ASSERT_TRUE(list->SendCommand(command));
  EXPECT_TRUE(RecordedBankOperations().empty()) << "nothing chosen";
  Choose({bills[2], bills[0]});
  // The ids are taken as the window itself writes them, so the test does not fix their order. The
  // two searches at the end make sure that this text really names both bills.
  const std::wstring chosen = list->GetSelectedIdsList();
  for (UINT command : {cmd::kPrintTransfers, cmd::kBankOperations, cmd::kCashPayouts})
    ASSERT_TRUE(list->SendCommand(command));
  const auto got = RecordedBankOperations();
  ASSERT_EQ(got.size(), 3u);
  // The modes follow the order in which the commands are sent: transfer printouts 4, bank
  // operations 2, cash payouts 1.
  const LONG modes[] = {4, 2, 1};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].mode, modes[i]);
    EXPECT_EQ(got[i].ids, chosen);
    EXPECT_EQ(got[i].rowKind, 1);
    EXPECT_FALSE(got[i].forEmployeeOnly || got[i].forInstitutionOnly);
  }
  EXPECT_NE(chosen.find(std::to_wstring(bills[0])), std::wstring::npos);
  EXPECT_NE(chosen.find(std::to_wstring(bills[2])), std::wstring::npos);
  // The transfer printouts' own right.
  ClearRecordedBankOperations();
  refuse(0, kOpPrintTransfers);
  ASSERT_TRUE(list->SendCommand(cmd::kPrintTransfers));
  EXPECT_TRUE(RecordedBankOperations().empty());
}

// The classes as the host reaches them: the module registered from its file.
TEST(BillsModule, TheServiceAndItsModuleAreFoundByTheirProgIds) {
  settings::testing::TempHome home("bills-module");
  ASSERT_TRUE(home.made());
  // Registers from the built module file, so the classes are found through their entries and
  // created from the library, unlike the window tests, which use the linked factory directly.
  ASSERT_EQ(com::register_server(DAZIRIZEDAROR_MODULE_FILE), S_OK);
  // Each class has two names, one with the version and one without, and both must lead to the same
  // class id.
  for (const auto& [progid, clsid] : {std::pair{L"Dazirizedaror.Rachunki.1", CLSID_CoRachunkiPQVSvc},
                                      std::pair{L"Dazirizedaror.Rachunki", CLSID_CoRachunkiPQVSvc},
                                      std::pair{L"Dazirizedaror.QVAModulRachunkiPQV.1", CLSID_QVAModulRachunkiPQV},
                                      std::pair{L"Dazirizedaror.QVAModulRachunkiPQV", CLSID_QVAModulRachunkiPQV}}) {
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(progid, &found), S_OK) << ::ui::Utf8(progid);
    EXPECT_EQ(found, clsid);
  }
  CLSID byName{};
  ASSERT_EQ(CLSIDFromProgID(L"Dazirizedaror.Rachunki.1", &byName), S_OK);
  ComPtr<IErpService> erp;
  ASSERT_EQ(CoCreateInstance(byName, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
  ComPtr<IUnknown> modul;
  ASSERT_EQ(erp.query<IPtxService>()->GetAutomationObject(modul.put()), S_OK);
  auto face = modul.query<QVA::_Modul>();
  ASSERT_NE(face, nullptr);
  com::Bstr name;
  ASSERT_EQ(face->get_Description(name.put()), S_OK);
  EXPECT_EQ(name.view(), L"Obiekt Qv dla Aplikacji");
  // A null out pointer has to be answered with an error code and not written through.
  EXPECT_EQ(face->get_Description(nullptr), E_POINTER);
  ComPtr<IDispatch> parent;
  // The service was created but not opened in a window, so its automation object has no parent to
  // give.
  EXPECT_EQ(face->get_Parent(parent.put()), E_UNEXPECTED) << "no owner";
  ComPtr<IUnknown> outer;
  // An outer object is passed together with IID_IUnknown, the one interface COM allows when
  // aggregating, so the refusal can be put down to aggregation and not to the interface asked for.
  EXPECT_EQ(CoCreateInstance(CLSID_CoRachunkiPQVSvc, erp.get(), CLSCTX_ALL, IID_IUnknown, outer.put_void()),
            CLASS_E_NOAGGREGATION);
  // The objects are released before the libraries are freed: a module is unloaded only when none
  // of its objects is alive, and a pointer released after that would call into code that is gone.
  erp.reset();
  face.reset();
  modul.reset();
  CoFreeUnusedLibraries();
}

}  // namespace
}  // namespace payroll::bills::testing
