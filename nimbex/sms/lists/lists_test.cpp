// The SMS list windows opened by their ProgIDs as the host opens a module:
// the rows of each list, the opening right, the filter panels' conditions
// run on the company database and their saved state, the search modes, the
// commands' rights and states, the first-show hint and the templates'
// collective delete.
#include "nimbex/sms/lists/lists.h"

#include <gtest/gtest.h>

#include <set>

#include "base/service/cmdhash.h"
#include "host/itf/constants.h"
#include "host/window.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sync/classes.h"
#include "platform/com/api.h"
#include "platform/ui/testing.h"
#include "varimo/messages.h"
#include "varimo/gridrows_testing.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;
using namespace sms_list;

// TRUE makes the stream free its memory block on the last release, so the returned pointer is all
// a test has to keep.
ComPtr<IStream> make_stream() {
  ComPtr<IStream> s;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  return s;
}
// Seeking to the end reports the end position, which is the size. The second seek puts the stream
// back at its first byte, because a LoadFilterState that follows reads from the current position
// and would find nothing at the end.
ULONGLONG size_and_rewind(IStream* s) {
  ULONGLONG size = 0;
  s->Seek(0, STREAM_SEEK_END, &size);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  return size;
}

// Holds one open list at a time: Open fills erp, view and window, and a test that opens several
// lists overwrites them. The tests reach the window's C++ class through the COM service, so they
// need the classes registered in this process.
class SmsListsTest : public testing::SmsGatewayTest {
 protected:
  void SetUp() override {
    UseSmsMessages();
    UseSmsManager();
    UseSmsTemplates();
    UseSmsLists();
    SmsGatewayTest::SetUp();
    classes_ = register_classes_in_process();
    // Fixes "today" at 14 December 2026, so the period conditions and the rows' creation days can
    // be written as constants. TearDown takes the function away again with an empty one.
    SetPeriodToday([] { return CBroOleDateTime(2026, 12, 14).m_dt; });
    // Id 1 is the module that Open passes to SetModuleId.
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, N'SMS', N'Nimbex.X.1')");
    // The doubled quote is SQL's escape: the surname stored is O'Brien. Messages created by user
    // 41 are what the author search looks for.
    exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko) VALUES (41, N'anna', N'Anna', N'O''Brien')");
    exec(L"INSERT INTO sl_KategorieSMS (slks_Id, slks_CategoryName, slks_Active) VALUES (5, N'Windykacja', 1)");
  }
  // Goes backwards through SetUp: the window is closed while its service still lives, then the
  // pointers are released, and only then are the class registrations revoked. The base comes last.
  // A test may have closed the view itself, so CloseView can run a second time here.
  void TearDown() override {
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    SetPeriodToday({});
    for (DWORD c : classes_) com::revoke_class(c);
    SmsGatewayTest::TearDown();
  }
  // A message of the status, created on the day, by the user, with the text.
  void add(LONG id, LONG status, const wchar_t* created, const wchar_t* content = L"Tekst", LONG creator = 1,
           const wchar_t* category = L"NULL") {
    // The text and the category go into the statement as they are: a quote in the text must arrive
    // doubled, and the category is SQL text, either NULL or a number such as 5. The character
    // count stays 5, the length of "Tekst", whatever text is given.
    exec(L"INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_Resend, "
         L"smsm_Diacritics, smsm_Flash, smsm_CheckStatusCount, smsm_MinuteDiffCheckSend, smsm_TariffId, "
         L"smsm_Characters, smsm_Parts, smsm_CreatorId, smsm_Created, smsm_CategoryId) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(status) + L", N'" + content + L"', N'600100200', 0, 0, 0, 0, "
         L"0, 1, 5, 1, " + std::to_wstring(creator) + L", '" + created + L"', " + category + L")");
  }
  // Opens the list's window by its ProgID; the answer of CreateView.
  HRESULT Open(SmsList list) {
    // Follows the host's path: ProgID to class, instance, module id, Init with the provider, then
    // CreateView. The steps before CreateView must succeed; only its answer is returned, since a
    // refused opening is a result that tests check.
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(GetSmsListInfo(list).progId, &clsid), S_OK);
    EXPECT_EQ(clsid, GetSmsListInfo(list).clsid);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    EXPECT_EQ(erp->SetModuleId(1), S_OK);
    IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
    EXPECT_EQ(erp.query<IPtxService>()->Init(provider, Variant()), S_OK);
    view = erp.query<IPtxServiceView>();
    const HRESULT hr = view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider);
    com::take_error_description();
    if (SUCCEEDED(hr)) {
      // Set only on success. After a refused opening the pointer keeps its former value, so a test
      // must look at the answer before using window.
      window = dynamic_cast<CSmsListView*>(dynamic_cast<CSmsListService*>(erp.get())->GetView());
      EXPECT_NE(window, nullptr);
    }
    return hr;
  }
  // Refreshes first, so rows inserted and filter fields changed since the last call count. Some
  // tests call it only to load the grid before they select rows by id.
  std::set<LONG> Rows() {
    EXPECT_EQ(window->RefreshView(), S_OK) << ::ui::Utf8(com::take_error_description());
    return varimo::testing::RowIdSet(window->GetGrid());
  }
  // Empties the sink after reading it, so each call gives just the messages shown since the call
  // before.
  std::vector<std::wstring> shown() {
    std::vector<std::wstring> out;
    for (const auto& m : instance->sink().messages()) out.push_back(m.title + L": " + m.text);
    instance->sink().clear();
    return out;
  }
  // Kind 1 is used for the opening right and kind 0 for the commands' rights. The text "Brak
  // prawa." is what the user is then told.
  void refuse(LONG kind, LONG number) {
    exec(L"INSERT INTO host_Uprawnienie VALUES (" + std::to_wstring(kind) + L", " + std::to_wstring(number) +
         L", 0, N'Brak prawa.')");
  }

  // The registration cookies, revoked one by one in TearDown.
  std::vector<DWORD> classes_;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  // Not owned; it points at the view of the service in erp.
  CSmsListView* window = nullptr;
};

