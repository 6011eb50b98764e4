// The employment contract window driven as the user does: its pages and
// their enabling rules, the components page with the template list and the
// component dialog, the contract text, each saved and read back.
#include <gtest/gtest.h>

#include "place/lookup_wzorce.h"
#include "place/payroll/component_dlg.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_dlg.h"
#include "place/payroll/contract_text_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/grid_cnt.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using ui::CDialog;
namespace upd = up_dlg;

// Each case queues the user's steps first and then opens the window: the steps and their checks
// run inside the modal loop, and the database is read after it has closed. id_ ties the parts
// together, as stored sets it and loaded, column and component query by it.
class ContractWindow : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    employee(1, L"Nowak", L"Anna");
    // The list must hold exactly these two templates, because the cases pick them by row. Row 0 is
    // "Dodatek stażowy", although its id is 2.
    exec(L"DELETE FROM sl_WzorzecSkladnikaPlacowego");
    exec(L"INSERT INTO sl_WzorzecSkladnikaPlacowego (wsp_Id, wsp_Nazwa, wsp_PodstOpodatkowania, wsp_ZwolnienieZPodatku, "
         L"wsp_PodstSklUbEmerRent, wsp_PodstSklUbChorWyp, wsp_PodstSklUbZdr, wsp_Naliczany) VALUES "
         L"(1, N'Wynagrodzenie zasadnicze', 1, 0, 1, 1, 1, 1), (2, N'Dodatek stażowy', 1, 0, 1, 1, 1, 1)");
  }

  // EXPECT is used because ASSERT needs a function returning void; on failure the caller gets an
  // empty pointer.
  ComPtr<IPtxItem> create() {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaOPrace, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    return item;
  }
  // The temporary interface pointer is released at once; the reference stays good because item
  // holds the object.
  static CCoUmowaOPrace& object(const ComPtr<IPtxItem>& item) {
    return *static_cast<CCoUmowaOPrace*>(ComPtr<IUmowaOPrace>(item.query<IUmowaOPrace>()).get());
  }
  // A stored contract of employee 1, kind 2 from 2024-01-01 to 2024-06-30
  // with one component, loaded again; or kind 1 terminated on 2024-05-31.
  ComPtr<IPtxItem> stored(bool terminatedOpenEnded = false) {
    ComPtr<IPtxItem> item = create();
    // New with an empty Variant gives the defaults that a case does not set itself, such as the
    // 1/12 part expected further down.
    EXPECT_EQ(item->New(provider(), Variant()), S_OK);
    CCoUmowaOPrace& o = object(item);
    o.PutFieldLong(L"up_IdPracownika", 1);
    o.PutFieldString(L"up_Numer", L"UP/1");
    o.PutFieldVariant(L"up_DataOd", Variant::from_date(day(2024, 1, 1)));
    // This variant gets no end date, so its termination day is the one last day it has.
    if (terminatedOpenEnded) {
      o.PutFieldLong(L"up_Rodzaj", 1);
      Variant yes;
      yes.vt = VT_BOOL;
      yes.boolVal = VARIANT_TRUE;
      o.PutFieldVariant(L"up_Rozwiazana", yes);
      o.PutFieldVariant(L"up_DataRozwiazania", Variant::from_date(day(2024, 5, 31)));
    } else {
      o.PutFieldLong(L"up_Rodzaj", 2);
      o.PutFieldVariant(L"up_DataDo", Variant::from_date(day(2024, 6, 30)));
    }
    // The detail row must exist before the ups_ fields are put; the last argument 1 sends them to
    // the components' set. No last day is given, so a later case can tell that its own was stored.
    EXPECT_EQ(o.AddDetailRow(1), S_OK);
    o.PutFieldLong(L"ups_IdWzorca", 1, 1);
    o.PutFieldString(L"ups_NazwaSkladnika", L"Wynagrodzenie zasadnicze", 1);
    o.PutFieldCurrency(L"ups_Wartosc", testing::zl(5000), 1);
    o.PutFieldCurrency(L"ups_Parametr", testing::zl(1), 1);
    o.PutFieldVariant(L"ups_DataOd", Variant::from_date(day(2024, 1, 1)), 1);
    EXPECT_EQ(item->Save(), S_OK) << com::take_error_description();
    // The id is read after the save, and the contract is then loaded into a new object, so the
    // cases start from what the database holds and from the loaded state.
    id_ = o.GetObjectIdLong();
    return loaded();
  }
  ComPtr<IPtxItem> loaded() {
    ComPtr<IPtxItem> item = create();
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id_})), S_OK);
    return item;
  }
  // Blocks until the script has closed the window. The cases that end with OK expect S_OK.
  HRESULT open(const ComPtr<IPtxItem>& item) { return item.query<IPtxItemView>()->OpenView(nullptr, provider()); }
  // The condition is appended, so the statement passed in must not have a WHERE of its own.
  Variant column(const std::wstring& sql) { return scalar(sql + L" WHERE up_Id = " + std::to_wstring(id_)); }
  // Finds the row by name, so a case must not give one contract two components of the same name.
  Variant component(const wchar_t* col, const wchar_t* name) {
    return scalar(std::wstring(L"SELECT ") + col + L" FROM pl_UmowaOPraceSkladnik WHERE ups_IdUmowy = " +
                  std::to_wstring(id_) + L" AND ups_NazwaSkladnika = N'" + name + L"'");
  }

  // Throws std::bad_cast when the topmost dialog is not the contract window, for example when a
  // list or a component dialog is still open.
  static CUmowaPracDlg& window(CDialog& d) { return dynamic_cast<CUmowaPracDlg&>(d); }
  // The page number is captured by value, because the step runs long after this function has
  // returned.
  static std::function<void(CDialog&)> turn(int page) {
    return [page](CDialog& d) { ASSERT_TRUE(window(d).GetPropertyTab().SetActivePage(page)); };
  }
  static bool enabled(CDialog& page, UINT id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  static int rows(CDialog& d) { return window(d).Components().Grid()->GetDataRowCount(); }

  // Stays 0 until stored has saved a contract.
  LONG id_ = 0;
};

