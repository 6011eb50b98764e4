// The SMS parameters window opened as the host opens CoSMSParams, driven by
// a scripted user, over the scripted customer-account connector and the SMS
// service's stand-in.
#include "nimbex/sms/params/paramsdlg.h"

#include <gtest/gtest.h>

#include "nimbex/account/connector_testing.h"
#include "host/help_testing.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/smsparams.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "platform/ui/testing.h"

namespace nimbex::testing {
namespace {

namespace ids = sms_params_ids;
using com::ComPtr;
using com::Variant;
using ::ui::testing::ScriptedUser;

// Drives the real window over a test database, a scripted connector and a scripted SMS service. A
// test first puts the parameter row, the script and the service's account in place, then queues
// steps on a ScriptedUser, and only open() runs them, against the window while it is up. So checks
// inside Do see the live controls, and checks after open() see what OK or Cancel left in the
// database. The steps must end the window, or open() has nothing to return.
class SmsParamsWindowTest : public SmsGatewayTest {
 protected:
  // Changes which class serves CoSMSParams, an entry that outlives the test; TearDown puts the
  // plain CCoSMSParams back.
  void BeforeInstance() override { UseSmsParamsWindow(); }
  void SetUp() override {
    SmsGatewayTest::SetUp();
    // Makes a connector from script at each request, so a test can change script after SetUp and
    // before it opens the window.
    connector_ = com::register_class(CLSID_CoClientAccountConnector, L"", L"", [this](REFIID riid, void** ppv) {
      return com::make<Connector>(script)->QueryInterface(riid, ppv);
    });
    // Signed in is the starting state. A refresh also needs script.company, which the refreshing
    // tests set themselves.
    script.connected = true;
    // Reads clock at each call, so the time of a refresh is fixed: 2026-03-05 10:15:00 in the
    // checks below.
    SetSmsClock([this] { return clock; });
    // Id 1 is what sms_CategoryId receives when a test chooses "Przypomnienia" by its name.
    exec(L"INSERT INTO sl_KategorieSMS VALUES (1, N'Przypomnienia', 1)");
    exec(L"INSERT INTO sl_KategorieSMS VALUES (2, N'Stara', 0)");
  }
  void TearDown() override {
    // The clock and the connector's factory both hold this fixture's this pointer, so they are
    // taken out before the fixture goes; the base is torn down last, the reverse of SetUp.
    SetSmsClock({});
    com::revoke_class(connector_);
    ServeClass(CLSID_CoSMSParams, &CPtxComObject<CCoSMSParams>::CreateInstance);
    SmsGatewayTest::TearDown();
  }
  // Opens the window as the host does; S_OK after OK, S_FALSE after Cancel.
  HRESULT open() {
    // A new object at each call, loaded by key 1, so a window opened a second time shows what the
    // database holds and nothing left over from the window before.
    ComPtr<IUnknown> unk;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSMSParams, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
    EXPECT_EQ(unk.query<IPtxItem>()->Load(instance->unknown(), Variant(int32_t{1})), S_OK);
    return unk.query<IPtxItemView>()->OpenView(nullptr, instance->unknown());
  }
  // Casts to a reference, so a step that runs on some other dialog throws std::bad_cast instead of
  // going on with a null pointer.
  static CSMSParamsDlg& dlg(::ui::CDialog& d) { return dynamic_cast<CSMSParamsDlg&>(d); }
  // Takes the page and not the window because ids repeat between the pages: 13050 is
  // kDiacriticsAllowed on one and kIntervalOn on the other, and 13440 is shared as well.
  static bool enabled(::ui::CWnd& page, UINT id) { return page.GetDlgItem(id)->IsWindowEnabled(); }
  // The balloons the window showed at a control, as "title: text".
  static std::vector<std::wstring> balloons(::ui::CDialog& d, UINT id) {
    std::vector<std::wstring> out;
    // The log keeps each showing in order, so the size of the result counts how often a balloon
    // came up, and back() is the latest one.
    for (const ::ui::ShownEntry& e : d.ShownLog())
      if (e.what == ::ui::ShownEntry::What::Balloon && e.controlId == id) out.push_back(e.caption + L": " + e.text);
    return out;
  }
  static std::vector<std::wstring> boxes(::ui::CDialog& d) {
    std::vector<std::wstring> out;
    for (const ::ui::ShownEntry& e : d.ShownLog())
      if (e.what == ::ui::ShownEntry::What::MessageBox) out.push_back(e.text);
    return out;
  }
  // Every column of the row, for comparing before and after.
  std::wstring row() {
    auto rs = conn()->Execute(L"SELECT * FROM sms_Params");
    std::wstring out;
    for (LONG i = 0; i < rs->Fields()->Count(); ++i) {
      Variant v = rs->Fields()->Item(i)->Value();
      // NULL is written as a mark of its own, so it differs from an empty string: NULL then ''
      // gives "<null>||". The bar after each value keeps neighbouring columns from running
      // together.
      out += (v.is_empty_or_null() ? L"<null>" : v.to_wstring()) + L"|";
    }
    return out;
  }
  // An active account in the database: 100 messages until 2099, the
  // standard tariff, sending every 10 minutes.
  void active_row() {
    // Leaves the sender and diacritics columns alone; tests that depend on them set them in a
    // further UPDATE.
    exec(L"UPDATE sms_Params SET sms_Active = 1, sms_CurrentBalance = 100, sms_ExpirationDate = '2099-12-31 "
         L"00:00:00', sms_SendIntervalSec = 600");
  }
  void service_account(sms::GatewayAccount a) {
    // Set on the by-value copy, so a test fills in only the account fields it is about.
    a.token = L"oauth-1";
    gateway->SetAccount(a);
  }
  size_t account_calls() {
    size_t n = 0;
    // The comparison adds 0 or 1. A count of 0 proves that the window never asked the service for
    // the account.
    for (const auto& c : gateway->Calls()) n += c.method == "AccountInfo";
    return n;
  }
  std::pair<VARIANT_BOOL, VARIANT_BOOL> last_timers() {
    const auto& s = instance->window().sms_timer_switches();
    // With no switch recorded the result is {1, 1}. VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so
    // 1 equals neither, and a test expecting either value fails if the timers were never switched.
    return s.empty() ? std::pair<VARIANT_BOOL, VARIANT_BOOL>{1, 1} : s.back();
  }