// The ids are 100 plus the status, so a row set reads as statuses: {102, 107} means the outbox
// takes 2 and 7. Status 0, row 100, belongs to none of the three lists.
TEST_F(SmsListsTest, EachListShowsItsStatusesOnly) {
  for (LONG s = 0; s <= 7; ++s) add(100 + s, s, L"2026-12-10 10:00:00");
  const std::pair<SmsList, std::set<LONG>> cases[] = {
      {SmsList::kDrafts, {101}}, {SmsList::kOutbox, {102, 107}}, {SmsList::kSent, {103, 104, 105, 106}}};
  for (const auto& [list, rows] : cases) {
    ASSERT_EQ(Open(list), S_OK);
    EXPECT_EQ(window->GetCaptionText(), GetSmsListInfo(list).title);
    EXPECT_EQ(Rows(), rows) << GetSmsListInfo(list).progId;
    view->CloseView();
  }
}

TEST_F(SmsListsTest, TheNamedCommandsAndMenusDifferByList) {
  auto names = [](SmsList l) {
    std::vector<std::wstring> out;
    for (const PTX_NAMED_COMMAND& c : GetSmsNamedCommands(l)) {
      // The hash stored in the table is compared with one computed from the name, so a renamed
      // command with a stale hash fails here.
      EXPECT_EQ(c.nHash, CommandNameHash(c.lpszName));
      out.push_back(c.lpszName);
    }
    return out;
  };
  EXPECT_EQ(names(SmsList::kDrafts),
            (std::vector<std::wstring>{L"Dodaj", L"Powiel obiekt", L"Pokaż obiekt", L"Popraw obiekt", L"Usuń obiekt",
                                       L"Usun_SMS_zbiorczo", L"Przekaz_do_wyslania"}));
  EXPECT_EQ(names(SmsList::kOutbox).size(), 8u);
  EXPECT_EQ(names(SmsList::kOutbox).back(), L"Cofnij_do_roboczych");
  EXPECT_EQ(names(SmsList::kSent).front(), L"Powiel obiekt");  // no "Dodaj" on the sent list
  EXPECT_EQ(names(SmsList::kSent).size(), 7u);
  EXPECT_EQ(names(SmsList::kTemplates).size(), 6u);

  // A host command by its name in any case reaches the window's command.
  ASSERT_EQ(Open(SmsList::kOutbox), S_OK);
  UINT command = 0;
  auto* service = dynamic_cast<CSmsListService*>(erp.get());
  EXPECT_TRUE(service->ResolveCommand(1, L"wyslij_TERAZ", &command));
  EXPECT_EQ(command, kSendNow);
  // A command that exists for another list is not resolved: this name is in the drafts' table
  // only.
  EXPECT_FALSE(service->ResolveCommand(1, L"Przekaz_do_wyslania", &command));

  // Looks in the first popup only; a menu without one gives false.
  auto has = [](const ::ui::CMenu& menu, UINT id) {
    const ::ui::CMenu* popup = menu.GetSubMenu(0);
    for (int i = 0; popup && i < popup->GetMenuItemCount(); ++i)
      if (popup->GetMenuItemID(i) == id) return true;
    return false;
  };
  const ::ui::CMenu outbox = SmsListMenu(SmsList::kOutbox, true);
  EXPECT_TRUE(has(outbox, kSendNow));
  EXPECT_TRUE(has(outbox, kWithdraw));
  EXPECT_FALSE(has(outbox, kSubmit));
  EXPECT_FALSE(has(SmsListMenu(SmsList::kSent, true), ID_PTX_OBJECT_NEW));
  EXPECT_TRUE(has(SmsListMenu(SmsList::kDrafts, false), kSubmit));

  const auto params = service->GetParameterMenu(nullptr);
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[3].clsid, CLSID_HostDictionaryWindow);
  // The dictionary window is one class for many dictionaries; the parameter 1094 picks the SMS
  // categories.
  EXPECT_EQ(params[3].parameter.to_long(), kSmsCategoryDictionary);
  EXPECT_EQ(params[2].lpszText, nullptr);
}

