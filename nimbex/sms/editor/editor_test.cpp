// The SMS message window: what it writes for each recipient kind, the
// phone numbers, the text check, the lists it is opened from, the hand-over
// and the recipient controls' commands, against the host's stand-ins.
#include <gtest/gtest.h>

#include <functional>

#include "host/help_testing.h"
#include "host/itf/constants.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/itf/payroll.h"
#include "host/sync/objects.h"
#include "host/tags/objects.h"
#include "host/tags/recipients.h"
#include "nimbex/sms/editor/smsdlg.h"
#include "nimbex/sms/lists/lists.h"
#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/message_testing.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sms/templates/lookup.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/ui/controls.h"
#include "platform/ui/driver.h"
#include "platform/ui/flex_testing.h"
#include "varimo/gridrows_testing.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;
namespace d = smsdlg;

using testing::Msg;

// Gives the message window a gateway with credit, one party of each kind and a module row for the
// list windows. Tests put a row in with stored(), script the window through open(), from_list() or
// open_stored(), and read the result back with column(). A script has to be complete before the
// window opens, since it is played while that call runs. S_OK then stands for a saved message and
// S_FALSE for a window that was cancelled.
class SmsEditorTest : public testing::SmsGatewayTest {
 protected:
  // The base fixture sets up the database and the gateway; the classes, rows and parties that need
  // them follow. Every registration number goes into cookies for TearDown.
  void SetUp() override {
    UseSmsMessages();
    UseSmsManager();
    UseSmsTemplates();
    UseSmsTemplateLookup();
    UseSmsEditor();
    UseSmsLists();
    SmsGatewayTest::SetUp();
    for (DWORD c : register_classes_in_process()) cookies.push_back(c);
    for (DWORD c : host::tags::register_tag_objects()) cookies.push_back(c);
    cookies.push_back(host::tags::register_party_institution());
    for (DWORD c : host::tags::register_recipient_components()) cookies.push_back(c);
    for (DWORD c : host::payroll::register_payroll_classes()) cookies.push_back(c);
    for (DWORD c : host::sync::register_objects()) cookies.push_back(c);
    // Recorded calls live outside the fixture, so they are cleared for tests that count them from
    // zero.
    host::payroll::clear_calls();
    // open_list passes this id, 1, to SetModuleId.
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, N'SMS', N'Nimbex.X.1')");
    // The account is read, changed and written back, so its other fields keep the values that the
    // gateway gave them.
    auto a = gateway->Account();
    a.balance = 100000;
    gateway->SetAccount(a);
    Parties();
  }
  // The list window is closed while its classes are still registered, and the window runner is
  // reset because it is set for the process and not for the fixture.
  void TearDown() override {
    close_list();
    SetSmsWindowRunner(nullptr);
    for (DWORD c : cookies) com::revoke_class(c);
    SmsGatewayTest::TearDown();
  }
  // Two types are easily swapped here: type is the kind of address, objectType the kind of its
  // owner, and an employee has 3 for the one and 1 for the other. The name goes into the SQL as it
  // stands, so it must not contain an apostrophe.
  void address(LONG id, LONG object, LONG type, const wchar_t* name, LONG objectType) {
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(object) + L", " + std::to_wstring(objectType) + L", " +
         std::to_wstring(type) + L", N'" + name + L"')");
  }
  // The defaults describe a plain SMS number: not a fax and not the main one. Parties() overrides
  // them just for the contractor, whose numbers are there to test the order.
  void phone(LONG id, LONG address, const wchar_t* number, int sms = 1, int fax = 0, int main = 0, int kind = 3) {
    exec(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS, tel_Faks, tel_Podstawowy, tel_Rodzaj) "
         L"VALUES (" + std::to_wstring(id) + L", " + std::to_wstring(address) + L", N'" + number + L"', " +
         std::to_wstring(sms) + L", " + std::to_wstring(fax) + L", " + std::to_wstring(main) + L", " +
         std::to_wstring(kind) + L")");
  }
  // One party of each kind; the contractor's numbers in a mixed order.
  void Parties() {
    // Ids follow a pattern that makes results readable: party 20 has address 200 and phone 2001.
    // The address types 1, 3, 5, 6 and 12 are what the messages later carry.
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ) VALUES (10, N'KOWAL', 3)");
    address(100, 10, 1, L"Kowal", 0);
    // The main number is not marked for SMS, the next one is both SMS and fax, and the last is SMS
    // alone. Neither storage order nor the main flag can thus explain the window's order, which is
    // 1002, 1003, 1001.
    phone(1001, 100, L"600100001", 0, 0, 1);
    phone(1003, 100, L"600100003", 1, 1);
    phone(1002, 100, L"600100002", 1, 0);
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (20, N'Piotr', N'Pracowity')");
    address(200, 20, 3, L"Piotr Pracowity", 1);
    phone(2001, 200, L"600200001");
    exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol) VALUES (30, N'US')");
    address(300, 30, 5, L"Urząd", 5);
    phone(3001, 300, L"600300001");
    exec(L"INSERT INTO pd_Wspolnik (pw_Id, pw_Imie, pw_Nazwisko) VALUES (40, N'Anna', N'Wspólna')");
    address(400, 40, 6, L"Anna Wspólna", 6);
    phone(4001, 400, L"600400001");
    exec(L"INSERT INTO kh_Pracownik (pk_Id, pk_IdKh, pk_Imie, pk_Nazwisko) VALUES (50, 10, N'Marek', N'Nowak')");
    address(500, 50, 12, L"Marek Nowak", 12);
    phone(5001, 500, L"600500001");
  }
  // Fetches the data factory on first use and hands out a borrowed pointer; factory_ holds the
  // reference, so callers must not release it.
  IUnknown* factory() {
    if (!factory_) factory_ = CRtInstance::GetDataFactory().query<IUnknown>();
    return factory_.get();
  }
  // A stored message in a state, to the contractor's first number.
  LONG stored(LONG status, const wchar_t* content = L"Dzien dobry") {
    // Stored messages get ids from 5001 up, counting just the rows above 5000. Messages made by a
    // window are numbered apart from these, so the highest id need not be the newest message.
    const LONG id = scalar(L"SELECT COALESCE(MAX(smsm_Id), 5000) + 1 FROM sms_Messages WHERE smsm_Id > 5000");
    // The fixed 11 characters and 1 part fit the default text Dzien dobry; another content does
    // not change them. smsm_ClientAddressId is given the address type, 1, and not the id 100, as
    // the column is used throughout these tests.
    exec(L"INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_Resend, "
         L"smsm_Diacritics, smsm_Flash, smsm_CheckStatusCount, smsm_MinuteDiffCheckSend, smsm_TariffId, "
         L"smsm_Characters, smsm_Parts, smsm_CreatorId, smsm_Created, smsm_ClientId, smsm_ClientType, "
         L"smsm_ClientAddressId, smsm_ClientPhoneId) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(status) + L", N'" + content +
         L"', N'600100002', 0, 0, 0, 0, 0, 1, 11, 1, 1, '2026-12-18 09:00:00', 10, 1, 1, 1002)");
    return id;
  }
  // Opens the message's window through its view, outside any list, with
  // the script; the view's answer.
  HRESULT open(Msg& m, ui::ScriptDriver& script) {
    ComPtr<IPtxItemView> view;
    EXPECT_EQ(m.item()->QueryInterface(IID_IPtxItemView, view.put_void()), S_OK);
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    // The script drives windows just while this scope lives, so it has to stand before OpenView.
    // Steps that could not be played are gathered in the script and turned into test failures
    // afterwards.
    ui::DriverScope scope(script);
    HRESULT hr = view->OpenView(nullptr, instance.get());
    expect_no_failures(script);
    return hr;
  }
  // Taking the failures also empties the script's list. The first one is printed, because later
  // steps usually fail as a result of it.
  static void expect_no_failures(ui::ScriptDriver& script) {
    auto failures = script.TakeFailures();
    EXPECT_TRUE(failures.empty()) << com::to_utf8(failures.empty() ? L"" : failures[0]);
  }
  // Opens a list's window as the host opens its module.
  CSmsListView& open_list(const CLSID& list) {
    close_list();
    EXPECT_EQ(CoCreateInstance(list, nullptr, CLSCTX_ALL, IID_IErpService, list_.put_void()), S_OK);
    EXPECT_EQ(list_->SetModuleId(1), S_OK);
    // An object with several interfaces has an IUnknown under each, so the one to pass is picked
    // by way of IPtxInstance.
    IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
    EXPECT_EQ(list_.query<IPtxService>()->Init(provider, Variant()), S_OK);
    EXPECT_EQ(list_.query<IPtxServiceView>()->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider), S_OK)
        << com::to_utf8(com::take_error_description());
    auto* w = dynamic_cast<CSmsListView*>(dynamic_cast<CSmsListService*>(list_.get())->GetView());
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(w->RefreshView(), S_OK);
    return *w;
  }
  // May be called with no list open, as open_list does at its start and TearDown at the end of
  // tests without lists. The view is closed before the last reference to its service goes.
  void close_list() {
    if (list_) list_.query<IPtxServiceView>()->CloseView();
    list_.reset();
  }
  // Runs a row command (edit, show or duplicate) of the list's window on
  // the message's row with the script; the command's answer.
  HRESULT from_list(const CLSID& list, LONG id, UINT command, ui::ScriptDriver& script) {
    CSmsListView& w = open_list(list);
    CBaseGrid* grid = w.GetGrid();
    const int row = grid->FindRow(Variant(int32_t{id}));
    EXPECT_GE(row, 0) << "message " << id << " is not in the list";
    grid->SetCurrentRow(row);
    HRESULT hr;
    {
      // The scope covers the command alone, so opening and refreshing the list use up no script
      // steps.
      ui::DriverScope scope(script);
      hr = w.RunRowCommand(command);
    }
    expect_no_failures(script);
    return hr;
  }
  // Edits a stored message: from a list's window, or alone (GUID_NULL).
  HRESULT open_stored(LONG id, const CLSID& list, ui::ScriptDriver& script) {
    if (list != GUID_NULL) return from_list(list, id, ID_PTX_OBJECT_EDIT, script);
    Msg m;
    EXPECT_EQ(m.item()->Load(factory(), Variant(int32_t{id})), S_OK) << com::to_utf8(com::take_error_description());
    return open(m, script);
  }
  // Reads one column as text, so that numbers, dates and missing values can be compared in one
  // way. The markers tell a missing row from a null or empty value.
  std::wstring column(LONG id, const wchar_t* name) {
    auto rs = conn()->Execute(std::wstring(L"SELECT ") + name + L" FROM sms_Messages WHERE smsm_Id = " +
                              std::to_wstring(id));
    if (rs->EndOfFile()) return L"<none>";
    Variant v(rs->Fields()->Item(LONG{0})->Value());
    return v.is_empty_or_null() ? L"<null>" : v.to_wstring();
  }
  // Works for a message just made as long as no stored() row, with its id above 5000, is there to
  // be the highest; tests that mix the two look for the new row differently.
  LONG last_id() { return scalar(L"SELECT MAX(smsm_Id) FROM sms_Messages"); }
  // A window that edits a stored message must leave no row here once it is closed, whether it
  // saved or sent.
  LONG locks() { return scalar(L"SELECT COUNT(*) FROM bro_blokada"); }
  static CSMSDlg& window(ui::CDialog& dlg) { return dynamic_cast<CSMSDlg&>(dlg); }
  // Keeps the control's order, so comparing the result checks the order of the numbers or kinds as
  // well as their presence.
  static std::vector<std::wstring> items(ui::CDialog& dlg, UINT id) {
    std::vector<std::wstring> out;
    for (const auto& item : dlg.GetDlgItemAs<ui::CItemListWnd>(id)->Items()) out.push_back(item.text);
    return out;
  }

  std::vector<DWORD> cookies;
  ComPtr<IUnknown> factory_;
  ComPtr<IErpService> list_;
};

