#include "varimo/dialog.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "varimo/dlg_tips.h"

using namespace ui;
using ui::testing::ScriptedUser;
using varimo::CValueFields;

namespace {

constexpr UINT IDC_NAZWA = 1001, IDC_KWOTA = 1002, IDC_RODZAJ = 1003, IDC_OPIS = 1004, IDC_AKTYWNY = 1005,
               IDC_LINK = 1006, IDC_WYLACZONY = 1007;

DialogTemplate PaymentTemplate() {
  DialogTemplate t;
  t.caption = L"Wypłata";
  t.controls = {{Kind::Static, IDC_STATIC, L"Nazwa:"},
                {Kind::Edit, IDC_NAZWA},
                {Kind::CurrencyEdit, IDC_KWOTA},
                {Kind::ComboBox, IDC_RODZAJ, L"", CBS_DROPDOWNLIST},
                {Kind::Edit, IDC_OPIS},
                {Kind::Button, IDC_AKTYWNY, L"Aktywny", BS_AUTOCHECKBOX},
                {Kind::Hyperlink, IDC_LINK, L"Opis obliczeń"},
                {Kind::Edit, IDC_WYLACZONY},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                {Kind::Button, IDCANCEL, L"Anuluj"}};
  return t;
}

// A payment dialog over a record: the name is required, the amount must not
// be below zero.
class PaymentDlg : public CPtxDialog {
 public:
  explicit PaymentDlg(CPtxFields record) : CPtxDialog(PaymentTemplate()), record_(record) {
    SetCtrlIdsForModified({{IDC_NAZWA, EN_CHANGE}, {IDC_RODZAJ, CBN_SELCHANGE}});
  }
  void SubclassControls() override {
    calls += L"S";
    auto* combo = GetDlgItemAs<CComboBox>(IDC_RODZAJ);
    combo->SetItemData(combo->AddString(L"gotówka"), 1);
    combo->SetItemData(combo->AddString(L"przelew"), 2);
    GetDlgItem(IDC_WYLACZONY)->EnableWindow(FALSE);
  }
  void OnLoadData(CPtxDataExchange& dx) override {
    calls += L"L";
    EXPECT_TRUE(dx.IsLoading());
    DLV_MaxChars(dx, IDC_NAZWA, 20);
    DLX_Text(dx, IDC_NAZWA, record_, L"Nazwa");
    DLX_Text(dx, IDC_KWOTA, record_, L"Kwota");
    DLX_CBIdent(dx, IDC_RODZAJ, record_, L"Rodzaj");
    // A control that reports its change while loading does not mark the dialog.
    GetDlgItem(IDC_NAZWA)->NotifyParent(EN_CHANGE);
  }
  void OnSaveData(CPtxDataExchange& dx) override {
    calls += L"V";
    EXPECT_TRUE(dx.IsSaving());
    DV_Required(dx, IDC_NAZWA);
    DV_NonNegativeCy(dx, IDC_KWOTA);
    DSX_Text(dx, IDC_NAZWA, record_, L"Nazwa");
    DSX_Text(dx, IDC_KWOTA, record_, L"Kwota", VT_CY);
    DSX_CBIdent(dx, IDC_RODZAJ, record_, L"Rodzaj");
  }
  BOOL BeforeUpdate() override {
    calls += L"B";
    return allowUpdate;
  }
  CPtxFields record_;
  std::wstring calls;
  bool allowUpdate = true;
};

CY Cy(int64_t tenThousandths) { return CY{tenThousandths}; }

}  // namespace

