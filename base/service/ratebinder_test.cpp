#include "base/service/ratebinder.h"

#include <gtest/gtest.h>

#include "base/service/svc_testing.h"
#include "base/service/view.h"
#include "host/rates_service.h"
#include "platform/com/datetime.h"
#include "platform/ui/testing.h"

using namespace svctest;
using ui::testing::ScriptedUser;

namespace {

constexpr UINT IDC_WAGE = 2001, IDC_PPK = 2002, IDC_SCALE = 2003, IDC_BROKEN = 2004, IDC_LAST = 2005;

DATE day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

ui::DialogTemplate RatesTemplate() {
  ui::DialogTemplate t;
  t.caption = L"Parametry wypłat";
  t.controls = {{ui::Kind::Static, IDC_WAGE, L"stare"},   {ui::Kind::Static, IDC_PPK, L"stare"},
                {ui::Kind::Static, IDC_SCALE, L"stare"},  {ui::Kind::Static, IDC_BROKEN, L"stare"},
                {ui::Kind::Static, IDC_LAST, L"stare"}};
  return t;
}

const PTX_RATE_CONTROL kRows[] = {
    {IDC_WAGE, L"Płaca minimalna", L"Płaca minimalna (kwota)", L"zł", 2, 0, 0, nullptr, 0},
    {IDC_PPK, L"Odprowadzaj składki na PPK", L"PPK", L"", 0, 1, 0, nullptr, 0},
    {IDC_SCALE, L"Liczba stopni skali podatkowej", L"Skala", L"", 0, 2, 0, L"2\t2-stopniowa\n3\t3-stopniowa\n", 0},
};

class RateBinderTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    dlg = std::make_unique<CPtxDialog>(RatesTemplate());
    dlg->Create();
  }
  void TearDown() override {
    dlg.reset();
    ServiceFixture::TearDown();
  }
  std::unique_ptr<CPtxDialog> dlg;
};

TEST_F(RateBinderTest, ShowsChangesAndStoresARateThroughTheServicesEditor) {
  cookies_.push_back(host::register_rates_service());
  CRateControlsBinder binder;
  ASSERT_TRUE(binder.HasService());
  auto owner = MakeWindowObject(dlg.get());
  ASSERT_EQ(binder.Attach(kRows, 3, dlg.get(), Host(), owner.get()), S_OK);
  ASSERT_EQ(binder.SetDate(day(2024, 3, 1)), S_OK);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_WAGE), L"4242,00 zł");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_SCALE), L"2-stopniowa");
  const std::wstring ppk = dlg->GetDlgItemText(IDC_PPK);
  EXPECT_TRUE(ppk == L"Tak" || ppk == L"Nie") << ui::Utf8(ppk);

  {
    ScriptedUser user;
    user.Do(L"the editor of the row's rate",
            [&](ui::CDialog& editor) {
              EXPECT_EQ(editor.GetWindowText(), L"Płaca minimalna (kwota)");
              EXPECT_EQ(editor.GetParent(), dlg.get());
            })
        .Type(host::IDC_RATE_DATE, L"2024-03-01")
        .Type(host::IDC_RATE_AMOUNT, L"4500,00")
        .Press(host::IDC_RATE_ADD)
        .Press(IDOK);
    ASSERT_EQ(binder.FillControl(IDC_WAGE), S_OK);
  }
  EXPECT_EQ(dlg->GetDlgItemText(IDC_WAGE), L"4500,00 zł") << "the control shows the edited value";
  auto stored = [&] {
    auto rs = conn->Execute(L"SELECT COUNT(*) FROM host_Stawka WHERE hs_Nazwa = ? AND hs_Kwota = 4500",
                            {com::Variant(L"Płaca minimalna")});
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  };
  EXPECT_EQ(stored(), 0) << "nothing stored before the commit";
  ASSERT_EQ(binder.ReloadRates(), S_OK);
  EXPECT_EQ(stored(), 1);
  EXPECT_EQ(binder.FillControl(9999), E_FAIL) << "a control without a row";
}

// A rates service of the test's: every name reads 1 zł, "Zepsuta" fails.
class FakeRates final : public com::Object<IStatutoryRates, IPtxView> {
 public:
  SVCTEST_RESERVED(3) SVCTEST_RESERVED(5) SVCTEST_RESERVED(7) SVCTEST_RESERVED(9) SVCTEST_RESERVED(11)
  SVCTEST_RESERVED(13) SVCTEST_RESERVED(15) SVCTEST_RESERVED(17) SVCTEST_RESERVED(18) SVCTEST_RESERVED(19)
  SVCTEST_RESERVED(20) SVCTEST_RESERVED(22) SVCTEST_RESERVED(24) SVCTEST_RESERVED(27) SVCTEST_RESERVED(29)
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (noRates && riid == IID_IStatutoryRates) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, ppv);
  }
  HRESULT PutConnection(IUnknown*) override { return S_OK; }
  HRESULT PutName(BSTR name) override { name_ = name ? name : L""; return S_OK; }
  HRESULT PutCaption(BSTR) override { return S_OK; }
  HRESULT PutFlag(BYTE) override { return S_OK; }
  HRESULT PutUnit(BSTR) override { return S_OK; }
  HRESULT PutValueType(LONG) override { return S_OK; }
  HRESULT PutChoiceList(VARIANT) override { return S_OK; }
  HRESULT Commit(LONG flag) override { commits.push_back(flag); return S_OK; }
  HRESULT GetValueAt(DATE, LONG, VARIANT* v) override {
    if (name_ == L"Zepsuta") return E_FAIL;
    VariantInit(v);
    v->vt = VT_CY;
    v->cyVal.int64 = CY_SCALE;
    return S_OK;
  }
  HRESULT GetValueList(IUnknown**) override { return E_NOTIMPL; }
  HRESULT PutValueList(IUnknown*) override { return E_NOTIMPL; }
  HRESULT PutDecimals(LONG) override { return S_OK; }
  HRESULT PutPeriodFlag(LONG) override { return S_OK; }
  HRESULT GetWindow(HWND*) override { return E_FAIL; }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT ShowModal(IUnknown*, IUnknown*) override { return editorResult; }

  std::wstring name_;
  static inline std::vector<LONG> commits;
  static inline bool noRates = false;
  static inline HRESULT editorResult = S_OK;
};

