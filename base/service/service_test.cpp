/*
 * Drives a list module's window through its COM interfaces and compares what the grid shows with
 * what the database holds. Commands go to the list view, a scripted user answers the dialogs they
 * open, and the result is read back from both sides. Changes made elsewhere arrive through the
 * host's notifications, which the service queues while its window is hidden or automatic refresh
 * is off. Most tests share a fixture whose Open must run before its service, list or grid pointers
 * are used. The last tests need no window: they check how a service pairs with its automation
 * object, and how filter state is written to and read from a stream.
 */
#include "base/service/service.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/service/formcfg.h"
#include "base/service/svc_testing.h"
#include "platform/ui/testing.h"

using namespace svctest;
using ui::testing::ScriptedUser;

namespace {

// Records what a service reports as not implemented. The lines stay in the order of the calls, so
// a test can compare them by position.
class Sink final : public com::Object<IErpNotImplementedSink> {
 public:
  HRESULT AddLine(LONG command, BSTR text) override {
    // A null BSTR stands for an empty string in COM, but building a std::wstring from a null
    // pointer is undefined, hence the replacement. The text is copied because the BSTR belongs to
    // the caller.
    lines.emplace_back(command, text ? text : L"");
    return S_OK;
  }
  std::vector<std::pair<LONG, std::wstring>> lines;
};

// Holds one opened module window. The ComPtr members keep the service alive; the raw pointers own
// nothing and are filled by Open, so they are null until it succeeds and must not be used once the
// view is closed.
class ListServiceTest : public ServiceFixture {
 protected:
  // Opens the module window of module 1 as the host does: its ProgID from
  // ui_Modul, the class from the ProgID, then the module id, Init and the window.
  void Open() {
    // The class is looked up through the database instead of being named here, so the test also
    // covers the ProgID stored for the module and its registration.
    auto rs = conn->Execute(L"SELECT uim_ProgId FROM ui_Modul WHERE uim_Id = 1");
    const std::wstring progId = rs->Fields()->Item(LONG{0})->Value().to_wstring();
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    ASSERT_EQ(erp->SetModuleId(1), S_OK);
    service = erp.query<IPtxService>();
    // These are further interfaces of the object already created, so they share its lifetime, and
    // a null result means that the object lacks the interface.
    view = erp.query<IPtxServiceView>();
    refresh = erp.query<IPtxRefresh>();
    ASSERT_TRUE(service && view && refresh);
    ASSERT_EQ(service->Init(Host(), com::Variant()), S_OK);
    ASSERT_EQ(view->CreateView(nullptr, Host()), S_OK);
    // Without this registration the host's NotifyObjectsChanged would not reach the service, and
    // the notification tests would see neither queued changes nor a refreshed grid.
    host->Listen(refresh.get());
    // The static downcast from the interface is valid because the registered class is TestListSvc,
    // created in this process. For another class behind the ProgID it would be undefined, as
    // nothing checks it here.
    svc = static_cast<TestListSvc*>(erp.get());
    list = dynamic_cast<TestListView*>(svc->GetView());
    ASSERT_NE(list, nullptr);
    grid = list->GetGrid();
    ASSERT_NE(grid, nullptr);
  }
  // Makes the first row with this name current, as the row commands work on the current row. Names
  // are compared whole, so "Trzecia" does not pick "Trzecia bis". A missing name fails the test
  // and leaves the current row as it was.
  void Pick(const wchar_t* name) {
    for (int r = 0; r < grid->GetDataRowCount(); ++r) {
      com::Variant v;
      grid->GetValueFromRow(r, L"tp_Nazwa", &v);
      if (v.to_wstring() == name) {
        grid->SetCurrentRow(r);
        return;
      }
    }
    FAIL() << "no row " << ui::Utf8(name);
  }
  void TearDown() override {
    // The window closes before the base fixture is torn down. The check covers tests that never
    // called Open; a test that puts a second window's view into this member has that one closed
    // here.
    if (view) view->CloseView();
    ServiceFixture::TearDown();
  }

