// The collective-sending wizard run by the manager's collective slots.
#include "nimbex/sms/collective/wizard.h"

#include "host/dictionaries/dictionaries.h"
#include "host/help_testing.h"
#include "host/payroll/calls.h"
#include "host/sync/objects.h"
#include "host/tags/recipients.h"
#include "nimbex/sms/collective/collective_testing.h"
#include "nimbex/sms/manager/manager.h"
#include <functional>
#include <map>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "varimo/dlg_tips.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;
namespace ids = wizard_ids;

// Gives the wizard tests three recipients and the manager whose slots open the wizard. Contractor
// 10 has address 100 with two phones, address 101 has no phone and address 102 has one, so a
// single run can show a message per number, an error line and an unticked row. A test first queues
// the steps of a user and then calls a slot, which plays them in the wizard it opens. The slot's
// HRESULT and the database rows are checked after that call returns.
class SmsWizardTest : public testing::CollectiveTest {
 protected:
  void SetUp() override {
    UseSmsManager();
    UseSmsCollective();
    CollectiveTest::SetUp();
    contractor(10, L"Anna");
    address(100, 10, 1, L"Anna Kowalska");
    // Phone ids above the ones the data layer hands out first.
    phone(1001, 100, L"600100201", true, false, false);
    phone(1002, 100, L"600100202", true, false, false);
    // Jan's address gets no phone on purpose: he is the recipient for whom no message can be made,
    // which the report of the first test spells out.
    address(101, 11, 1, L"Jan Nowak");
    address(102, 12, 1, L"Ewa Zła");
    phone(1007, 102, L"600100207", true, false, false);
    for (DWORD c : host::tags::register_recipient_components()) cookies.push_back(c);
    for (DWORD c : host::sync::register_objects()) cookies.push_back(c);
    for (DWORD c : host::dictionaries::register_dictionaries()) cookies.push_back(c);
    // A fatal failure here makes googletest skip the test's body but still run TearDown, so the
    // tests may use manager without a null check.
    ASSERT_EQ(CoCreateInstance(CLSID_CoSMSManager, nullptr, CLSCTX_ALL, iid_of<ISMSManager>(), manager.put_void()),
              S_OK);
  }
  void TearDown() override {
    // The manager goes first, while the classes registered for it still exist.
    manager = nullptr;
    // An armed failure lives outside the fixture and one test arms a deletion to fail without end,
    // so it has to be dropped here or it would reach the next test.
    host::payroll::clear_failures();
    for (DWORD c : cookies) com::revoke_class(c);
    CollectiveTest::TearDown();
  }
  std::vector<DWORD> cookies;
  // Builds the zero-based VT_I4 array that the manager's slots take. SafeArrayPutElement copies
  // the number, so values may go away on return, but the array itself belongs to the caller, who
  // must call SafeArrayDestroy.
  static SAFEARRAY* ids_of(std::vector<LONG> values) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) SafeArrayPutElement(a, &i, &values[i]);
    return a;
  }
  // Runs the wizard for address ids with recipient kind 1 and frees the array whatever the answer.
  // The tests expect S_OK after Finish, S_FALSE after Cancel and a negative value when the right
  // is refused.
  HRESULT for_recipients(std::vector<LONG> values) {
    SAFEARRAY* a = ids_of(std::move(values));
    const HRESULT hr = manager->GenerateMessagesForRecipients(a, 1);
    SafeArrayDestroy(a);
    return hr;
  }
  // A control of the wizard's current page.
  static ui::CWnd* ctl(ui::CDialog& d, UINT id) {
    // EXPECT records a missing control but does not stop the test, so null can come back. text()
    // turns that null into an empty string; callers that use the pointer directly count on the
    // control being there.
    ui::CWnd* w = d.FindDescendant(id);
    EXPECT_TRUE(w) << id;
    return w;
  }
  static std::wstring text(ui::CDialog& d, UINT id) {
    ui::CWnd* w = ctl(d, id);
    return w ? w->GetWindowText() : L"";
  }
  // A cast to a reference throws std::bad_cast on the wrong window, so a step that runs while
  // another dialog is on top fails at once instead of reading foreign memory.
  static CSMSSendCollectivelySheet& sheet_of(ui::CDialog& d) { return dynamic_cast<CSMSSendCollectivelySheet&>(d); }
  static CChoiceGrid& recipients(ui::CDialog& d) { return *sheet_of(d).RecipientsPage().Grid(); }
  static CChoiceGrid& phones(ui::CDialog& d) { return *dynamic_cast<CSMSPhoneNumbersDlg&>(d).Grid(); }
  // Empty and null cells both read as an empty string, so a test can't tell them apart through
  // this helper.
  static std::wstring cell(CBaseGrid& g, int row, const wchar_t* field) {
    Variant v;
    g.GetValueFromRow(row, field, &v);
    return v.is_empty_or_null() ? L"" : v.to_wstring();
  }
  // The phone dialog of the recipients grid's row.
  static void change_phones(ui::CDialog& d, int row) {
    // ChangePhoneNumbers takes no row and works on the current one, so the row has to be made
    // current first. The script steps that follow this call meet the phone dialog, not the wizard.
    recipients(d).SetCurrentRow(row);
    sheet_of(d).RecipientsPage().ChangePhoneNumbers();
  }
  ComPtr<ISMSManager> manager;
};