TEST_F(ContractWindow, BasicPageEmptiesTheEndDateWhenTheKindBecomesOpenEnded) {
  ComPtr<IPtxItem> item = stored();
  ui::testing::ScriptedUser user;
  user.Do(L"opened", [](CDialog& d) {
        CUmowaPracDlg& w = window(d);
        EXPECT_EQ(w.GetWindowText(), L"Umowa o pracę");
        EXPECT_STREQ(w.GetHelpTopic(), L"Okno_UMOWA_O_PRACE");
        EXPECT_EQ(w.GetFlxProfileSection(), L"CUmowaPracDlg");
        // The template is 360 by 280, so the window grows by 100 and 50. The tabs stretch from 346
        // by 243 to 446 by 293, while the help button keeps its size and moves from 301, 258 to
        // 401, 308.
        w.Resize(460, 330);
        RECT tab{}, help{};
        w.GetDlgItem(AFX_IDC_TAB_CONTROL)->GetWindowRect(&tab);
        w.GetDlgItem(ID_HELP)->GetWindowRect(&help);
        EXPECT_EQ(tab.right - tab.left, 446);
        EXPECT_EQ(tab.bottom - tab.top, 293);
        EXPECT_EQ(help.left, 401);
        EXPECT_EQ(help.top, 308);
        ASSERT_EQ(w.GetPropertyTab().GetPageCount(), 3);
        EXPECT_EQ(w.GetPropertyTab().GetPage(0)->GetTabCaption(), L"Podstawowe");
        EXPECT_EQ(w.GetPropertyTab().GetPage(1)->GetTabCaption(), L"Składniki");
        EXPECT_EQ(w.GetPropertyTab().GetPage(2)->GetTabCaption(), L"Inne");
        auto& basic = w.Basic();
        for (UINT id : {upd::kEmployeeLabel, upd::kNumberLabel, upd::kTimeLabel}) EXPECT_TRUE(basic.IsBold(id)) << id;
        EXPECT_EQ(basic.GetDlgItemText(upd::kEmployee), L"Nowak Anna");
        EXPECT_EQ(basic.GetDlgItemText(upd::kKind), L"określony");
        EXPECT_EQ(basic.GetDlgItemText(upd::kTo), L"2024-06-30");
        // The stored contract is not terminated, so the fields and their labels start locked.
        for (UINT id : {upd::kTermination, upd::kReason, upd::kTerminationLabel, upd::kReasonLabel})
          EXPECT_FALSE(enabled(basic, id)) << id;
      })
      .Tick(upd::kTerminated)
      .Do(L"terminated: date and reason enabled",
          [](CDialog& d) {
            for (UINT id : {upd::kTermination, upd::kReason, upd::kTerminationLabel, upd::kReasonLabel})
              EXPECT_TRUE(enabled(window(d).Basic(), id)) << id;
          })
      .Type(upd::kTermination, L"2024-04-30")
      .Untick(upd::kTerminated)
      .Do(L"unchecked: disabled, the date kept in the control",
          [](CDialog& d) {
            auto& basic = window(d).Basic();
            EXPECT_FALSE(enabled(basic, upd::kTermination));
            EXPECT_FALSE(enabled(basic, upd::kReason));
            EXPECT_EQ(basic.GetDlgItemText(upd::kTermination), L"2024-04-30");
          })
      .Choose(upd::kKind, L"nieokreślony")
      .Do(L"kind 1",
          [](CDialog& d) {
            auto& basic = window(d).Basic();
            EXPECT_FALSE(enabled(basic, upd::kTo));
            EXPECT_FALSE(enabled(basic, upd::kToLabel));
            // The control held 2024-06-30 before; changing the kind is what emptied it, not the
            // saving.
            EXPECT_EQ(basic.GetDlgItemText(upd::kTo), L"") << "an open-ended contract has no end";
            EXPECT_TRUE(window(d).Basic().IsModified());
          })
      .Type(upd::kNumber, L"UP/Ż/2")
      .Press(IDOK);
  EXPECT_EQ(open(item), S_OK);
  EXPECT_EQ(column(L"SELECT up_Rodzaj FROM pl_UmowaOPrace").to_long(), 1);
  EXPECT_EQ(column(L"SELECT up_Numer FROM pl_UmowaOPrace").to_wstring(), L"UP/Ż/2");
  // The two nulls come about differently: the end date was already empty in its control, whereas
  // the termination date still stood there as 2024-04-30 and was dropped by the contract, because
  // the box was not ticked.
  EXPECT_TRUE(column(L"SELECT up_DataDo FROM pl_UmowaOPrace").is_empty_or_null());
  EXPECT_TRUE(column(L"SELECT up_DataRozwiazania FROM pl_UmowaOPrace").is_empty_or_null());
}