  com::ComPtr<IErpService> erp;
  com::ComPtr<IPtxService> service;
  com::ComPtr<IPtxServiceView> view;
  com::ComPtr<IPtxRefresh> refresh;
  TestListSvc* svc = nullptr;
  TestListView* list = nullptr;
  CBaseGrid* grid = nullptr;
};

using Names_ = std::vector<std::wstring>;

// Takes one list through new, edit, delete, duplicate and print. Names reads the database and
// GridNames the grid, so a command that saves without refreshing, or refreshes without saving, is
// caught. Each step builds on the rows left by the one before, so their order matters.
TEST_F(ListServiceTest, RowOperationsLeaveTheDatabaseAndTheGridAsTheUserExpects) {
  Open();
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza", L"Druga"}));
  {
    ScriptedUser user;
    // The script has to be ready before the command is sent: SendCommand returns only when the
    // dialog has ended, so nothing after it could still type or press.
    user.Type(IDC_NAME, L"Trzecia").Type(IDC_AMOUNT, L"12,50").Press(IDOK);
    list->SendCommand(ID_PTX_OBJECT_NEW);
  }
  EXPECT_EQ(Names(*conn), (Names_{L"Pierwsza", L"Druga", L"Trzecia"}));
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza", L"Druga", L"Trzecia"}));
  EXPECT_EQ(list->GetCurrentId().to_long(), 3) << "the new row is the current one";

  Pick(L"Pierwsza");
  {
    ScriptedUser user;
    user.Type(IDC_NAME, L"Pierwsza poprawiona").Press(IDOK);
    list->SendCommand(ID_PTX_OBJECT_EDIT);
  }
  EXPECT_EQ(Names(*conn)[0], L"Pierwsza poprawiona");
  EXPECT_EQ(GridNames(*grid)[0], L"Pierwsza poprawiona");

  Pick(L"Druga");
  {
    ScriptedUser user;
    // The question must name the current row. With IDNO the row stays in both database and grid;
    // the same command with IDYES below then removes it.
    user.Answer(IDNO, L"Czy na pewno usunąć Druga?");
    list->SendCommand(ID_PTX_OBJECT_DELETE);
  }
  EXPECT_EQ(Names(*conn).size(), 3u) << "No keeps the row";
  EXPECT_EQ(grid->GetDataRowCount(), 3);
  {
    ScriptedUser user;
    user.Answer(IDYES, L"Czy na pewno usunąć Druga?");
    list->SendCommand(ID_PTX_OBJECT_DELETE);
  }
  EXPECT_EQ(Names(*conn), (Names_{L"Pierwsza poprawiona", L"Trzecia"}));
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza poprawiona", L"Trzecia"}));

  Pick(L"Trzecia");
  {
    ScriptedUser user;
    // The callback runs inside the open dialog, before the next step overwrites the name, so it
    // sees the value taken over from the source row.
    user.Do(L"the copy shows the row", [](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_NAME), L"Trzecia"); })
        .Type(IDC_NAME, L"Trzecia bis")
        .Press(IDOK);
    list->SendCommand(ID_PTX_OBJECT_DUPLICATE);
  }
  auto rs = conn->Execute(L"SELECT tp_Id, tp_Kwota FROM tst_Pozycja WHERE tp_Nazwa = 'Trzecia bis'");
  ASSERT_FALSE(rs->EndOfFile());
  // Ids are not reused: 1 and 2 were there at the start, 3 went to "Trzecia", and the deletion of
  // 2 leaves a gap, so the copy gets 4.
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 4);
  // A currency value is an integer scaled by 10,000, so the typed "12,50" is held as 12.5 * 10,000
  // = 125,000. The script for the copy typed no amount, so this one must come from the source row.
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_cy().int64, 125000) << "the copy keeps the amount";
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza poprawiona", L"Trzecia", L"Trzecia bis"}));

  Pick(L"Trzecia");
  list->SendCommand(ID_PTX_OBJECT_PRINT);
  EXPECT_EQ(PrintLog(), (Names_{L"Trzecia"}));
  EXPECT_EQ(Names(*conn).size(), 3u) << "printing changes nothing";
}

// Covers three ways in which nothing is saved: the object refuses its values, the user cancels,
// and the save itself fails. After a refusal or a failed save the dialog is still open, so those
// scripts need a final Cancel for SendCommand to return.
TEST_F(ListServiceTest, CancelAndRefusedValidationSaveNothing) {
  Open();
  {
    ScriptedUser user;
    // An empty name: the object refuses, the error stands at the name and the window stays open.
    user.Press(IDOK)
        .Do(L"the error is at the name",
            [](ui::CDialog& d) {
              EXPECT_TRUE(d.IsRunning() && !d.IsEnded());
              EXPECT_TRUE(d.GetDlgItem(IDC_NAME)->GetInfoIcon().shown);
              EXPECT_EQ(d.GetDlgItem(IDC_NAME)->GetInfoIcon().text, L"Nazwa jest wymagana.");
            })
        .Cancel();
    list->SendCommand(ID_PTX_OBJECT_NEW);
  }
  EXPECT_EQ(Names(*conn).size(), 2u);
  Pick(L"Druga");
  {
    ScriptedUser user;
    user.Type(IDC_NAME, L"Nie zapisze się").Cancel();
    list->SendCommand(ID_PTX_OBJECT_EDIT);
  }
  // The database and the grid are both checked, since the typed name could have reached the grid's
  // row without being saved.
  EXPECT_EQ(Names(*conn)[1], L"Druga");
  EXPECT_EQ(GridNames(*grid)[1], L"Druga");
  // A save that fails is shown and keeps the window open.
  TestItem::failSave_ = true;
  {
    ScriptedUser user;
    // The first IDOK presses the dialog's button, the second answers the message about the failed
    // save. Cancel then closes the dialog, which is still running.
    user.Type(IDC_NAME, L"Czwarta").Press(IDOK).Answer(IDOK, L"Zapis się nie udał.").Cancel();
    list->SendCommand(ID_PTX_OBJECT_NEW);
  }
  EXPECT_EQ(Names(*conn).size(), 2u);
}