  Script script;

 private:
  // The registration cookie, needed to revoke the connector in TearDown.
  DWORD connector_ = 0;
};

TEST_F(SmsParamsWindowTest, AnInactiveServiceShowsTheHintOfTheConnectionAtOnce) {
  struct Case {
    bool connected, company, active;
    const wchar_t* hint;  // null: none
  };
  // While the service is inactive, the missing sign-in, the missing company and the inactive
  // service itself each have their own hint. The last two rows lack the sign-in or the company
  // too, but an active service keeps the window quiet on opening.
  const Case cases[] = {{false, true, false, kHintNotConnected},
                        {true, true, false, kHintInactive},
                        {true, false, false, kHintNoCompany},
                        {false, false, true, nullptr},
                        {true, false, true, nullptr}};
  for (const Case& c : cases) {
    script.connected = c.connected;
    script.company = c.company;
    exec(std::wstring(L"UPDATE sms_Params SET sms_Active = ") + (c.active ? L"1" : L"0"));
    ScriptedUser user;
    // Capturing c by reference is sound because open() runs the step within the same pass of the
    // loop.
    user.Do(L"opened", [&](::ui::CDialog& d) {
      EXPECT_EQ(d.GetTemplateId(), ids::kDialog);
      EXPECT_EQ(dlg(d).HelpTopic(), L"Parametry_wiadomosci_SMS");
      auto* tabs = d.GetDlgItemAs<::ui::CTabCtrl>(AFX_IDC_TAB_CONTROL);
      // A failed ASSERT returns from this lambda only; the queued Cancel still follows and closes
      // the window.
      ASSERT_EQ(tabs->GetItemCount(), 2);
      EXPECT_EQ(tabs->GetItemText(0), L"Stan usługi");
      EXPECT_EQ(tabs->GetItemText(1), L"Podstawowe");
      auto shown = balloons(d, ids::kStatus);
      if (c.hint) EXPECT_EQ(shown, std::vector<std::wstring>{std::wstring(L"Informacja: ") + c.hint});
      else EXPECT_TRUE(shown.empty());
      EXPECT_EQ(dlg(d).ServicePage().GetDlgItemText(ids::kStatus), c.active ? L"aktywna" : L"nieaktywna");
      EXPECT_EQ(enabled(dlg(d).ServicePage(), ids::kTariffLabel), c.active);
    });
    user.Cancel();
    EXPECT_EQ(open(), S_FALSE);
  }
  // Not signed in, a refresh asks nothing of the service and says why, the
  // service being active.
  ScriptedUser user;
  // The loop's last case is still in force: connected, no company, service active. Opening
  // therefore shows no balloon, and the single one expected here comes from the refresh.
  user.Press(ids::kRefresh).Do(L"the hint", [&](::ui::CDialog& d) {
    EXPECT_EQ(balloons(d, ids::kStatus), std::vector<std::wstring>{std::wstring(L"Informacja: ") + kHintNoCompany});
  });
  user.Cancel();
  EXPECT_EQ(open(), S_FALSE);
  // Covers all six windows opened in this test.
  EXPECT_EQ(account_calls(), 0u);
}

TEST_F(SmsParamsWindowTest, TheIntervalIsShownInMinutesStoredInSecondsAndRefusedPastWhatSecondsHold) {
  active_row();
  // Replaces the 600 seconds of active_row. Zero stands for no interval: an unticked box and an
  // empty field, and it is stored back as 0.
  exec(L"UPDATE sms_Params SET sms_SendIntervalSec = 0");
  ScriptedUser user;
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"no interval", [](::ui::CDialog& d) {
    auto& p = dlg(d).BasicPage();
    EXPECT_EQ(p.IsDlgButtonChecked(ids::kIntervalOn), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(p.GetDlgItemText(ids::kInterval), L"");
    int lower = 0, upper = 0;
    p.GetDlgItemAs<::ui::CSpinButtonCtrl>(ids::kIntervalSpin)->GetRange(lower, upper);
    EXPECT_EQ(upper, kMaxIntervalMinutes);
  });
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(scalar(L"SELECT sms_SendIntervalSec FROM sms_Params"), 0);
  // The account is active, unexpired and has a balance, so the missing interval alone turns the
  // first timer off. The second flag is not checked here.
  EXPECT_EQ(last_timers().first, VARIANT_FALSE);

  // Ticking an empty field puts 1 there; the spin steps it; 90 minutes are 5400 seconds.
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Tick(ids::kIntervalOn).Do(L"one minute", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).BasicPage().GetDlgItemText(ids::kInterval), L"1");
  });
  // From 1, two steps up give 3, and five down would give -2, but the spin stops at 1. The next
  // two steps up reach 3, which shows that the value really rested at 1 and was not merely
  // displayed so.
  user.SpinUp(ids::kIntervalSpin, 2).SpinDown(ids::kIntervalSpin, 5).Do(L"stepped, held at one", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).BasicPage().GetDlgItemText(ids::kInterval), L"1");
  });
  user.SpinUp(ids::kIntervalSpin, 2).Do(L"three minutes", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).BasicPage().GetDlgItemText(ids::kInterval), L"3");
  });
  user.Type(ids::kInterval, L"90").Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(scalar(L"SELECT sms_SendIntervalSec FROM sms_Params"), 5400);
  // Saved: the timers switched on (active, not expired, a balance, an interval).
  EXPECT_EQ(last_timers(), (std::pair<VARIANT_BOOL, VARIANT_BOOL>{VARIANT_TRUE, VARIANT_TRUE}));
  // The same user can be given new steps once open() has run the earlier ones. The 5400 seconds
  // stored come back as 90 minutes.
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"shown again", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).BasicPage().GetDlgItemText(ids::kInterval), L"90");
  });
  user.Press(IDCANCEL);
  EXPECT_EQ(open(), S_FALSE);

  // Past the bound, below 1 or no number: refused at the field, nothing stored.
  const std::wstring before = row();
  // 35791395 is the first value too large: times 60 it is 2147483700, past the 32-bit limit of
  // 2147483647. The others cover the largest LONG itself, zero, a negative number, text that is no
  // number, and an empty field.
  for (const wchar_t* typed : {L"35791395", L"2147483647", L"0", L"-5", L"abc", L""}) {
    ScriptedUser refused;
    refused.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Type(ids::kInterval, typed).Press(IDOK).Do(L"refused", [&](::ui::CDialog& d) {
      EXPECT_FALSE(d.IsEnded()) << com::to_utf8(typed);
      const auto shown = balloons(d, ids::kInterval);
      // Stops the step before back() is called on an empty vector.
      ASSERT_FALSE(shown.empty());
      EXPECT_NE(shown.back().find(kIntervalRangeText), std::wstring::npos) << com::to_utf8(shown.back());
    });
    // The refused OK leaves the window open, so Cancel has to end it.
    refused.Cancel();
    EXPECT_EQ(open(), S_FALSE);
    EXPECT_EQ(row(), before) << com::to_utf8(typed);
  }
  ScriptedUser largest;
  // The step up at the top of the range changes nothing: 35791394 stays, and times 60 it is
  // 2147483640, seven below the 32-bit limit.
  largest.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Type(ids::kInterval, L"35791394").SpinUp(ids::kIntervalSpin).Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(scalar(L"SELECT sms_SendIntervalSec FROM sms_Params"), 2147483640);
}