TEST_F(SmsListsTest, NoWindowOpensWithoutTheRightToTheLists) {
  refuse(1, kOpenRight);
  for (SmsList l : {SmsList::kDrafts, SmsList::kOutbox, SmsList::kSent, SmsList::kTemplates}) {
    EXPECT_TRUE(FAILED(Open(l)));
    // A refusal must leave the service without a view, not merely return an error.
    EXPECT_EQ(dynamic_cast<CSmsListService*>(erp.get())->GetView(), nullptr);
  }
  EXPECT_EQ(shown().size(), 4u);  // the host told the user each time
}

TEST_F(SmsListsTest, TheMessagesPanelFiltersByCategoryAndDayOfCreation) {
  // The three rows differ so that each filter tells them apart: 1 is today in category 5, 2 is
  // yesterday in category 5 with status 4, and 3 is today without a category.
  add(1, 3, L"2026-12-14 23:59:00", L"a", 1, L"5");
  add(2, 4, L"2026-12-13 08:00:00", L"b", 1, L"5");
  add(3, 3, L"2026-12-14 07:00:00");
  ASSERT_EQ(Open(SmsList::kSent), S_OK);
  auto* panel = window->MessagesFilter();
  ASSERT_NE(panel, nullptr);
  // Any category and no period: no condition, every row of the list.
  EXPECT_EQ(panel->BuildFilterSql(), L"");
  EXPECT_EQ(Rows(), (std::set<LONG>{1, 2, 3}));
  panel->category = 5;
  // Category 5 alone would leave rows 1 and 2; the day drops row 2, created on the 13th.
  panel->Created().SetKind(period::kDay);
  EXPECT_EQ(panel->BuildFilterSql(),
            L"(smsm_CategoryId=5) AND (DATEADD(dd, DATEDIFF(dd, 0, smsm_Created), 0)= '2026-12-14 00:00:00')");
  // The time of day is cut on the database: 23:59 of the day is in.
  EXPECT_EQ(Rows(), (std::set<LONG>{1}));
  // Row 1 has status 3 and falls out. Row 2, one day old, is inside the last seven days.
  panel->status = 4;
  panel->Created().SetKind(period::kLast7Days);
  EXPECT_EQ(Rows(), (std::set<LONG>{2}));
  panel->Clear();
  EXPECT_EQ(panel->BuildFilterSql(), L"");

  // A change of the category dictionary fills the category list again.
  auto categories = [&] {
    std::set<LONG> out;
    // Each item carries its category id as item data, with -2 for "any". If the control were
    // missing, the set would be empty and the comparisons below would fail.
    auto* list = panel->GetDlgItemAs<::ui::CItemListWnd>(kCategory);
    for (int i = 0; list && i < list->GetCount(); ++i) out.insert(static_cast<LONG>(list->GetItemData(i)));
    return out;
  };
  EXPECT_EQ(categories(), (std::set<LONG>{kAny, 5}));
  // The new category is inactive, yet it is expected in the list: the filter offers inactive
  // categories too.
  exec(L"INSERT INTO sl_KategorieSMS (slks_Id, slks_CategoryName, slks_Active) VALUES (6, N'Stara', 0)");
  // Called directly with an empty id, so the class alone has to trigger the refill.
  window->OnObjectNotify(CLSID_SmsCategoryDictionary, 0, Variant(), false);
  EXPECT_EQ(categories(), (std::set<LONG>{kAny, 5, 6}));
}