// Walks the whole wizard once: recipients, content, summary, generation, Finish. On the way it
// provokes the two refusals of Next, for an empty text and for a missing template name, and goes
// on from the same page after each.
TEST_F(SmsWizardTest, FromTheRecipientsToTheOutboxOpenedAfterFinish) {
  // With the bypass offered, the host answers for its modules, and the outbox service is given
  // module 7. That number comes back at the end as the id of the operation run after Finish.
  instance->offer_rights_bypass(true);
  instance->set_module_of(CLSID_CoSMSOutboxSvc, 7);
  ui::testing::ScriptedUser user;
  user.Do(L"the recipients: a warning for Jan, Ewa unticked",
          [](ui::CDialog& d) {
            // Row 0 is Anna, row 1 Jan and row 2 Ewa. Jan's row starts ticked as well, though he
            // has no number; the information icon on the grid is there for him.
            CChoiceGrid& grid = recipients(d);
            ASSERT_EQ(grid.GetDataRowCount(), 3);
            EXPECT_EQ(cell(grid, 0, L"RecipientName"), L"Anna Kowalska");
            EXPECT_EQ(cell(grid, 0, L"PhoneNumbers"), L"600100201, 600100202");
            EXPECT_EQ(grid.GetCheckedRows(), (std::vector<int>{0, 1, 2}));
            EXPECT_EQ(GetInfoIconTitle(ctl(d, ids::kRecipients)), L"Informacja");
            grid.SetCheck(2, false);
            // A tick is not just a picture in the grid: changing it writes Selected of the
            // recipient with the same index, and the generation later leaves Ewa out because of
            // it.
            EXPECT_FALSE(sheet_of(d).Data().source->Recipients()[2].Selected);
            EXPECT_FALSE(ui::user::CanPress(d, ID_WIZBACK));
          })
      .Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)
      .Answer(IDOK, L"Zawartość SMS nie może być pusta.")
      .Type(ids::kText, L"Dzień dobry ")
      .Choose(ids::kTagTree, L"Imie")
      .Do(L"the tag in the text", [](ui::CDialog& d) { EXPECT_EQ(text(d, ids::kText), L"Dzień dobry [Adresat::Imie]"); })
      .Press(ID_WIZNEXT)
      .Do(L"the summary offers to save the new content",
          [](ui::CDialog& d) {
            // The summary is the last page before messages are made, so its Next button carries
            // the caption for generating.
            EXPECT_EQ(d.GetDlgItem(ID_WIZNEXT)->GetWindowText(), L"Generuj");
            EXPECT_EQ(ctl(d, ids::kGroupLabel)->GetWindowText(), L"Zapis wiadomości zbiorczej jako szablon:");
            // No stored template was chosen, so there is none to overwrite and only saving as a
            // new one is offered.
            EXPECT_FALSE(ctl(d, ids::kOverwrite)->IsWindowVisible());
          })
      .Radio(ids::kToOutbox)
      .Radio(ids::kSaveNew)
      .Press(ID_WIZNEXT)
      .Answer(IDOK, L"Pole nazwa jest wymagane.\nNależy podać nazwę szablonu SMS.")
      .Type(ids::kNewName, L"Zbiorczy")
      .Press(ID_WIZNEXT)
      .Do(L"generating: no Cancel, no Back",
          [](ui::CDialog& d) {
            // Once generation has begun the user can neither leave nor go back. The next step
            // therefore waits for Finish to become available rather than pressing it straight
            // away.
            EXPECT_FALSE(ui::user::CanPress(d, IDCANCEL));
            EXPECT_FALSE(ui::user::CanPress(d, ID_WIZBACK));
          })
      .WaitFor(L"Finish enabled", [](ui::CDialog& d) { return ui::user::CanPress(d, ID_WIZFINISH); })
      .Do(L"the report and the progress",
          [](ui::CDialog& d) {
            // The report has a line per number, not per recipient: two for Anna, one error line
            // for Jan and none for the unticked Ewa. The summary counts messages, so Jan stays
            // outside its 2 of 2 and is named separately below it.
            auto& page = sheet_of(d).GeneratePage();
            EXPECT_EQ(page.GetDlgItemText(ids::kReport),
                      L"Anna Kowalska, 600100201, ok\r\nAnna Kowalska, 600100202, ok\r\n"
                      L"Jan Nowak, (brak numeru), błąd\r\n"
                      L"\r\n---------- Podsumowanie ----------\r\nWygenerowano poprawnie 2 z 2 wiadomości SMS.\r\n"
                      L"W wiadomościach wyłączono obsługę polskich znaków. Niedozwolone znaki zostały zastąpione.\r\n"
                      L"\r\nNie określono numeru telefonu dla:\r\nJan Nowak\r\n"
                      L"Wygenerowanie wiadomości SMS dla tych klientów nie było możliwe.\r\n");
            // The progress position counts generated messages: 2 for Anna's two numbers, although
            // the wizard was opened with three recipients.
            EXPECT_EQ(page.GetDlgItem(ids::kProgress)->SendMessage(PBM_GETPOS), 2);
            EXPECT_EQ(page.GetDlgItemText(ids::kOpenList), L"Przejdź do skrzynki nadawczej");
            EXPECT_EQ(page.GetHeaderSubTitle(), L"Podsumowanie wygenerowanych wiadomości SMS.");
          })
      .Tick(ids::kOpenList)
      .Press(ID_WIZFINISH);
  // The queued steps are played inside this call. The ids go in as 102, 100, 101, yet Anna stood
  // in row 0, so the grid does not keep the order of the argument. S_OK is returned even though
  // Jan got no message.
  EXPECT_EQ(for_recipients({102, 100, 101}), S_OK) << com::to_utf8(com::take_error_description());
  // Two rows, because Anna has two numbers. Status 2 is the outbox, the tag has been replaced by
  // her first name and ń was written as n. The subquery also proves that the messages point to the
  // template saved in the same run.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 2 AND smsm_ClientId = 10 AND "
                  L"smsm_Content = N'Dzien dobry Anna' AND smsm_TemplateId IN "
                  L"(SELECT smstt_Id FROM sms_Templates WHERE smstt_Name = N'Zbiorczy' AND smstt_Type = 1)"),
            2);
  const auto& runs = instance->window().operations_run();
  // A fatal check, because runs[0] is read next and an empty list would make that access invalid.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].kind, 2);
  EXPECT_EQ(runs[0].id, 7);
  ASSERT_FALSE(instance->notices().empty());
  EXPECT_EQ(instance->notices().back().objectClass, GUID_NULL);
  EXPECT_EQ(instance->notices().back().kind, 0);
}