TEST_F(ContractWindow, OtherPageTiesTheReliefToTheTaxAndSavesTheTransferAmountAlways) {
  ComPtr<IPtxItem> item = stored();
  ui::testing::ScriptedUser user;
  user.Do(L"page Inne", turn(2))
      .Tick(upd::kTax)
      .Tick(upd::kRelief)
      .Untick(upd::kTax)
      .Do(L"tax off: relief unchecked and disabled",
          [](CDialog& d) {
            // Unticking the tax alone must change both the state and the enabling of the relief.
            auto& other = window(d).Other();
            EXPECT_EQ(other.IsDlgButtonChecked(upd::kRelief), BST_UNCHECKED);
            EXPECT_FALSE(enabled(other, upd::kRelief));
          })
      .Tick(upd::kTax)
      .Do(L"tax on again: enabled, still unchecked",
          [](CDialog& d) {
            // The earlier tick is not remembered: the relief has to be chosen again.
            auto& other = window(d).Other();
            EXPECT_TRUE(enabled(other, upd::kRelief));
            EXPECT_EQ(other.IsDlgButtonChecked(upd::kRelief), BST_UNCHECKED);
          })
      .Radio(upd::kTransferAmount)
      .Do(L"amount editable", [](CDialog& d) { EXPECT_TRUE(enabled(window(d).Other(), upd::kTransferSum)); })
      .Type(upd::kTransferSum, L"1234,50")
      .Radio(upd::kTransferAll)
      .Do(L"amount locked", [](CDialog& d) { EXPECT_FALSE(enabled(window(d).Other(), upd::kTransferSum)); })
      .Press(IDOK);
  EXPECT_EQ(open(item), S_OK);
  // The radio was moved from the amount to "all" before OK, so 1 is the last choice made.
  EXPECT_EQ(column(L"SELECT up_PrzelewNaKonto FROM pl_UmowaOPrace").to_long(), 1);
  // Typed as 1234,50 with a decimal comma while its field was unlocked, and saved although the
  // field was locked again at OK.
  EXPECT_EQ(column(L"SELECT up_PrzelewKwota FROM pl_UmowaOPrace").to_wstring(), L"1234.5");
  // Compared with 0 rather than 1, since true in a VARIANT_BOOL is -1.
  EXPECT_NE(column(L"SELECT up_CzyNaliczacPodatek FROM pl_UmowaOPrace").to_long(), 0);
  EXPECT_EQ(column(L"SELECT up_CzyOdliczacUlge FROM pl_UmowaOPrace").to_long(), 0);
}