TEST_F(SmsParamsWindowTest, OkWithoutARefreshWritesOnlyTheDefaults) {
  // Expired at 14:00, a sender name in acceptance (2): shown as "wygasła"
  // and "Przesłana do akceptacji", stored as they were.
  active_row();
  // Chosen so that reading the shown texts back would do visible damage: the date is shown without
  // its 14:00, and status 2 would return as 1.
  exec(L"UPDATE sms_Params SET sms_ExpirationDate = '2026-03-01 14:00:00', sms_DiacriticsAllowed = 1, "
       L"sms_CustomSenderAllowed = 1, sms_ActivationStatus = 2, sms_ActiveCustomSenderName = N'INFO', "
       L"sms_MostRecentCustomSenderName = N'FIRMA'");
  const std::wstring before = row();
  ScriptedUser user;
  user.Do(L"expired", [](::ui::CDialog& d) {
    auto& p = dlg(d).ServicePage();
    EXPECT_EQ(p.GetDlgItemText(ids::kStatus), L"wygasła");
    EXPECT_EQ(p.GetDlgItemText(ids::kExpiry), L"01-03-2026");
    EXPECT_EQ(p.GetDlgItemText(ids::kLastRefresh), L"brak");
    EXPECT_EQ(p.IsDlgButtonChecked(ids::kDiacriticsAllowed), static_cast<UINT>(BST_CHECKED));
  });
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"sender", [](::ui::CDialog& d) {
    auto& p = dlg(d).BasicPage();
    EXPECT_EQ(p.GetDlgItemText(ids::kSenderStatus), L"Przesłana do akceptacji");
    EXPECT_EQ(p.GetDlgItemText(ids::kNewSender), L"FIRMA");
    EXPECT_TRUE(enabled(p, ids::kDiacritics));
    EXPECT_TRUE(enabled(p, ids::kSenderLink));
  });
  user.Tick(ids::kFlash).Tick(ids::kDiacritics).Choose(ids::kCategory, L"Przypomnienia").Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(text(L"SELECT CAST(sms_FlashMessages AS int) || '|' || CAST(sms_Diacriticts AS int) || '|' || "
                 L"sms_CategoryId FROM sms_Params"),
            L"1|1|1");
  // Puts the three changed defaults back to their starting values, so that one comparison of the
  // whole row proves that no other column moved, the expiry time and status 2 included. It relies
  // on the row starting with 0, 0 and NULL in them.
  exec(L"UPDATE sms_Params SET sms_FlashMessages = 0, sms_Diacriticts = 0, sms_CategoryId = NULL");
  EXPECT_EQ(row(), before);
  EXPECT_EQ(account_calls(), 0u);
}