TEST(PtxDialog, ErrorsMarkTheirControlsAndKeepTheDialogOpenUntilCorrected) {
  CValueFields record{{L"Nazwa", com::Variant::null()}, {L"Kwota", com::Variant(Cy(0))},
                      {L"Rodzaj", com::Variant(int32_t{2})}};
  PaymentDlg dlg(record);
  {
    ScriptedUser user;
    user.Do(L"loaded",
            [](CDialog& d) {
              EXPECT_EQ(d.GetDlgItemText(IDC_NAZWA), L"");
              EXPECT_EQ(d.GetDlgItemText(IDC_KWOTA), L"0,00");
              EXPECT_EQ(d.GetDlgItemAs<CComboBox>(IDC_RODZAJ)->GetCurSel(), 1);
              EXPECT_EQ(d.GetDlgItemAs<CEdit>(IDC_NAZWA)->GetLimitText(), 20u);
            })
        .Type(IDC_KWOTA, L"-5,00")
        .Press(IDOK)
        .Do(L"both errors are marked, the first has the balloon",
            [&](CDialog& d) {
              EXPECT_FALSE(d.IsEnded());
              const InfoIcon& name = d.GetDlgItem(IDC_NAZWA)->GetInfoIcon();
              EXPECT_TRUE(name.shown);
              EXPECT_EQ(name.text, varimo::dlgtext::kRequired);
              EXPECT_EQ(name.kind, IconKind::Error);
              EXPECT_TRUE(d.GetDlgItem(IDC_NAZWA)->GetBalloon().shown);
              EXPECT_TRUE(d.GetDlgItem(IDC_NAZWA)->HasFocus());
              EXPECT_EQ(GetInfoIconTitle(d.GetDlgItem(IDC_NAZWA)), L"Błąd");
              const InfoIcon& amount = d.GetDlgItem(IDC_KWOTA)->GetInfoIcon();
              EXPECT_TRUE(amount.shown);
              EXPECT_EQ(amount.text, varimo::dlgtext::kNegativeAmount);
              EXPECT_FALSE(d.GetDlgItem(IDC_KWOTA)->GetBalloon().shown);
              EXPECT_EQ(dlg.GetErrors().size(), 2u);
              // Neither bad value went into the record.
              EXPECT_TRUE(record.GetField(L"Nazwa").is_null());
              EXPECT_EQ(record.GetField(L"Kwota").cyVal.int64, 0);
            })
        .Type(IDC_NAZWA, L"Kowalski")
        .Type(IDC_KWOTA, L"12,5")
        .Choose(IDC_RODZAJ, L"gotówka")
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(dlg.calls, L"SLVVB");
  EXPECT_EQ(record.GetField(L"Nazwa").to_wstring(), L"Kowalski");
  com::Variant amount = record.GetField(L"Kwota");
  ASSERT_EQ(amount.vt, VT_CY);
  EXPECT_EQ(amount.cyVal.int64, 125000);
  EXPECT_EQ(record.GetField(L"Rodzaj").lVal, 1);
  EXPECT_TRUE(dlg.GetErrors().empty());
  EXPECT_FALSE(dlg.HasErrorMark(IDC_NAZWA));
}

TEST(PtxDialog, BeforeUpdateRefusalKeepsTheDialogOpen) {
  CValueFields record{{L"Nazwa", com::Variant(L"Nowak")}, {L"Kwota", com::Variant(Cy(10000))},
                      {L"Rodzaj", com::Variant::null()}};
  PaymentDlg dlg(record);
  dlg.allowUpdate = false;
  ScriptedUser user;
  user.Press(IDOK)
      .Do(L"still open", [&](CDialog& d) {
        EXPECT_FALSE(d.IsEnded());
        dlg.allowUpdate = true;
      })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.calls, L"SLVBVB");
  // "(brak)" is not there: an empty column selects nothing and stores NULL.
  EXPECT_TRUE(record.GetField(L"Rodzaj").is_null());
}

TEST(PtxDialog, AnErrorWithoutAControlAndAComErrorAreToldInAMessageBox) {
  struct Dlg : CPtxDialog {
    using CPtxDialog::CPtxDialog;
    int attempt = 0;
    void OnSaveData(CPtxDataExchange& dx) override {
      if (++attempt == 1) dx.AddError(IDC_STATIC, L"Nie wybrano zestawu płacowego");
      else if (attempt == 2) com::throw_error(E_ACCESSDENIED, L"Brak uprawnień do zapisu.");
    }
  } dlg(PaymentTemplate());
  ScriptedUser user;
  user.Press(IDOK)
      .Answer(IDOK, L"Nie wybrano zestawu płacowego")
      .Press(IDOK)
      .Answer(IDOK, L"Brak uprawnień do zapisu.")
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.attempt, 3);
  ASSERT_EQ(dlg.ShownLog().size(), 2u);
  EXPECT_EQ(dlg.ShownLog()[0].icon, IconKind::Error);
}

TEST(PtxDialog, ReadOnlyDisablesAllButTheNoDisableControlsAndUndoesItself) {
  CValueFields record{{L"Nazwa", com::Variant(L"Nowak")}, {L"Kwota", com::Variant(Cy(0))},
                      {L"Rodzaj", com::Variant(int32_t{1})}};
  struct Dlg : PaymentDlg {
    using PaymentDlg::PaymentDlg;
    BOOL OnSetCtrlsReadOnly(CWnd* ctrl, BOOL readOnly) override {
      BOOL base = PaymentDlg::OnSetCtrlsReadOnly(ctrl, readOnly);
      return ctrl->GetDlgCtrlID() == IDC_OPIS ? FALSE : base;
    }
  } dlg(record);
  dlg.AddCtrlNoDisable(IDC_LINK);
  dlg.SetReadOnly(TRUE);
  ScriptedUser user;
  user.Do(L"read-only",
          [](CDialog& d) {
            for (UINT id : {IDC_NAZWA, IDC_KWOTA, IDC_RODZAJ, IDC_AKTYWNY, IDC_WYLACZONY})
              EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            for (UINT id : {IDC_LINK, IDC_OPIS, static_cast<UINT>(IDCANCEL)})
              EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            EXPECT_TRUE(d.GetDlgItem(IDC_STATIC)->IsWindowEnabled());
            EXPECT_FALSE(d.GetDlgItem(IDOK)->IsShown());
            EXPECT_FALSE(user::CanPress(d, IDOK));
            // Reloading keeps the read-only state.
            static_cast<CPtxDialog&>(d).LoadData();
            EXPECT_FALSE(d.GetDlgItem(IDC_NAZWA)->IsWindowEnabled());
          })
      .Press(IDC_LINK)
      .Do(L"leave read-only",
          [](CDialog& d) {
            static_cast<CPtxDialog&>(d).SetReadOnly(FALSE);
            for (UINT id : {IDC_NAZWA, IDC_KWOTA, IDC_RODZAJ, IDC_AKTYWNY})
              EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            // What the dialog disabled itself stays disabled.
            EXPECT_FALSE(d.GetDlgItem(IDC_WYLACZONY)->IsWindowEnabled());
            EXPECT_TRUE(d.GetDlgItem(IDOK)->IsShown());
          })
      .Type(IDC_NAZWA, L"Wiśniewski")
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(record.GetField(L"Nazwa").to_wstring(), L"Wiśniewski");
}