// Follows a change from the host's notification to the service's queue and on to the grid. Two
// conditions hold changes back, a hidden window and automatic refresh switched off, and the queue
// is applied once neither is left.
TEST_F(ListServiceTest, NotificationsWhileHiddenShowWhenTheWindowIsShown) {
  Open();
  ASSERT_EQ(view->Deactivate(), S_OK);
  // Direct SQL goes round the list's own commands, so the notifications below are the list's only
  // news of these two rows.
  conn->Execute(L"INSERT INTO tst_Pozycja VALUES (10, 'Z zewnątrz', 5)");
  conn->Execute(L"UPDATE tst_Pozycja SET tp_Nazwa = 'Druga inna' WHERE tp_Id = 2");
  host->NotifyObjectsChanged(CLSID_TestItem, PTX_CHANGE_ADDED, com::Variant(int32_t{10}));
  host->NotifyObjectsChanged(CLSID_TestItem, PTX_CHANGE_CHANGED, com::Variant(int32_t{2}));
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza", L"Druga"})) << "a hidden window is not refreshed";
  EXPECT_EQ(svc->QueuedChanges().size(), 2u);
  // Automatic refresh coming back while hidden keeps the queue.
  refresh->SetAutoRefresh(FALSE);
  refresh->SetAutoRefresh(TRUE);
  EXPECT_EQ(svc->QueuedChanges().size(), 2u);

  ASSERT_EQ(view->Activate(), S_OK);
  // One pass applies both kinds of change: row 2 is renamed in place and row 10 is added, making
  // three rows.
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza", L"Druga inna", L"Z zewnątrz"}));
  EXPECT_TRUE(svc->QueuedChanges().empty());

  // Automatic refresh off on a shown window: queued, applied when it comes back.
  refresh->SetAutoRefresh(FALSE);
  conn->Execute(L"DELETE FROM tst_Pozycja WHERE tp_Id = 10");
  host->NotifyObjectsChanged(CLSID_TestItem, PTX_CHANGE_DELETED, com::Variant(int32_t{10}));
  // The deleted row 10 is still displayed, because the notification only waits in the queue while
  // automatic refresh is off.
  EXPECT_EQ(grid->GetDataRowCount(), 3);
  refresh->SetAutoRefresh(TRUE);
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza", L"Druga inna"}));

  // A notification of a class the list does not show changes nothing.
  conn->Execute(L"INSERT INTO tst_Pozycja VALUES (11, 'Inna klasa', 5)");
  // Row 11 is really in the table, so a list that reread its rows on any notification would now
  // show three. The count of two proves that the class was compared first.
  host->NotifyObjectsChanged(CLSID_OtherItem, PTX_CHANGE_ADDED, com::Variant(int32_t{11}));
  EXPECT_EQ(grid->GetDataRowCount(), 2);
}

// A row added while the window was hidden may fail the active filter. The list then tells the user
// instead of leaving the row out silently, and this happens at activation, when the queue is
// applied.
TEST_F(ListServiceTest, QueuedRowThatTheFilterHidesIsTold) {
  Open();
  ASSERT_EQ(list->ApplyNamedFilter(1), S_OK);  // "Duże": tp_Kwota > 500
  EXPECT_EQ(grid->GetDataRowCount(), 0);
  view->Deactivate();
  conn->Execute(L"INSERT INTO tst_Pozycja VALUES (12, 'Mała', 5)");
  // The amount 5 does not meet tp_Kwota > 500, so the row exists in the table but cannot appear in
  // the grid.
  host->NotifyObjectsChanged(CLSID_TestItem, PTX_CHANGE_ADDED, com::Variant(int32_t{12}));
  {
    ScriptedUser user;
    // The message comes up inside Activate, so its answer must be scripted before that call.
    user.Answer(IDOK, kHiddenByFilter);
    view->Activate();
  }
  EXPECT_EQ(grid->GetDataRowCount(), 0);
  EXPECT_EQ(list->ApplyNamedFilter(2), E_INVALIDARG) << "another user's filter is not offered";
  // Zero takes the named filter off. The three rows are the two initial ones and row 12, which the
  // filter had hidden.
  EXPECT_EQ(list->ApplyNamedFilter(0), S_OK);
  EXPECT_EQ(grid->GetDataRowCount(), 3);
}