TEST_F(SmsListsTest, TheStateStreamsComeBackAsSaved) {
  CSMSTemplatesFilterDlg a(nullptr);
  a.type = 3;
  a.category = 5;
  // Two conditions are each put in parentheses and joined by AND; a single one stands bare, as in
  // "smstt_Type=0" below.
  EXPECT_EQ(a.BuildFilterSql(), L"(smstt_Type=3) AND (smstt_CategoryId=5)");
  auto stream = make_stream();
  a.SaveFilterState(stream.get());
  EXPECT_EQ(size_and_rewind(stream.get()), 8u);
  CSMSTemplatesFilterDlg b(nullptr);
  b.LoadFilterState(stream.get(), 1);
  EXPECT_EQ(b.type, 3);
  EXPECT_EQ(b.category, 5);
  // Type 0 is a real choice and gives a condition. Only -2 leaves the type out.
  b.type = 0;
  b.category = kAny;
  EXPECT_EQ(b.BuildFilterSql(), L"smstt_Type=0");
  b.type = kAny;
  EXPECT_EQ(b.BuildFilterSql(), L"");

  CSmsMessagesFilterDlg sent(SmsList::kSent, nullptr);
  sent.status = 6;
  sent.category = 5;
  sent.Submitted().SetKind(period::kAnyPeriod);
  sent.Submitted().SetChosenDays(CBroOleDateTime(2026, 1, 2), CBroOleDateTime(2026, 3, 4));
  sent.Sent().SetKind(period::kYear);
  auto s2 = make_stream();
  sent.SaveFilterState(s2.get());
  // Status, category, then 4 bytes per period and 24 more for chosen days.
  EXPECT_EQ(size_and_rewind(s2.get()), 4u + 4u + 4u + 28u + 4u);
  CSmsMessagesFilterDlg back(SmsList::kSent, nullptr);
  back.LoadFilterState(s2.get(), 1);
  // Comparing the conditions covers the status, the category and all three periods at once. The
  // next check makes sure that the chosen days are really in them.
  EXPECT_EQ(back.BuildFilterSql(), sent.BuildFilterSql());
  EXPECT_NE(back.BuildFilterSql().find(L"'2026-03-04 00:00:00'"), std::wstring::npos);

  // A state that ends early changes nothing.
  auto shortStream = make_stream();
  // Only the type, 4 of the 8 bytes. The category is then missing, and the type must not be taken
  // over alone: it stays -2, not 4.
  WriteStateLong(shortStream.get(), 4);
  size_and_rewind(shortStream.get());
  CSMSTemplatesFilterDlg c(nullptr);
  c.LoadFilterState(shortStream.get(), 1);
  EXPECT_EQ(c.type, kAny);
}

TEST_F(SmsListsTest, SearchTextIsBoundAndTheAuthorSearchWorks) {
  add(1, 1, L"2026-12-10 10:00:00", L"Pan O''Brien 50%", 41);
  add(2, 1, L"2026-12-10 10:00:00", L"Inny 5", 1);
  const varimo::GridFindParam* modes = GetSmsSearchParameters(false);
  auto found = [&](int mode, const wchar_t* typed) {
    const varimo::BoundQuery q = varimo::BuildFindQuery(modes[mode], typed);
    // The typed text must not occur in the statement; it may travel only as a parameter.
    EXPECT_EQ(q.text.find(typed), std::wstring::npos) << ::ui::Utf8(q.text);
    std::set<LONG> ids;
    for (auto rs = conn()->Execute(q.text, q.params); rs && !rs->EndOfFile(); rs->MoveNext())
      ids.insert(rs->Fields()->Item(LONG{0})->Value().to_long());
    return ids;
  };
  EXPECT_EQ(std::wstring(modes[0].lpszHint), L"Wyszukaj według treści wiadomości");
  EXPECT_EQ(std::wstring(GetSmsSearchParameters(true)[3].lpszHint), L"Wybierz według autora");
  EXPECT_EQ(found(0, L"O'Brien"), std::set<LONG>{1});
  // Taken as plain text, this matches no message, and the count at the end shows that both rows
  // are still there.
  EXPECT_EQ(found(0, L"'; DELETE FROM sms_Messages; --"), std::set<LONG>{});
  EXPECT_EQ(found(0, L"50%"), std::set<LONG>{1});
  // As a wildcard, "y%5" would match "Inny 5" of row 2.
  EXPECT_EQ(found(0, L"y%5"), std::set<LONG>{});  // the user's % is a plain character
  // The typed text runs from the first name into the surname, so the search has to work on the two
  // joined by a space.
  EXPECT_EQ(found(3, L"Anna O'B"), std::set<LONG>{1});
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages"), 2);
}

