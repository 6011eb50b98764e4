// The payout window and its pages over a really calculated payout: the
// amount exchange of each box (changed values only, negatives as 0 but in
// one box, the restart stage), read-only pages, the window's header and its
// save check, the row dialog and the component page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "place/lookup_wzorce.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/driver.h"
#include "platform/ui/testing.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
namespace w = vedor::payroll::wyplata_ids;
using com::ComPtr;
using com::Variant;
using ui::testing::ScriptedUser;

// The basic calculation, recording the stage of each call.
class StageSpy : public PayoutCalculation {
 public:
  // The first stage of each Calculate, in call order. A failing call is recorded too, and an empty
  // vector means that nothing was recalculated.
  std::vector<LONG> stages;
  // Returned before the basic calculation runs, so a forced failure leaves the calculated amounts
  // as they were.
  HRESULT fail = S_OK;
  HRESULT LoadRates(CCoWyplata& p) override { return BasicCalculation().LoadRates(p); }
  HRESULT BuildRowsFromContract(CCoWyplata& p) override { return BasicCalculation().BuildRowsFromContract(p); }
  HRESULT Calculate(CCoWyplata& p, LONG first) override {
    stages.push_back(first);
    if (FAILED(fail)) return com::set_error_info(fail, L"Brak wskaźnika.");
    return BasicCalculation().Calculate(p, first);
  }
};

// Each test starts with a new, unsaved payout of contract 1 on main list 1, with amounts from the
// basic calculation. The spy forwards to that calculation, so tests can check both the real
// amounts and the stage from which a change restarted it.
class PayoutWindow : public CalculatedPayrollFixture {
 protected:
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    SetPayoutCalculation(&spy);
    employee(1, L"Nowak", L"Jan");
    contract(1, 1, day(2019, 1, 1));
    exec(L"UPDATE pl_UmowaOPrace SET up_PrzelewNaKonto=1 WHERE up_Id=1");
    // A component of 6000 with parameter 1, valid from the contract's first day. It becomes the
    // one row the payout starts with, and the gross rests on it.
    connection->Execute(L"INSERT INTO pl_UmowaOPraceSkladnik (ups_Id, ups_IdUmowy, ups_IdWzorca, ups_NazwaSkladnika, "
                        L"ups_Wartosc, ups_Parametr, ups_DataOd) VALUES (10, 1, 1, N'Wynagrodzenie zasadnicze', ?, 1, ?)",
                        {Variant(CY{Zl("6000")}), Variant::from_date(day(2019, 1, 1))});
    list(1, day(2024, 3, 1), true, false, day(2024, 3, 10));
    list(2, day(2024, 3, 1), false, false, day(2024, 3, 20));
    HRESULT hr = E_UNEXPECTED;
    item = new_payout(provider(), 1, 1, &hr);
    ASSERT_EQ(hr, S_OK) << com::take_error_description();
    // Creating the payout has already calculated it once from stage 0. Dropping that entry leaves
    // only the calls a test causes itself.
    spy.stages.clear();
  }
  void TearDown() override {
    // The payout goes first, while its calculation and the fixture's database are still there.
    item = nullptr;
    SetPayoutCalculation(&BasicCalculation());
    CalculatedPayrollFixture::TearDown();
  }
  // Follows the current item. A reference kept from before reload() belongs to the released
  // object, so fetch it again after a reload.
  CCoWyplata& payout() { return *PayoutOf(item.get()); }
  // Returns the raw CY count of ten-thousandths, the unit Zl gives, so amounts compare exactly
  // without floating point.
  int64_t amount(const wchar_t* column) {
    CY v{};
    EXPECT_EQ(payout().GetFieldCurrency(column, &v), S_OK) << column;
    return v.int64;
  }
  // The payout saved and loaded again (state 3); `edit` puts it in edit.
  void reload(bool edit) {
    ASSERT_EQ(item->Save(), S_OK) << com::take_error_description();
    LONG id = 0;
    ASSERT_EQ(payout().GetFieldLong(L"wyp_Id", &id), S_OK);
    // Lets go of the saved object so that the amounts checked later come from the stored row and
    // not from memory.
    item = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CoWyplata, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    ASSERT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK);
    if (edit) ASSERT_EQ(item->Edit(), S_OK);
    spy.stages.clear();
  }
  // The user types into the box and leaves it.
  static void leave(ui::CDialog& dlg, UINT id, const wchar_t* text) {
    ui::user::Type(dlg, id, text);
    dlg.GetDlgItem(id)->NotifyParent(EN_KILLFOCUS);
  }
  StageSpy spy;
  ComPtr<IPtxItem> item;
};