// The statements of the law of 2022 and 2023 beside the relief switch: the
// part of the reducing amount (PIT act art. 32 sec. 3, 1/12 presumed) only
// with the relief on, the middle-class relief (on) and the request not to
// limit the advance to the rules of 2021 (off).
TEST_F(ContractWindow, OtherPageKeepsTheStatementsOfTheLawOf2022And2023) {
  ComPtr<IPtxItem> item = stored();
  // stored does not set the part, so 12 is the contract's own default.
  EXPECT_EQ(column(L"SELECT up_KwotaZmniejszajacaCzesc FROM pl_UmowaOPrace").to_long(), 12);
  ui::testing::ScriptedUser user;
  user.Do(L"page Inne", turn(2))
      .Do(L"as presumed",
          [](CDialog& d) {
            // The part is unlocked from the start, which shows that a new contract has both the
            // tax and the relief on.
            auto& other = window(d).Other();
            EXPECT_EQ(other.GetDlgItem(upd::kReliefPart)->GetWindowText(), L"1/12");
            EXPECT_TRUE(enabled(other, upd::kReliefPart));
            EXPECT_EQ(other.IsDlgButtonChecked(upd::kMiddleClass), BST_CHECKED);
            EXPECT_EQ(other.IsDlgButtonChecked(upd::kNoAdvanceLimit), BST_UNCHECKED);
          })
      .Untick(upd::kRelief)
      .Do(L"no relief: no part", [](CDialog& d) { EXPECT_FALSE(enabled(window(d).Other(), upd::kReliefPart)); })
      .Tick(upd::kRelief)
      .Choose(upd::kReliefPart, L"1/36")
      .Untick(upd::kMiddleClass)
      .Tick(upd::kNoAdvanceLimit)
      .Press(IDOK);
  EXPECT_EQ(open(item), S_OK);
  // 36 is the denominator of the chosen "1/36". The part was chosen after the relief had been
  // ticked again, as its field is locked without it.
  EXPECT_EQ(column(L"SELECT up_KwotaZmniejszajacaCzesc FROM pl_UmowaOPrace").to_long(), 36);
  EXPECT_EQ(column(L"SELECT up_UlgaKlasySredniej FROM pl_UmowaOPrace").to_long(), 0);
  EXPECT_NE(column(L"SELECT up_BezLimituZaliczki2021 FROM pl_UmowaOPrace").to_long(), 0);
  EXPECT_NE(column(L"SELECT up_CzyOdliczacUlge FROM pl_UmowaOPrace").to_long(), 0);
}