// The collective sending wizard, as the SMS manager opens it, asks the help
// for its topic from its Pomoc button and F1.
TEST_F(SmsWizardTest, TheWizardAsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  // The opener's HRESULT is dropped on purpose: the case is about the topic that the help is asked
  // for, not about how the wizard ends.
  host::testing::ExpectHelpOfWindow(help, {"collective sending",
                                           [this] {
                                             for_recipients({100, 101});
                                           },
                                           kCollectiveHelpTopic});
}

// With no row ticked, Next has to leave the user on page 0 and explain itself by the icon on the
// grid. The script holds no Answer step, so a message box is not expected here.
TEST_F(SmsWizardTest, NothingToSendKeepsTheFirstPageAndCancelGeneratesNothing) {
  ui::testing::ScriptedUser user;
  user.Do(L"untick all",
          [](ui::CDialog& d) {
            recipients(d).CheckAll(false);
          })
      .Press(ID_WIZNEXT)
      .Do(L"still the first page",
          [](ui::CDialog& d) {
            EXPECT_EQ(sheet_of(d).GetActiveIndex(), 0);
            EXPECT_EQ(GetInfoIconTitle(ctl(d, ids::kRecipients)), L"Informacja");
          })
      .Cancel();
  EXPECT_EQ(for_recipients({100, 101}), S_FALSE);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages"), 0);
}

// Follows one stored template through both states of the summary page. Unchanged text shows no
// template group; after going back and editing, the same page offers to overwrite the template or
// to save a copy under a proposed name.
TEST_F(SmsWizardTest, AStoredTemplateUnchangedOffersNoSavingAndDraftsAreNotOpenedUnlessTicked) {
  // A stored template for dues.
  exec(L"INSERT INTO sms_Templates (smstt_Id, smstt_Name, smstt_Type, smstt_Content, smstt_Flash, smstt_Diacritics) "
       L"VALUES (5, N'Zaległość', 5, N'Prosimy o zapłatę', 0, 0)");
  // The due belongs to contractor 10 and names address 100, so its messages go to Anna's two
  // phones.
  exec(L"INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_TypObiektu, nzf_IdObiektu, nzf_IdAdresu) VALUES (80, 39, 1, 10, 100)");
  ui::testing::ScriptedUser user;
  user.Press(ID_WIZNEXT)
      .Choose(ids::kTemplate, L"Zaległość")
      .Do(L"the template's text", [](ui::CDialog& d) { EXPECT_EQ(text(d, ids::kText), L"Prosimy o zapłatę"); })
      .Press(ID_WIZNEXT)
      .Do(L"no template group", [](ui::CDialog& d) { EXPECT_FALSE(ctl(d, ids::kGroupLabel)->IsWindowVisible()); })
      .Press(ID_WIZBACK)
      .Type(ids::kText, L"Prosimy o zapłatę do piątku")
      .Press(ID_WIZNEXT)
      .Do(L"the changed template",
          [](ui::CDialog& d) {
            // The group now names the changed template, and the proposed name gets a counter
            // because Zaległość itself is taken: Zaległość becomes Zaległość (1).
            EXPECT_EQ(ctl(d, ids::kGroupLabel)->GetWindowText(), L"Wykryto zmiany w treści szablonu Zaległość:");
            EXPECT_EQ(text(d, ids::kNewName), L"Zaległość (1)");
          })
      .Radio(ids::kOverwrite)
      .Press(ID_WIZNEXT)
      .WaitFor(L"Finish enabled", [](ui::CDialog& d) { return ui::user::CanPress(d, ID_WIZFINISH); })
      .Press(ID_WIZFINISH);
  // Dues have a slot of their own that takes no recipient kind, so for_recipients can't be used
  // and the array is freed here by hand.
  SAFEARRAY* a = ids_of({80});
  EXPECT_EQ(manager->GenerateMessagesForDues(a), S_OK) << com::to_utf8(com::take_error_description());
  SafeArrayDestroy(a);
  // The overwritten template keeps its Polish letters. The messages below hold the flattened text,
  // so flattening belongs to the message and must not leak back into the template.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Templates WHERE smstt_Id = 5 AND smstt_Content = N'Prosimy o zapłatę do "
                  L"piątku'"),
            1);
  // Status 1, drafts, because the outbox was not chosen on the summary page. Object type 5 with id
  // 80 ties both messages to the due, and template 5 is still their source after the overwrite.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 1 AND smsm_ObjectType = 5 AND "
                  L"smsm_ObjectId = 80 AND smsm_TemplateId = 5 AND smsm_Content = N'Prosimy o zaplate do piatku'"),
            2);
  // The box for opening the list was left unticked, so Finish must open nothing by either of the
  // two ways.
  EXPECT_TRUE(instance->window().operations_run().empty());
  EXPECT_TRUE(instance->window().module_windows_opened().empty());
}