// Checks the panel's condition in the running query, then that a second window of the same module
// starts with the ticked box.
TEST_F(ListServiceTest, FilterPanelConditionAndItsStateKeptPerUser) {
  Open();
  auto* filter = dynamic_cast<TestFilter*>(list->GetFilterPane());
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetDlgCtrlID(), ID_PTX_FILTER_PANE);
  EXPECT_EQ(filter->GetDlgItemText(IDC_INFO), L"Liczba pozycji: 2");
  // The user ticks the box: the list reads its rows again with the condition.
  ASSERT_EQ(filter->GetDlgItemAs<ui::CButton>(IDC_ONLY_AMOUNT)->UserClick(), L"");
  // "Druga" drops out because it has no amount. The condition must also stand in the container's
  // SQL, which shows that the rows were filtered by the query and not merely hidden in the grid.
  EXPECT_EQ(GridNames(*grid), (Names_{L"Pierwsza"}));
  EXPECT_NE(list->GetContainer().GetSql().find(L"(tp_Kwota IS NOT NULL)"), std::wstring::npos);
  EXPECT_EQ(filter->GetDlgItemText(IDC_INFO), L"Liczba pozycji: 1");
  // Closing keeps the state; the next window starts with it.
  view->CloseView();
  view.reset();
  com::ComPtr<IErpService> again;
  ASSERT_EQ(CoCreateInstance(CLSID_TestList, nullptr, CLSCTX_ALL, IID_IErpService, again.put_void()), S_OK);
  again->SetModuleId(1);
  // Reusing the fixture's member lets TearDown close the second window. It also keeps that service
  // alive after the local pointer is gone. The svc, list and grid members still refer to the first
  // window and are not used from here on.
  view = again.query<IPtxServiceView>();
  ASSERT_EQ(view->CreateView(nullptr, Host()), S_OK);
  auto* list2 = dynamic_cast<TestListView*>(static_cast<TestListSvc*>(again.get())->GetView());
  EXPECT_TRUE(dynamic_cast<TestFilter*>(list2->GetFilterPane())->onlyAmount_);
  // The grid is already narrowed without any click, so the restored state took part in the first
  // reading of the rows. Clear then brings back both.
  EXPECT_EQ(GridNames(*list2->GetGrid()), (Names_{L"Pierwsza"}));
  dynamic_cast<TestFilter*>(list2->GetFilterPane())->Clear();
  EXPECT_EQ(list2->GetGrid()->GetDataRowCount(), 2);
}

// Checks what the module's definition turns into: title, menu, parameter popup, toolbar, shortcut
// and links.
TEST_F(ListServiceTest, ModuleDefinitionGivesTitleMenuShortcutsAndRelatedModules) {
  Open();
  com::Bstr title;
  ASSERT_EQ(erp->GetModuleTitle(title.put()), S_OK);
  EXPECT_EQ(title.str(), L"Pozycje testowe");
  LONG id = 0;
  erp->GetModuleId(&id);
  EXPECT_EQ(id, 1);
  // Starting at -1 makes the expected 0 prove that the method wrote to the variable.
  LONG number = -1;
  EXPECT_EQ(erp->GetWindowNumber(&number), S_OK);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(erp->GetWindowNumber(nullptr), E_INVALIDARG);

  // Menu: the definition's popup, and the parameter popup after a separator.
  ui::CMenu& menu = list->GetViewMenu();
  ASSERT_GE(menu.GetMenuItemCount(), 1);
  std::wstring text;
  menu.GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(text, L"Pozycja");
  ui::CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetMenuItemID(0), ID_PTX_OBJECT_NEW);
  EXPECT_EQ(popup->GetMenuItemID(2), 0u) << "a separator";
  // The parameter popup is appended last, with a separator before it, so it is found from the end:
  // n - 1 is the popup and n - 2 the separator, however many entries the definition has.
  const int n = popup->GetMenuItemCount();
  EXPECT_TRUE(popup->GetMenuState(n - 2, MF_BYPOSITION) & MF_SEPARATOR);
  popup->GetMenuString(n - 1, text, MF_BYPOSITION);
  EXPECT_EQ(text, kParamMenuText);
  ui::CMenu* params = popup->GetSubMenu(n - 1);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(params->GetMenuItemID(0), ID_PTX_PARAM_FIRST);
  // Parameter commands are numbered by entry, not by position: position 0 gets the first id,
  // position 1 is the separator, and position 2 gets the first id plus 1.
  EXPECT_EQ(params->GetMenuItemID(2), ID_PTX_PARAM_FIRST + 1) << "a separator takes no number";

  // The toolbar.
  ASSERT_NE(list->GetToolBar(), nullptr);
  const auto& buttons = list->GetToolBar()->Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0].image, L"skin://#5");
  EXPECT_TRUE(buttons[1].separator());

  // The shortcut Insert opens a new object.
  {
    ScriptedUser user;
    user.Cancel();
    EXPECT_TRUE(list->TranslateAccelerator(45, 0));
  }
  // The same key with another second argument is no shortcut. The call returns FALSE and opens
  // nothing, so no script is needed.
  EXPECT_FALSE(list->TranslateAccelerator(45, 2));

  // The title window: name, row information, the related module's link.
  CPtxTitleWnd* title_wnd = list->GetTitlePane();
  ASSERT_NE(title_wnd, nullptr);
  EXPECT_EQ(title_wnd->GetTitle(), L"Pozycje testowe");
  EXPECT_EQ(title_wnd->GetDlgItemText(IDC_INFO), L"Liczba pozycji: 2");
  auto* related = title_wnd->GetDlgItemAs<ui::CHyperlink>(ID_PTX_RELATED_FIRST);
  ASSERT_NE(related, nullptr);
  EXPECT_EQ(related->GetWindowText(), L"Kategorie");
  related->UserClick();
  EXPECT_EQ(list->openedModules, (std::vector<LONG>{2}));
  // A link of the template sends its command to the list window.
  {
    ScriptedUser user;
    user.Cancel();
    // The link's control id is the command id itself, so the click opens the same dialog as the
    // menu command, and the script has to cancel it.
    title_wnd->GetDlgItemAs<ui::CHyperlink>(ID_PTX_OBJECT_NEW)->UserClick();
  }
}