// The cases of one table run on the same payout and build on each other: a stored amount is still
// there for the next case. An empty list of stages means that leaving the box must cause no
// calculation.
struct ExchangeCase {
  const char* what;
  int page;  // 0 gross, 1 tax, 2 contributions, 3 net, 4 the window
  UINT control;
  const wchar_t* typed;
  const wchar_t* column;
  const char* stored;
  std::vector<LONG> stages;
};

// The pages work on the payout object directly, while the window takes its IUnknown. Number 4 and
// anything else unlisted give the window.
std::unique_ptr<CPtxDialog> Page(int page, CCoWyplata& p, ui::CWnd* parent) {
  switch (page) {
    case 0: return std::make_unique<CWyplata_BruttoDlg>(p, parent);
    case 1: return std::make_unique<CWyplata_PodatekDlg>(p, parent);
    case 2: return std::make_unique<CWyplata_SkladkiDlg>(p, parent);
    case 3: return std::make_unique<CWyplata_NettoDlg>(p, parent);
    default: return std::make_unique<CWyplataDlg>(p.GetUnknown(), parent);
  }
}

TEST_F(PayoutWindow, EachBoxWritesAChangedAmountAndRecalculatesFromItsStage) {
  // Order matters for box 16709. First -100 differs from the stored 0 and is written as 0, then
  // 150 is stored, and then "150,00" equals the stored amount and does nothing. Only 16706 keeps
  // its negative.
  const std::vector<ExchangeCase> cases = {
      {"a negative kept in the one box that allows it", 3, 16706, L"-100", L"wyp_NeInneZus", "-100", {9}},
      {"a negative stored as 0 (it differs from the 0 stored)", 0, 16709, L"-100", L"wyp_BrAkord", "0", {2}},
      {"a positive in the same box", 0, 16709, L"150", L"wyp_BrAkord", "150", {2}},
      {"the value already stored: nothing", 0, 16709, L"150,00", L"wyp_BrAkord", "150", {}},
      {"costs", 1, 16664, L"300", L"wyp_KosztUzysk", "300", {5}},
      {"relief", 1, 16695, L"30", L"wyp_Odliczenia", "30", {7}},
      {"advance", 1, 16670, L"400", L"wyp_ZaliczkaNaPodatek", "400", {8}},
      {"a contribution", 2, 16753, L"9", L"wyp_FGSP", "9", {4}},
      {"the transfer", 4, w::kTransfer, L"1000", L"wyp_Przelew", "1000", {10}},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    spy.stages.clear();
    ui::CDialog owner(ui::DialogTemplate{L"Okno", {}, {}});
    owner.Create();
    // A fresh page for each case loads its boxes from the payout, so the comparison starts from
    // what the case before it stored.
    auto page = Page(c.page, payout(), &owner);
    page->Create();
    leave(*page, c.control, c.typed);
    EXPECT_EQ(amount(c.column), Zl(c.stored));
    EXPECT_EQ(spy.stages, c.stages);
    // After the exchange the box shows the stored amount, not the typed text: -100 typed into
    // 16709 reads as 0 again.
    EXPECT_EQ(page->GetDlgItemText(c.control), ui::CCurrencyEdit::Format(CY{Zl(c.stored)}, 2)) << "reloaded";
    page->DestroyWindow();
  }
}

// Whether a box changed is decided on the typed value before negatives are cut to 0. So -100 over
// 0 counts as a change although the column ends up the same.
TEST_F(PayoutWindow, ANegativeClampedOverAZeroColumnChangesNothingButAZeroOverNullIsWritten) {
  // -100 clamps to the 0 already there; the write still recalculates, as
  // the typed value differed from the stored one.
  CWyplata_BruttoDlg gross(payout(), nullptr);
  gross.Create();
  leave(gross, 16709, L"-100");
  EXPECT_EQ(amount(L"wyp_BrAkord"), 0);
  EXPECT_EQ(spy.stages, std::vector<LONG>{2});
  spy.stages.clear();
  // NULL is written past the open page, so LoadData has to run before the box is used, or the page
  // would still go by the earlier 0.
  ASSERT_EQ(payout().PutFieldVariant(L"wyp_BrAkord", Variant::null()), S_OK);
  gross.LoadData();
  leave(gross, 16709, L"0");
  EXPECT_EQ(spy.stages, std::vector<LONG>{2}) << "0 over NULL is a change";
  com::Variant v;
  ASSERT_EQ(payout().GetFieldVariant(L"wyp_BrAkord", &v), S_OK);
  // The type tells a written 0 from the NULL that was there; an empty box could look the same for
  // both.
  EXPECT_EQ(v.vt, VT_CY);
}