TEST_F(SmsParamsWindowTest, ARefreshWithoutCustomSendersLeavesTheSenderColumnsNull) {
  active_row();
  // Fills the sender columns first, so that the NULLs found at the end can only come from the
  // refresh and OK.
  exec(L"UPDATE sms_Params SET sms_CustomSenderAllowed = 1, sms_ActivationStatus = 4, sms_ActivationDenialReason = "
       L"N'', sms_ActiveCustomSenderName = N'FIRMA', sms_MostRecentCustomSenderName = N'FIRMA'");
  script.company = true;
  // The tariff is left at the account's defaults, which show as "STANDARD" and allow no sender
  // name of one's own.
  sms::GatewayAccount a;
  a.balance = 42;
  service_account(a);
  ScriptedUser user;
  user.Press(ids::kRefresh).Do(L"refreshed", [](::ui::CDialog& d) {
    auto& p = dlg(d).ServicePage();
    EXPECT_EQ(p.GetDlgItemText(ids::kBalance), L"42");
    EXPECT_EQ(p.GetDlgItemText(ids::kTariff), L"STANDARD");
    EXPECT_EQ(p.GetDlgItemText(ids::kLastRefresh), L"05-03-2026 10:15:00");
  });
  // The PRO hint each time the page is shown; the sender group stays disabled.
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).ChooseIndex(AFX_IDC_TAB_CONTROL, 0).ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"the basic page", [](::ui::CDialog& d) {
    auto& p = dlg(d).BasicPage();
    EXPECT_EQ(balloons(d, 0).size(), 2u);
    EXPECT_EQ(balloons(d, 0).back(), std::wstring(L"Informacja: ") + kTariffHint);
    EXPECT_EQ(p.GetDlgItemText(ids::kSender), L"");
    EXPECT_FALSE(enabled(p, ids::kSenderLink));
    EXPECT_FALSE(enabled(p, ids::kDiacritics));
    EXPECT_TRUE(enabled(p, ids::kFlash));
  });
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  // COALESCE tells NULL from an empty string, which would shorten the result to "NNN0", and keeps
  // one NULL from making the whole concatenation NULL. The closing 0 is the flag that was 1
  // before.
  EXPECT_EQ(text(L"SELECT COALESCE(sms_ActivationDenialReason, 'N') || COALESCE(sms_ActivationStatus, 'N') || "
                 L"COALESCE(sms_ActiveCustomSenderName, 'N') || COALESCE(sms_MostRecentCustomSenderName, 'N') || "
                 L"CAST(sms_CustomSenderAllowed AS int) FROM sms_Params"),
            L"NNNN0");
  EXPECT_EQ(scalar(L"SELECT sms_CurrentBalance FROM sms_Params"), 42);
  EXPECT_EQ(text(L"SELECT sms_LastRefresh FROM sms_Params"), L"2026-03-05 10:15:00");
}