// Going back to no template keeps the text that the template brought but cuts the link to it. The
// summary then treats the text as new, with an empty name and no overwriting.
TEST_F(SmsWizardTest, ATemplateThenNoneMakesTheMessagesFromANewUnsavedOne) {
  exec(L"INSERT INTO sms_Templates (smstt_Id, smstt_Name, smstt_Type, smstt_Content, smstt_Flash, smstt_Diacritics) "
       L"VALUES (5, N'Ogólny', 0, N'Treść szablonu', 0, 0)");
  ui::testing::ScriptedUser user;
  user.Press(ID_WIZNEXT)
      .Choose(ids::kTemplate, L"Ogólny")
      .Choose(ids::kTemplate, L"(brak)")
      .Do(L"the text stays", [](ui::CDialog& d) { EXPECT_EQ(text(d, ids::kText), L"Treść szablonu"); })
      .Press(ID_WIZNEXT)
      .Do(L"only a new template is offered",
          [](ui::CDialog& d) {
            EXPECT_EQ(text(d, ids::kGroupLabel), L"Zapis wiadomości zbiorczej jako szablon:");
            EXPECT_FALSE(ctl(d, ids::kOverwrite)->IsWindowVisible());
            EXPECT_EQ(text(d, ids::kNewName), L"");
          })
      .Press(ID_WIZNEXT)
      .WaitFor(L"Finish enabled", [](ui::CDialog& d) { return ui::user::CanPress(d, ID_WIZFINISH); })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(for_recipients({100}), S_OK);
  // No saving was chosen, so the messages carry a null template id, and the count below shows that
  // the stored template is still the single one.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_TemplateId IS NULL AND "
                  L"smsm_Content = N'Tresc szablonu'"),
            2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Templates"), 1);
}

// First the slot's argument checks, which need no script because they answer before a wizard
// opens: an empty list is S_FALSE, while a wrong element type, a null array or an unknown
// recipient kind is E_INVALIDARG.
TEST_F(SmsWizardTest, SlotArgumentsAndTheListRightWithoutTheModule) {
  // Empty and wrongly typed arrays, a null one, a recipient kind of 5.
  SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 0, 0);
  EXPECT_EQ(manager->GenerateMessagesForDocuments(empty), S_FALSE);
  SafeArrayDestroy(empty);
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
  EXPECT_EQ(manager->GenerateMessagesForDues(texts), E_INVALIDARG);
  SafeArrayDestroy(texts);
  EXPECT_EQ(manager->GenerateMessagesForDues(nullptr), E_INVALIDARG);
  // The same array serves the refused call and the real run further down, and is destroyed after
  // both: the slot reads the array but does not take it over.
  SAFEARRAY* a = ids_of({100});
  EXPECT_EQ(manager->GenerateMessagesForRecipients(a, 5), E_INVALIDARG);
  com::take_error_description();

  // The outbox module is not in the composition: the box is unticked with the message.
  instance->offer_rights_bypass(true);
  ui::testing::ScriptedUser user;
  user.Press(ID_WIZNEXT)
      .Type(ids::kText, L"Tekst")
      .Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)
      .WaitFor(L"Finish enabled", [](ui::CDialog& d) { return ui::user::CanPress(d, ID_WIZFINISH); })
      .Do(L"tick the box",
          [](ui::CDialog& d) {
            auto& page = sheet_of(d).GeneratePage();
            // CheckDlgButton sets the state without the notification that a click sends, so the
            // check of the right is called explicitly after it.
            page.CheckDlgButton(ids::kOpenList, BST_CHECKED);
            page.CheckListRight();
          })
      .Answer(IDOK, L"Bieżąca kompozycja nie zawiera odpowiedniego komponentu")
      .Do(L"unticked", [](ui::CDialog& d) { EXPECT_EQ(sheet_of(d).GeneratePage().IsDlgButtonChecked(ids::kOpenList), 0u); })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(manager->GenerateMessagesForRecipients(a, 1), S_OK);
  SafeArrayDestroy(a);
  // Losing the tick does not undo the work: nothing is opened, but the two drafts exist.
  EXPECT_TRUE(instance->window().operations_run().empty());
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 1"), 2);
}