// The suites run as tests of their own: the window opened from the lists,
// its text, and its recipients.
// The message window, as its object opens it, and every SMS list window
// and the template selection list, as the module opens them, ask the help
// for their topics.
TEST_F(SmsEditorTest, TheMessageWindowTheListsAndTheTemplateListAskHelpForTheirTopics) {
  host::testing::ScratchHelp help;
  auto message = [this] {
    Msg m;
    // ASSERT inside a lambda leaves just the lambda, so after a failure here the test itself goes
    // on to the next window.
    ASSERT_EQ(m.item()->New(factory(), Variant()), S_OK);
    ComPtr<IPtxItemView> view;
    ASSERT_EQ(m.item()->QueryInterface(IID_IPtxItemView, view.put_void()), S_OK);
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    view->OpenView(nullptr, instance.get());
  };
  auto templates = [] {
    ComPtr<IPtxLookup> lookup;
    ASSERT_EQ(CoCreateInstance(CLSID_CoSMSTemplateLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()),
              S_OK);
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    ASSERT_EQ(lookup->Init(instance.get(), Variant(int32_t{1})), S_OK);
    lookup.query<IPtxView>()->ShowModal(nullptr, instance.get());
  };
  // The trailing value gives IDHELP for the template list, while the message window, whose help
  // button is ID_HELP in the layout test, does without it.
  const host::testing::HelpCase cases[] = {
      {"message window", message, L"Wiadomosc_SMS"},
      {"template selection list", templates, L"Szablon_wiadomosci_SMS", {}, {}, static_cast<UINT>(IDHELP)},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
  // Each open_list closes the list before it, so just the last one is left for the explicit close
  // below.
  for (const CLSID* list :
       {&CLSID_CoSMSDraftsSvc, &CLSID_CoSMSOutboxSvc, &CLSID_CoSMSSentSvc, &CLSID_CoSMSTemplatesSvc})
    host::testing::ExpectHelpOfListWindow(help, "SMS list", open_list(*list), sms_list::kHelpTopic);
  close_list();
}

// The message window, as its object opens it, follows its layout rules when
// resized, with the autotext panel shown and hidden.
TEST_F(SmsEditorTest, TheMessageWindowFollowsItsLayoutRules) {
  namespace d = smsdlg;
  constexpr unsigned kCorner = ui::kFlexMoveX | ui::kFlexMoveY, kDown = ui::kFlexMoveY,
                     kWideDown = ui::kFlexGrowX | ui::kFlexMoveY;
  // Moving both ways keeps a control at the lower right corner, growing both ways lets the text
  // take the space gained, and 0 leaves the control where it was. The recipient grows in width, so
  // the phone controls beside it have to move by as much.
  const std::vector<ui::testing::LayoutRule> rules = {{IDOK, kCorner},
                                                      {IDCANCEL, kCorner},
                                                      {ID_HELP, kCorner},
                                                      {d::kSend, kCorner},
                                                      {d::kCounter, kCorner},
                                                      {d::kRecipient, ui::kFlexGrowX},
                                                      {d::kNumberLabel, ui::kFlexMoveX},
                                                      {d::kPhone, ui::kFlexMoveX},
                                                      {d::kAddPhone, ui::kFlexMoveX},
                                                      {d::kAutotexts, ui::kFlexGrowY},
                                                      {d::kTree, ui::kFlexGrowY},
                                                      {d::kText, ui::kFlexGrowX | ui::kFlexGrowY},
                                                      {d::kFromTemplate, kDown},
                                                      {d::kFlash, kDown},
                                                      {d::kDiacritics, kDown},
                                                      {d::kCategory, kDown},
                                                      {d::kAddCategory, kDown},
                                                      {d::kRemarksLabel, kDown},
                                                      {d::kSchedule, kDown},
                                                      {d::kDate, kDown},
                                                      {d::kTime, kDown},
                                                      {d::kCategoryLabel, kWideDown},
                                                      {d::kRemarks, kWideDown},
                                                      {d::kTextLabel, 0}};
  // The untouched pass comes first, with the panel hidden as it starts out; the second presses the
  // panel's button before the rules are checked. Both need the same rules to hold.
  for (bool toggled : {false, true}) {
    SCOPED_TRACE(toggled ? "the panel toggled" : "as opened");
    Msg m;
    ASSERT_EQ(m.item()->New(factory(), Variant()), S_OK);
    ui::testing::ScriptedUser user;
    if (toggled) user.Press(d::kAutotexts);
    user.Do(L"resized and back", [&](ui::CDialog& dlg) { ui::testing::ExpectLayoutRules(dlg, rules); }).Cancel();
    ComPtr<IPtxItemView> view;
    ASSERT_EQ(m.item()->QueryInterface(IID_IPtxItemView, view.put_void()), S_OK);
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    view->OpenView(nullptr, instance.get());
  }
}

// Adds nothing to the fixture; it gives the tests about lists a suite name by which they can be
// run alone.
class SmsEditorListsTest : public SmsEditorTest {};
class SmsEditorTextTest : public SmsEditorTest {};

// Runs the same short script for five kinds of recipient, then for a typed number and for no
// recipient. It fixes which columns a kind writes and which number it proposes first.
TEST_F(SmsEditorTest, EachRecipientKindWritesItsColumnsAndTheFirstNumberOfItsOrder) {
  // The expected values are texts, because column() reads everything as text. addressType is
  // compared with smsm_ClientAddressId, which holds the type of the address and not its id.
  struct Case {
    const wchar_t* kind;
    const wchar_t* typed;
    const wchar_t* clientId;
    const wchar_t* type;
    const wchar_t* addressType;
    const wchar_t* phoneId;
    const wchar_t* number;
  };
  const Case cases[] = {
      {L"Kontrahent", L"KOWAL", L"10", L"1", L"1", L"1002", L"600100002"},
      {L"Pracownik", L"Pracowity", L"20", L"2", L"3", L"2001", L"600200001"},
      {L"Instytucja", L"US", L"30", L"3", L"5", L"3001", L"600300001"},
      {L"Wspólnik", L"Wspólna", L"40", L"4", L"6", L"4001", L"600400001"},
      {L"Pracownik kontrahenta", L"Marek", L"50", L"5", L"12", L"5001", L"600500001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::to_utf8(c.kind));
    Msg m;
    ASSERT_EQ(m.item()->New(factory(), Variant()), S_OK);
    ui::ScriptDriver script;
    // The kind is chosen before the recipient is typed, because the text is looked up among the
    // parties of that kind: a symbol for a contractor or an institution, a name for people.
    script.Choose(d::kKind, c.kind).Type(d::kRecipient, c.typed).Type(d::kText, L"Dzien dobry");
    if (std::wstring(c.kind) == L"Kontrahent")
      script.Do(L"the SMS numbers first, the fax last among them, then the rest", [](ui::CDialog& dlg) {
        // The contractor's numbers come as SMS without fax, SMS with fax, then the rest. The main
        // number 600100001 is last, since it is not marked for SMS.
        EXPECT_EQ(items(dlg, d::kPhone), (std::vector<std::wstring>{L"600100002", L"600100003", L"600100001"}));
      });
    script.Press(IDOK);
    ASSERT_EQ(open(m, script), S_OK) << com::to_utf8(com::take_error_description());
    const LONG id = last_id();
    EXPECT_EQ(column(id, L"smsm_ClientId"), c.clientId);
    EXPECT_EQ(column(id, L"smsm_ClientType"), c.type);
    EXPECT_EQ(column(id, L"smsm_ClientAddressId"), c.addressType);
    EXPECT_EQ(column(id, L"smsm_ClientPhoneId"), c.phoneId);
    EXPECT_EQ(column(id, L"smsm_ClientPhoneNo"), c.number);
    EXPECT_EQ(column(id, L"smsm_CurrentStatus"), L"1");
    EXPECT_EQ(column(id, L"smsm_Characters"), L"11");
    EXPECT_EQ(column(id, L"smsm_Parts"), L"1");
  }
  // A typed number points to no phone entry; no recipient clears them all.
  Msg typed;
  ASSERT_EQ(typed.item()->New(factory(), Variant()), S_OK);
  ui::ScriptDriver script;
  // The typed 600 999 888 is none of the contractor's numbers. It is stored without its spaces and
  // with a null phone id, while the contractor stays the recipient.
  script.Type(d::kRecipient, L"KOWAL").Type(d::kPhone, L"600 999 888").Type(d::kText, L"Tekst").Press(IDOK);
  ASSERT_EQ(open(typed, script), S_OK);
  EXPECT_EQ(column(last_id(), L"smsm_ClientId"), L"10");
  EXPECT_EQ(column(last_id(), L"smsm_ClientPhoneId"), L"<null>");
  EXPECT_EQ(column(last_id(), L"smsm_ClientPhoneNo"), L"600999888");
  Msg none;
  ASSERT_EQ(none.item()->New(factory(), Variant()), S_OK);
  ui::ScriptDriver nobody;
  nobody.Type(d::kPhone, L"600999777").Type(d::kText, L"Tekst").Press(IDOK);
  ASSERT_EQ(open(none, nobody), S_OK);
  // A message needs a number but no party, so all four columns that point to one must be null and
  // not 0.
  for (const wchar_t* c : {L"smsm_ClientId", L"smsm_ClientType", L"smsm_ClientAddressId", L"smsm_ClientPhoneId"})
    EXPECT_EQ(column(last_id(), c), L"<null>") << com::to_utf8(c);
}

// Opens messages in the same window from the outbox, from the sent list and from nowhere. The
// source decides the default button, what can be changed and the status after saving: 1 is a
// draft, 2 waits in the outbox, 4 is delivered.
TEST_F(SmsEditorListsTest, TheListAMessageComesFromDecidesWhatSavingDoes) {
  // The outbox: "Zapisz" withdraws to the drafts, "Wyślij" keeps it waiting.
  const LONG saved = stored(sms::PendingSend), sent = stored(sms::PendingSend);
  {
    ui::ScriptDriver script;
    script.Do(L"the outbox window sends by default", [](ui::CDialog& dlg) {
      EXPECT_EQ(window(dlg).ListKind(), kSmsFromOutbox);
      // The default button is what Enter presses, so from the outbox Enter keeps the message on
      // its way, while saving has to be chosen.
      EXPECT_EQ(dlg.GetDefID(), d::kSend);
    });
    script.Type(d::kRemarks, L"uwaga").Press(IDOK);
    ASSERT_EQ(open_stored(saved, CLSID_CoSMSOutboxSvc, script), S_OK) << com::to_utf8(com::take_error_description());
  }
  // Saved with OK the message left the outbox: its status went from 2 to 1. The second message
  // below, closed with the send button, keeps its 2.
  EXPECT_EQ(column(saved, L"smsm_CurrentStatus"), L"1");
  EXPECT_EQ(column(saved, L"smsm_Remarks"), L"uwaga");
  // The withdrawal stamps who changed it and when.
  EXPECT_NE(column(saved, L"smsm_ModifierId"), L"<null>");
  EXPECT_NE(column(saved, L"smsm_Modified"), L"<null>");
  {
    ui::ScriptDriver script;
    script.Press(d::kSend);
    ASSERT_EQ(open_stored(sent, CLSID_CoSMSOutboxSvc, script), S_OK) << com::to_utf8(com::take_error_description());
  }
  EXPECT_EQ(column(sent, L"smsm_CurrentStatus"), L"2");
  EXPECT_EQ(locks(), 0);
  // The sent list: only category and remarks; its copy is a draft.
  const LONG delivered = stored(sms::Delivered);
  {
    ui::ScriptDriver script;
    script.Do(L"a sent message is read-only but for category and remarks", [](ui::CDialog& dlg) {
      // What was sent can't be changed any more, so the recipient and phone controls are disabled
      // and the send button is hidden. The focus starts in the remarks, one of the two fields
      // still open.
      EXPECT_FALSE(dlg.GetDlgItem(d::kKind)->IsWindowEnabled());
      EXPECT_FALSE(dlg.GetDlgItem(d::kPhone)->IsWindowEnabled());
      EXPECT_FALSE(dlg.GetDlgItem(d::kSend)->IsShown());
      EXPECT_TRUE(ui::CWnd::GetFocus() == dlg.GetDlgItem(d::kRemarks));
    });
    script.Type(d::kRemarks, L"po wysyłce").Press(IDOK);
    ASSERT_EQ(open_stored(delivered, CLSID_CoSMSSentSvc, script), S_OK);
  }
  // Saving from the sent list stores the remarks but must not turn the message into a draft, as
  // saving from the outbox does.
  EXPECT_EQ(column(delivered, L"smsm_CurrentStatus"), L"4");
  EXPECT_EQ(column(delivered, L"smsm_Remarks"), L"po wysyłce");
  {
    ui::ScriptDriver script;
    script.Do(L"the copy keeps the number of the original", [](ui::CDialog& dlg) {
      EXPECT_EQ(window(dlg).ListKind(), kSmsFromSent);
      EXPECT_EQ(dlg.GetDlgItemText(d::kPhone), L"600100002");
    });
    script.Press(IDOK);
    ASSERT_EQ(from_list(CLSID_CoSMSSentSvc, delivered, ID_PTX_OBJECT_DUPLICATE, script), S_OK)
        << com::to_utf8(com::take_error_description());
    // Three messages were stored and the copy makes four. The check is fatal, because the query
    // below counts on exactly one row outside the three known ids.
    ASSERT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages"), 4);
    // The copy is found by excluding the known ids. stored() numbers its rows from 5001, so the
    // copy need not have the highest id and last_id() could give a wrong row.
    const LONG copied = scalar(L"SELECT smsm_Id FROM sms_Messages WHERE smsm_Id NOT IN (" + std::to_wstring(saved) +
                               L", " + std::to_wstring(sent) + L", " + std::to_wstring(delivered) + L")");
    EXPECT_EQ(column(copied, L"smsm_CurrentStatus"), L"1");
    EXPECT_EQ(column(copied, L"smsm_ClientPhoneId"), L"1002");
    EXPECT_EQ(column(delivered, L"smsm_CurrentStatus"), L"4");
  }
  // Shown from the sent list: nothing to change, nothing to send.
  {
    ui::ScriptDriver script;
    script.Do(L"viewing", [](ui::CDialog& dlg) {
      EXPECT_EQ(window(dlg).ListKind(), kSmsFromSent);
      EXPECT_FALSE(dlg.GetDlgItem(d::kSend)->IsShown());
    });
    script.Press(IDCANCEL);
    // Showing ends with S_FALSE, like a cancelled edit, since nothing was saved.
    EXPECT_EQ(from_list(CLSID_CoSMSSentSvc, delivered, ID_PTX_OBJECT_SHOW, script), S_FALSE);
  }
  // No list: a draft stays a draft.
  const LONG draft = stored(sms::Draft);
  ui::ScriptDriver script;
  script.Do(L"no list", [](ui::CDialog& dlg) { EXPECT_EQ(window(dlg).ListKind(), kSmsFromNone); }).Press(IDOK);
  ASSERT_EQ(open_stored(draft, GUID_NULL, script), S_OK);
  EXPECT_EQ(column(draft, L"smsm_CurrentStatus"), L"1");
}

// A service that can no longer say which it is.
class GoneService final : public com::Object<IPersist> {
 public:
  // The window learns the list from the class id of the source service, and this makes the
  // question fail.
  HRESULT GetClassID(CLSID*) override { return E_UNEXPECTED; }
};

// A failing source must not keep the message from opening. It is treated as if it came from no
// list, so saving leaves its status alone.
TEST_F(SmsEditorListsTest, AMessageOfAListWhoseServiceIsGoneOpensAsFromNoList) {
  const LONG id = stored(sms::PendingSend);
  Msg m;
  ASSERT_EQ(m.item()->Load(factory(), Variant(int32_t{id})), S_OK);
  ComPtr<IPtxSourceService> wants;
  ASSERT_EQ(m.item()->QueryInterface(iid_of<IPtxSourceService>(), wants.put_void()), S_OK);
  // The pointer from make lives to the end of this statement; after it the service exists just as
  // long as the message holds a reference of its own.
  ASSERT_EQ(wants->SetSourceService(com::make<GoneService>().get()), S_OK);
  ui::ScriptDriver script;
  script.Do(L"no list", [](ui::CDialog& dlg) {
    EXPECT_EQ(window(dlg).ListKind(), kSmsFromNone);
    // OK is the default here, where the same message opened from the real outbox would have the
    // send button as default.
    EXPECT_EQ(dlg.GetDefID(), IDOK);
  });
  script.Press(IDOK);
  ASSERT_EQ(open(m, script), S_OK) << com::to_utf8(com::take_error_description());
  // Not withdrawn: the outbox's rule needs the outbox.
  EXPECT_EQ(column(id, L"smsm_CurrentStatus"), L"2");
}

// stored() gives the message tariff 1. While that is the newest tariff nothing is said; once row 2
// exists, opening tells about the change and saving moves the message to the new tariff.
TEST_F(SmsEditorListsTest, AMessageOfAnEarlierTariffOrSenderIsToldSo) {
  const LONG same = stored(sms::Draft);
  {
    ui::ScriptDriver script;
    script.Do(L"the current tariff: nothing told", [](ui::CDialog& dlg) {
      EXPECT_EQ(dlg.GetDlgItem(d::kBackground)->GetBalloon().text, L"");
    });
    script.Press(IDCANCEL);
    // This first opening ends with Cancel, so the message still has tariff 1 when the newer one is
    // added.
    EXPECT_EQ(open_stored(same, CLSID_CoSMSDraftsSvc, script), S_FALSE);
  }
  // A new sender name makes a new tariff row.
  exec(L"INSERT INTO sms_TariffHist VALUES (2, N'STANDARD', N'FIRMA', 0, 160, 6, 70, 3)");
  ui::ScriptDriver script;
  script.Do(L"told at the window's panel", [](ui::CDialog& dlg) {
    // The balloon belongs to the window's background panel, not to a field, because the news
    // concerns the message as a whole.
    const auto& b = dlg.GetDlgItem(d::kBackground)->GetBalloon();
    EXPECT_EQ(b.title, L"Informacja");
    EXPECT_EQ(b.text, L"Zmieniono rodzaj taryfy wiadomości i\\lub nazwę nadawcy.");
  });
  script.Press(IDOK);
  ASSERT_EQ(open_stored(same, CLSID_CoSMSDraftsSvc, script), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(same, L"smsm_TariffId"), L"2");
}

// In this window an autotext puts in the recipient's value at once, unlike in the collective
// wizard, where the tag stays in the text. The steps check it over a selection, at a bare caret
// and by the position it leaves.
TEST_F(SmsEditorTextTest, AnAutotextGoesInAtTheCaretOrOverTheSelectionAndCtrlQGoesToTheEnd) {
  const LONG id = stored(sms::Draft, L"Dla X, pozdrawiam");
  ui::ScriptDriver script;
  script.Press(d::kAutotexts);
  script.Do(L"the X chosen", [](ui::CDialog& dlg) {
    // In Dla X, pozdrawiam the X is at index 4, so 4 to 5 selects exactly that letter.
    dynamic_cast<ui::CEdit*>(dlg.GetDlgItem(d::kText))->SetSel(4, 5);
  });
  script.Choose(d::kTree, L"Nazwa");
  script.Do(L"the name in place of the X, the caret after it", [](ui::CDialog& dlg) {
    auto* text = dynamic_cast<ui::CEdit*>(dlg.GetDlgItem(d::kText));
    EXPECT_EQ(text->GetWindowText(), L"Dla Kowal, pozdrawiam");
    int start = 0, end = 0;
    text->GetSel(start, end);
    // Kowal is 5 characters and went in at 4, so the caret is at 9. Start and end are equal:
    // nothing stays selected, and the next key would not wipe out the name.
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 9);
    // The text grew from 17 to 21 characters when one letter gave way to five. The counter shows
    // them against the 160 allowed, in the first of 6 parts.
    EXPECT_EQ(window(dlg).CounterText(), L"21/160 [1/6]");
    // Puts the caret at the very start, so the second insertion shows that the place comes from
    // the caret and not from the end of the text.
    text->SetSel(0, 0);
  });
  script.Choose(d::kTree, L"Nazwa");
  script.Do(L"at the caret", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"KowalDla Kowal, pozdrawiam");
  });
  script.Key(d::kRemarks, 'Q', MOD_CONTROL);
  script.Do(L"Ctrl+Q: the text, its end", [](ui::CDialog& dlg) {
    auto* text = dynamic_cast<ui::CEdit*>(dlg.GetDlgItem(d::kText));
    EXPECT_TRUE(ui::CWnd::GetFocus() == text);
    int start = 0, end = 0;
    text->GetSel(start, end);
    // The 21 characters and another 5 for the second name make 26, the end of the text. The key
    // was sent to the remarks, so it also has to bring the focus over.
    EXPECT_EQ(start, 26);
    EXPECT_EQ(end, 26);
  });
  script.Press(IDOK);
  ASSERT_EQ(open_stored(id, GUID_NULL, script), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(id, L"smsm_Content"), L"KowalDla Kowal, pozdrawiam");
}

