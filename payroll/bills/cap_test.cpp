// The cap of a saved bill at its contract's amount: the question and the
// lowered amount, the schedule entry's silent cap with its comment, the
// cases without a cap, and every failure told to the caller.
#include "payroll/bills/bills_testing.h"
#include "payroll/bills/billdlg.h"
#include "payroll/bills/cap.h"
#include "platform/ui/testing.h"

namespace payroll::bills::testing {
namespace {

using ui::testing::ScriptedUser;

class BillCap : public BillFixture {
 protected:
  static void SetUpTestSuite() {
    BillFixture::SetUpTestSuite();
    cap_cookie = register_cap_class();
    // The bill the cap makes is kept, to read its pending comment.
    keep_cookie = com::register_class(CLSID_CoRachunekDoUmowyCPPQV, L"", L"", [](REFIID r, void** p) {
      made = ComPtr<CCoRachunekDoUmowyCPPQV>(new CPtxComObject<CCoRachunekDoUmowyCPPQV>());
      return made->GetItem()->QueryInterface(r, p);
    });
  }
  static void TearDownTestSuite() {
    com::revoke_class(keep_cookie);
    com::revoke_class(cap_cookie);
    made.reset();
    BillFixture::TearDownTestSuite();
  }
  static inline DWORD cap_cookie = 0, keep_cookie = 0;
  static inline ComPtr<CCoRachunekDoUmowyCPPQV> made;