DWORD RegisterFake() {
  return com::register_class(CLSID_StatutoryRates, L"", L"",
                             [](REFIID riid, void** ppv) { return com::create_instance<FakeRates>(nullptr, riid, ppv); });
}

TEST_F(RateBinderTest, AFailedReadingLeavesItsControlAndStops) {
  cookies_.push_back(RegisterFake());
  FakeRates::noRates = false;
  FakeRates::commits.clear();
  const PTX_RATE_CONTROL rows[] = {
      {IDC_WAGE, L"Dobra", L"", L"zł", 2, 0, 0, nullptr, 0},
      {IDC_BROKEN, L"Zepsuta", L"", L"zł", 2, 0, 0, nullptr, 0},
      {IDC_LAST, L"Dobra", L"", L"zł", 2, 0, 0, nullptr, 0},
  };
  CRateControlsBinder binder;
  ASSERT_EQ(binder.Attach(rows, 3, dlg.get(), Host()), S_OK);
  EXPECT_EQ(binder.SetDate(day(2024, 1, 1)), E_FAIL);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_WAGE), L"1,00 zł");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_BROKEN), L"stare") << "unchanged";
  EXPECT_EQ(dlg->GetDlgItemText(IDC_LAST), L"stare") << "the rows after the failure are not read";
  EXPECT_EQ(binder.FillControl(IDC_BROKEN), E_FAIL);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_BROKEN), L"stare");
  FakeRates::editorResult = E_ABORT;
  EXPECT_EQ(binder.FillControl(IDC_LAST), E_ABORT) << "a failing editor";
  EXPECT_EQ(dlg->GetDlgItemText(IDC_LAST), L"stare");
  FakeRates::editorResult = S_FALSE;
  EXPECT_EQ(binder.FillControl(IDC_LAST), S_OK) << "an editor closed without change still shows the value";
  EXPECT_EQ(dlg->GetDlgItemText(IDC_LAST), L"1,00 zł");
  FakeRates::editorResult = S_OK;
  EXPECT_EQ(binder.ReloadRates(), S_OK);
  EXPECT_EQ(FakeRates::commits, (std::vector<LONG>{1}));
}

TEST_F(RateBinderTest, RefusesToWorkWithoutTheService) {
  cookies_.push_back(RegisterFake());
  FakeRates::noRates = true;
  {
    CRateControlsBinder binder;
    EXPECT_FALSE(binder.HasService());
    EXPECT_EQ(binder.Attach(kRows, 3, dlg.get(), Host()), E_NOINTERFACE);
    EXPECT_EQ(binder.SetDate(day(2024, 1, 1)), E_NOINTERFACE);
    EXPECT_EQ(binder.FillControl(IDC_WAGE), E_NOINTERFACE);
    EXPECT_EQ(binder.ReloadRates(), E_NOINTERFACE);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_WAGE), L"stare");
  }
  FakeRates::noRates = false;
  com::revoke_class(cookies_.back());
  cookies_.pop_back();
  try {
    CRateControlsBinder binder;
    ADD_FAILURE() << "a class that is not there is an error";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), REGDB_E_CLASSNOTREG);
  }
}

TEST(RateBinderFormat, ValueTypes) {
  const PTX_RATE_CONTROL pct{1, L"", L"", L"%", 2, 0, 0, nullptr, 0};
  const PTX_RATE_CONTROL plain{1, L"", L"", L"", 0, 0, 0, nullptr, 0};
  const PTX_RATE_CONTROL yesno{1, L"", L"", L"", 0, 1, 0, nullptr, 0};
  const PTX_RATE_CONTROL choice{1, L"", L"", L"", 0, 2, 0, L"-1\tzaokrąglać do 10\n0\tzaokrąglać do 1\n", 0};
  const PTX_RATE_CONTROL number{1, L"", L"", L"", 0, 2, 0, nullptr, 0};
  const PTX_RATE_CONTROL text{1, L"", L"", L"", 0, 4, 0, nullptr, 0};
  struct Case {
    const PTX_RATE_CONTROL* row;
    com::Variant value;
    const wchar_t* shown;
  } cases[] = {
      {&pct, com::Variant::currency(97600), L"9,76 %"},
      {&plain, com::Variant::currency(12345), L"1"},
      {&pct, com::Variant::null(), L""},
      {&yesno, com::Variant(true), L"Tak"},
      {&yesno, com::Variant(false), L"Nie"},
      {&choice, com::Variant(int32_t{-1}), L"zaokrąglać do 10"},
      {&choice, com::Variant(int32_t{5}), L"5"},
      {&number, com::Variant(int32_t{26}), L"26"},
      {&text, com::Variant(L"PIT-11"), L"PIT-11"},
      {&text, com::Variant(), L""},
  };
  for (const Case& c : cases) EXPECT_EQ(CRateControlsBinder::FormatValue(*c.row, c.value), c.shown) << ui::Utf8(c.shown);
}

}  // namespace