// A tariff with a limit of 10 characters and no Polish letters is put on the message. The user is
// asked before the text is cut: Cancel returns to it untouched, OK stores the shortened and
// flattened form.
TEST_F(SmsEditorTextTest, ATooLongTextIsCutOnOkAndKeptOnCancelAndPolishLettersFlattened) {
  exec(L"INSERT INTO sms_TariffHist VALUES (2, N'MINI', N'', 0, 10, 5, 1, 1)");
  const LONG id = stored(sms::Draft, L"Krótko");
  // stored() writes tariff 1, so the message is moved to the new one by hand.
  exec(L"UPDATE sms_Messages SET smsm_TariffId = 2 WHERE smsm_Id = " + std::to_wstring(id));
  {
    ui::ScriptDriver script;
    script.Do(L"the tariff allows no Polish letters", [](ui::CDialog& dlg) {
      EXPECT_FALSE(dlg.GetDlgItem(d::kDiacritics)->IsWindowEnabled());
      EXPECT_EQ(dlg.GetDlgItem(d::kDiacritics)->GetInfoIcon().text, kSmsNoDiacriticsTariffText);
      // Krótko counts 6 characters with its Polish letter still in place; flattening happens on
      // saving.
      EXPECT_EQ(window(dlg).CounterText(), L"6/10 [1/1]");
    });
    // Set as code sets it: the edit itself refuses keys past its limit.
    script.Do(L"a long text", [](ui::CDialog& dlg) { dlg.SetDlgItemText(d::kText, L"Zażółć gęślą jaźń"); });
    script.Press(IDOK).Answer(IDCANCEL, L"Maksymalna długość wiadomości w aktualnej taryfie to 10.");
    script.Do(L"Cancel keeps the window and the text", [](ui::CDialog& dlg) {
      // The 17 characters are all still there after Cancel, Polish letters included, so the user
      // can shorten the text in a way of his own.
      EXPECT_FALSE(dlg.IsEnded());
      EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Zażółć gęślą jaźń");
    });
    script.Press(IDOK).Answer(IDOK, L"W wiadomości wyłączono obsługę polskich znaków.");
    ASSERT_EQ(open_stored(id, GUID_NULL, script), S_OK) << com::to_utf8(com::take_error_description());
  }
  // Zażółć gęślą jaźń cut after 10 characters is Zażółć gęś, and without its Polish letters Zazolc
  // ges. Flattening swaps letter for letter, so the length stays 10.
  EXPECT_EQ(column(id, L"smsm_Content"), L"Zazolc ges");
  EXPECT_EQ(column(id, L"smsm_Characters"), L"10");
  // A tariff that allows no text refuses one.
  exec(L"INSERT INTO sms_TariffHist VALUES (3, N'ZERO', N'', 0, 0, 0, 0, 0)");
  exec(L"UPDATE sms_Messages SET smsm_TariffId = 3 WHERE smsm_Id = " + std::to_wstring(id));
  ui::ScriptDriver script;
  // With a limit of 0 there is nothing left to cut to, so OK is refused with a message and the
  // window stays until it is cancelled. The stored text is unchanged.
  script.Press(IDOK).Answer(IDOK, kSmsTariffAllowsNoTextText).Press(IDCANCEL);
  EXPECT_EQ(open_stored(id, GUID_NULL, script), S_FALSE);
  EXPECT_EQ(column(id, L"smsm_Content"), L"Zazolc ges");
}