TEST(PtxDialog, ReadOnlyDialogSavesNothing) {
  CValueFields record{{L"Nazwa", com::Variant(L"Nowak")}, {L"Kwota", com::Variant(Cy(0))},
                      {L"Rodzaj", com::Variant(int32_t{1})}};
  PaymentDlg dlg(record);
  dlg.SetReadOnly(TRUE);
  ScriptedUser user;
  user.Do(L"apply", [](CDialog& d) { EXPECT_TRUE(static_cast<CPtxDialog&>(d).HandleApply()); }).Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.calls, L"SL");
  EXPECT_EQ(record.PutCount(), 0u);
}

TEST(PtxDialog, ModifiedByTheRegisteredNotificationsOnly) {
  CValueFields record{{L"Nazwa", com::Variant(L"Nowak")}, {L"Kwota", com::Variant(Cy(0))},
                      {L"Rodzaj", com::Variant(int32_t{1})}};
  PaymentDlg dlg(record);
  auto modified = [](CDialog& d) { return static_cast<CPtxDialog&>(d).IsModified() != FALSE; };
  ScriptedUser user;
  user.Do(L"fresh", [&](CDialog& d) { EXPECT_FALSE(modified(d)); })
      .Type(IDC_OPIS, L"nie śledzony")
      .Tick(IDC_AKTYWNY)
      .Do(L"untracked controls", [&](CDialog& d) { EXPECT_FALSE(modified(d)); })
      .Choose(IDC_RODZAJ, L"przelew")
      .Do(L"combo change", [&](CDialog& d) {
        EXPECT_TRUE(modified(d));
        static_cast<CPtxDialog&>(d).SetModified(FALSE);
      })
      .Type(IDC_NAZWA, L"Zieliński")
      .Do(L"edit change", [&](CDialog& d) {
        EXPECT_TRUE(modified(d));
        EXPECT_TRUE(static_cast<CPtxDialog&>(d).HandleApply());
        EXPECT_FALSE(modified(d));
      })
      .Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(PtxDialog, TheExchangeWritesARecordOfADatabaseTable) {
  auto conn = db::Connection::Create();
  conn->Open(L":memory:");
  conn->Execute(L"CREATE TABLE pay (id int PRIMARY KEY, Nazwa nvarchar(20), Kwota money, Rodzaj int)", nullptr,
                db::adExecuteNoRecords);
  conn->Execute(L"INSERT INTO pay VALUES (1, NULL, 10.00, NULL)", nullptr, db::adExecuteNoRecords);
  auto rs = db::Recordset::Create();
  rs->Open(L"SELECT * FROM pay WHERE id = 1", conn.get(), db::adOpenStatic, db::adLockBatchOptimistic);
  PaymentDlg dlg(rs.get());
  {
    ScriptedUser user;
    user.Do(L"loaded", [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_KWOTA), L"10,00"); })
        .Press(IDOK)
        .Do(L"required", [](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(IDC_NAZWA)->GetInfoIcon().shown); })
        .Type(IDC_NAZWA, L"O'Brien")
        .Type(IDC_KWOTA, L"1 234,56")
        .Choose(IDC_RODZAJ, L"przelew")
        .Press(IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
  }
  rs->Update();
  rs->UpdateBatch();
  auto check = db::Recordset::Create();
  check->Open(L"SELECT Nazwa, Kwota, Rodzaj FROM pay WHERE id = 1", conn.get(), db::adOpenStatic,
              db::adLockReadOnly);
  EXPECT_EQ(check->Fields()->Item(L"Nazwa")->Value().to_wstring(), L"O'Brien");
  EXPECT_EQ(check->Fields()->Item(L"Kwota")->Value().to_cy().int64, 12345600);
  EXPECT_EQ(check->Fields()->Item(L"Rodzaj")->Value().to_long(), 2);
}