TEST_F(SmsParamsWindowTest, AnExpiredPackageKeepsItsActiveFlagAndTimeOfDayAndItsTimersGoOff) {
  active_row();
  script.company = true;
  sms::GatewayAccount a;
  // Four days before the test's clock, and with a time of day that the shown date drops. The
  // stored 14:00:00 therefore has to come from the service's record, not from the field.
  a.expires = at(2026, 3, 1, 14, 0, 0);
  a.tariff.name = L"PRO";
  a.tariff.diacritics = true;
  service_account(a);
  ScriptedUser user;
  user.Press(ids::kRefresh).Do(L"expired", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).ServicePage().GetDlgItemText(ids::kStatus), L"wygasła");
    EXPECT_EQ(dlg(d).ServicePage().GetDlgItemText(ids::kExpiry), L"01-03-2026");
    EXPECT_TRUE(balloons(d, ids::kStatus).empty());
  });
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  // Expiry changes the shown status and the timers but not this flag, which stays as the service
  // reported it.
  EXPECT_EQ(scalar(L"SELECT CAST(sms_Active AS int) FROM sms_Params"), 1);
  EXPECT_EQ(text(L"SELECT sms_ExpirationDate FROM sms_Params"), L"2026-03-01 14:00:00");
  EXPECT_EQ(last_timers(), (std::pair<VARIANT_BOOL, VARIANT_BOOL>{VARIANT_FALSE, VARIANT_FALSE}));
  // History row 1 exists before the refresh; row 2 is the one it adds.
  EXPECT_EQ(text(L"SELECT smst_TariffName FROM sms_TariffHist WHERE smst_Id = 2"), L"PRO");
}