// Two stored values that no longer hold are put right by opening and saving: a phone id that
// points to no entry, and a send time that the user gives up.
TEST_F(SmsEditorTextTest, AVanishedPhoneTakesTheFirstAndAClearedScheduleIsRemoved) {
  const LONG id = stored(sms::Draft);
  // No phone has the id 999, and 600000000 is not among the contractor's numbers either, so
  // neither value can lead the window to an entry.
  exec(L"UPDATE sms_Messages SET smsm_ClientPhoneId = 999, smsm_ClientPhoneNo = N'600000000', "
       L"smsm_ScheduledSend = '2026-12-20 14:30:00' WHERE smsm_Id = " + std::to_wstring(id));
  ui::ScriptDriver script;
  script.Do(L"the first number and the send time", [](ui::CDialog& dlg) {
    // The window falls back to the first number in its own order, the SMS number without fax, and
    // drops the stored one.
    EXPECT_EQ(dlg.GetDlgItemText(d::kPhone), L"600100002");
    EXPECT_EQ(dlg.IsDlgButtonChecked(d::kSchedule), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(dlg.GetDlgItem(d::kDate)->IsShown());
    EXPECT_EQ(dlg.GetDlgItemAs<ui::CTimeEdit>(d::kTime)->GetWindowText(), L"14:30");
  });
  script.Untick(d::kSchedule);
  script.Do(L"the date and time hide", [](ui::CDialog& dlg) { EXPECT_FALSE(dlg.GetDlgItem(d::kDate)->IsShown()); });
  script.Press(IDOK);
  ASSERT_EQ(open_stored(id, GUID_NULL, script), S_OK) << com::to_utf8(com::take_error_description());
  // Unticking has to write a null. Leaving the column out of the update would keep the old time,
  // and the message would still wait for it.
  EXPECT_EQ(column(id, L"smsm_ScheduledSend"), L"<null>");
  EXPECT_EQ(column(id, L"smsm_ClientPhoneId"), L"1002");
  ui::ScriptDriver again;
  // A second opening shows that the window reads the cleared time as no schedule, and not as some
  // default date.
  again.Do(L"opened again the box is clear", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.IsDlgButtonChecked(d::kSchedule), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_FALSE(dlg.GetDlgItem(d::kDate)->IsShown());
  });
  again.Press(IDCANCEL);
  EXPECT_EQ(open_stored(id, GUID_NULL, again), S_FALSE);
}

