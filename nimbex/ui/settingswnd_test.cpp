// The synchronisation settings window opened as the host opens the
// parameter object, driven by a scripted user.
#include "nimbex/ui/settingswnd.h"

#include <gtest/gtest.h>

#include "nimbex/account/account_testing.h"
#include "nimbex/account/crypto.h"
#include "nimbex/account/session.h"
#include "nimbex/sync/params.h"
#include "platform/ui/testing.h"

namespace nimbex {
namespace {

namespace ids = params_ids;
using com::ComPtr;
using com::Variant;
using testing::AccountTest;
using ::ui::testing::ScriptedUser;

// Runs the settings window against a real parameter row: a test prepares sy_SyncParams by SQL,
// queues its steps on a ScriptedUser, then calls open(), during which the steps run against the
// live window. The row is read back by SQL afterwards. Expectations inside a queued Do therefore
// see the window before it closes, while those after open() see what was saved.
class SettingsWindowTest : public AccountTest {
 protected:
  // Must be done before open() asks for CLSID_CoSyncParams, since the class map decides which
  // object CoCreateInstance hands out.
  void BeforeInstance() override { UseSyncParamsWindow(); }
  void TearDown() override {
    // The class map belongs to the module, not to the fixture, so the plain parameter object is
    // put back under the same class id; otherwise later tests would still get the one with the
    // window.
    ServeClass(CLSID_CoSyncParams, &CPtxComObject<CCoSyncParams>::CreateInstance);
    AccountTest::TearDown();
  }
  // Loads the row with id 1 and shows it, returning when the window closes: S_OK after OK, S_FALSE
  // after Cancel. Steps have to be queued before the call.
  HRESULT open() {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(CoCreateInstance(CLSID_CoSyncParams, nullptr, CLSCTX_ALL, IID_IUnknown, unk.put_void()), S_OK);
    auto item = unk.query<IPtxItem>();
    EXPECT_EQ(item->Load(instance->unknown(), Variant(int32_t{1})), S_OK);
    return unk.query<IPtxItemView>()->OpenView(nullptr, instance->unknown());
  }
  // Turns to a page as a click on its tab does.
  static ScriptedUser& turn(ScriptedUser& user, int page) {
    // Pages count from zero: 1 is Extra(), 2 is Errors(). The ASSERT leaves just this lambda, so a
    // failed turn doesn't stop the later steps.
    user.Do(L"turn to a page", [page](::ui::CDialog& d) { ASSERT_TRUE(dlg(d).GetPropertyTab().SetActivePage(page)); });
    return user;
  }
  // A reference cast throws when the dialog in front is another one, such as the user picker, so a
  // step can't quietly check the wrong window.
  static CSyncParamsDlg& dlg(::ui::CDialog& d) { return dynamic_cast<CSyncParamsDlg&>(d); }
  // Takes the page because control ids repeat between pages: 3032 is kStockEnabled on one and
  // kInfoUsers on another.
  static bool enabled(::ui::CWnd& page, UINT id) { return page.GetDlgItem(id)->IsWindowEnabled(); }
  void role(LONG value) {
    auto s = NewClientAccountSession();
    ASSERT_EQ(s->Lock(), S_OK);
    ASSERT_EQ(s->put_AccountRole(0, value), S_OK);
    ASSERT_EQ(s->Save(), S_OK);
    ASSERT_EQ(s->Unlock(), S_OK);
  }
  void users(std::initializer_list<std::pair<LONG, const wchar_t*>> rows) {
    for (auto [id, name] : rows)
      exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko) VALUES (" + std::to_wstring(id) +
           L", N'U" + std::to_wstring(id) + L"', N'" + name + L"', N'Nowak')");
  }
  // Gives the raw bytes, or an empty vector when the column holds no byte array. A stored empty
  // list is thus four zero bytes and stays distinct from NULL.
  std::vector<uint8_t> stored_users() {
    auto rs = conn()->Execute(L"SELECT syp_ErrorInfoUsers FROM sy_SyncParams");
    Variant v = rs->Fields()->Item(LONG{0})->Value();
    std::vector<uint8_t> out;
    if (v.vt == (VT_ARRAY | VT_UI1)) BytesFromSafeArray(v.parray, out);
    return out;
  }
};

TEST_F(SettingsWindowTest, IntervalsShowInTheNextUnitAndTimesOfDayAsTheyAre) {
  // Values chosen to lose a remainder: 90 s / 60 shows 1 minute and 150 min / 60 shows 2 hours,
  // while 600 s / 60 is exactly 10. The send type 1 selects the daily time, so sending and
  // receiving start with opposite controls enabled.
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2, syp_Enabled = 1, syp_ReceiveInterval = 90, syp_SendInterval = 600, "
       L"syp_SendTimeoutType = 1, syp_ReceiveHour = '1900-01-01 23:59:00', syp_SendHour = NULL, "
       L"syp_TwStanRefreshEnabled = 1, syp_TwStanRefreshTimeout = 150");
  ScriptedUser user;
  user.Do(L"shown", [](::ui::CDialog& d) {
    auto& p = dlg(d).Basic();
    EXPECT_EQ(p.GetDlgItemText(ids::kReceiveInterval), L"1");
    EXPECT_EQ(p.GetDlgItemText(ids::kSendInterval), L"10");
    EXPECT_EQ(p.GetDlgItemText(ids::kReceiveHour), L"23:59");
    EXPECT_EQ(p.GetDlgItemText(ids::kSendHour), L"");
    // Each group shows only what its radio button chooses.
    EXPECT_TRUE(enabled(p, ids::kReceiveInterval));
    EXPECT_FALSE(enabled(p, ids::kReceiveHour));
    EXPECT_FALSE(enabled(p, ids::kSendInterval));
    EXPECT_TRUE(enabled(p, ids::kSendHour));
  });
  turn(user, 1).Do(L"stock period", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).Extra().GetDlgItemText(ids::kStockPeriod), L"2");
  });
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  // Saving writes back the whole units shown, even though nothing was edited: 1 * 60 = 60 instead
  // of 90, and below 2 * 60 = 120 instead of 150.
  EXPECT_EQ(scalar(L"SELECT syp_ReceiveInterval FROM sy_SyncParams"), 60);
  EXPECT_EQ(scalar(L"SELECT syp_SendInterval FROM sy_SyncParams"), 600);
  EXPECT_EQ(scalar(L"SELECT syp_TwStanRefreshTimeout FROM sy_SyncParams"), 120);
  EXPECT_EQ(text(L"SELECT syp_ReceiveHour FROM sy_SyncParams"), L"1900-01-01 23:59:00");
  // The empty time was NULL before; saving turns it into midnight of the base date, which reads as
  // text without a time part.
  EXPECT_EQ(text(L"SELECT syp_SendHour FROM sy_SyncParams"), L"1900-01-01");
}

