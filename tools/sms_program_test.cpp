// The SMS windows in the program: the host classes as pavento registers them
// (tools/pavento/host_classes.cpp is linked in), the module's classes served
// in process, the message window opened from the list windows.
#include <gtest/gtest.h>

#include "host/itf/constants.h"
#include "nimbex/sms/editor/smsdlg.h"
#include "nimbex/sms/lists/lists.h"
#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sms/messages/sms_testing.h"
#include "nimbex/sms/templates/lookup.h"
#include "nimbex/sms/templates/template.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/driver.h"

namespace nimbex {
namespace {

using com::ComPtr;
using com::Variant;
namespace d = smsdlg;

// Drives the message window from the outbox and sent lists and checks what each lets the user
// change, by what ends up in sms_Messages. SetUp seeds one contractor with a phone and registers
// the classes; stored() adds a message to that contractor, from_list() opens a list, finds the
// message's row and runs a command on it while a script answers the dialogs, and column() reads
// the result back. The open list outlives from_list(), so the next call or TearDown has to close
// it.
class SmsProgramTest : public testing::SmsGatewayTest {
 protected:
  void SetUp() override {
    UseSmsMessages();
    UseSmsManager();
    UseSmsTemplates();
    UseSmsTemplateLookup();
    UseSmsEditor();
    UseSmsLists();
    SmsGatewayTest::SetUp();
    for (DWORD c : register_classes_in_process()) cookies.push_back(c);
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, N'SMS', N'Nimbex.X.1')");
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ) VALUES (10, N'KOWAL', 3)");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) "
         L"VALUES (100, 10, 0, 1, N'Kowal')");
    // Phone 1002 hangs on address 100, which belongs to contractor 10; stored() names the same
    // phone and contractor in its rows.
    exec(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS, tel_Faks, tel_Podstawowy, tel_Rodzaj) "
         L"VALUES (1002, 100, N'600100002', 1, 0, 0, 3)");
  }
  void TearDown() override {
    // The window is closed and the fixture's reference dropped while the classes are still
    // registered and the base fixture still stands.
    if (list) list.query<IPtxServiceView>()->CloseView();
    list.reset();
    SetSmsWindowRunner(nullptr);
    for (DWORD c : cookies) com::revoke_class(c);
    SmsGatewayTest::TearDown();
  }
  LONG stored(LONG status) {
    // Ids are counted from above 5000: the first message gets 5001, the next 5002. COALESCE
    // supplies 5000 when there is no such row yet.
    const LONG id = scalar(L"SELECT COALESCE(MAX(smsm_Id), 5000) + 1 FROM sms_Messages WHERE smsm_Id > 5000");
    // The content ends in a blank, so that a name put after it reads "Dla Kowal"; its four
    // characters, the blank included, match smsm_Characters.
    exec(L"INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_Resend, "
         L"smsm_Diacritics, smsm_Flash, smsm_CheckStatusCount, smsm_MinuteDiffCheckSend, smsm_TariffId, "
         L"smsm_Characters, smsm_Parts, smsm_CreatorId, smsm_Created, smsm_ClientId, smsm_ClientType, "
         L"smsm_ClientAddressId, smsm_ClientPhoneId) VALUES (" +
         std::to_wstring(id) + L", " + std::to_wstring(status) +
         L", N'Dla ', N'600100002', 0, 0, 0, 0, 0, 1, 4, 1, 1, '2026-12-18 09:00:00', 10, 1, 1, 1002)");
    return id;
  }
  std::wstring column(LONG id, const wchar_t* name) {
    auto rs = conn()->Execute(std::wstring(L"SELECT ") + name + L" FROM sms_Messages WHERE smsm_Id = " +
                              std::to_wstring(id));
    // A missing row and a NULL column give different marks, so a failed comparison shows which it
    // was.
    if (rs->EndOfFile()) return L"<none>";
    Variant v(rs->Fields()->Item(LONG{0})->Value());
    return v.is_empty_or_null() ? L"<null>" : v.to_wstring();
  }
  // A row command of the list's window on the message's row, with the script.
  HRESULT from_list(const CLSID& clsid, LONG id, UINT command, ui::ScriptDriver& script) {
    // A list left by an earlier call is closed here, because put_void below takes over the pointer
    // that leads to its window.
    if (list) list.query<IPtxServiceView>()->CloseView();
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, list.put_void()), S_OK);
    EXPECT_EQ(list->SetModuleId(1), S_OK);
    IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
    EXPECT_EQ(list.query<IPtxService>()->Init(provider, Variant()), S_OK);
    EXPECT_EQ(list.query<IPtxServiceView>()->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider), S_OK);
    // The classes are served in process, so the interface pointer leads to the real C++ object and
    // the casts can reach its view.
    auto* w = dynamic_cast<CSmsListView*>(dynamic_cast<CSmsListService*>(list.get())->GetView());
    if (!w) return E_FAIL;
    EXPECT_EQ(w->RefreshView(), S_OK);
    CBaseGrid* grid = w->GetGrid();
    const int row = grid->FindRow(Variant(int32_t{id}));
    EXPECT_GE(row, 0);
    grid->SetCurrentRow(row);
    HRESULT hr;
    {
      // The script answers windows only within this block; its failures are collected after the
      // scope has ended.
      ui::DriverScope scope(script);
      hr = w->RunRowCommand(command);
    }
    auto failures = script.TakeFailures();
    EXPECT_TRUE(failures.empty()) << com::to_utf8(failures.empty() ? L"" : failures[0]);
    return hr;
  }
  // A reference cast: a dialog of another class throws std::bad_cast instead of giving null.
  static CSMSDlg& window(ui::CDialog& dlg) { return dynamic_cast<CSMSDlg&>(dlg); }

  std::vector<DWORD> cookies;
  ComPtr<IErpService> list;
};