// A message made for a document may change in other ways and keep the document. A new recipient
// breaks the tie, because the message is then no longer about that document's party.
TEST_F(SmsEditorTest, ChangingTheRecipientOfADocumentsMessageDetachesItWhenSaved) {
  const LONG kept = stored(sms::Draft), moved = stored(sms::Draft);
  // There is no WHERE, so both messages get object 77; the first is the control and the second
  // changes hands.
  exec(L"UPDATE sms_Messages SET smsm_ObjectId = 77, smsm_ObjectType = 6");
  ui::ScriptDriver same;
  same.Type(d::kRemarks, L"bez zmian").Press(IDOK);
  ASSERT_EQ(open_stored(kept, GUID_NULL, same), S_OK);
  EXPECT_EQ(column(kept, L"smsm_ObjectId"), L"77");
  ui::ScriptDriver other;
  other.Choose(d::kKind, L"Instytucja").Type(d::kRecipient, L"US").Do(L"the message is no longer about the document",
      [](ui::CDialog& dlg) {
        // The tie is cut in the window's data as soon as the recipient changes, as 0. The database
        // sees it on saving, where 0 is written as null in both object columns.
        EXPECT_EQ(window(dlg).MessageData().ObjectId, 0);
        EXPECT_EQ(window(dlg).MessageData().ClientType, 3);
        EXPECT_EQ(dlg.GetDlgItemText(d::kPhone), L"600300001");
      });
  other.Press(IDOK);
  ASSERT_EQ(open_stored(moved, GUID_NULL, other), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(moved, L"smsm_ObjectId"), L"<null>");
  EXPECT_EQ(column(moved, L"smsm_ObjectType"), L"<null>");
  EXPECT_EQ(column(moved, L"smsm_ClientId"), L"30");
}

// The list of kinds depends on what the host's rights table grants. The menu beside the recipient
// can be used with the field empty, and then has to answer with a message that fits the chosen
// kind.
TEST_F(SmsEditorTest, StaffIsOfferedWithTheCrmOrWhenViewingAndCommandsNeedARecord) {
  Msg m;
  ASSERT_EQ(m.item()->New(factory(), Variant()), S_OK);
  ui::ScriptDriver script;
  script.Do(L"no staff without the CRM", [](ui::CDialog& dlg) {
    EXPECT_EQ(items(dlg, d::kKind), (std::vector<std::wstring>{L"Kontrahent", L"Pracownik", L"Instytucja",
                                                               L"Wspólnik", L"Pracownik kontrahenta"}));
  });
  // The menu item is there without a recipient, so the command itself checks for one and names the
  // kind that is missing: here a contractor, below a partner.
  script.Press(d::kRecipientLink).ChooseMenuItem(kRecipientEdit).Answer(IDOK, L"Nie wybrano kontrahenta.");
  script.Choose(d::kKind, L"Wspólnik");
  script.Press(d::kRecipientLink).ChooseMenuItem(kRecipientShow).Answer(IDOK, L"Nie wybrano wspólnika.");
  script.Press(IDCANCEL);
  EXPECT_EQ(open(m, script), S_FALSE);
  // The partner's object was not even created: the check comes before the host is called.
  EXPECT_TRUE(host::payroll::calls(host::tags::CLSID_HostPartner).empty());

  exec(L"INSERT INTO host_Uprawnienie VALUES (2, 16, 1, NULL)");
  Msg n;
  ASSERT_EQ(n.item()->New(factory(), Variant()), S_OK);
  ui::ScriptDriver crm;
  // The extra kind goes to the end of the list, behind the five that are offered without it.
  crm.Do(L"staff with the CRM", [](ui::CDialog& dlg) { EXPECT_EQ(items(dlg, d::kKind).back(), L"Personel"); });
  crm.Press(IDCANCEL);
  EXPECT_EQ(open(n, crm), S_FALSE);
}