// Walks through the restart stages in rising order, first on a new payout and then on the same one
// saved, loaded and put in edit. A restart must not overwrite what was typed for an earlier stage.
TEST_F(PayoutWindow, ARestartFromEachStageKeepsWhatTheEarlierBoxesHold) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "a loaded payout in edit" : "a new payout");
    // The reload replaces the payout object, so it comes before the dialogs that refer to it are
    // made.
    if (loaded) reload(true);
    CWyplata_BruttoDlg gross(payout(), nullptr);
    CWyplata_SkladkiDlg zus(payout(), nullptr);
    CWyplata_PodatekDlg tax(payout(), nullptr);
    CWyplata_NettoDlg net(payout(), nullptr);
    CWyplataDlg window(item.get(), nullptr);
    for (CPtxDialog* d : std::initializer_list<CPtxDialog*>{&gross, &zus, &tax, &net, &window}) d->Create();
    const int64_t gross0 = amount(L"wyp_BruttoDuze");
    // The second round finds the first round's amounts already stored. Typing the same ones would
    // be no change and would restart nothing, so each is one higher, such as 501 instead of 500.
    const int64_t extra = loaded ? Zl("1") : 0;  // each round types new values
    const auto typed = [&](const char* zl) { return ui::CCurrencyEdit::Format(CY{Zl(zl) + extra}, 2); };
    leave(gross, 16709, typed("500").c_str());  // 2
    // In the first round the box was 0, so the gross grows by 500. In the second, gross0 already
    // holds those 500 and the box goes to 501, so the gross grows by 501 - 500 = 1.
    EXPECT_EQ(amount(L"wyp_BruttoDuze"), gross0 + Zl("500") + extra - (loaded ? Zl("500") : 0));
    leave(zus, 16749, typed("77").c_str());      // 4
    leave(tax, 16664, typed("333").c_str());     // 5
    leave(tax, 16695, typed("11").c_str());      // 7
    leave(tax, 16670, typed("222").c_str());     // 8
    leave(net, 16699, typed("44").c_str());      // 9
    leave(window, w::kTransfer, typed("1234").c_str());  // 10
    EXPECT_EQ(spy.stages, (std::vector<LONG>{2, 4, 5, 7, 8, 9, 10}));
    // Checked only after the last restart, so an amount lost in any of the later recalculations
    // would show here.
    EXPECT_EQ(amount(L"wyp_BrAkord"), Zl("500") + extra);
    EXPECT_EQ(amount(L"wyp_ZusWypFirma"), Zl("77") + extra);
    EXPECT_EQ(amount(L"wyp_KosztUzysk"), Zl("333") + extra);
    EXPECT_EQ(amount(L"wyp_Odliczenia"), Zl("11") + extra);
    EXPECT_EQ(amount(L"wyp_ZaliczkaNaPodatek"), Zl("222") + extra);
    EXPECT_EQ(amount(L"wyp_NeDoplaty"), Zl("44") + extra);
    EXPECT_EQ(amount(L"wyp_Przelew"), Zl("1234") + extra);
    EXPECT_TRUE(window.IsModified());
    // Closed before the next round, whose reload releases the payout they refer to.
    for (CPtxDialog* d : std::initializer_list<CPtxDialog*>{&gross, &zus, &tax, &net, &window}) d->DestroyWindow();
  }
}

// The totals are noted first and compared after the transfer is changed: a restart from stage 10
// must not touch gross, tax advance, contributions, net or the amount received.
TEST_F(PayoutWindow, TheTransferRecalculatesFromStageTenOnly) {
  std::map<std::wstring, int64_t> before;
  for (const wchar_t* c : {L"wyp_BruttoDuze", L"wyp_ZaliczkaNaPodatek", L"wyp_ZUSPrac", L"wyp_Netto",
                           L"wyp_PracownikOtrzymuje"})
    before[c] = amount(c);
  CWyplataDlg window(item.get(), nullptr);
  window.Create();
  // A negative is cut to 0 here as well, but -5 still differs from the stored transfer, so the
  // calculation runs.
  leave(window, w::kTransfer, L"-5");
  EXPECT_EQ(amount(L"wyp_Przelew"), 0) << "no negative transfer";
  EXPECT_EQ(spy.stages, std::vector<LONG>{10});
  for (const auto& [column, value] : before) EXPECT_EQ(amount(column.c_str()), value) << column.c_str();
  window.DestroyWindow();
}