// A command can be given by number or by name. Kind 1 takes a name in either case, or a number
// after "#"; kind 11 takes the bare number. Texts with no digits after "#", with a stray letter as
// in "12a", or with an unknown name give E_FAIL.
TEST_F(ListServiceTest, CommandsByNameAndModuleOperations) {
  Open();
  struct Case {
    LONG kind;
    const wchar_t* text;
    bool opens;
  } cases[] = {
      {1, L"#13312", true}, {11, L"13312", true}, {1, L"dodaj", true}, {1, L"Dodaj", true},
      {1, L"nic", false},   {1, L"", false},      {11, L"12a", false}, {1, L"#", false},
  };
  for (const Case& c : cases) {
    ScriptedUser user;
    // Only a resolved command opens a dialog that needs cancelling. Cancelling does not change the
    // result: S_OK means that the command was run, not that something was saved.
    if (c.opens) user.Cancel();
    EXPECT_EQ(erp->RunNamedCommand(c.kind, com::Bstr(c.text)), c.opens ? S_OK : E_FAIL) << ui::Utf8(c.text);
  }
  UINT command = 0;
  // ResolveCommand only finds the id and sends nothing, so the delete command can be checked
  // without a question to answer.
  EXPECT_TRUE(svc->ResolveCommand(1, L"usuń", &command));
  EXPECT_EQ(command, ID_PTX_OBJECT_DELETE) << "Polish letters upper-case before hashing";
  {
    ScriptedUser user;
    user.Cancel();
    EXPECT_EQ(svc->RunModuleOperation(2), S_OK);
  }
  EXPECT_EQ(svc->RunModuleOperation(3), PAVENTO_HR(0x80041531)) << "not allowed for the template";
  // The two refusals carry different codes, so a caller can tell operation 3, which the template
  // does not allow, from 99.
  EXPECT_EQ(svc->RunModuleOperation(99), PAVENTO_HR(0x80041530));
}

// Two reports are set against each other: the sink receives the commands that have no handler,
// after a first line with the module's title, while the command map lists those the window does
// handle.
TEST_F(ListServiceTest, ReportsTheCommandsTheWindowLacks) {
  Open();
  auto sink = com::make<Sink>();
  ASSERT_EQ(com::ComPtr<IErpQueryNotImplemented>(erp.query<IErpQueryNotImplemented>())->QueryNotImplemented(
                nullptr, static_cast<IErpNotImplementedSink*>(sink.get())),
            S_OK);
  ASSERT_EQ(sink->lines.size(), 2u);
  EXPECT_EQ(sink->lines[0].second, L"Pozycje testowe");
  EXPECT_EQ(sink->lines[1], (std::pair<LONG, std::wstring>{ID_CMD_NOT_DONE, L"Nieobsługiwane"}));
  ERP_COMMAND_INFO_MAP map;
  ASSERT_EQ(erp.query<IErpViewInfo>()->GetCommandInfo(&map), S_OK);
  EXPECT_NE(std::find(map.commands.begin(), map.commands.end(), ID_PTX_OBJECT_NEW), map.commands.end());
  EXPECT_EQ(std::find(map.commands.begin(), map.commands.end(), ID_CMD_NOT_DONE), map.commands.end());
}