TEST_F(SettingsWindowTest, TheSwitchAndTheRadioButtonsEnableTheirControls) {
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2, syp_Enabled = 0");
  ScriptedUser user;
  user.Do(L"switched off", [](::ui::CDialog& d) {
    auto& p = dlg(d).Basic();
    // With the switch off, the controls of both schedules and the command mode are disabled,
    // whichever radio button is selected.
    for (UINT id : {ids::kReceiveEvery, ids::kSendDaily, ids::kReceiveInterval, ids::kSendHour, ids::kCmdTaskMode})
      EXPECT_FALSE(enabled(p, id)) << id;
  });
  user.Tick(ids::kEnabled).Radio(ids::kReceiveDaily).Do(L"daily receiving", [](::ui::CDialog& d) {
    auto& p = dlg(d).Basic();
    EXPECT_TRUE(enabled(p, ids::kCmdTaskMode));
    EXPECT_FALSE(enabled(p, ids::kReceiveInterval));
    EXPECT_TRUE(enabled(p, ids::kReceiveHour));
  });
  user.Type(ids::kReceiveHour, L"6:05").Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(scalar(L"SELECT CASE WHEN syp_Enabled = 1 THEN 1 ELSE 0 END FROM sy_SyncParams"), 1);
  EXPECT_EQ(scalar(L"SELECT syp_ReceiveTimeoutType FROM sy_SyncParams"), 1);
  EXPECT_EQ(text(L"SELECT syp_ReceiveHour FROM sy_SyncParams"), L"1900-01-01 06:05:00");
}