TEST_F(ContractWindow, ComponentsAreAddedFromATemplateChangedAndRemovedThenSaved) {
  ComPtr<IPtxItem> item = stored();
  ui::testing::ScriptedUser user;
  user.Do(L"page Składniki", turn(1))
      .Do(L"one row",
          [](CDialog& d) {
            // The row comes from data set 1 as loaded, before any command.
            EXPECT_EQ(rows(d), 1);
            auto* grid = window(d).Components().GetDlgItemAs<ui::CGridCtrl>(upd::kGrid);
            ASSERT_NE(grid, nullptr);
            for (const wchar_t* c : {L"IdWzorca", L"IdUmowy", L"Nazwa", L"Wartość", L"Parametr", L"Data od", L"Data do"})
              EXPECT_GE(grid->FindColumn(c), 0) << com::to_utf8(c);
            // The id column is part of the grid's configuration but has no heading to be found.
            EXPECT_LT(grid->FindColumn(L"Identyfikator"), 0);
          })
      .Press(upd::kAdd)
      .Do(L"the template list", [](CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Wzorce składników płacowych"); })
      .PickRow(IDC_WZORCE_GRID, 0)
      .Press(IDOK)
      .Do(L"proposed",
          [](CDialog& d) {
            // The component dialog stands over the template list, which is still open beneath it.
            EXPECT_EQ(d.GetWindowText(), L"Dane składnika płacowego");
            EXPECT_EQ(d.GetDlgItemText(IDC_SKL_NAME), L"Dodatek stażowy");
            auto& dlg = dynamic_cast<CDaneSkladnikaPlacDlg&>(d);
            // Amounts are compared in ten-thousandths: value 0, and parameter CY_SCALE, which is
            // 1.
            EXPECT_EQ(dlg.m_cyWartosc.int64, 0);
            EXPECT_EQ(dlg.m_cyParametr.int64, CY_SCALE);
            // Both dates come from the contract, not from the template.
            EXPECT_EQ(d.GetDlgItemText(IDC_SKL_FROM), L"2024-01-01");
            EXPECT_EQ(d.GetDlgItemText(IDC_SKL_TO), L"2024-06-30");
          })
      .Type(IDC_SKL_VALUE, L"-5")
      .Press(IDOK)
      .Do(L"refused, still open", [](CDialog& d) {
        // OK with -5 keeps the dialog open and marks the field; typing 300 and pressing OK again
        // then goes through.
        EXPECT_EQ(d.GetWindowText(), L"Dane składnika płacowego");
        EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).HasErrorMark(IDC_SKL_VALUE));
      })
      .Type(IDC_SKL_VALUE, L"300")
      .Press(IDOK)
      .Do(L"back in the list", [](CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Wzorce składników płacowych"); })
      .Press(IDCANCEL)
      .Do(L"added", [](CDialog& d) {
        // The row is in the grid before the contract is saved, and the page knows that it has
        // changed.
        EXPECT_EQ(rows(d), 2);
        EXPECT_TRUE(window(d).Components().IsModified());
        // Called directly, as the user's steps cannot hand over a null row.
        EXPECT_EQ(window(d).Components().OnTemplateChosen(nullptr), E_INVALIDARG);
      })
      .PickRow(upd::kGrid, 0)
      .Press(upd::kEdit)
      .Do(L"the row in the dialog",
          [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_SKL_NAME), L"Wynagrodzenie zasadnicze"); })
      .Type(IDC_SKL_PARAM, L"2")
      .Type(IDC_SKL_TO, L"2024-03-31")
      .Press(IDOK)
      .Press(upd::kAdd)
      .PickRow(IDC_WZORCE_GRID, 0)
      .Press(IDOK)
      .Press(IDCANCEL)  // the component dialog: nothing added
      .Press(IDCANCEL)  // the list
      .Do(L"still two", [](CDialog& d) { EXPECT_EQ(rows(d), 2); })
      .Press(IDOK);
  EXPECT_EQ(open(item), S_OK);
  // Two, not three: the second visit to the list was cancelled in the component dialog, so it must
  // not leave an empty row behind.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPraceSkladnik WHERE ups_IdUmowy = " + std::to_wstring(id_)), 2);
  // The added row took the template's id and the typed value 300, and kept the proposed parameter
  // 1.
  EXPECT_EQ(component(L"ups_IdWzorca", L"Dodatek stażowy").to_long(), 2);
  EXPECT_EQ(component(L"ups_Wartosc", L"Dodatek stażowy").to_wstring(), L"300");
  EXPECT_EQ(component(L"ups_Parametr", L"Dodatek stażowy").to_wstring(), L"1");
  // The edit reached the row picked in the grid and not the one just added; its template id is
  // unchanged.
  EXPECT_EQ(component(L"ups_Parametr", L"Wynagrodzenie zasadnicze").to_wstring(), L"2");
  EXPECT_EQ(component(L"ups_IdWzorca", L"Wynagrodzenie zasadnicze").to_long(), 1);
  // The last day typed was 2024-03-31; this component was stored without one.
  EXPECT_FALSE(component(L"ups_DataDo", L"Wynagrodzenie zasadnicze").is_empty_or_null());

  // Removed without a question, by the link and by the grid's delete key;
  // the grid's insert key opens the template list.
  ComPtr<IPtxItem> again = loaded();
  // A second script on a freshly loaded contract, so the removals start from what the first one
  // saved.
  ui::testing::ScriptedUser remover;
  remover.Do(L"page Składniki", turn(1))
      .RightClick(upd::kGrid, 1)
      .ChooseMenuItem(upd::kEdit)
      .Do(L"the grid's menu: Popraw of the row clicked",
          [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_SKL_NAME), L"Dodatek stażowy"); })
      .Press(IDCANCEL)
      .PickRow(upd::kGrid, 0)
      .Press(upd::kDelete)
      .Do(L"one left", [](CDialog& d) { EXPECT_EQ(rows(d), 1); })
      .PickRow(upd::kGrid, 0)
      .Do(L"the grid's delete", [](CDialog& d) { window(d).Components().Grid()->NotifyParent(upd::kGridDelete); })
      .Do(L"none left", [](CDialog& d) { EXPECT_EQ(rows(d), 0); })
      .Do(L"the grid's insert", [](CDialog& d) { window(d).Components().Grid()->NotifyParent(upd::kGridAdd); })
      .Do(L"the template list", [](CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Wzorce składników płacowych"); })
      .Press(IDCANCEL)
      .Press(IDOK);
  EXPECT_EQ(open(again), S_OK);
  // The rows leave the database with the contract's save, which is why the second window also ends
  // with OK.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPraceSkladnik WHERE ups_IdUmowy = " + std::to_wstring(id_)), 0);
}

TEST_F(ContractWindow, ATerminatedOpenEndedContractProposesItsTerminationAsTheLastDay) {
  // No end date is stored here, so the last day proposed can only come from the termination.
  ComPtr<IPtxItem> item = stored(true);
  ui::testing::ScriptedUser user;
  user.Do(L"page Składniki", turn(1))
      .Press(upd::kAdd)
      .PickRow(IDC_WZORCE_GRID, 0)
      .Press(IDOK)
      .Do(L"proposed", [](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_SKL_FROM), L"2024-01-01");
        EXPECT_EQ(d.GetDlgItemText(IDC_SKL_TO), L"2024-05-31");
      })
      .Press(IDOK)
      .Press(IDCANCEL)
      .Press(IDOK);
  EXPECT_EQ(open(item), S_OK);
  // Template 2 marks the row just added, as the stored component is of template 1. The proposal
  // was accepted untouched, so the date shown is the date saved.
  EXPECT_EQ(scalar(L"SELECT ups_DataDo FROM pl_UmowaOPraceSkladnik WHERE ups_IdWzorca = 2").to_date(), day(2024, 5, 31));
}