// The same short wizard run is done twice with different hosts. First a profile row refuses the
// module and the box loses its tick; then the host lacks the module interface and its own window
// opens the list.
TEST_F(SmsWizardTest, TheListAfterFinishByModuleProfileOrByTheHostsWindow) {
  // Plays the wizard for Anna's address up to Finish. A null told means that the tick is expected
  // to hold; otherwise told is the message to be answered, after which the box must be clear.
  auto run = [&](std::function<void(ui::CDialog&)> tick, const wchar_t* told) {
    ui::testing::ScriptedUser user;
    user.Press(ID_WIZNEXT)
        .Type(ids::kText, L"Tekst")
        .Press(ID_WIZNEXT)
        .Press(ID_WIZNEXT)
        .WaitFor(L"Finish enabled", [](ui::CDialog& d) { return ui::user::CanPress(d, ID_WIZFINISH); })
        .Do(L"tick the box", std::move(tick));
    // An Answer step without a message box would leave the script waiting for one, so it is queued
    // only for the refused case.
    if (told) user.Answer(IDOK, told);
    user.Do(L"the box", [told](ui::CDialog& d) {
          EXPECT_EQ(sheet_of(d).GeneratePage().IsDlgButtonChecked(ids::kOpenList),
                    static_cast<UINT>(told ? BST_UNCHECKED : BST_CHECKED));
        })
        .Press(ID_WIZFINISH);
    return for_recipients({100});
  };
  auto tick = [](ui::CDialog& d) {
    auto& page = sheet_of(d).GeneratePage();
    page.CheckDlgButton(ids::kOpenList, BST_CHECKED);
    page.CheckListRight();
  };
  // A profile row keeps the user from the drafts module.
  instance->offer_rights_bypass(true);
  // Module 4 is refused through the ui_ModulProfil row for user 1. Both settings stay in force for
  // the second run, which shows that they play no part once the interface is gone.
  instance->set_module_of(CLSID_CoSMSDraftsSvc, 4);
  exec(L"INSERT INTO ui_ModulProfil (uip_IdModulu, uip_IdUzytkownika) VALUES (4, 1)");
  EXPECT_EQ(run(tick, L"Brak uprawnień do uruchomienia wybranego modułu"), S_OK);
  EXPECT_TRUE(instance->window().operations_run().empty());
  // A host without the module interface: the drafts right, then the host's window opens the list.
  instance->offer_rights_bypass(false);
  EXPECT_EQ(run(tick, nullptr), S_OK);
  // The list is kept by the window for the whole test, so a single entry also proves that the
  // refused first run added none.
  const auto& opened = instance->window().module_windows_opened();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].serviceClass, CLSID_CoSMSDraftsSvc);
  EXPECT_TRUE(opened[0].argument.is_null());
}