// The informator is a window of the host. With the right it is opened for the message's
// contractor; without it the user is told the reason and the host's object is not touched.
TEST_F(SmsEditorTest, TheInformatorShowsTheChosenContractorAfterItsRight) {
  const LONG id = stored(sms::Draft);
  ui::ScriptDriver script;
  script.Press(d::kRecipientLink).ChooseMenuItem(kRecipientInformator).Press(IDCANCEL);
  EXPECT_EQ(open_stored(id, GUID_NULL, script), S_FALSE);
  auto shown = host::payroll::calls(host::tags::CLSID_HostContractorInformator);
  // Two calls are recorded: the first carries the contractor's id, 10, the second goes to slot 5.
  // The size is checked fatally since both entries are read next.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].arguments, L"10");
  EXPECT_EQ(shown[1].slot, 5);

  exec(L"INSERT INTO host_Uprawnienie VALUES (0, 1312, 0, N'Brak prawa.')");
  // The calls of the first opening have to go, or the empty list expected at the end could not be
  // told from them.
  host::payroll::clear_calls();
  ui::ScriptDriver refused;
  refused.Press(d::kRecipientLink).ChooseMenuItem(kRecipientInformator).Answer(IDOK, L"Brak prawa.").Press(IDCANCEL);
  EXPECT_EQ(open_stored(id, GUID_NULL, refused), S_FALSE);
  EXPECT_TRUE(host::payroll::calls(host::tags::CLSID_HostContractorInformator).empty());
}

// The button opens the host's phone editor. The window judges the outcome by the recipient's
// numbers: still three means that nothing was added, four means that there is a new one to choose.
TEST_F(SmsEditorTest, AddingAPhoneKeepsItOnlyWhenTheRecipientsNumbersGrew) {
  const LONG id = stored(sms::Draft);
  ui::ScriptDriver script;
  script.Press(d::kAddPhone);
  script.Cancel();  // the phone editor's dialog
  script.Do(L"a cancelled number changes nothing",
            [](ui::CDialog& dlg) { EXPECT_EQ(items(dlg, d::kPhone).size(), 3u); });
  script.Press(d::kAddPhone);
  // These two steps belong to the phone editor's dialog; the OK for the message itself comes
  // later.
  script.Type(host::tags::kPhoneNumberEdit, L"600777888").Press(IDOK);
  script.Do(L"the new number is chosen", [](ui::CDialog& dlg) {
    EXPECT_EQ(items(dlg, d::kPhone).size(), 4u);
    EXPECT_EQ(dlg.GetDlgItemText(d::kPhone), L"600777888");
  });
  script.Press(IDOK);
  ASSERT_EQ(open_stored(id, GUID_NULL, script), S_OK) << com::to_utf8(com::take_error_description());
  // Contractor 10 began with three numbers at address 100, so the fourth is the one typed in the
  // editor.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM tel__Ewid WHERE tel_IdAdresu = 100"), 4);
  EXPECT_EQ(column(id, L"smsm_ClientPhoneNo"), L"600777888");
  // The id is given by the database, so it is read back and compared with the one in the message.
  // A number chosen from the list has to bring its id along, unlike a typed one.
  const LONG tel = scalar(L"SELECT tel_Id FROM tel__Ewid WHERE tel_Numer = N'600777888'");
  EXPECT_EQ(column(id, L"smsm_ClientPhoneId"), std::to_wstring(tel));
  EXPECT_EQ(locks(), 0);
}

// Guards against sending the same message twice. The message's guid is what the service knows it
// by, so the guid has to outlive a change that the recipient would not see, and has to go when the
// text changes.
TEST_F(SmsEditorListsTest, AnOutboxMessageWhoseAnswerWasLostIsDeliveredOnceAfterItsRemarksChanged) {
  const LONG id = stored(sms::PendingSend);
  {
    sms::GatewayFaults lost;
    // The gateway records the message and then closes the connection. The sender sees a failure
    // although the service has the message, which is the case where a plain repeat would deliver
    // it twice.
    lost.closeAfterRecording = true;
    gateway->SetFaults(lost);
    Msg m;
    ASSERT_EQ(m.item()->Load(factory(), Variant(int32_t{id})), S_OK);
    EXPECT_TRUE(FAILED(m.sms()->SendMessage()));
    gateway->SetFaults({});
  }
  const std::wstring uid = column(id, L"smsm_Guid");
  // 36 characters are 32 digits and 4 hyphens: the guid is stored without braces. It is there
  // after the failed sending, so it was written in spite of the failure.
  ASSERT_EQ(uid.size(), 36u);
  ui::ScriptDriver remarks;
  remarks.Type(d::kRemarks, L"tylko uwaga").Press(IDOK);
  ASSERT_EQ(open_stored(id, CLSID_CoSMSOutboxSvc, remarks), S_OK) << com::to_utf8(com::take_error_description());
  // Saving from the outbox made the message a draft, but the guid stayed, since just the remarks
  // changed.
  EXPECT_EQ(column(id, L"smsm_CurrentStatus"), L"1");
  EXPECT_EQ(column(id, L"smsm_Guid"), uid);
  ui::ScriptDriver handOver;
  handOver.Press(d::kSend);
  ASSERT_EQ(open_stored(id, CLSID_CoSMSDraftsSvc, handOver), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(id, L"smsm_CurrentStatus"), L"2");
  {
    Msg m;
    ASSERT_EQ(m.item()->Load(factory(), Variant(int32_t{id})), S_OK);
    EXPECT_EQ(m.sms()->SendMessage(), S_OK) << com::to_utf8(com::take_error_description());
  }
  // Both sendings carried the same guid, so the gateway holds one message and counts one repeat
  // instead of a second message. Status 3 then shows that this time the answer arrived.
  auto held = gateway->Messages();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].repeats, 1);
  EXPECT_EQ(column(id, L"smsm_CurrentStatus"), L"3");
  // A changed text is a new message to the service.
  const LONG other = stored(sms::PendingSend);
  {
    sms::GatewayFaults lost;
    lost.closeAfterRecording = true;
    gateway->SetFaults(lost);
    Msg m;
    ASSERT_EQ(m.item()->Load(factory(), Variant(int32_t{other})), S_OK);
    EXPECT_TRUE(FAILED(m.sms()->SendMessage()));
    gateway->SetFaults({});
  }
  ui::ScriptDriver text;
  text.Do(L"a new text", [](ui::CDialog& dlg) { dlg.SetDlgItemText(d::kText, L"Nowa tresc"); }).Press(IDOK);
  ASSERT_EQ(open_stored(other, CLSID_CoSMSOutboxSvc, text), S_OK);
  // With another text the old guid would make the service take the message for the one that it
  // already has, and the new text would be lost. The null makes room for a new guid.
  EXPECT_EQ(column(other, L"smsm_Guid"), L"<null>");
}

// The right is checked when the button is pressed, not when the window opens. A refusal leaves the
// window open with its content, and the message stays a draft.
TEST_F(SmsEditorListsTest, HandingOverNeedsItsRight) {
  exec(L"INSERT INTO host_Uprawnienie VALUES (0, 9814, 0, N'Brak prawa do przekazania.')");
  const LONG id = stored(sms::Draft);
  ui::ScriptDriver script;
  script.Press(d::kSend).Answer(IDOK, L"Brak prawa do przekazania.");
  script.Do(L"the window stays", [](ui::CDialog& dlg) { EXPECT_FALSE(dlg.IsEnded()); }).Press(IDCANCEL);
  EXPECT_EQ(open_stored(id, CLSID_CoSMSDraftsSvc, script), S_FALSE);
  EXPECT_EQ(column(id, L"smsm_CurrentStatus"), L"1");
}