TEST_F(ContractWindow, AContractOnlyShownChangesNoComponents) {
  ComPtr<IPtxItem> item = stored();
  // The premise of the case: this is the state in which the page refuses its commands.
  ASSERT_EQ(object(item).GetState(), PTX_STATE_LOADED);
  // The window is built directly, because a contract opened through OpenView accepts changes to
  // its components, as the other cases show.
  CUmowaPracDlg dlg(item.get(), nullptr);
  ui::testing::ScriptedUser user;
  user.Do(L"page Składniki", turn(1))
      .Do(L"commands do nothing",
          [](CDialog& d) {
            auto& page = window(d).Components();
            // The handlers are called directly. If OnAdd did not return at once, the template list
            // would open and the next step would meet the wrong dialog.
            page.OnAdd();
            // Without a current row OnEdit and OnDelete would stop for want of an id, and the case
            // would prove nothing about the state.
            page.Grid()->SetCurrentRow(0);
            page.OnEdit();
            page.OnDelete();
            EXPECT_EQ(rows(d), 1);
          })
      .Press(IDCANCEL);
  dlg.DoModal();
  // The row count in the grid was checked above; this makes sure that the database was left alone
  // as well.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaOPraceSkladnik WHERE ups_IdUmowy = " + std::to_wstring(id_)), 1);
}