// UpdateCmdUI gives two answers. Its result says whether the list knows the command at all, and
// enabled() whether it can run now. Without a current row, edit is known but disabled, while new
// stays enabled.
TEST_F(ListServiceTest, RowCommandsNeedACurrentRow) {
  Open();
  grid->SetCurrentRow(-1);
  // An edit id plus 1 means edit for object class 1. The list registers no such class, so that
  // command is unknown and not merely disabled.
  ui::CCmdUI edit(ID_PTX_OBJECT_EDIT), add(ID_PTX_OBJECT_NEW), other(ID_PTX_OBJECT_EDIT + 1);
  EXPECT_TRUE(list->UpdateCmdUI(edit));
  EXPECT_EQ(edit.enabled(), false);
  EXPECT_TRUE(list->UpdateCmdUI(add));
  EXPECT_EQ(add.enabled(), true);
  EXPECT_FALSE(list->UpdateCmdUI(other)) << "class 1 is not registered";
  list->SendCommand(ID_PTX_OBJECT_EDIT);  // nothing to edit: no dialog
  grid->SetCurrentRow(0);
  // A fresh object is used so that the state set by the earlier call cannot pass for the new
  // answer.
  ui::CCmdUI edit2(ID_PTX_OBJECT_EDIT);
  list->UpdateCmdUI(edit2);
  EXPECT_EQ(edit2.enabled(), true);
}

TEST_F(ListServiceTest, ARightClickOnTheGridShowsTheContextMenuByTheCurrentRow) {
  constexpr UINT kMenu = 6190;
  ui::CMenu menu, other, rows;
  other.AppendMenu(MF_STRING, ID_CMD_NOT_DONE, L"Inne");
  rows.AppendMenu(MF_STRING, ID_PTX_OBJECT_NEW, L"&Dodaj");
  rows.AppendMenu(MF_STRING, ID_PTX_OBJECT_EDIT, L"&Zmień");
  rows.AppendMenu(MF_SEPARATOR, 0, L"");
  rows.AppendMenu(MF_STRING, ID_PTX_OBJECT_DELETE, L"&Usuń");
  menu.AppendMenu(MF_POPUP, std::move(other), L"Inne");
  menu.AppendMenu(MF_POPUP, std::move(rows), L"Pozycje");
  // The template is registered before SetContextMenu refers to it by number. It is moved in, so
  // the local menu must not be used afterwards.
  ui::RegisterMenuTemplate(kMenu, std::move(menu));
  Open();
  // Index 1 selects the second popup, "Pozycje". The first holds a different command, so a wrong
  // index would show up in the recorded maps.
  list->SetContextMenu(kMenu, 1, ID_PTX_OBJECT_EDIT);
  // Each map gives the commands of one shown menu with their enabled state. The separator has no
  // entry, which leaves three for the four menu items.
  const std::map<UINT, bool> onRow = {{ID_PTX_OBJECT_NEW, true}, {ID_PTX_OBJECT_EDIT, true}, {ID_PTX_OBJECT_DELETE, true}},
                             noRow = {{ID_PTX_OBJECT_NEW, true}, {ID_PTX_OBJECT_EDIT, false}, {ID_PTX_OBJECT_DELETE, false}};
  {
    // On a row: it becomes current and its edit runs from the menu.
    ui::testing::MenuWatchingUser user;
    user.ChooseMenuItem(ID_PTX_OBJECT_EDIT).Type(IDC_NAME, L"Druga z menu").Press(IDOK);
    ASSERT_EQ(GridNames(*grid)[1], L"Druga");
    // The click on row 1 both selects "Druga" and runs the chosen edit, all before the call
    // returns. The script therefore holds the menu choice and the dialog's steps together.
    EXPECT_EQ(grid->UserRightClick(1), L"");
    EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{onRow}));
  }
  EXPECT_EQ(Names(*conn), (Names_{L"Pierwsza", L"Druga z menu"}));
  {
    // Without a current row only "Dodaj"; dismissing runs nothing.
    grid->SetCurrentRow(-1);
    ui::testing::MenuWatchingUser user;
    user.ChooseMenuItem(0);
    EXPECT_EQ(grid->UserRightClick(-1), L"");
    EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{noRow}));
  }
  {
    // Elsewhere in the window, or without a context menu, none is shown.
    ui::testing::MenuWatchingUser user;
    ASSERT_NE(list->GetFilterPane(), nullptr);
    EXPECT_EQ(list->GetFilterPane()->GetDlgItemAs<ui::CButton>(IDC_ONLY_AMOUNT)->UserRightClick(-1), L"");
    // The message names the list window itself as the place of the click, not the grid, so no menu
    // may appear.
    list->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list->GetSafeHwnd()), 0);
    list->SetContextMenu(0, 0, 0);
    EXPECT_EQ(grid->UserRightClick(0), L"");
    EXPECT_TRUE(user.shown.empty());
  }
  EXPECT_EQ(Names(*conn), (Names_{L"Pierwsza", L"Druga z menu"}));
}