// Covers the panel with the autotext tree from its hidden start to the next window. Its visibility
// and its width are kept between windows, so the second opening begins where the first one ended.
TEST_F(SmsEditorTextTest, AutotextsComeFromTheRecipientAndTheirPanelIsRemembered) {
  const LONG id = stored(sms::Draft, L"Dla ");
  ui::ScriptDriver script;
  script.Do(L"the panel starts hidden", [](ui::CDialog& dlg) {
    EXPECT_FALSE(window(dlg).PanelVisible());
    EXPECT_FALSE(dlg.GetDlgItem(d::kTree)->IsShown());
    RECT text{};
    dlg.GetDlgItem(d::kText)->GetWindowRect(&text);
    EXPECT_EQ(text.left, 96);
  });
  script.Press(d::kAutotexts);
  script.Do(L"the tree stands left of the text", [](ui::CDialog& dlg) {
    EXPECT_TRUE(dlg.GetDlgItem(d::kTree)->IsShown());
    RECT text{}, client{};
    dlg.GetDlgItem(d::kText)->GetWindowRect(&text);
    dlg.GetClientRect(&client);
    EXPECT_EQ(text.left, 96 + 142);
    // The text starts at 96 + 142 = 238 and is 246 narrower than the window, so its right edge is
    // 8 pixels inside.
    EXPECT_EQ(text.Width(), client.Width() - 104 - 142);
    // The border between tree and text may go no further left than 238, where the tree has its
    // starting width of 142: 237 is refused and 238 accepted.
    EXPECT_EQ(dlg.SendMessage(CSMSDlg::kEditBorderMayMove, 237), 0);
    EXPECT_EQ(dlg.SendMessage(CSMSDlg::kEditBorderMayMove, 238), 1);
    // The value sent is 20 above the text's width, and the tree follows by the same 20, from 142
    // to 162.
    dlg.SendMessage(CSMSDlg::kEditBorderMoved, static_cast<WPARAM>(text.Width() + 20), 0);
    EXPECT_EQ(window(dlg).TreeWidth(), 162);
    // The text's own drag: refused left of 238; in a window this narrow the text is
    // below its 200 pixels already, so it cannot be narrowed either.
    auto* edit = dynamic_cast<CBroEditSMS*>(dlg.GetDlgItem(d::kText));
    const LONG y = text.top + text.Height() / 2;
    // A premise of the drag below: moving the border right by 20 would leave the text under 200
    // pixels. If the window ever gets wider this fails first and explains why.
    ASSERT_LT(text.Width() - 20, 200);
    EXPECT_FALSE(edit->DragBorder({text.left, y}, {237, y}));
    EXPECT_FALSE(edit->DragBorder({text.left, y}, {text.left + 20, y}));
    // A drag may announce itself by a posted message, so the queue is emptied before the width is
    // checked; otherwise a wrongly accepted drag could go unseen.
    ui::PumpMessages();
    EXPECT_EQ(window(dlg).TreeWidth(), 162);
  });
  script.Choose(d::kTree, L"Nazwa");
  script.Do(L"the recipient's name goes in", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Dla Kowal");
    EXPECT_TRUE(ui::CWnd::GetFocus() == dlg.GetDlgItem(d::kText));
    // Dla with its space is 4 characters and Kowal 5, hence 9. The value was added behind the
    // stored text without a click into it.
    EXPECT_EQ(window(dlg).CounterText(), L"9/160 [1/6]");
  });
  script.Choose(d::kTree, L"Email");
  script.Do(L"an empty value is told, nothing goes in", [](ui::CDialog& dlg) {
    EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Dla Kowal");
    // The contractor has no e-mail, so there is nothing to insert. The balloon says so; without it
    // the click would seem to have been ignored.
    EXPECT_EQ(dlg.GetDlgItem(d::kText)->GetBalloon().text, L"Wybrany autotekst ma wartość pustą.");
  });
  script.Press(IDOK);
  ASSERT_EQ(open_stored(id, GUID_NULL, script), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(id, L"smsm_Content"), L"Dla Kowal");
  ui::ScriptDriver again;
  again.Do(L"the panel and its width were kept", [](ui::CDialog& dlg) {
    EXPECT_TRUE(window(dlg).PanelVisible());
    // 162 is the width after the move in the first window, not the starting 142.
    EXPECT_EQ(window(dlg).TreeWidth(), 162);
    EXPECT_TRUE(dlg.GetDlgItem(d::kTree)->IsShown());
  });
  again.Key(d::kRemarks, 'Q', MOD_CONTROL);
  again.Do(L"Ctrl+Q goes to the text", [](ui::CDialog& dlg) {
    EXPECT_TRUE(ui::CWnd::GetFocus() == dlg.GetDlgItem(d::kText));
  });
  again.Press(IDCANCEL);
  EXPECT_EQ(open_stored(id, GUID_NULL, again), S_FALSE);
}

// Viewing differs from editing in its entry, ShowModalView. Nothing can be changed then, and F3
// leads on to the recipient's own view.
TEST_F(SmsEditorTest, AViewedMessageShowsItsRecipientOnF3) {
  const LONG id = stored(sms::Draft);
  // Turns the contractor's message into one to employee 20: kind 2, address type 3, phone 2001.
  // The three belong together, as the recipient is found by them.
  exec(L"UPDATE sms_Messages SET smsm_ClientId = 20, smsm_ClientType = 2, smsm_ClientAddressId = 3, "
       L"smsm_ClientPhoneId = 2001 WHERE smsm_Id = " + std::to_wstring(id));
  auto view = [&](ui::ScriptDriver& script) {
    Msg m;
    EXPECT_EQ(m.item()->Load(factory(), Variant(int32_t{id})), S_OK);
    ComPtr<IPtxItemView> v;
    EXPECT_EQ(m.item()->QueryInterface(IID_IPtxItemView, v.put_void()), S_OK);
    ComPtr<IUnknown> instance = CRtInstance::GetInstance();
    ui::DriverScope scope(script);
    v->ShowModalView(nullptr, instance.get());
    auto failures = script.TakeFailures();
    EXPECT_TRUE(failures.empty()) << com::to_utf8(failures.empty() ? L"" : failures[0]);
  };
  ui::ScriptDriver script;
  script.Do(L"viewing: no hand-over", [](ui::CDialog& dlg) {
    EXPECT_FALSE(dlg.GetDlgItem(d::kSend)->IsShown());
    // The focus is on the recipient although the message is read-only, so the key in the next step
    // has a recipient to act on.
    EXPECT_TRUE(ui::CWnd::GetFocus() == dlg.GetDlgItem(d::kRecipient));
  });
  script.Do(L"no view yet", [](ui::CDialog&) {
    // Shows that opening the window alone does not call the employee's view, so the single call
    // counted at the end comes from the key.
    EXPECT_TRUE(host::payroll::calls(CLSID_HostEmployee, IID_IPtxItemView, 5).empty());
  });
  // 0x72 is the virtual key code of F3.
  script.Key(0, 0x72).Press(IDCANCEL);
  view(script);
  // The signed-in user of the fixture is 1: the employee's own view was shown.
  EXPECT_EQ(host::payroll::calls(CLSID_HostEmployee, IID_IPtxItemView, 5).size(), 1u);
}