TEST_F(PayoutWindow, ALeftBoxWithItsStoredValueNeitherRecalculatesNorMarksTheOwner) {
  CWyplataDlg window(item.get(), nullptr);
  window.Create();
  CWyplata_NettoDlg net(payout(), &window);
  net.Create();
  // Leaves the box without typing. The text it shows equals the stored amount, so nothing is
  // written or recalculated and the window stays unmarked.
  net.GetDlgItem(16700)->NotifyParent(EN_KILLFOCUS);
  EXPECT_TRUE(spy.stages.empty());
  EXPECT_FALSE(window.IsModified());
  leave(net, 16700, L"12");
  EXPECT_TRUE(window.IsModified()) << "the owner of a page is marked, not the page";
  EXPECT_FALSE(net.IsModified());
  net.DestroyWindow();
  window.DestroyWindow();
}

TEST_F(PayoutWindow, AFailedRecalculationIsToldAndTheTypedValueStays) {
  spy.fail = E_FAIL;
  CWyplata_BruttoDlg gross(payout(), nullptr);
  gross.Create();
  // Empties the message sink so that the count of one below covers only the failed recalculation.
  instance->sink().clear();
  leave(gross, 16712, L"250");
  // The amount is written to the payout before the recalculation starts, and the failure does not
  // take it back.
  EXPECT_EQ(amount(L"wyp_BrPremiaUznaniowa"), Zl("250"));
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].title, kCalcErrorCaption);
  // The text ends with the description the spy set as error info, placed on its own line after the
  // dot.
  EXPECT_EQ(instance->sink().messages()[0].text, L".\nBrak wskaźnika.");
  gross.DestroyWindow();
}

// Loaded without Edit, the payout can be looked at but not changed. The links stay enabled so that
// each page can be opened, and the pages themselves refuse the changes.
TEST_F(PayoutWindow, ALoadedPayoutShowsReadOnlyPagesThatChangeNothing) {
  reload(false);
  CWyplataDlg window(item.get(), nullptr);
  window.Create();
  for (UINT link : {w::kLinkGross, w::kLinkComponents, w::kLinkNet, w::kLinkEmployerZus, w::kLinkEmployeeZus,
                    w::kLinkTax})
    EXPECT_TRUE(window.GetDlgItem(link)->IsWindowEnabled()) << link;
  EXPECT_FALSE(window.GetDlgItem(w::kTransfer)->IsWindowEnabled());
  CWyplata_BruttoDlg gross(payout(), &window);
  gross.Create();
  EXPECT_TRUE(gross.GetReadOnly());
  EXPECT_NE(gross.GetSkin(), nullptr) << "the host's skin";
  EXPECT_TRUE(gross.GetDlgItem(IDOK)->IsShown()) << "the closing button stays";
  const int64_t before = amount(L"wyp_BrPodstawa");
  // Puts the text into the control directly and sends the notification by hand. This shows that
  // the exchange itself refuses, not merely that the box cannot be typed into.
  gross.GetDlgItem(16755)->SetWindowText(L"1");
  gross.GetDlgItem(16755)->NotifyParent(EN_KILLFOCUS);
  EXPECT_EQ(amount(L"wyp_BrPodstawa"), before);
  EXPECT_TRUE(spy.stages.empty());
  CWyplata_SkladnikiDlg rows(payout(), &window);
  rows.Create();
  EXPECT_FALSE(rows.GetDlgItem(IDOK)->IsShown()) << "no \"Przelicz i zamknij\"";
  const LONG count = rows.Grid()->GetDataRowCount();
  rows.Grid()->SetCurrentRow(0);
  // The handlers are called directly, past any hidden or disabled button, and each has to leave
  // the rows alone by itself.
  rows.Delete();
  rows.Edit();
  rows.FromContract();
  EXPECT_EQ(rows.Grid()->GetDataRowCount(), count);
  rows.DestroyWindow();
  gross.DestroyWindow();
  window.DestroyWindow();
}