TEST_F(SmsParamsWindowTest, ADeniedSenderNameShowsItsStatusAndReasonEveryTimeThePageIsShown) {
  active_row();
  // Starts as accepted (4) with INFO as the active name, so the later change to 5 is visible, and
  // so is INFO staying in place.
  exec(L"UPDATE sms_Params SET sms_CustomSenderAllowed = 1, sms_ActiveCustomSenderName = N'INFO', "
       L"sms_ActivationStatus = 4");
  gateway->SetSenderNameDenial(L"Nazwa zastrzeżona dla innej firmy.");
  ScriptedUser user;
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"closed", [](::ui::CDialog& d) {
    auto& p = dlg(d).BasicPage();
    EXPECT_FALSE(enabled(p, ids::kNewSender));
    EXPECT_EQ(p.GetDlgItemText(ids::kSenderLink), L"Zmień nazwę nadawcy");
    EXPECT_EQ(p.GetDlgItemText(ids::kSenderStatus), L"Zaakceptowana");
  });
  // The link has two roles: this press only opens the field and changes the link's text, and the
  // next one sends the name.
  user.Press(ids::kSenderLink).Do(L"open", [](::ui::CDialog& d) {
    auto& p = dlg(d).BasicPage();
    EXPECT_TRUE(enabled(p, ids::kNewSender));
    EXPECT_EQ(p.GetDlgItemText(ids::kSenderLink), L"Zapisz nazwę nadawcy");
    EXPECT_EQ(p.GetDlgItemAs<::ui::CEdit>(ids::kNewSender)->GetLimitText(), 11u);
  });
  // The service failing first: its description told, nothing stored.
  sms::GatewayFaults broken;
  broken.http500 = true;
  // Done as a step, because the service must fail only once the window is open and the name field
  // is ready.
  user.Do(L"break the service", [&](::ui::CDialog&) { gateway->SetFaults(broken); });
  user.Type(ids::kNewSender, L"FIRMA").Press(ids::kSenderLink).Answer(IDOK, L"Nie udało się zmienić nazwy nadawcy.\n");
  // A failed send closes the field and returns the link to its first role. That is why the retry
  // below needs a press, the name and a second press. SenderNameSent stays false, so an OK at this
  // point would leave the account columns alone.
  user.Do(L"mend the service", [&](::ui::CDialog& d) {
    gateway->SetFaults({});
    EXPECT_FALSE(dlg(d).BasicPage().SenderNameSent());
    EXPECT_EQ(dlg(d).BasicPage().GetDlgItemText(ids::kSenderLink), L"Zmień nazwę nadawcy");
  });
  user.Press(ids::kSenderLink).Type(ids::kNewSender, L"FIRMA").Press(ids::kSenderLink);
  user.Do(L"denied", [](::ui::CDialog& d) {
    auto& p = dlg(d).BasicPage();
    EXPECT_EQ(p.GetDlgItemText(ids::kSenderStatus), L"Odrzucona");
    EXPECT_EQ(p.GetDlgItemText(ids::kSenderLink), L"Zmień nazwę nadawcy");
    EXPECT_FALSE(enabled(p, ids::kNewSender));
    EXPECT_EQ(balloons(d, ids::kNewSender), std::vector<std::wstring>{L"Błąd: Nazwa zastrzeżona dla innej firmy."});
    EXPECT_EQ(p.GetDlgItem(ids::kNewSender)->GetBalloon().kind, ::ui::IconKind::Error);
  });
  // The reason is kept by the page and shown again on return, so the log now holds two balloons.
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 0).ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"again", [](::ui::CDialog& d) {
    EXPECT_EQ(balloons(d, ids::kNewSender).size(), 2u);
  });
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  // No refresh took place; the name sent is what makes OK store the account columns. The denied
  // name goes to the most recent one only, and the active name stays INFO.
  EXPECT_EQ(text(L"SELECT sms_ActivationStatus || '|' || sms_ActivationDenialReason || '|' || "
                 L"sms_MostRecentCustomSenderName || '|' || sms_ActiveCustomSenderName FROM sms_Params"),
            L"5|Nazwa zastrzeżona dla innej firmy.|FIRMA|INFO");
}

TEST_F(SmsParamsWindowTest, SenderStatesTwoAndSixAreStoredBackAsOneAndFive) {
  active_row();
  script.company = true;
  // Pairs of the state the service reports and the number OK stores. Two states share one shown
  // text, and reading that text back gives the lower of them: 2 becomes 1, and 6 becomes 5.
  const std::pair<sms::EnumCustomSenderNameActivationStatus, LONG> cases[] = {{sms::AcceptationInProgess, 1},
                                                                              {sms::Abandoned, 5}};
  for (const auto& c : cases) {
    const sms::EnumCustomSenderNameActivationStatus reported = c.first;
    const LONG stored = c.second;
    sms::GatewayAccount a;
    a.tariff.name = L"PRO";
    a.tariff.customSender = true;
    a.senderStatus = reported;
    a.recentSender = L"NOWA";
    service_account(a);
    ScriptedUser user;
    user.Press(ids::kRefresh).ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"status", [&](::ui::CDialog& d) {
      auto& p = dlg(d).BasicPage();
      EXPECT_EQ(p.GetDlgItemText(ids::kSenderStatus), GetSenderNameStatusText(reported));
      // An empty active name is the default one.
      EXPECT_EQ(p.GetDlgItemText(ids::kSender), L"INFO");
      EXPECT_EQ(p.GetDlgItemText(ids::kNewSender), L"NOWA");
    });
    // The second pass starts from the row this one stored; its own refresh replaces the status
    // before OK.
    user.Press(IDOK);
    EXPECT_EQ(open(), S_OK);
    EXPECT_EQ(scalar(L"SELECT sms_ActivationStatus FROM sms_Params"), stored);
    EXPECT_EQ(text(L"SELECT sms_ActiveCustomSenderName FROM sms_Params"), L"INFO");
  }
}