// Two refusals of different reach. A missing outbox right costs just the choice of the outbox and
// the wizard goes on with drafts; a missing right to the function stops the slot before its first
// page.
TEST_F(SmsWizardTest, RefusedRightsStopTheSlotOrKeepTheDrafts) {
  // No outbox right: the radio falls back and the messages are drafts.
  exec(L"INSERT INTO host_Uprawnienie VALUES (0, 9814, 0, N'Brak prawa do wysyłki.')");
  ui::testing::ScriptedUser user;
  user.Press(ID_WIZNEXT)
      .Type(ids::kText, L"Tekst")
      .Press(ID_WIZNEXT)
      .Radio(ids::kToOutbox)
      .Answer(IDOK, L"Brak prawa do wysyłki.")
      .Do(L"back to the drafts",
          [](ui::CDialog& d) {
            auto* page = sheet_of(d).GetActivePage();
            EXPECT_EQ(page->IsDlgButtonChecked(ids::kToDrafts), static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(page->IsDlgButtonChecked(ids::kToOutbox), static_cast<UINT>(BST_UNCHECKED));
          })
      .Press(ID_WIZNEXT)
      .WaitFor(L"Finish enabled", [](ui::CDialog& d) { return ui::user::CanPress(d, ID_WIZFINISH); })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(for_recipients({100}), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 1"), 2);
  // No right to the SMS function: refused before any window.
  exec(L"INSERT INTO host_Uprawnienie VALUES (0, 235, 0, N'Brak prawa do SMS.')");
  // The script holds nothing but the answer to the message, since no wizard is expected.
  ui::testing::ScriptedUser refused;
  refused.Answer(IDOK, L"Brak prawa do SMS.");
  // A failing HRESULT has its top bit set and is therefore negative, so this accepts whichever
  // error code the slot picks. S_FALSE, the answer to Cancel, would not pass.
  EXPECT_LT(for_recipients({100}), 0);
  com::take_error_description();
}

// Checks the content page by positions: where the tree and the text stand, where a tag goes in and
// where Ctrl+Q puts the caret. Cancel then ends the wizard, but the category added on the way
// stays stored.
TEST_F(SmsWizardTest, TheContentPageLaysOutItsTreeTakesCtrlQAndAddsACategory) {
  ui::testing::ScriptedUser user;
  user.Press(ID_WIZNEXT)
      .Do(L"the tree beside the text",
          [](ui::CDialog& d) {
            auto& page = dynamic_cast<CSMSPreviewPage&>(*sheet_of(d).GetActivePage());
            RECT tree{}, text{}, client{};
            page.GetDlgItem(ids::kTagTree)->GetWindowRect(&tree);
            page.GetDlgItem(ids::kText)->GetWindowRect(&text);
            page.GetClientRect(&client);
            EXPECT_TRUE(page.GetDlgItem(ids::kTagTree)->IsShown());
            EXPECT_EQ(tree.left, 96);
            EXPECT_EQ(tree.Width(), 142);
            EXPECT_EQ(tree.top, text.top);
            EXPECT_EQ(tree.Height(), text.Height());
            EXPECT_EQ(text.left, 96 + 142);
            // The text starts at 96 + 142 = 238 and ends at 238 + width - 249, which is 11 pixels
            // short of the page's right edge. Without the tree it is 96 + width - 107, the same
            // right edge, so hiding the tree moves just the left side.
            EXPECT_EQ(text.Width(), client.Width() - 142 - 107);
          })
      .Press(ids::kAutotexts)
      .Do(L"without the tree the text takes its place",
          [](ui::CDialog& d) {
            auto& page = *sheet_of(d).GetActivePage();
            RECT text{}, client{};
            page.GetDlgItem(ids::kText)->GetWindowRect(&text);
            page.GetClientRect(&client);
            EXPECT_FALSE(page.GetDlgItem(ids::kTagTree)->IsShown());
            EXPECT_EQ(text.left, 96);
            EXPECT_EQ(text.Width(), client.Width() - 107);
            // The button that hides the tree hands the focus to the text, so typing can go on at
            // once.
            EXPECT_TRUE(ui::CWnd::GetFocus() == page.GetDlgItem(ids::kText));
          })
      .Press(ids::kAutotexts)
      .Type(ids::kText, L"Dzień dobry!")
      .Do(L"the caret before the mark",
          [](ui::CDialog& d) { dynamic_cast<ui::CEdit*>(ctl(d, ids::kText))->SetSel(11, 11); })
      .Choose(ids::kTagTree, L"Imie")
      .Do(L"the tag at the caret, the caret after it",
          [](ui::CDialog& d) {
            auto* text = dynamic_cast<ui::CEdit*>(ctl(d, ids::kText));
            // The wizard inserts the tag itself and not a value, because one text serves many
            // recipients; it is filled in when the messages are made.
            EXPECT_EQ(text->GetWindowText(), L"Dzień dobry[Adresat::Imie]!");
            int start = 0, end = 0;
            text->GetSel(start, end);
            // The caret stood at 11, before the exclamation mark, and the tag is 15 characters
            // long, so it ends up at 26. The whole text is 27 long, which is where Ctrl+Q goes
            // next.
            EXPECT_EQ(start, 26);
          })
      .Key(ids::kRemarks, 'Q', MOD_CONTROL)
      .Do(L"Ctrl+Q: the text's end",
          [](ui::CDialog& d) {
            auto* text = dynamic_cast<ui::CEdit*>(ctl(d, ids::kText));
            EXPECT_TRUE(ui::CWnd::GetFocus() == text);
            int start = 0, end = 0;
            text->GetSel(start, end);
            EXPECT_EQ(start, 27);
            EXPECT_EQ(end, 27);
          })
      .Press(ids::kAddCategory)
      .Type(host::dictionaries::kNameCtrl, L"Windykacja")
      .Press(IDOK)
      .Do(L"the new category chosen", [](ui::CDialog& d) { EXPECT_EQ(text(d, ids::kCategory), L"Windykacja"); })
      .Cancel();
  EXPECT_EQ(for_recipients({100}), S_FALSE);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM sl_KategorieSMS WHERE slks_CategoryName = N'Windykacja' AND slks_Active = 1"),
            1);
}

// The shown columns' captions of a grid container.
std::vector<std::wstring> shown_captions(const CBaseCnt& cnt) {
  std::vector<std::wstring> out;
  // ShownColumns gives indexes into Columns(), so hidden columns drop out and the captions come in
  // the order of those indexes.
  for (int i : cnt.ShownColumns()) out.push_back(cnt.Columns()[static_cast<size_t>(i)].caption);
  return out;
}

// Checks both grids by their titles, configuration names and captions, then the menus. The user of
// this test also records the menus it was shown, with a flag for each item.
TEST_F(SmsWizardTest, TheRecipientsAndTheirPhonesAreChoiceGridsWithTheirColumnsAndMenu) {
  ui::testing::MenuWatchingUser user;
  user.Do(L"the recipients' grid",
          [](ui::CDialog& d) {
            CChoiceCnt& cnt = sheet_of(d).RecipientsPage().Container();
            EXPECT_EQ(cnt.GetTitle(), L"Odbiorcy SMS");
            EXPECT_EQ(cnt.GetConfigName(), L"SMS.Collectively.Recipients");
            EXPECT_EQ(shown_captions(cnt), (std::vector<std::wstring>{L"Odbiorca", L"Typ odbiorcy", L"Numery telefonów"}));
            EXPECT_EQ(cell(recipients(d), 1, L"RecipientName"), L"Jan Nowak");
            EXPECT_EQ(cell(recipients(d), 1, L"RecipientType"), L"1");
          })
      .RightClick(ids::kRecipients, 0)
      .ChooseMenuItem(ids::kChangePhones)
      .Do(L"Anna's phones in their grid, her numbers ticked",
          [](ui::CDialog& d) {
            CChoiceCnt& cnt = dynamic_cast<CSMSPhoneNumbersDlg&>(d).Container();
            EXPECT_EQ(cnt.GetTitle(), L"Telefony i faksy");
            EXPECT_EQ(cnt.GetConfigName(), L"SMS.Collectively.PhoneNumbers");
            EXPECT_EQ(shown_captions(cnt),
                      (std::vector<std::wstring>{L"rodzaj", L"Rodzaj", L"Nazwa", L"Numer", L"Podstawowy", L"SMS"}));
            CChoiceGrid& grid = phones(d);
            ASSERT_EQ(grid.GetDataRowCount(), 2);
            // The ticks are collected as numbers rather than rows, so the check says which phones
            // are chosen and not just how many.
            std::vector<std::wstring> ticked;
            for (int row : grid.GetCheckedRows()) ticked.push_back(cell(grid, row, L"tel_Numer"));
            EXPECT_EQ(ticked, (std::vector<std::wstring>{L"600100201", L"600100202"}));
          })
      .Press(IDCANCEL)
      // "Odwróć zaznaczenie" twice gives back the ticks and the flags.
      .Do(L"Ewa unticked", [](ui::CDialog& d) { recipients(d).SetCheck(2, false); })
      .Press(ids::kSelection)
      .ChooseMenuItem(ids::kInvert)
      .Do(L"inverted",
          [](ui::CDialog& d) {
            // Rows 0 and 1 were ticked and 2 was not, so inverting leaves just row 2. The Selected
            // flags have to follow, because they and not the ticks are what the wizard's data
            // holds.
            EXPECT_EQ(recipients(d).GetCheckedRows(), std::vector<int>{2});
            const auto& r = sheet_of(d).Data().source->Recipients();
            EXPECT_FALSE(r[0].Selected);
            EXPECT_TRUE(r[2].Selected);
          })
      .Press(ids::kSelection)
      .ChooseMenuItem(ids::kInvert)
      .Do(L"as before",
          [](ui::CDialog& d) {
            EXPECT_EQ(recipients(d).GetCheckedRows(), (std::vector<int>{0, 1}));
            EXPECT_FALSE(sheet_of(d).Data().source->Recipients()[2].Selected);
          })
      .Cancel();
  EXPECT_EQ(for_recipients({100, 101, 102}), S_FALSE);
  // The right click comes before the two selection menus, so its menu is entry 0. It holds a
  // single item, for changing the phones.
  ASSERT_FALSE(user.shown.empty());
  EXPECT_EQ(user.shown[0], (std::map<UINT, bool>{{ids::kChangePhones, true}}));
}

// Follows an added phone through both ends of the phone dialog. OK keeps it and puts it on the
// recipient; Cancel tries to delete it again, and gives up with a message when the deletion keeps
// failing.
TEST_F(SmsWizardTest, ThePhoneDialogChoosesAddsAndOnCancelDeletesWhatItAdded) {
  ui::testing::ScriptedUser user;
  user.Do(L"Anna's phones", [](ui::CDialog& d) { change_phones(d, 0); })
      .Press(ids::kPhoneAdd)
      .Type(host::tags::kPhoneNumberEdit, L"600777888")
      .Press(IDOK)
      .Do(L"the new number ticked, the first unticked",
          [](ui::CDialog& d) {
            CChoiceGrid& grid = phones(d);
            ASSERT_EQ(grid.GetDataRowCount(), 3);
            EXPECT_EQ(cell(grid, 2, L"tel_Numer"), L"600777888");
            // The added number arrives ticked in row 2, behind the two that were there, and leaves
            // the tick of row 0 alone until the step below removes it.
            EXPECT_TRUE(grid.GetCheck(2));
            EXPECT_TRUE(grid.GetCheck(0));
            grid.SetCheck(0, false);
          })
      .Press(IDOK)
      .Do(L"the recipient's phones and line",
          [](ui::CDialog& d) {
            auto& r = sheet_of(d).Data().source->Recipients()[0];
            // OK rebuilds the recipient's phones from the ticked rows: 600100201 was unticked and
            // 600777888 added, so two remain, in grid order. The text in the recipients grid is
            // rebuilt with them.
            ASSERT_EQ(r.Phones.size(), 2u);
            EXPECT_EQ(r.Phones[0].PhoneNumber.to_wstring(), L"600100202");
            EXPECT_EQ(r.Phones[1].PhoneNumber.to_wstring(), L"600777888");
            EXPECT_GT(r.Phones[1].PhoneId.to_long(), 0);
            EXPECT_EQ(cell(recipients(d), 0, L"PhoneNumbers"), L"600100202, 600777888");
            EXPECT_TRUE(recipients(d).GetCheck(0));
          })
      // Untick everything of Ewa: no phones, an empty line end.
      .Do(L"Ewa's phones", [](ui::CDialog& d) { change_phones(d, 2); })
      .Do(L"untick", [](ui::CDialog& d) { phones(d).CheckAll(false); })
      .Press(IDOK)
      .Do(L"Ewa without phones",
          [](ui::CDialog& d) {
            // A recipient may be left without phones; the list is then empty and so is the grid's
            // text.
            EXPECT_TRUE(sheet_of(d).Data().source->Recipients()[2].Phones.empty());
            EXPECT_EQ(cell(recipients(d), 2, L"PhoneNumbers"), L"");
          })
      // A number added and the dialog cancelled: deleted again; a deletion
      // that keeps failing is tried a bounded number of times and named.
      .Do(L"Anna again", [](ui::CDialog& d) {
        // The calls recorded so far are dropped so that the count below holds just the deletions
        // of this Cancel.
        host::payroll::clear_calls();
        host::payroll::fail_call(host::tags::CLSID_HostPhoneEditor, iid_of<IHostPhoneEditor>(), 5, E_FAIL, -1);
        change_phones(d, 0);
      })
      .Press(ids::kPhoneAdd)
      .Type(host::tags::kPhoneNumberEdit, L"600555444")
      .Press(IDOK)
      .Cancel()
      .Answer(IDOK, L"Nie udało się usunąć dodanych numerów telefonów")
      .Do(L"bounded passes",
          [](ui::CDialog&) {
            // One number was added, so a pass makes one deletion call and the number of calls
            // equals the number of passes. Without that bound Cancel would never end while the
            // deletion fails.
            EXPECT_EQ(host::payroll::calls(host::tags::CLSID_HostPhoneEditor, iid_of<IHostPhoneEditor>(), 5).size(),
                      static_cast<size_t>(CSMSPhoneNumbersDlg::kCancelPasses));
          })
      .Cancel();
  EXPECT_EQ(for_recipients({100, 101, 102}), S_FALSE);
  // The wizard itself was cancelled, but a phone confirmed with OK in its own dialog is already
  // stored and stays.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM tel__Ewid WHERE tel_Numer = N'600777888'"), 1);
}

// Covers the two answers to a deletion inside the dialog. A refused one is told to the user; an
// accepted one must also take the number off the list of those that Cancel would delete.
TEST_F(SmsWizardTest, APhoneAddedAndDeletedIsNotDeletedAgainARefusedDeletionIsTold) {
  ui::testing::ScriptedUser user;
  user.Do(L"Anna's phones",
          [](ui::CDialog& d) {
            host::payroll::clear_calls();
            change_phones(d, 0);
          })
      // The phone editor refuses the first deletion (its answer is not 0).
      .Do(L"the first row", [](ui::CDialog& d) { phones(d).SetCurrentRow(0); })
      .Press(ids::kPhoneDelete)
      .Answer(IDOK, L"Nie można usunąć numeru telefonu.")
      .Press(ids::kPhoneAdd)
      .Type(host::tags::kPhoneNumberEdit, L"600333222")
      .Press(IDOK)
      .Do(L"the new row; its deletion accepted",
          [](ui::CDialog& d) {
            phones(d).SetCurrentRow(2);
            // Despite its name this arms an acceptance: the next deletion answers S_OK, once.
            // Without it the editor's own answer is not 0, which the dialog takes as a refusal, as
            // in the first step.
            host::payroll::fail_call(host::tags::CLSID_HostPhoneEditor, iid_of<IHostPhoneEditor>(), 5, S_OK, 1);
          })
      .Press(ids::kPhoneDelete)
      .Cancel()
      .Cancel();
  EXPECT_EQ(for_recipients({100}), S_FALSE);
  const auto deletions = host::payroll::calls(host::tags::CLSID_HostPhoneEditor, iid_of<IHostPhoneEditor>(), 5);
  // Two calls in all: the refused deletion and the accepted one. A third would mean that Cancel
  // had tried the added number again.
  ASSERT_EQ(deletions.size(), 2u);
  // The last argument is the phone's id, 1001, which is the number in row 0.
  EXPECT_EQ(deletions[0].arguments, L"1, 3, 1001");
  // The added number's deletion; Cancel deleted nothing again.
  EXPECT_NE(deletions[1].arguments.find(L", -"), std::wstring::npos);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM tel__Ewid WHERE tel_Numer = N'600555444'"), 0);
}

}  // namespace
}  // namespace nimbex