TEST_F(SettingsWindowTest, HeadOfficeModeWarnsAgainstTheAccountRoleButStays) {
  struct Case {
    LONG role;  // 0: not signed in
    LONG mode;
    bool warned;
  };
  // Order matters, because a saved role lasts into the next case and 0 saves nothing. The first
  // case runs before any role is saved; the last still has role 1 from the third and shows that
  // choosing the branch mode doesn't warn.
  const Case cases[] = {{0, 1, true}, {2, 1, true}, {1, 1, false}, {0, 2, false}};
  // Mode 0 is neither of the two choices, so each Choose is a real change; cancelling keeps it
  // that way for the next case.
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 0");
  for (const Case& c : cases) {
    if (c.role) role(c.role);
    ScriptedUser user;
    user.Choose(ids::kPdmType, c.mode == 1 ? L"centrala" : L"oddział").Do(L"warning", [&](::ui::CDialog& d) {
      const auto& b = dlg(d).Basic().GetDlgItem(ids::kPdmType)->GetBalloon();
      EXPECT_EQ(b.shown, c.warned) << c.role << " " << c.mode;
      if (c.warned) {
        EXPECT_EQ(b.title, kModeWarningTitle);
        EXPECT_EQ(b.text, kModeWarning);
      }
    });
    user.Cancel();
    EXPECT_EQ(open(), S_FALSE);
  }
}

TEST_F(SettingsWindowTest, SavingHeadOfficeModeMakesOnlyTheMissingObjectsAndSaysSoOnce) {
  // Warehouse and cash desk exist under symbols unlike the default ones, so an overwrite would
  // show; just the user is missing.
  exec(L"INSERT INTO sl_Magazyn (mag_Id, mag_Symbol, mag_Nazwa) VALUES (1, N'M1', N'Magazyn')");
  exec(L"INSERT INTO dks_Kasa (ks_Id, ks_Symbol, ks_Nazwa) VALUES (1, N'K1', N'Kasa')");
  {
    ScriptedUser user;
    user.Press(IDOK).Answer(IDOK, L"Brakujące obiekty zostaną teraz dodane.");
    EXPECT_EQ(open(), S_OK);
  }
  EXPECT_EQ(text(L"SELECT uz_Identyfikator + '|' + uz_Nazwisko FROM pd_Uzytkownik WHERE uz_Id = 1"), L"SF|Szef");
  EXPECT_EQ(text(L"SELECT mag_Symbol FROM sl_Magazyn WHERE mag_Id = 1"), L"M1");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM sl_Magazyn"), 1);
  // Everything there: nothing shown, nothing made.
  {
    ScriptedUser user;
    // No Answer is queued, as no message is expected this time.
    user.Press(IDOK);
    EXPECT_EQ(open(), S_OK);
  }
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM pd_Uzytkownik"), 1);
  // In a company without any of them, all three, with the message once.
  exec(L"DELETE FROM sl_Magazyn");
  exec(L"DELETE FROM dks_Kasa");
  exec(L"DELETE FROM pd_Uzytkownik");
  {
    ScriptedUser user;
    user.Press(IDOK).Answer(IDOK, L"magazyn, kasa oraz użytkownik");
    EXPECT_EQ(open(), S_OK);
  }
  EXPECT_EQ(text(L"SELECT mag_Symbol + '|' + mag_Nazwa FROM sl_Magazyn WHERE mag_Id = 1"), L"MAG|Główny");
  EXPECT_EQ(text(L"SELECT ks_Symbol + '|' + ks_Nazwa FROM dks_Kasa WHERE ks_Id = 1"), L"KAS|Kasa główna");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM pd_Uzytkownik WHERE uz_Id = 1"), 1);
}