TEST_F(SmsParamsWindowTest, ARefreshThenCancelKeepsTheHistoryRowAndLeavesTheParametersAsTheyWere) {
  active_row();
  script.company = true;
  sms::GatewayAccount a;
  a.balance = 7;
  a.tariff.name = L"PRO";
  service_account(a);
  const std::wstring before = row();
  ScriptedUser user;
  // Checked while the window is still open: the history row is in the database before OK or Cancel
  // has been chosen.
  user.Press(ids::kRefresh).Do(L"written at once", [this](::ui::CDialog&) {
    EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_TariffHist"), 2);
  });
  user.Cancel();
  EXPECT_EQ(open(), S_FALSE);
  EXPECT_EQ(row(), before);
  EXPECT_EQ(text(L"SELECT smst_TariffName FROM sms_TariffHist WHERE smst_Id = 2"), L"PRO");

  // A failing service: its description told, nothing changed by OK.
  sms::GatewayFaults broken;
  broken.http500 = true;
  gateway->SetFaults(broken);
  ScriptedUser failing;
  // OK after a failed refresh still stores the defaults, but these equal what was loaded (600
  // seconds shown as 10 minutes and multiplied back), so the row compares equal. The history count
  // stays at 2.
  failing.Press(ids::kRefresh).Answer(IDOK, L"Nie udało się odświeżyć danych usługi SMS.\n").Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(row(), before);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sms_TariffHist"), 2);
}

TEST_F(SmsParamsWindowTest, ARefreshOfAnInactiveAccountTellsSoAndDisablesTheDefaults) {
  active_row();
  script.company = true;
  sms::GatewayAccount a;
  // Any state other than active would be wrong for the row prepared above, which says active with
  // a balance of 100; the refresh has to override both, leaving the balance field empty.
  a.state = sms::ActivationAtProviderInProgress;
  service_account(a);
  ScriptedUser user;
  user.Press(ids::kRefresh).Do(L"inactive", [](::ui::CDialog& d) {
    auto& p = dlg(d).ServicePage();
    EXPECT_EQ(p.GetDlgItemText(ids::kStatus), L"nieaktywna");
    EXPECT_EQ(p.GetDlgItemText(ids::kBalance), L"");
    EXPECT_EQ(balloons(d, ids::kStatus), std::vector<std::wstring>{std::wstring(L"Informacja: ") + kHintInactive});
  });
  user.ChooseIndex(AFX_IDC_TAB_CONTROL, 1).Do(L"nothing to change", [](::ui::CDialog& d) {
    auto& p = dlg(d).BasicPage();
    // Without an active service even the defaults that need no PRO tariff are closed. The PRO hint
    // is held back too, since the tariff is not what stands in the way.
    for (UINT id : {ids::kFlash, ids::kCategory, ids::kIntervalOn, ids::kInterval, ids::kDiacritics})
      EXPECT_FALSE(enabled(p, id)) << id;
    EXPECT_TRUE(balloons(d, 0).empty());
  });
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(scalar(L"SELECT CAST(sms_Active AS int) FROM sms_Params"), 0);
  EXPECT_EQ(last_timers(), (std::pair<VARIANT_BOOL, VARIANT_BOOL>{VARIANT_FALSE, VARIANT_FALSE}));
}

}  // namespace

TEST_F(SmsParamsWindowTest, TheWindowAsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  // The helper opens the window through the lambda, so no steps are queued here; it is given the
  // topic to expect and the id of the Help button.
  host::testing::ExpectHelpOfWindow(
      help, {"SMS parameters", [this] { open(); }, kSmsParamsHelpTopic, {}, {}, static_cast<UINT>(IDHELP)});
}

}  // namespace nimbex::testing