// Open is not used here because it expects CreateView to succeed. The fixture's view stays null,
// so TearDown has nothing to close.
TEST_F(ListServiceTest, OpeningRightRefusedCreatesNoWindow) {
  com::ComPtr<IErpService> e;
  ASSERT_EQ(CoCreateInstance(CLSID_TestList, nullptr, CLSCTX_ALL, IID_IErpService, e.put_void()), S_OK);
  // The operation has to be set before CreateView, which is where the host is asked and the
  // refusal takes effect.
  static_cast<TestListSvc*>(e.get())->openOperation = 77;
  host->Refuse(77);
  e->SetModuleId(1);
  auto v = e.query<IPtxServiceView>();
  EXPECT_EQ(v->CreateView(nullptr, Host()), E_ACCESSDENIED);
  // The description is read right after the failing call, since a later COM call on the same
  // thread could replace it.
  EXPECT_EQ(com::take_error_description(), L"Brak uprawnień do otwarcia modułu.");
  EXPECT_EQ(static_cast<TestListSvc*>(e.get())->GetView(), nullptr);
  // The same text gives S_OK when a window is open, so E_FAIL here comes from the missing window
  // and not from the command.
  EXPECT_EQ(e->RunNamedCommand(1, com::Bstr(L"#13312")), E_FAIL) << "no window to send it to";
}

TEST_F(ListServiceTest, AssociatedModulesComeFromThePerFormFile) {
  // Opening an ofstream does not create directories, so the folder must exist first.
  std::filesystem::create_directories(CommonAppDataFolder());
  {
    // The inner scope closes the file, and so flushes it, before Open reads it.
    std::ofstream f(FormConfigPath(L"Pavento.TestList.1"));
    f << "<cfg><assoc><assoc_service progid=\"Pavento.TestList.1\">"
         "<module text=\"Kategorie\" command=\"13500\"/><module text=\"Bez numeru\"/>"
         "</assoc_service><assoc_service progid=\"Inny\"><module text=\"X\" command=\"1\"/></assoc_service></assoc></cfg>";
  }
  Open();
  const ui::CMenu& assoc = list->GetAssocMenu();
  // Of the three modules in the file one is left: "Bez numeru" has no command, and "X" stands
  // under another ProgID.
  ASSERT_EQ(assoc.GetMenuItemCount(), 1);
  EXPECT_EQ(assoc.GetMenuItemID(0), 13500u);
  {
    std::ofstream f(FormConfigPath(L"Zepsuty"));
    f << "<cfg><assoc>";
  }
  ui::CMenu m;
  // A file that cannot be parsed is an error, whereas a missing one simply means no associated
  // modules and gives 0.
  EXPECT_THROW(CPtxAssocSvc::LoadAssocMenu(&m, L"Zepsuty"), com::com_error);
  EXPECT_EQ(CPtxAssocSvc::LoadAssocMenu(&m, L"Brak.Pliku"), 0);
}

// The automation half of a list service's component.
class TestListModule : public com::Object<IObjectImpl>, public ox2::Half<TestListSvc> {
 public:
  // Base destructors run after this body, so DestroyBase still finds both bases whole.
  ~TestListModule() override { DestroyBase(); }
};

// Returns the pointer by which COM defines identity: one object answers every query for IUnknown
// with the same address, while its other interface pointers may differ. Null gives null.
com::ComPtr<IUnknown> identity(IUnknown* p) {
  com::ComPtr<IUnknown> u;
  if (p) p->QueryInterface(IID_IUnknown, u.put_void());
  return u;
}