// The manager's slots for single messages are given an id of a document, an address or a due and
// work out the party, its address and its first number from it. The message also keeps what it was
// made for.
TEST_F(SmsEditorTest, TheManagerStartsAMessageForAnAddressADueOrADocumentInItsWindow) {
  exec(L"INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_PlatnikId) VALUES (70, 2, 0, 10)");
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_TypObiektu, nzf_IdObiektu) VALUES (80, 39, 2, 20)");
  // Type 99 belongs to no kind of recipient, so this address leads to a window without one.
  address(900, 10, 99, L"Nieznany", 0);
  ComPtr<ISMSManager> manager;
  ASSERT_EQ(CoCreateInstance(CLSID_CoSMSManager, nullptr, CLSCTX_ALL, iid_of<ISMSManager>(), manager.put_void()), S_OK);
  // what names the case in a failure and generate calls the slot. The lambdas refer to the test's
  // manager, which outlives the table.
  struct Case {
    const char* what;
    std::function<HRESULT()> generate;
    const wchar_t *clientId, *addressType, *clientType, *objectId, *objectType, *phone;
  };
  // The document leads to its payer 10, address 500 to its owner 50 and the due to employee 20.
  // The object type tells the sources apart: 6 for the document, 1 for the address and 5 for the
  // due.
  const Case cases[] = {
      {"document", [&] { return manager->GenerateSingleMessageForDocument(70); }, L"10", L"1", L"1", L"70", L"6",
       L"600100002"},
      {"address of type 12", [&] { return manager->GenerateSingleMessageForRecipient(500); }, L"50", L"12", L"5",
       L"500", L"1", L"600500001"},
      {"due of an employee", [&] { return manager->GenerateSingleMessageForDue(80); }, L"20", L"3", L"2", L"80", L"5",
       L"600200001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG before = scalar(L"SELECT COUNT(*) FROM sms_Messages");
    ui::ScriptDriver script;
    script.Do(L"the recipient is set", [&](ui::CDialog& dlg) {
      EXPECT_EQ(dlg.GetDlgItemText(d::kPhone), c.phone);
      // The recipient is already filled in, so the focus goes straight to the text, the one thing
      // left to enter.
      EXPECT_TRUE(ui::CWnd::GetFocus() == dlg.GetDlgItem(d::kText));
    });
    script.Type(d::kText, L"Przypomnienie").Press(IDOK);
    {
      ui::DriverScope scope(script);
      EXPECT_EQ(c.generate(), S_OK) << com::to_utf8(com::take_error_description());
    }
    EXPECT_TRUE(script.TakeFailures().empty());
    ASSERT_EQ(scalar(L"SELECT COUNT(*) FROM sms_Messages"), before + 1);
    // No stored() rows exist in this test, so the highest id is the message just made.
    const LONG id = last_id();
    EXPECT_EQ(column(id, L"smsm_ClientId"), c.clientId);
    EXPECT_EQ(column(id, L"smsm_ClientAddressId"), c.addressType);
    EXPECT_EQ(column(id, L"smsm_ClientType"), c.clientType);
    EXPECT_EQ(column(id, L"smsm_ObjectId"), c.objectId);
    EXPECT_EQ(column(id, L"smsm_ObjectType"), c.objectType);
  }
  // An unknown address type names no kind; a missing source opens nothing.
  ui::ScriptDriver unknown;
  unknown.Do(L"kind 0", [](ui::CDialog& dlg) {
    // The window still opens for an unknown address type, with 0 for the kind and for the object,
    // and the user can choose a recipient there.
    EXPECT_EQ(window(dlg).MessageData().ClientType, 0);
    EXPECT_EQ(window(dlg).MessageData().ObjectType, 0);
  });
  unknown.Press(IDCANCEL);
  {
    ui::DriverScope scope(unknown);
    EXPECT_EQ(manager->GenerateSingleMessageForRecipient(900), S_FALSE);
  }
  EXPECT_TRUE(unknown.TakeFailures().empty());
  ui::ScriptDriver nothing;
  {
    ui::DriverScope scope(nothing);
    // Documents and dues with these ids do not exist. The slots answer S_FALSE and open nothing,
    // so the empty script ends without failures.
    EXPECT_EQ(manager->GenerateSingleMessageForDocument(71), S_FALSE);
    EXPECT_EQ(manager->GenerateSingleMessageForDue(81), S_FALSE);
  }
  EXPECT_TRUE(nothing.TakeFailures().empty());
  // Without the right to the SMS function nothing is made.
  exec(L"INSERT INTO host_Uprawnienie VALUES (0, 235, 0, N'Brak prawa do SMS.')");
  ui::ScriptDriver refused;
  refused.Answer(IDOK, L"Brak prawa do SMS.");
  {
    ui::DriverScope scope(refused);
    // A missing right is a failure and so negative, unlike the S_FALSE for a missing source.
    EXPECT_LT(manager->GenerateSingleMessageForDocument(70), 0);
  }
  EXPECT_TRUE(refused.TakeFailures().empty());
  EXPECT_EQ(locks(), 0);
}

// Checks which templates are offered for a message and what one brings along. Taking a template
// replaces the text and settings as a whole, so values of the one taken before must not stay
// behind.
TEST_F(SmsEditorListsTest, ATemplateFromTheListReplacesTheTextWithItsTagsFilledAndItsSettings) {
  exec(L"INSERT INTO sl_KategorieSMS VALUES (6, N'Stara', 0)");
  exec(L"INSERT INTO sms_Templates VALUES (801, N'Ogólny', 0, N'Dzień dobry', 0, 0, NULL, NULL)");
  // The one template with flash, a category and remarks; the others leave these off or null, so a
  // switch between them shows whether the settings are reset.
  exec(L"INSERT INTO sms_Templates VALUES (802, N'Klienta', 1, N'Witaj [Adresat::Nazwa]', 1, 0, 6, N'z szablonu')");
  exec(L"INSERT INTO sms_Templates VALUES (803, N'Należności', 5, N'Należność', 0, 0, NULL, NULL)");
  exec(L"INSERT INTO sms_Templates VALUES (804, N'Pusty', 1, N'Mail [Adresat::Email].', 0, 0, NULL, NULL)");
  // Reads the ids shown in the template list, in grid order. PickRow goes by the position, so the
  // order matters to the steps below.
  auto listed = [](ui::CDialog& dlg) {
    return varimo::testing::RowIds(dynamic_cast<CSMSTemplateLookupDlg&>(dlg).GetGrid());
  };
  const LONG id = stored(sms::Draft);
  ui::ScriptDriver script;
  script.Press(d::kFromTemplate);
  script.Do(L"the contractor's templates and the general ones", [&](ui::CDialog& dlg) {
    // Type 0 is offered to any recipient and type 1 to contractors. 803 is for dues and is left
    // out, as this message is about none.
    EXPECT_EQ(listed(dlg), (std::vector<LONG>{801, 802, 804}));
  });
  script.PickRow(smslookup::kGrid, 1).Press(IDOK);
  script.Do(L"the text replaced, the settings taken", [](ui::CDialog& dlg) {
    // The tag is filled at once from the message's recipient: Witaj [Adresat::Nazwa] becomes Witaj
    // Kowal, 11 characters.
    EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Witaj Kowal");
    EXPECT_EQ(dlg.IsDlgButtonChecked(d::kFlash), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(dlg.GetDlgItemText(d::kCategory), L"Stara");
    EXPECT_EQ(dlg.GetDlgItemText(d::kRemarks), L"z szablonu");
    EXPECT_EQ(window(dlg).CounterText(), L"11/160 [1/6]");
    EXPECT_FALSE(dlg.GetBalloon().shown);
  });
  // The edit's "Dopisz z szablonu" opens the same list; a template with an empty tag is told.
  script.Do(L"from the text's menu", [](ui::CDialog& dlg) {
    dynamic_cast<CBroEditSMS*>(dlg.GetDlgItem(d::kText))->RunCommand(kSmsEditFromTemplate);
  });
  script.PickRow(smslookup::kGrid, 2).Press(IDOK);
  script.Do(L"an empty tag told at the window", [](ui::CDialog& dlg) {
    // The empty e-mail leaves a gap and the rest of the text goes in, with a balloon at the window
    // as a hint. A single empty autotext from the tree, by contrast, inserts nothing.
    EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Mail .");
    EXPECT_TRUE(dlg.GetBalloon().shown);
    EXPECT_EQ(dlg.GetBalloon().title, L"Wstawianie szablonu");
    EXPECT_EQ(dlg.GetBalloon().text, kSmsTemplateEmptyTagsText);
    // Template 804 has no category, so the one taken from 802 is gone again. The flash setting
    // goes the same way, as the stored 0 shows below.
    EXPECT_EQ(dlg.GetDlgItemText(d::kCategory), L"(brak)");
  });
  // Closing the list changes nothing.
  script.Press(d::kFromTemplate).Cancel();
  script.Do(L"unchanged", [](ui::CDialog& dlg) { EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Mail ."); });
  script.Press(IDOK);
  ASSERT_EQ(open_stored(id, CLSID_CoSMSDraftsSvc, script), S_OK) << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(id, L"smsm_Content"), L"Mail .");
  EXPECT_EQ(column(id, L"smsm_CategoryId"), L"<null>");
  EXPECT_EQ(column(id, L"smsm_Flash"), L"0");
  // A message about a due lists the due's templates; one without a recipient the general ones.
  exec(L"UPDATE sms_Messages SET smsm_ObjectId = 77, smsm_ObjectType = 5 WHERE smsm_Id = " + std::to_wstring(id));
  ui::ScriptDriver due;
  due.Press(d::kFromTemplate);
  // The object goes before the recipient: the message still has its contractor, but being about a
  // due it gets the general template and the one for dues, not those of type 1.
  due.Do(L"the due's", [&](ui::CDialog& dlg) { EXPECT_EQ(listed(dlg), (std::vector<LONG>{801, 803})); });
  due.Cancel().Press(IDCANCEL);
  EXPECT_EQ(open_stored(id, CLSID_CoSMSDraftsSvc, due), S_FALSE);
  Msg none;
  ASSERT_EQ(none.item()->New(factory(), Variant()), S_OK);
  ui::ScriptDriver general;
  general.Press(d::kFromTemplate);
  // Without a recipient or an object just the general template is left; it holds no tags, so it
  // can be taken with nobody to fill them from.
  general.Do(L"the general ones", [&](ui::CDialog& dlg) { EXPECT_EQ(listed(dlg), (std::vector<LONG>{801})); });
  general.PickRow(smslookup::kGrid, 0).Press(IDOK);
  general.Do(L"taken as it is", [](ui::CDialog& dlg) { EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Dzień dobry"); });
  general.Press(IDCANCEL);
  EXPECT_EQ(open(none, general), S_FALSE);
}

}  // namespace
}  // namespace nimbex