// "Pokaż treść umowy": the editor of kind 0 for the contract's text, with the
// templates of its kind; a new contract has no employee yet.
TEST_F(ContractWindow, TheContractTextOpensTheEditorOfItsKind) {
  exec(L"DELETE FROM sl_SzablonUmowyOPrace");  // this case's own templates
  // One template of kind 2 and one of kind 1, so that the editor's list can show whether it
  // filters by the kind of the contract, which is 2 here.
  exec(L"INSERT INTO sl_SzablonUmowyOPrace (sup_Id, sup_Nazwa, sup_Rodzaj, sup_Tekst) VALUES "
       L"(1, N'Na okres', 2, N'{\\rtf1 Umowa <<numer umowy o prace>> zawarta w Łodzi}'), (2, N'Bez końca', 1, N'x')");
  // Must come after the templates are in place, since saving the contract takes its text from
  // them, with the contract number filled in for the placeholder.
  ComPtr<IPtxItem> item = stored();
  // Its first save gave it the text of its kind.
  EXPECT_EQ(ui::CRichEditCtrl::PlainText(column(L"SELECT up_Tresc FROM pl_UmowaOPrace").to_wstring()),
            L"Umowa UP/1 zawarta w Łodzi");
  ui::testing::ScriptedUser user;
  user.Do(L"page Inne", turn(2))
      .Press(upd::kText)
      .Do(L"the editor",
          [](CDialog& d) {
            auto& e = dynamic_cast<CEdytorUmowyDlg&>(d);
            // This 0 is the editor's kind for employment contracts and differs from the contract's
            // own kind 2, which selects the templates below.
            EXPECT_EQ(e.GetContractKind(), 0);
            EXPECT_EQ(e.GetEmployee(), 1);
            std::vector<std::wstring> names;
            for (const auto& i : d.GetDlgItemAs<ui::CItemListWnd>(edytor_umowy::kTemplates)->Items())
              names.push_back(i.text);
            // "Bez końca" belongs to kind 1 and must not be offered.
            EXPECT_EQ(names, std::vector<std::wstring>{L"Na okres"});
          })
      .Choose(edytor_umowy::kTemplates, L"Na okres")
      .Press(IDOK)
      .Press(IDOK);
  EXPECT_EQ(open(item), S_OK);
  // Choosing the template adds its text to the one already there instead of replacing it, so the
  // same line stands twice. The second OK, of the contract window, is what saves it.
  EXPECT_EQ(ui::CRichEditCtrl::PlainText(column(L"SELECT up_Tresc FROM pl_UmowaOPrace").to_wstring()),
            L"Umowa UP/1 zawarta w Łodzi\r\nUmowa UP/1 zawarta w Łodzi");

  // Never saved, so the contract has no employee when the editor opens.
  ComPtr<IPtxItem> fresh = create();
  ASSERT_EQ(fresh->New(provider(), Variant()), S_OK);
  ui::testing::ScriptedUser newcomer;
  newcomer.Do(L"page Inne", turn(2))
      .Press(upd::kText)
      .Do(L"no employee", [](CDialog& d) {
        // The value for "no employee" is the lowest LONG, -2147483648; the cast is needed because
        // the literal does not fit a positive LONG.
        EXPECT_EQ(dynamic_cast<CEdytorUmowyDlg&>(d).GetEmployee(), static_cast<LONG>(0x80000000u));
      })
      .Press(IDCANCEL)
      .Press(IDCANCEL);
  // The window ends with Cancel, so the result is of no interest here; the check was made inside
  // the editor.
  open(fresh);
}

}  // namespace
}  // namespace vedor::payroll