// Builds the pair from either end, first as the service and then as the module, and checks that
// each half leads to the other. The halves have separate identities, so the way across is
// GetAutomationObject or GetObjectUnknown.
TEST(ServiceAutomation, TheComponentHandsOutItsAutomationHalf) {
  const LONG locks = com::lock_count();
  for (bool serviceFirst : {true, false}) {
    SCOPED_TRACE(serviceFirst ? "made as the service" : "made as the module");
    com::ComPtr<IPtxService> service;
    com::ComPtr<QVE::IObject> made;
    if (serviceFirst) {
      ASSERT_EQ((_Ox2PtxClassFactory<TestListSvc, TestListModule>::create(nullptr, IID_IPtxService, service.put_void())),
                S_OK);
    } else {
      ASSERT_EQ((_Ox2QVAClassFactory<TestListSvc, TestListModule>::create(nullptr, iid_of<QVE::IObject>(),
                                                                          made.put_void())),
                S_OK);
      com::ComPtr<IUnknown> svc;
      ASSERT_EQ(made->GetObjectUnknown(svc.put()), S_OK);
      ASSERT_EQ(svc->QueryInterface(IID_IPtxService, service.put_void()), S_OK);
    }
    com::ComPtr<IUnknown> automation;
    ASSERT_EQ(service->GetAutomationObject(automation.put()), S_OK);
    ASSERT_TRUE(automation);
    com::ComPtr<QVE::IObject> engine;
    ASSERT_EQ(automation->QueryInterface(iid_of<QVE::IObject>(), engine.put_void()), S_OK);
    EXPECT_NE(identity(service.get()).get(), identity(automation.get()).get()) << "a half of its own";
    if (made) {
      EXPECT_EQ(identity(made.get()).get(), identity(automation.get()).get());
    }
    // The automation half alone keeps the pair: its service is still there.
    const com::ComPtr<IUnknown> serviceId = identity(service.get());
    service.reset();
    made.reset();
    com::ComPtr<IUnknown> back;
    ASSERT_EQ(engine->GetObjectUnknown(back.put()), S_OK);
    EXPECT_EQ(back.get(), serviceId.get());
  }
  // The pointers of each pass are local to the loop, so the count must be back at its starting
  // value here. A higher one would mean a reference that was never released.
  EXPECT_EQ(com::lock_count(), locks) << "both pairs are gone";

  // A service made on its own has no automation half.
  auto alone = com::make<TestListSvc>();
  // The variable starts non-null so that the null checked below proves that the failing call
  // cleared it. It holds no reference of its own, so nothing needs releasing.
  IUnknown* out = static_cast<IPtxService*>(alone.get());  // cleared on the way out
  EXPECT_EQ(static_cast<IPtxService*>(alone.get())->GetAutomationObject(&out), E_NOTIMPL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(static_cast<IPtxService*>(alone.get())->GetAutomationObject(nullptr), E_POINTER);
}

// The flag has three kinds of value: all gives no condition, none gives IS NULL, and an id gives a
// comparison. Its second constructor argument is the state version from which the flag is stored,
// here 3.
TEST(FilterFlag, ConditionAndStateByVersion) {
  CFilterFlagaImpl flag(1, 3);
  EXPECT_EQ(flag.Condition(L"flw_IdFlagi"), L"");
  flag.SetValue(PTX_FLAG_NONE);
  EXPECT_EQ(flag.Condition(L"flw_IdFlagi"), L"flw_IdFlagi IS NULL");
  flag.SetValue(17);
  EXPECT_EQ(flag.Condition(L"flw_IdFlagi"), L"flw_IdFlagi = 17");
  com::ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  flag.WriteState(s.get());
  WriteStateText(s.get(), L"zażółć");
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  CFilterFlagaImpl old(1, 3), current(1, 3);
  // Asked for version 2, the object reads nothing and the stream does not move. That is why the
  // next read, with version 3, still finds 17 at the start, and the text after it.
  old.ReadState(s.get(), 2);
  EXPECT_EQ(old.GetValue(), PTX_FLAG_ALL) << "an older state holds no flag";
  current.ReadState(s.get(), 3);
  EXPECT_EQ(current.GetValue(), 17);
  EXPECT_EQ(ReadStateText(s.get()), L"zażółć");
  EXPECT_THROW(ReadStateLong(s.get()), com::com_error) << "the end of the stream";
}

// A text comes back as it was written: pairs of surrogates for the
// characters beyond 16 bits, a lone surrogate as itself (the unit after it
// is never taken into it).
TEST(FilterState, TextsComeBackAsWritten) {
  // The lone surrogates are joined from separate literals because a hex escape takes in every hex
  // digit that follows: "\xD800A" would be one escape, not two characters. In the fifth text the
  // units are D800 D83D DE00, where the first stays alone and the other two form the pair.
  const std::wstring texts[] = {L"", L"zażółć", L"\U0001D11E klucz", std::wstring(L"\xD800") + L"A",
                                std::wstring(L"\xD800") + L"\U0001F600", std::wstring(L"x") + L"\xDC00",
                                std::wstring(L"\xDBFF")};
  for (const std::wstring& text : texts) {
    com::ComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
    WriteStateText(s.get(), text);
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before reading.
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(ReadStateText(s.get()), text) << com::to_utf8(text);
  }
}

}  // namespace