TEST_F(PayoutWindow, TheHeaderNamesTheEmployeeContractAndAnAdditionalList) {
  HRESULT hr = E_UNEXPECTED;
  // A second payout for the same contract, on the additional list, because the header adds
  // "(dodatkowa)" only for such a list.
  auto extra = new_payout(provider(), 2, 1, &hr);
  ASSERT_EQ(hr, S_OK);
  CWyplataDlg window(extra.get(), nullptr);
  window.Create();
  EXPECT_EQ(window.GetDlgItemText(w::kEmployee), L"Nowak Jan");
  EXPECT_EQ(window.GetDlgItemText(w::kContract), L"UP/1");
  EXPECT_EQ(window.GetDlgItemText(w::kList), L"LP/2 (dodatkowa)");
  // Only the beginning of the month's name and the presence of the year are checked, which leaves
  // the rest of the text open.
  EXPECT_EQ(window.GetDlgItemText(w::kMonth).substr(0, 5), L"Marze");
  EXPECT_NE(window.GetDlgItemText(w::kMonth).find(L"2024"), std::wstring::npos);
  window.DestroyWindow();
}

TEST_F(PayoutWindow, APayoutWhoseAmountReceivedIsBelowZeroIsNotSaved) {
  const int64_t received = amount(L"wyp_PracownikOtrzymuje");
  ScriptedUser user;
  // The script is set up before DoModal, which does not return until the window closes. Its steps
  // run across both dialogs: the first IDOK closes the net page, the second asks the window to
  // save, and the window has to stay open.
  user.Do(L"open the net page", [](ui::CDialog& d) { d.GetDlgItem(w::kLinkNet)->NotifyParent(HLN_CLICKED); })
      .Do(L"a deduction above the pay",
          [&](ui::CDialog& d) {
            // A deduction of 99999 against a pay built on 6000 pushes the amount received below
            // zero once the net page recalculates.
            leave(d, 16698, L"99999");
          })
      .Press(IDOK)
      .Press(IDOK)
      .Do(L"still open with the error at 16673",
          [&](ui::CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            EXPECT_TRUE(static_cast<CPtxDialog&>(d).HasErrorMark(w::kReceived));
            // The negative amount stays in the payout: the check refuses the save and does not
            // correct the value.
            EXPECT_LT(amount(L"wyp_PracownikOtrzymuje"), 0);
          })
      .Cancel();
  CWyplataDlg window(item.get(), nullptr);
  EXPECT_EQ(window.DoModal(), IDCANCEL);
  EXPECT_NE(received, amount(L"wyp_PracownikOtrzymuje"));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);
  EXPECT_EQ(window.GetErrors().size(), 1u);
  EXPECT_EQ(window.GetErrors()[0].strMessage, kReceivedNegative);
}

TEST_F(PayoutWindow, TheRowDialogAcceptsZeroAndRefusesNegatives) {
  struct Case {
    const wchar_t* value;
    const wchar_t* param;
    bool ok;
    std::vector<UINT> marked;
  };
  // Zero is the lowest value accepted, and -0,01 is already refused. The last case expects both
  // marks, so the check must not stop at the first bad box.
  const Case cases[] = {{L"0", L"0", true, {}},
                        {L"-1", L"1", false, {w::kRowValue}},
                        {L"1", L"-0,01", false, {w::kRowParam}},
                        {L"-1", L"-1", false, {w::kRowValue, w::kRowParam}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ok << " " << c.marked.size());
    CDaneSkladnikaWyplDlg dlg(item.get(), nullptr);
    dlg.m_strNazwa = L"Premia";
    // 5 differs from each typed value. Reading 0 afterwards proves that the members were taken
    // over, and reading 5 proves that a refused OK left them alone.
    dlg.m_cyWartosc = CY{Zl("5")};
    dlg.Create();
    EXPECT_EQ(dlg.GetDlgItemText(w::kRowName), L"Premia");
    ui::user::Type(dlg, w::kRowValue, c.value);
    ui::user::Type(dlg, w::kRowParam, c.param);
    // The dialog was created without a modal loop, so OnOK is called directly and IsEnded tells
    // whether it was accepted.
    dlg.OnOK();
    EXPECT_EQ(dlg.IsEnded(), c.ok);
    for (UINT id : c.marked) EXPECT_TRUE(dlg.HasErrorMark(id)) << id;
    if (c.ok) EXPECT_EQ(dlg.m_cyWartosc.int64, 0);
    else EXPECT_EQ(dlg.m_cyWartosc.int64, Zl("5")) << "members unchanged";
    // An accepted dialog has already ended, so only a refused one still has to be closed.
    if (!dlg.IsEnded()) dlg.DestroyWindow();
  }
}

}  // namespace