  void SetUp() override {
    BillFixture::SetUp();
    exec(L"UPDATE plb_UmowaCP SET ucp_Kwota = 10000, ucp_OgraniczKwoteRachunkow = 1 WHERE ucp_Id = 3");
  }
  void TearDown() override {
    made.reset();
    BillFixture::TearDown();
  }
  // A saved bill of the contract with the amount (whole złoty).
  LONG saved(int64_t zloty) {
    auto b = new_bill(day(2025, 3, 31));
    EXPECT_EQ(b->put_KwotaRachunku(zl(zloty * 100)), S_OK);
    EXPECT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
    return b->GetObjectIdLong();
  }
  HRESULT cap(LONG id, bool schedule = false) {
    ComPtr<IRachunekKorekta> k;
    EXPECT_EQ(CoCreateInstance(CLSID_CoRachunekKorekta, nullptr, CLSCTX_ALL, iid_of<IRachunekKorekta>(), k.put_void()),
              S_OK);
    return k->KorygujKwoteRachunkuDoKwotyUmowy(provider(), connection.get(), id,
                                               schedule ? VARIANT_TRUE : VARIANT_FALSE);
  }
  int64_t amount(LONG id) {
    return scalar(L"SELECT ru_KwotaRachunku FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id))
               .to_cy()
               .int64 /
           10000;
  }
  int64_t received(LONG id) {
    return scalar(L"SELECT ru_PracownikOtrzymuje FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id))
        .to_cy()
        .int64;
  }
  static constexpr wchar_t kQuestion[] =
      L"Zsumowana kwota rachunków (włącznie z bieżącym) wynosi 11 000,00 zł, natomiast kwota umowy wynosi "
      L"10 000,00 zł. \nCzy chcesz aby program automatycznie skorygował kwotę bieżącego rachunku? ";
};

TEST_F(BillCap, TheQuestionAndTheAmountThatRemains) {
  saved(7000);
  const LONG id = saved(4000);
  const int64_t before = received(id);
  {
    ScriptedUser user;
    user.Answer(IDNO, kQuestion);
    EXPECT_EQ(cap(id), S_OK);
  }
  EXPECT_EQ(amount(id), 4000);
  {
    ScriptedUser user;
    user.Answer(IDYES, kQuestion);
    EXPECT_EQ(cap(id), S_OK);
  }
  EXPECT_EQ(amount(id), 3000);
  // The lowered bill is saved recalculated.
  EXPECT_LT(received(id), before);
  EXPECT_GT(received(id), 0);
  // Now equal to the contract amount: nothing is asked (a box would fail).
  ScriptedUser user;
  EXPECT_EQ(cap(id), S_OK);
  EXPECT_EQ(amount(id), 3000);
}

TEST_F(BillCap, OtherBillsAboveTheContractLeaveNothingAndNoLimitChangesNothing) {
  saved(12000);
  const LONG id = saved(500);
  {
    ScriptedUser user;
    user.Answer(IDYES, L"wynosi 12 500,00 zł, natomiast kwota umowy wynosi 10 000,00 zł");
    EXPECT_EQ(cap(id), S_OK);
  }
  EXPECT_EQ(amount(id), 0);
  exec(L"UPDATE plb_UmowaCP SET ucp_OgraniczKwoteRachunkow = 0");
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_KwotaRachunku = 500 WHERE ru_Id = " + std::to_wstring(id));
  ScriptedUser user;
  EXPECT_EQ(cap(id), S_OK);
  EXPECT_EQ(amount(id), 500);
  // The bill is released: another edit takes its lock.
  auto again = loaded(id);
  EXPECT_EQ(again->GetItem()->Edit(), S_OK);
}

TEST_F(BillCap, AScheduleBillIsCappedWithoutAQuestionAndWithAComment) {
  saved(7000);
  const LONG id = saved(4000);
  ScriptedUser user;
  EXPECT_EQ(cap(id, true), S_OK);
  EXPECT_EQ(amount(id), 3000);
  // The note is kept in the bill's comment, a second cap's after the first.
  const std::wstring column = L"SELECT ru_Komentarz FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id);
  EXPECT_EQ(text(column), L"Ograniczono kwotę rachunku z 4 000,00 do kwoty 3 000,00");
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_KwotaRachunku = 3500 WHERE ru_Id = " + std::to_wstring(id));
  EXPECT_EQ(cap(id, true), S_OK);
  EXPECT_EQ(text(column), L"Ograniczono kwotę rachunku z 4 000,00 do kwoty 3 000,00\r\n"
                          L"Ograniczono kwotę rachunku z 3 500,00 do kwoty 3 000,00");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->m_strComment.empty()) << "stored with the save";
  made.reset();

  // The bill window shows it on the page "Inne", read only.
  auto b = loaded(id);
  ScriptedUser window;
  window
      .Do(L"the comment",
          [&](ui::CDialog& d) {
            auto& w = dynamic_cast<CRachunekDlg&>(d);
            CPtxPropertyTab& tab = w.GetPropertyTab();
            ASSERT_TRUE(tab.SetActivePage(tab.GetPageIndex(&w.OtherPage())));
            EXPECT_EQ(w.OtherPage().GetDlgItemText(CRachunekPP_Inne::kComment),
                      L"Ograniczono kwotę rachunku z 4 000,00 do kwoty 3 000,00\r\n"
                      L"Ograniczono kwotę rachunku z 3 500,00 do kwoty 3 000,00");
            EXPECT_TRUE(w.OtherPage().GetDlgItem(CRachunekPP_Inne::kComment)->GetStyle() & ES_READONLY);
          })
      .Cancel();
  EXPECT_EQ(b->ShowDialog(nullptr), IDCANCEL);
}

TEST_F(BillCap, ACapThatCannotBeDoneIsToldAndChangesNothing) {
  saved(7000);
  const LONG id = saved(4000);
  // Unknown bill.
  EXPECT_TRUE(FAILED(cap(9999)));
  {
    // Held by another edit.
    auto holder = loaded(id);
    ASSERT_EQ(holder->GetItem()->Edit(), S_OK);
    ScriptedUser user;
    EXPECT_TRUE(FAILED(cap(id)));
  }
  EXPECT_EQ(amount(id), 4000);
  {
    // Refused by the validation: issued before its contract.
    exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_DataWystawienia = '20240105' WHERE ru_Id = " + std::to_wstring(id));
    ScriptedUser user;
    user.Answer(IDYES, kQuestion);
    const HRESULT hr = cap(id);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_FALSE(com::take_error_description().empty());
    exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_DataWystawienia = '20250331' WHERE ru_Id = " + std::to_wstring(id));
  }
  EXPECT_EQ(amount(id), 4000);
  EXPECT_EQ(amount(id), 4000);
}

}  // namespace
}  // namespace payroll::bills::testing