TEST_F(SmsListsTest, DeletingNeedsBothRightsAndRefreshStatusNeedsASentRow) {
  add(1, 3, L"2026-12-10 10:00:00");
  add(2, 4, L"2026-12-10 10:00:00");
  ASSERT_EQ(Open(SmsList::kSent), S_OK);
  Rows();
  const LONG delivered[] = {2};
  window->GetContainer().SelectRowsFromIDs(delivered);
  EXPECT_TRUE(window->CanRun(kDeleteSelected));
  // Row 2 has status 4. Adding row 1, status 3, is enough to enable the command, so one fitting
  // row in the selection suffices.
  EXPECT_FALSE(window->CanRun(kRefreshStatus));
  const LONG both[] = {1, 2};
  window->GetContainer().SelectRowsFromIDs(both);
  EXPECT_TRUE(window->CanRun(kRefreshStatus));
  EXPECT_FALSE(window->CanRun(kSubmit));

  refuse(0, kRightEdit);
  // A refused right gives S_FALSE, not an error code, and nothing is deleted.
  EXPECT_EQ(window->OnListCommand(kDeleteSelected), S_FALSE);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages"), 2);
  bool deleteAsked = false, editRefused = false;
  // The delete right must be recorded as granted although the edit right was refused. As a refusal
  // ends the command, this holds only if the delete right is asked first.
  for (const auto& r : instance->rights_asked()) {
    deleteAsked |= r.number == kRightDelete && !r.refused;
    editRefused |= r.number == kRightEdit && r.refused && r.told;
  }
  EXPECT_TRUE(deleteAsked);
  EXPECT_TRUE(editRefused);
}

// A right click on the sent list's grid opens its context menu, its entries
// enabled by the chosen rows; the chosen entry runs (deleting asks its rights).
TEST_F(SmsListsTest, ARightClickOnTheGridOpensTheContextMenuByTheChosenRows) {
  add(1, 3, L"2026-12-10 10:00:00");
  add(2, 4, L"2026-12-10 10:00:00");
  ASSERT_EQ(Open(SmsList::kSent), S_OK);
  Rows();
  refuse(0, kRightEdit);
  ::ui::testing::MenuWatchingUser user;
  // The script in order: the first menu is left without a choice, the second runs the delete, and
  // the box with the refusal's text is answered with OK.
  user.ChooseMenuItem(0).ChooseMenuItem(kDeleteSelected).Answer(IDOK, L"Brak prawa.");
  const LONG delivered[] = {2};
  window->GetContainer().SelectRowsFromIDs(delivered);
  EXPECT_EQ(window->GetGrid()->UserRightClick(-1), L"");
  const LONG both[] = {1, 2};
  window->GetContainer().SelectRowsFromIDs(both);
  EXPECT_EQ(window->GetGrid()->UserRightClick(-1), L"");
  ASSERT_EQ(user.shown.size(), 2u);
  EXPECT_TRUE(user.shown[0].at(kDeleteSelected));
  EXPECT_FALSE(user.shown[0].at(kRefreshStatus));
  EXPECT_TRUE(user.shown[1].at(kRefreshStatus));
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages"), 2);
  bool editRefused = false;
  for (const auto& r : instance->rights_asked()) editRefused |= r.number == kRightEdit && r.refused && r.told;
  EXPECT_TRUE(editRefused);
}

TEST_F(SmsListsTest, TheFirstShowTellsOfAMissingAccountCompany) {
  ASSERT_EQ(Open(SmsList::kDrafts), S_OK);
  view->Activate();
  EXPECT_TRUE(shown().empty());  // the company is connected
  view->CloseView();
  exec(L"DELETE FROM ca_ClientAccountParams");
  // A new window with its own first show, so the hint can appear although the drafts window was
  // shown before.
  ASSERT_EQ(Open(SmsList::kOutbox), S_OK);
  view->Activate();
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"Informacja: " + varimo::message_text(SMS_E_NOACCOUNT_SEND)});
  view->Deactivate();
  view->Activate();
  EXPECT_TRUE(shown().empty());  // only the first time
}