namespace {

// The rows of the payout's data set 1 as (template, name, value, parameter).
struct Row {
  // NULL and values that do not convert read as -1 in the number fields, so a missing template
  // cannot be taken for a real one.
  LONG templ;
  std::wstring name;
  int64_t value, param;
  bool operator==(const Row&) const = default;
};

class ComponentPage : public PayoutWindow {
 protected:
  // Reads the rows from the payout itself and not from the grid, so the tests can compare what is
  // stored with what the page shows.
  std::vector<Row> rows() {
    std::vector<Row> out;
    ComPtr<db::Recordset> rs = payout().GetRecordset(1);
    // Leaves before MoveFirst, since an empty set has no first row to move to.
    if (rs->RecordCount() <= 0) return out;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      const auto number = [&](const wchar_t* column, VARTYPE vt) -> int64_t {
        Variant v = rs->Fields()->Item(column)->Value(), c;
        if (v.vt == VT_NULL || FAILED(VariantChangeType(&c, &v, 0, vt))) return -1;
        // Currency comes back in ten-thousandths, so 125.50 is 1255000; the template id comes back
        // as a plain number.
        return vt == VT_CY ? static_cast<const VARIANT&>(c).cyVal.int64 : c.to_long();
      };
      const Variant name = rs->Fields()->Item(L"wyps_Nazwa")->Value();
      out.push_back({static_cast<LONG>(number(L"wyps_IdWzorca", VT_I4)),
                     name.vt == VT_NULL ? std::wstring() : name.to_wstring(), number(L"wyps_Wartosc", VT_CY),
                     number(L"wyps_Parametr", VT_CY)});
    }
    return out;
  }
};

TEST_F(ComponentPage, ATemplateChosenInTheListIsAddedWithTheValuesOfTheRowDialog) {
  ASSERT_EQ(rows().size(), 1u) << "the contract's row";
  CWyplata_SkladnikiDlg page(payout(), nullptr);
  page.Create();
  ASSERT_EQ(page.Grid()->GetDataRowCount(), 1);
  {
    ScriptedUser user;
    // The template list comes back after the row dialog closes, so the script needs a last
    // IDCANCEL to leave it and let Add return.
    user.PickRow(vedor::IDC_WZORCE_GRID, 0)
        .Press(IDOK)
        .Do(L"the row dialog with the template's name, 0 and 1",
            [](ui::CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Dane składnika wypłaty");
              EXPECT_FALSE(d.GetDlgItemText(w::kRowName).empty());
              EXPECT_EQ(d.GetDlgItemText(w::kRowValue), L"0,00");
              EXPECT_EQ(d.GetDlgItemText(w::kRowParam), L"1,00");
            })
        .Type(w::kRowValue, L"125,50")
        .Press(IDOK)
        .Press(IDCANCEL);
    page.Add();
  }
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_GT(r[1].templ, 0);
  EXPECT_FALSE(r[1].name.empty());
  EXPECT_EQ(r[1].value, Zl("125.5"));
  EXPECT_EQ(r[1].param, Zl("1"));
  EXPECT_EQ(page.Grid()->GetDataRowCount(), 2);
  // The page leaves the recalculation to its closing button, so several rows can be changed before
  // the totals move.
  EXPECT_TRUE(spy.stages.empty()) << "adding does not recalculate";

  // Edit the new row: the name stays, value and parameter are written.
  page.Grid()->SetCurrentRow(1);
  {
    // Zero is a valid value and parameter for a row and must be stored as 0, not ignored as an
    // empty entry.
    ScriptedUser user;
    user.Type(w::kRowValue, L"0").Type(w::kRowParam, L"0").Press(IDOK);
    page.Edit();
  }
  r = rows();
  EXPECT_EQ(r[1].value, 0);
  EXPECT_EQ(r[1].param, 0);
  // A cancelled row dialog adds nothing.
  {
    ScriptedUser user;
    // Cancel closes the row dialog without adding anything, and the IDCANCEL after it closes the
    // template list, which has come back.
    user.PickRow(vedor::IDC_WZORCE_GRID, 0).Press(IDOK).Cancel().Press(IDCANCEL);
    page.Add();
  }
  EXPECT_EQ(rows().size(), 2u);
  // Delete it without a question.
  page.Grid()->SetCurrentRow(1);
  // No scripted user is active here, so a confirmation question would have nobody to answer it.
  page.Delete();
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(page.Grid()->GetDataRowCount(), 1);
  page.DestroyWindow();
}