TEST_F(SettingsWindowTest, TheErrorUsersAreStoredAsACountAndTheirIds) {
  // Mode 2 keeps the head-office step out of these saves; it would add a user with id 1 and change
  // what "every user" means below.
  exec(L"UPDATE sy_SyncParams SET syp_PdmType = 2, syp_ErrorInfoType = 2");
  // The ids have gaps, so a position in the list can't be mistaken for an id: Jan is at position 1
  // with id 5.
  users({{3, L"Anna"}, {5, L"Jan"}, {9, L"Ewa"}});
  // An empty stored list tells every user.
  ScriptedUser user;
  turn(user, 2).Do(L"every user", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).Errors().GetDlgItemText(ids::kInfoUsers), kUsersAll);
  });
  // Nothing chosen: the empty list is kept.
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  EXPECT_EQ(stored_users(), (std::vector<uint8_t>{0, 0, 0, 0}));
  // Two chosen: 4 + 4 * 2 bytes, the ids in list order.
  turn(user, 2).Press(ids::kInfoUsers);
  // The empty stored list opens with everyone ticked, so unticking one leaves ids 3 and 9. This OK
  // closes the picker; the settings window stays open until the later one.
  user.Do(L"untick Jan", [](::ui::CDialog& d) { dynamic_cast<CWybraneDlg&>(d).SetTicked(1, false); }).Press(IDOK);
  user.Do(L"some", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).Errors().GetDlgItemText(ids::kInfoUsers), kUsersSome);
  });
  user.Type(ids::kInfoText, L"Sprawdź dokument.").Do(L"preview", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).Errors().GetDlgItemText(ids::kPreview), std::wstring(kPreviewFirstLine) + L"\r\nSprawdź dokument.");
  });
  user.Press(IDOK);
  EXPECT_EQ(open(), S_OK);
  // Little-endian 32-bit numbers: the count 2, then 3 and 9, twelve bytes in all.
  EXPECT_EQ(stored_users(), (std::vector<uint8_t>{2, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_EQ(text(L"SELECT syp_ErrorInfoText FROM sy_SyncParams"), L"Sprawdź dokument.");
  // All three chosen, then a fourth user joins: the same list is "some".
  exec(L"UPDATE sy_SyncParams SET syp_ErrorInfoUsers = NULL");
  struct Case {
    std::vector<uint8_t> stored;
    const wchar_t* link;
  };
  // The first list names all three current users; the second holds the single id 77, which no user
  // has.
  const Case cases[] = {
      {{3, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0}, kUsersAll},
      {{1, 0, 0, 0, 77, 0, 0, 0}, kUsersNone},
  };
  for (const Case& c : cases) {
    Variant bytes;
    bytes.vt = VT_ARRAY | VT_UI1;
    bytes.parray = BytesToSafeArray(c.stored.data(), c.stored.size());
    conn()->Execute(L"UPDATE sy_SyncParams SET syp_ErrorInfoUsers = ?", {bytes}, nullptr, db::adExecuteNoRecords);
    turn(user, 2).Do(L"link", [&](::ui::CDialog& d) {
      EXPECT_EQ(dlg(d).Errors().GetDlgItemText(ids::kInfoUsers), c.link);
    });
    user.Cancel();
    EXPECT_EQ(open(), S_FALSE);
  }
  // The three of them stored, then a fourth user joins: only some are told now.
  users({{11, L"Olga"}});
  Variant all;
  all.vt = VT_ARRAY | VT_UI1;
  // The same sixteen bytes that read as everyone above now cover three of four users, so the link
  // depends on the current users and not on the stored list alone.
  all.parray = BytesToSafeArray(cases[0].stored.data(), cases[0].stored.size());
  conn()->Execute(L"UPDATE sy_SyncParams SET syp_ErrorInfoUsers = ?", {all}, nullptr, db::adExecuteNoRecords);
  turn(user, 2).Do(L"a new user", [](::ui::CDialog& d) {
    EXPECT_EQ(dlg(d).Errors().GetDlgItemText(ids::kInfoUsers), kUsersSome);
  });
  user.Cancel();
  EXPECT_EQ(open(), S_FALSE);
}

}  // namespace
}  // namespace nimbex
