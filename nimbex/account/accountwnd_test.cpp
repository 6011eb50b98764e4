// The customer-account window opened as the host opens the account parameter
// object, and the account-creation command run by its ProgID, driven by a
// scripted user over the scripted connector.
#include "nimbex/account/accountwnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/help_testing.h"
#include "base/service/service.h"
#include "host/window.h"
#include "nimbex/account/connector_testing.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/params.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace nimbex::testing {
namespace {

namespace ids = account_ids;
using ui::testing::ScriptedUser;
using Calls = std::vector<std::string>;

class AccountWindowTest : public ConnectorTest {
 protected:
  void SetUp() override {
    ConnectorTest::SetUp();
    UseAccountClasses();
    sms = {true, at(2099, 12, 31, 0, 0, 0), 120};
  }
  void TearDown() override {
    SetAccountClasses({});
    ConnectorTest::TearDown();
  }
  // Opens the window as the host does (the object loaded, its view opened
  // for edit, or shown as a read-only view); the host's result.
  HRESULT open(bool view = false) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(CoCreateInstance(CLSID_CoClientAccountParams, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
    auto item = unk.query<IPtxItem>();
    EXPECT_EQ(item->Load(instance->unknown(), Variant(int32_t{1})), S_OK);
    auto v = unk.query<IPtxItemView>();
    return view ? v->ShowModalView(nullptr, instance->unknown()) : v->OpenView(nullptr, instance->unknown());
  }
  static CClientAccountParamsDlg& dlg(ui::CDialog& d) { return dynamic_cast<CClientAccountParamsDlg&>(d); }
  static bool enabled(ui::CDialog& d, UINT id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
  static std::wstring fields(ui::CDialog& d) {
    return d.GetDlgItemText(ids::kStatus) + L"|" + d.GetDlgItemText(ids::kLogin) + L"|" +
           d.GetDlgItemText(ids::kCompany);
  }
  static std::wstring sms_fields(ui::CDialog& d) {
    auto& p = dlg(d).SmsPage();
    return p.GetDlgItemText(ids::kSmsStatus) + L"|" + p.GetDlgItemText(ids::kSmsExpiry) + L"|" +
           p.GetDlgItemText(ids::kSmsRemaining);
  }
  static std::wstring sync_fields(ui::CDialog& d) {
    auto& p = dlg(d).SyncPage();
    return p.GetDlgItemText(ids::kSyncChannel) + L"|" + p.GetDlgItemText(ids::kSyncRole);
  }
  // What the window's message boxes said.
  static std::vector<std::wstring> boxes(ui::CDialog& d) {
    std::vector<std::wstring> out;
    for (const ui::ShownEntry& e : d.ShownLog())
      if (e.what == ui::ShownEntry::What::MessageBox) out.push_back(e.caption + L": " + e.text);
    return out;
  }
  // An account the connector already holds when the window opens.
  void already_connected() {
    script.connected = true;
    script.services = {{0, true}, {1, true}};
  }
};

TEST_F(AccountWindowTest, TheUserConnectsSeesBothPagesAndDisconnects) {
  ScriptedUser user;
  user.Do(L"a closed account",
          [&](ui::CDialog& d) {
            EXPECT_EQ(d.GetTemplateId(), ids::kDialog);
            EXPECT_EQ(d.GetWindowText(), L" Konto Brontel");
            EXPECT_EQ(dlg(d).HelpTopic(), L"Konto_klienta");
            EXPECT_EQ(fields(d), L"odłączony|brak|");
            EXPECT_TRUE(enabled(d, ids::kConnect));
            EXPECT_FALSE(enabled(d, ids::kDisconnect));
            auto* tabs = d.GetDlgItemAs<ui::CTabCtrl>(AFX_IDC_TAB_CONTROL);
            ASSERT_EQ(tabs->GetItemCount(), 2);
            EXPECT_EQ(tabs->GetItemText(0), L"SMS");
            EXPECT_EQ(tabs->GetItemText(1), L"Synchronizacja");
            EXPECT_EQ(sms_fields(d), L"brak|brak|brak");
            EXPECT_FALSE(dlg(d).SyncPage().IsCreated());
          })
      .Press(ids::kConnect)
      .Answer(IDOK, L"Podłączono do Konta Brontel.")
      .Do(L"connected",
          [&](ui::CDialog& d) {
            EXPECT_EQ(script.calls, (Calls{"NIP 5260000000", "Connect", "ConnectionFlag", "ChooseCompany nip erp",
                                           "ConnectService 1", "ConnectService 0", "ConnectService 2"}));
            EXPECT_EQ(fields(d), L"podłączony|jan@firma.pl|Firma Sp. z o.o.");
            EXPECT_FALSE(enabled(d, ids::kConnect));
            EXPECT_TRUE(enabled(d, ids::kDisconnect));
            EXPECT_EQ(sms_fields(d), L"aktywna|31-12-2099|120");
            EXPECT_EQ(boxes(d), (std::vector<std::wstring>{L"Informacja: Podłączono do Konta Brontel."}));
          })
      .ChooseIndex(AFX_IDC_TAB_CONTROL, 1)
      .Do(L"the channel of the session", [&](ui::CDialog& d) { EXPECT_EQ(sync_fields(d), L"101|Oddział"); })
      .Press(ids::kDisconnect)
      .Do(L"disconnected, both pages refreshed",
          [&](ui::CDialog& d) {
            EXPECT_EQ(script.calls.back(), "Disconnect");
            EXPECT_EQ(fields(d), L"odłączony|brak|");
            EXPECT_TRUE(enabled(d, ids::kConnect));
            EXPECT_EQ(sync_fields(d), L"brak|brak");
            EXPECT_EQ(sms_fields(d), L"brak|brak|brak");
            EXPECT_EQ(timers_off, 1);
          })
      .Press(IDCANCEL);  // "OK"
  EXPECT_EQ(open(), S_FALSE);  // the window ends with 2: nothing was saved
  EXPECT_TRUE(user.Check());
  EXPECT_EQ(WaitCursorDepth(), 0);
}

TEST_F(AccountWindowTest, ClosingTheWindowKeepsTheSessionAndNoSecretIsSeenInTheClear) {
  {
    ScriptedUser user;
    user.Press(ids::kConnect).Answer(IDOK, L"Podłączono").Do(L"every box", [&](ui::CDialog& d) {
      for (const std::wstring& b : boxes(d)) {
        EXPECT_EQ(b.find(kOAuthToken), std::wstring::npos);
        EXPECT_EQ(b.find(kWrapToken), std::wstring::npos);
      }
      EXPECT_EQ(d.GetDlgItemText(ids::kLogin).find(kOAuthToken), std::wstring::npos);
    });
    user.Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
  }
  // The object's edit for its window ended without storing its old row over
  // the session the connector saved.
  EXPECT_TRUE(HasClientAccountLogin());
  auto s = NewClientAccountSession();
  LONG id = 0;
  ASSERT_EQ(s->get_AccountId(0, &id), S_OK);
  EXPECT_EQ(id, 101);
  com::Bstr token;
  ASSERT_EQ(s->get_OAuthToken(token.put()), S_OK);
  EXPECT_EQ(token.str(), kOAuthToken);
  // The database files hold the session encrypted only.
  conn()->Execute(L"SELECT 1");
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(db.path()).parent_path())) {
    std::ifstream f(e.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(f), {});
  }
  ASSERT_NE(all.find("ca_ClientAccountParams"), std::string::npos) << "the scan reads the database";
  for (const wchar_t* secret : {kOAuthToken, kWrapToken}) {
    const std::wstring w(secret);
    const std::string utf8 = com::to_utf8(secret);
    std::string utf16;
    for (wchar_t c : w) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    EXPECT_EQ(all.find(utf8), std::string::npos) << utf8;
    EXPECT_EQ(all.find(utf16), std::string::npos) << utf8;
  }
}

TEST_F(AccountWindowTest, WithoutSynchronisationOnlyTheSmsPageIsShownAndSyncIsNotRequested) {
  for (const wchar_t* setup : {L"UPDATE sy_SyncParams SET syp_PdmType = 0", L"UPDATE host_Produkt SET hpd_ERP = 0"}) {
    SCOPED_TRACE(com::to_utf8(setup));
    exec(L"UPDATE sy_SyncParams SET syp_PdmType = 1");
    exec(L"UPDATE host_Produkt SET hpd_ERP = 1");
    exec(setup);
    script = Script{};
    ScriptedUser user;
    user.Do(L"one page",
              [&](ui::CDialog& d) {
                EXPECT_EQ(d.GetDlgItemAs<ui::CTabCtrl>(AFX_IDC_TAB_CONTROL)->GetItemCount(), 1);
              })
        .Press(ids::kConnect)
        .Answer(IDOK, L"Podłączono do Konta Brontel.")
        .Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
    EXPECT_TRUE(user.Check());
    std::vector<std::string> services;
    for (const std::string& c : script.calls)
      if (c.rfind("ConnectService", 0) == 0) services.push_back(c);
    EXPECT_EQ(services, (Calls{"ConnectService 1", "ConnectService 2"}));
  }
}

// Shown as a read-only view, the window still offers its links: it edits
// nothing of the object.
TEST_F(AccountWindowTest, ARefusedRightLeavesTheWindowConnected) {
  already_connected();
  refuse();
  ScriptedUser user;
  user.Do(L"connected on opening",
          [&](ui::CDialog& d) {
            EXPECT_EQ(fields(d), L"podłączony|jan@firma.pl|Firma Sp. z o.o.");
            EXPECT_EQ(sms_fields(d), L"aktywna|31-12-2099|120");
          })
      .Press(ids::kDisconnect)
      .Do(L"the refusal at the status label, the window unchanged",
          [&](ui::CDialog& d) {
            const ui::Balloon& b = d.GetDlgItem(ids::kStatusLabel)->GetBalloon();
            EXPECT_EQ(b.title, L"Uprawnienia");
            EXPECT_EQ(b.text, L"Brak uprawnień do Konta Brontel.");
            EXPECT_EQ(fields(d), L"podłączony|jan@firma.pl|Firma Sp. z o.o.");
            EXPECT_TRUE(enabled(d, ids::kDisconnect));
            EXPECT_EQ(timers_off, 0);
            EXPECT_TRUE(script.connected);
          })
      .Press(IDCANCEL);
  EXPECT_EQ(open(true), S_FALSE);
}

TEST_F(AccountWindowTest, FailuresOfTheConnectorShowTheirTextsAndLeaveTheWindowDisconnected) {
  struct Case {
    HRESULT loadError, disconnectError;
    const wchar_t* box;  // null: none
  };
  for (const Case& c :
       {Case{NIMBEX_E_ACCOUNTCONNECTION, S_OK,
             L"Błąd połączenia, nie można pobrać statusu zalogowania do Konta Brontel."},
        Case{E_UNEXPECTED, S_OK, nullptr},
        Case{S_OK, NIMBEX_E_ACCOUNTCONNECTION, L"Błąd połączena lub sesja wygasła."},
        Case{S_OK, E_FAIL, L"Podczas odłączania od konta Brontel wystąpił błąd."}}) {
    SCOPED_TRACE(c.loadError);
    SCOPED_TRACE(c.disconnectError);
    script = Script{};
    already_connected();
    script.isConnectedError = c.loadError;
    script.disconnectError = c.disconnectError;
    ScriptedUser user;
    if (FAILED(c.disconnectError)) user.Press(ids::kDisconnect);
    if (c.box) user.Answer(IDOK, c.box);
    user.Do(L"disconnected",
              [&](ui::CDialog& d) {
                EXPECT_EQ(fields(d), L"odłączony|brak|");
                EXPECT_EQ(sms_fields(d), L"brak|brak|brak");
                ASSERT_EQ(boxes(d).size(), c.box ? 1u : 0u);
              })
        .Press(IDCANCEL);
    EXPECT_EQ(open(), S_FALSE);
    EXPECT_TRUE(user.Check());
  }
}

TEST_F(AccountWindowTest, TheAccountCreationCommandIsRunByItsProgId) {
  script.create = S_OK;
  script.activated = VARIANT_TRUE;
  {
    ScriptedUser user;
    user.Answer(IDOK, L"Twoje Konto Brontel zostało aktywowane.");
    EXPECT_EQ(host::RunAppCommand(L"Nimbex.CoCreateClientAccount", 0, nullptr, Variant()), S_OK);
  }
  // The class answers its own face and the host's command face, one object.
  ComPtr<ICreateClientAccount> face;
  ASSERT_EQ(CoCreateInstance(CLSID_CoCreateClientAccount, nullptr, CLSCTX_ALL, iid_of<ICreateClientAccount>(),
                             face.put_void()),
            S_OK);
  ComPtr<IErpAppCmd> command = face.query<IErpAppCmd>();
  ASSERT_TRUE(command);
  EXPECT_EQ(ComPtr<ICreateClientAccount>(command.query<ICreateClientAccount>()).get(), face.get());
  command.reset();
  face.reset();
  // Not given by the account library, the class makes nothing.
  SetAccountClasses({});
  ComPtr<IUnknown> none;
  EXPECT_EQ(CoCreateInstance(CLSID_CoCreateClientAccount, nullptr, CLSCTX_ALL, IID_IUnknown, none.put_void()),
            CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace

TEST_F(AccountWindowTest, TheWindowAsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  host::testing::ExpectHelpOfWindow(
      help,
      {"customer account", [this] { open(); }, CClientAccountParamsDlg::kHelpTopic, {}, {}, static_cast<UINT>(IDHELP)});
}

}  // namespace nimbex::testing