TEST_F(SmsListsTest, TheTemplatesCollectiveDeleteCountsFailures) {
  for (LONG id : {11, 12, 13})
    exec(L"INSERT INTO sms_Templates (smstt_Id, smstt_Type, smstt_Name, smstt_Content, smstt_Flash, "
         L"smstt_Diacritics, smstt_CategoryId) VALUES (" +
         std::to_wstring(id) + L", 1, N'T" + std::to_wstring(id) + L"', N'Treść', 0, 0, " +
         (id == 12 ? L"5" : L"NULL") + L")");
  ASSERT_EQ(Open(SmsList::kTemplates), S_OK);
  EXPECT_EQ(Rows(), (std::set<LONG>{11, 12, 13}));
  // One row: the template's own question, not the count.
  const LONG one[] = {13};
  window->GetContainer().SelectRowsFromIDs(one);
  {
    ::ui::testing::ScriptedUser user;
    // Answering No leaves all three templates in place.
    user.Answer(IDNO, L"Czy na pewno usunąć");
    window->DeleteSelectedTemplates();
  }
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Templates"), 3);
  window->TemplatesFilter()->category = 5;
  EXPECT_EQ(Rows(), (std::set<LONG>{12}));
  window->TemplatesFilter()->category = kAny;
  // Loads all three rows again before 12 is deleted behind the window's back, so the grid still
  // holds it and it can be selected.
  Rows();
  // Template 12 goes meanwhile: its delete fails.
  exec(L"DELETE FROM sms_Templates WHERE smstt_Id = 12");
  const LONG all[] = {11, 12, 13};
  window->GetContainer().SelectRowsFromIDs(all);
  ::ui::testing::ScriptedUser user;
  user.Answer(IDYES, L"Czy chcesz usunąć wybrane pozycje (3) ?");
  user.Answer(IDOK, L"Usunięto 2 z 3 wiadomości.");
  // S_FALSE tells of a partial result: 11 and 13 were deleted, 12 failed, and the failure did not
  // stop the run.
  EXPECT_EQ(window->DeleteSelectedTemplates(), S_FALSE);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Templates"), 0);
}

}  // namespace
}  // namespace nimbex

namespace nimbex {
namespace {

TEST_F(SmsListsTest, SendNowSendsTheOutboxsSendErrorsAndTellsOfAMissingAccount) {
  // Status 7 is the outbox's send error, status 2 a waiting message; both are listed there.
  add(1, 7, L"2026-12-10 10:00:00");
  add(2, 2, L"2026-12-10 10:00:00");
  ASSERT_EQ(Open(SmsList::kOutbox), S_OK);
  EXPECT_EQ(Rows(), (std::set<LONG>{1, 2}));
  const LONG failed[] = {1};
  window->GetContainer().SelectRowsFromIDs(failed);
  EXPECT_TRUE(window->CanRun(kSendNow));
  EXPECT_EQ(window->OnListCommand(kSendNow), S_OK) << ::ui::Utf8(com::take_error_description());
  EXPECT_EQ(scalar(L"SELECT smsm_CurrentStatus FROM sms_Messages WHERE smsm_Id = 1"), 3);
  // The running mark must be cleared once the command has ended.
  EXPECT_FALSE(window->CommandRunning());

  exec(L"DELETE FROM ca_ClientAccountParams");
  const LONG waiting[] = {2};
  window->GetContainer().SelectRowsFromIDs(waiting);
  ::ui::testing::ScriptedUser user;
  user.Answer(IDOK, L"Nie można wysłać wiadomości SMS.");
  // Here the error code itself comes back, after the user was told, and the message keeps status
  // 2, so it is still in the outbox.
  EXPECT_EQ(window->OnListCommand(kSendNow), SMS_E_NOACCOUNT_SEND);
  EXPECT_EQ(scalar(L"SELECT smsm_CurrentStatus FROM sms_Messages WHERE smsm_Id = 2"), 2);
  // The account state without the host operation 'Stan_konta_SMS'.
  exec(L"DELETE FROM ui_Operacja WHERE uio_StrId = 'Stan_konta_SMS'");
  // The command relies on a host operation found by its text id; without that row it answers
  // E_NOTIMPL.
  EXPECT_EQ(window->OnListCommand(kAccountState), E_NOTIMPL);
}

}  // namespace
}  // namespace nimbex