TEST_F(SmsProgramTest, TheListAMessageIsOpenedFromDecidesWhatItsWindowDoes) {
  // The outbox: the recipient's autotext fills, "Zapisz" withdraws to the drafts.
  const LONG waiting = stored(sms::PendingSend);
  ui::ScriptDriver save;
  save.Do(L"from the outbox, sent by default", [](ui::CDialog& dlg) {
    EXPECT_EQ(window(dlg).ListKind(), kSmsFromOutbox);
    EXPECT_EQ(dlg.GetDefID(), d::kSend);
  });
  save.Press(d::kAutotexts).Choose(d::kTree, L"Nazwa");
  save.Do(L"the contractor's name", [](ui::CDialog& dlg) { EXPECT_EQ(dlg.GetDlgItemText(d::kText), L"Dla Kowal"); });
  save.Press(IDOK);
  ASSERT_EQ(from_list(CLSID_CoSMSOutboxSvc, waiting, ID_PTX_OBJECT_EDIT, save), S_OK)
      << com::to_utf8(com::take_error_description());
  EXPECT_EQ(column(waiting, L"smsm_CurrentStatus"), L"1");
  EXPECT_EQ(column(waiting, L"smsm_Content"), L"Dla Kowal");
  // stored() leaves smsm_ModifierId unset, so a value here comes from the save.
  EXPECT_NE(column(waiting, L"smsm_ModifierId"), L"<null>");
  // The sent list: only category and remarks can change.
  const LONG delivered = stored(sms::Delivered);
  ui::ScriptDriver sent;
  sent.Do(L"read-only", [](ui::CDialog& dlg) {
    EXPECT_EQ(window(dlg).ListKind(), kSmsFromSent);
    EXPECT_FALSE(dlg.GetDlgItem(d::kKind)->IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(d::kPhone)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(d::kText)->IsReadOnly());
    EXPECT_FALSE(dlg.GetDlgItem(d::kSend)->IsShown());
  });
  sent.Type(d::kRemarks, L"po wysyłce").Press(IDOK);
  ASSERT_EQ(from_list(CLSID_CoSMSSentSvc, delivered, ID_PTX_OBJECT_EDIT, sent), S_OK);
  EXPECT_EQ(column(delivered, L"smsm_CurrentStatus"), L"4");
  EXPECT_EQ(column(delivered, L"smsm_Content"), L"Dla ");
  // "Powiel" of a sent message: a draft.
  ui::ScriptDriver copy;
  copy.Press(IDOK);
  ASSERT_EQ(from_list(CLSID_CoSMSSentSvc, delivered, ID_PTX_OBJECT_DUPLICATE, copy), S_OK)
      << com::to_utf8(com::take_error_description());
  // The copy is the one row that is neither of the two messages stored above, so no other message
  // may be in the table at this point.
  const LONG copied = scalar(L"SELECT smsm_Id FROM sms_Messages WHERE smsm_Id NOT IN (" + std::to_wstring(waiting) +
                             L", " + std::to_wstring(delivered) + L")");
  EXPECT_EQ(column(copied, L"smsm_CurrentStatus"), L"1");
  EXPECT_EQ(column(delivered, L"smsm_CurrentStatus"), L"4");
}

}  // namespace
}  // namespace nimbex