// Runs the component page inside the real window, because the point is the way back: IDOK on the
// page recalculates once from stage 0, and the window then shows the new gross.
TEST_F(ComponentPage, RecalculateAndCloseRecalculatesFromStageZeroAndReloadsTheWindow) {
  const int64_t gross = amount(L"wyp_BruttoDuze");
  ScriptedUser user;
  user.Do(L"the rows", [](ui::CDialog& d) { d.GetDlgItem(w::kLinkComponents)->NotifyParent(HLN_CLICKED); })
      .Do(L"a second row of 1000",
          [&](ui::CDialog& d) {
            auto& page = static_cast<CWyplata_SkladnikiDlg&>(d);
            // Adds the row to the payout directly, without the template list. The Put calls after
            // it fill the row just added in data set 1.
            ASSERT_EQ(payout().AddChildRow(1), S_OK);
            payout().PutFieldLong(L"wyps_IdWzorca", 1, 1);
            payout().PutFieldString(L"wyps_Nazwa", L"Dodatek", 1);
            payout().PutFieldCurrency(L"wyps_Wartosc", CY{Zl("1000")}, 1);
            payout().PutFieldCurrency(L"wyps_Parametr", CY{Zl("1")}, 1);
            (void)page;
          })
      .Press(IDOK)
      .Do(L"recalculated from 0, the window reloaded",
          [&](ui::CDialog& d) {
            EXPECT_EQ(spy.stages, std::vector<LONG>{0});
            // The added row is worth 1000 with parameter 1, so the gross grows by exactly 1000
            // over the contract's own row.
            EXPECT_EQ(amount(L"wyp_BruttoDuze"), gross + Zl("1000"));
            EXPECT_EQ(d.GetDlgItemText(16667), ui::CCurrencyEdit::Format(CY{gross + Zl("1000")}, 2));
          })
      .Cancel();
  CWyplataDlg window(item.get(), nullptr);
  window.DoModal();
}

// The counterpart of closing with IDOK: IDCANCEL on the page does not undo the changed rows, it
// only skips the recalculation. Rows and totals may therefore disagree until the next calculation
// from stage 0.
TEST_F(ComponentPage, CloseKeepsTheRowsAndLeavesTheTotals) {
  const int64_t gross = amount(L"wyp_BruttoDuze");
  ScriptedUser user;
  user.Do(L"the rows", [](ui::CDialog& d) { d.GetDlgItem(w::kLinkComponents)->NotifyParent(HLN_CLICKED); })
      .Do(L"rows from the contract again, then a second row",
          [&](ui::CDialog& d) {
            // Takes the rows from the contract again in place of those already there. The final
            // count of 2 shows that the contract's row is not doubled.
            static_cast<CWyplata_SkladnikiDlg&>(d).FromContract();
            ASSERT_EQ(payout().AddChildRow(1), S_OK);
            payout().PutFieldCurrency(L"wyps_Wartosc", CY{Zl("1000")}, 1);
          })
      .Press(IDCANCEL)
      .Do(L"the window as it was",
          [&](ui::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(16667), ui::CCurrencyEdit::Format(CY{gross}, 2));
          })
      .Cancel();
  CWyplataDlg window(item.get(), nullptr);
  window.DoModal();
  EXPECT_TRUE(spy.stages.empty());
  EXPECT_EQ(rows().size(), 2u) << "the contract's row and the added one";
  // The gross still lacks the added 1000, because no stage has been calculated since.
  EXPECT_EQ(amount(L"wyp_BruttoDuze"), gross);
}

}  // namespace

namespace {

// The payout opens its own window and hands back the modal result, so cancelling in the script has
// to come out of ShowDialog as IDCANCEL.
TEST_F(PayoutWindow, ThePayoutShowsItsWindowFromItsDialogHook) {
  ScriptedUser user;
  user.Do(L"the payout window", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Wypłata"); }).Cancel();
  EXPECT_EQ(payout().ShowDialog(nullptr), IDCANCEL);
}

}  // namespace
