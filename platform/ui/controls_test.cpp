/*
 * Exercises the controls from two sides: values, parsing and formatting are called directly on
 * control objects, while clicks, typing and arrow presses go through ScriptedUser. In the dialog
 * tests the script is queued first and played while DoModal runs, so checks inside Do see the live
 * dialog and checks after DoModal see what the dialog object kept. Steps of one script share that
 * dialog: each starts from the state the step before it left, so reordering them changes the
 * expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

// A date is a count of days from 1899-12-30, so 2024-03-01 is 45292 + 31 + 29 = 45352. Year-first
// and day-first texts are both read and blanks around them ignored; days the calendar lacks,
// two-digit years and plain words give no value.
TEST(DateEdit, ParsesAndFormatsWholeDays) {
  struct Case {
    const wchar_t* text;
    double date;  // NAN: not a date
  } cases[] = {
      {L"1899-12-30", 0},       {L"2024-01-01", 45292},  {L"1.3.2024", 45352},  {L"29.02.2024", 45351},
      {L"2023-02-29", NAN},     {L"31.04.2024", NAN},    {L"2024-13-01", NAN},  {L"abc", NAN},
      {L"1.3.24", NAN},         {L" 2024-01-01 ", 45292},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    auto d = CDateEdit::Parse(c.text);
    // NAN compares unequal even to itself, so rows that expect no date need their own branch.
    if (std::isnan(c.date)) {
      EXPECT_FALSE(d);
    } else {
      // Ends the test on failure, because the next line would dereference an empty result.
      ASSERT_TRUE(d);
      EXPECT_EQ(*d, c.date);
    }
  }
  EXPECT_EQ(CDateEdit::Format(45352.75), L"2024-03-01");
  // The time part is cut towards zero, not rounded down: -1.5 gives day -1, the 29th, where
  // rounding down would give day -2, the 28th.
  EXPECT_EQ(CDateEdit::Format(-1.5), L"1899-12-29");
}

TEST(Edit, ReplacesItsSelectionOrInsertsAtTheCaret) {
  CEdit e;
  e.SetWindowText(L"Dla X!");
  int start = -1, end = -1;
  e.GetSel(start, end);
  EXPECT_EQ(start, 6) << "a new text puts the caret at its end";
  EXPECT_EQ(end, 6);
  e.ReplaceSel(L" Ok");
  EXPECT_EQ(e.GetWindowText(), L"Dla X! Ok");
  // The bounds cover one character, the X at index 4, so after the four letters of Anny the caret
  // stands at 4 + 4 = 8.
  e.SetSel(5, 4);  // either way round
  e.ReplaceSel(L"Anny");
  EXPECT_EQ(e.GetWindowText(), L"Dla Anny! Ok");
  e.GetSel(start, end);
  EXPECT_EQ(start, 8);
  EXPECT_EQ(end, 8);
  e.ReplaceSel(L" Nowak");
  EXPECT_EQ(e.GetWindowText(), L"Dla Anny Nowak! Ok");
  // From 0 to -1 is the whole text, so the empty replacement clears it.
  e.SetSel(0, -1);
  e.ReplaceSel(L"");
  EXPECT_EQ(e.GetWindowText(), L"");
}

// int64 counts ten-thousandths, so 1234,56 is held as 12345600. Parse takes a comma or a point, a
// blank between thousands and a missing whole part.
TEST(CurrencyEdit, ParsesExactlyAndFormatsRoundedHalfAwayFromZero) {
  EXPECT_EQ(CCurrencyEdit::Parse(L"1 234,56")->int64, 12345600);
  EXPECT_EQ(CCurrencyEdit::Parse(L"-0.5")->int64, -5000);
  EXPECT_EQ(CCurrencyEdit::Parse(L",25")->int64, 2500);
  // Three decimals against a limit of two are refused, not rounded.
  EXPECT_FALSE(CCurrencyEdit::Parse(L"12,345", 2));
  EXPECT_FALSE(CCurrencyEdit::Parse(L"12,3,4"));
  EXPECT_FALSE(CCurrencyEdit::Parse(L"-"));
  // The number fits in 64 bits by itself, but times 10000 it is about 1.0e20, beyond the limit of
  // about 9.2e18.
  EXPECT_FALSE(CCurrencyEdit::Parse(L"9999999999999999"));
  EXPECT_EQ(CCurrencyEdit::Format(CY{12345650}, 2), L"1234,57");
  EXPECT_EQ(CCurrencyEdit::Format(CY{-12345650}, 2), L"-1234,57");
  // -0,0049 rounds to zero, and the minus sign has to go with it.
  EXPECT_EQ(CCurrencyEdit::Format(CY{-49}, 2), L"0,00");
  EXPECT_EQ(CCurrencyEdit::Format(CY{50000}, 0), L"5");

  CCurrencyEdit edit;
  edit.SetAmount(CY{12345678});
  EXPECT_EQ(edit.GetWindowText(), L"1234,57");
  CY kept{};
  ASSERT_TRUE(edit.GetAmount(kept));
  EXPECT_EQ(kept.int64, 12345678);  // the display rounds, the value stays exact
}

// With a suffix the text carries it; typed text may have it or not.
TEST(CurrencyEdit, ASuffixIsShownAndTakenWhenTyped) {
  CCurrencyEdit edit;
  edit.Create(nullptr, 1, {}, 0);
  edit.SetSuffix(L"%");
  edit.SetAmount(CY{125000});
  EXPECT_EQ(edit.GetWindowText(), L"12,50 %");
  // The suffix may follow the number once, with or without a blank. An empty text and a lone
  // suffix both clear the field, while a third decimal, a doubled sign or a leading sign is
  // refused.
  const struct {
    const wchar_t* typed;
    bool taken;
    const wchar_t* shown;
  } cases[] = {
      {L"7,5 %", true, L"7,50 %"}, {L"7,5%", true, L"7,50 %"}, {L"7,5", true, L"7,50 %"},
      {L" 1 000 % ", true, L"1000,00 %"}, {L"", true, L""}, {L"%", true, L""},
      {L"7,555 %", false, nullptr}, {L"7 %%", false, nullptr}, {L"% 7", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    // Puts 1,00 % back before each row, so a refused text is seen to leave the old amount and no
    // row leans on the one before.
    edit.SetAmount(CY{10000});
    // UserType returns an empty text when the typing is taken and a non-empty one when it is
    // refused.
    EXPECT_EQ(edit.UserType(c.typed).empty(), c.taken);
    EXPECT_EQ(edit.GetWindowText(), c.taken ? c.shown : L"1,00 %");
  }
  edit.SetSuffix(L"");
  edit.SetAmount(CY{125000});
  EXPECT_EQ(edit.GetWindowText(), L"12,50");
  EXPECT_FALSE(edit.UserType(L"7 %").empty()) << "no suffix, no percent sign";
}

// The value is in minutes: 100:05 is 100 * 60 + 5 = 6005, so hours may pass 24. Minutes need two
// digits below 60, and hours alone are refused.
TEST(TimeEdit, HoursAndMinutes) {
  EXPECT_EQ(*CTimeEdit::Parse(L"7:30"), 450);
  EXPECT_EQ(*CTimeEdit::Parse(L"100:05"), 6005);
  EXPECT_FALSE(CTimeEdit::Parse(L"7:60"));
  EXPECT_FALSE(CTimeEdit::Parse(L"7:5"));
  EXPECT_FALSE(CTimeEdit::Parse(L"7"));
  EXPECT_EQ(CTimeEdit::Format(450), L"7:30");
  EXPECT_EQ(CTimeEdit::Format(5), L"0:05");
}

TEST(ComboBox, ItemsDataSortingAndSelection) {
  CComboBox combo;
  combo.Create(nullptr, 1, {}, CBS_DROPDOWNLIST | CBS_SORT);
  // AddString returns the place where the sorted item landed, and the data is set at once because
  // a later insertion can shift that index: Białystok, added last, goes to 0 and moves the others
  // up by one.
  for (auto [text, data] : {std::pair{L"Łódź", 3}, {L"Bydgoszcz", 1}, {L"Zabrze", 4}, {L"Białystok", 2}})
    combo.SetItemData(combo.AddString(text), static_cast<DWORD_PTR>(data));
  EXPECT_EQ(combo.GetLBText(0), L"Białystok");
  EXPECT_EQ(combo.GetLBText(1), L"Bydgoszcz");
  EXPECT_EQ(combo.GetLBText(2), L"Łódź");  // Ł right after L, before Z
  EXPECT_EQ(combo.FindStringExact(-1, L"ŁÓDŹ"), combo.FindItemData(3));
  EXPECT_EQ(combo.FindString(0, L"b"), 1);   // after 0, prefix, case-insensitive
  EXPECT_EQ(combo.FindString(1, L"b"), 0);   // wraps round
  EXPECT_EQ(combo.FindString(-1, L"x"), CB_ERR);
  // GetValue gives the data of the selected item, so it is null while nothing is selected.
  EXPECT_TRUE(combo.GetValue().is_null());
  // The argument is item data and the result an index: data 4 belongs to Zabrze, at index 3.
  EXPECT_EQ(combo.SelectItemData(4), 3);
  EXPECT_EQ(combo.GetWindowText(), L"Zabrze");
  EXPECT_EQ(combo.GetValue().lVal, 4);
  // The result is the number of items left. The selection was on index 3 and has to drop to 2 to
  // stay on Zabrze.
  EXPECT_EQ(combo.DeleteString(0), 3);
  EXPECT_EQ(combo.GetCurSel(), 2);  // follows its item
  // An index past the end is an error that also clears the selection.
  EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.GetItemData(9), static_cast<DWORD_PTR>(CB_ERR));
}

TEST(Buttons, RadioGroupsAndThreeStateBoxesAsTheUserClicks) {
  static constexpr UINT R1 = 10, R2 = 11, R3 = 12, R4 = 13, BOX = 14;
  DialogTemplate t;
  t.caption = L"Przyciski";
  // WS_GROUP opens a group that runs up to the next one, so R1 and R2 exclude each other, and R3
  // and R4 do so separately.
  t.controls = {{Kind::Button, R1, L"A", BS_AUTORADIOBUTTON | WS_GROUP},
                {Kind::Button, R2, L"B", BS_AUTORADIOBUTTON},
                {Kind::Button, R3, L"C", BS_AUTORADIOBUTTON | WS_GROUP},
                {Kind::Button, R4, L"D", BS_AUTORADIOBUTTON},
                {Kind::Button, BOX, L"Trzy stany", BS_AUTO3STATE},
                {Kind::Button, IDOK, L"OK"}};
  class Dlg : public CDialog {
   public:
    using CDialog::CDialog;
    BOOL OnInitDialog() override {
      CheckRadioButton(R1, R2, R1);
      CheckRadioButton(R3, R4, R4);
      MapControl(BOX, BN_CLICKED, [this] { ++clicks; });
      return TRUE;
    }
    // Reaches 2 while the box goes from unticked through ticked to the third state, and 3 with the
    // click that unticks it again.
    int clicks = 0;
  } dlg(t);
  ScriptedUser user;
  user.Radio(R2)
      .Do(L"only its own group changed", [](CDialog& d) {
        EXPECT_EQ(d.GetCheckedRadioButton(R1, R2), R2);
        EXPECT_EQ(d.GetCheckedRadioButton(R3, R4), R4);
        EXPECT_EQ(d.IsDlgButtonChecked(R1), 0u);
      })
      .TickIndeterminate(BOX)
      .Do(L"two clicks to the third state", [&](CDialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(BOX), static_cast<UINT>(BST_INDETERMINATE));
        EXPECT_EQ(dlg.clicks, 2);
      })
      .Untick(BOX)
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.clicks, 3);
}

TEST(RichEdit, HoldsRtfAndGivesItsPlainText) {
  // The font table, the colour table and the starred generator group hold no visible text. The
  // escaped byte b3 is ł in code page 1250, character 322 is ł again with a question mark as the
  // fallback to skip, and the bare line break before the last brace adds nothing.
  const std::wstring rtf =
      L"{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
      L"{\\*\\generator Test;}\\pard\\f0\\fs20 Zap\\'b3ata {\\b brutto}\\par "
      L"Kwota: 100\\tab z\\u322?\\par\n}";
  EXPECT_EQ(CRichEditCtrl::PlainText(rtf), L"Zapłata brutto\r\nKwota: 100\tzł\r\n");
  // Braces and backslashes are RTF syntax, so the round trip holds only if MakeRtf escapes them;
  // line breaks and leading blanks must survive too.
  for (const wchar_t* text : {L"a{b}\\c", L"Łódź\r\nżółć", L"  spacja na początku"})
    EXPECT_EQ(CRichEditCtrl::PlainText(CRichEditCtrl::MakeRtf(text)), text);
  CRichEditCtrl edit;
  edit.SetRTF(rtf);
  EXPECT_EQ(edit.GetRTF(), rtf);
  // Counts the plain text, not the RTF: 14 + 2 for the first line with its CR LF, and 13 + 2 for
  // the second.
  EXPECT_EQ(edit.GetWindowTextLength(), 31);
}

TEST(Tree, ItemsWithChildrenAndData) {
  CTreeCtrl tree;
  HTREEITEM firma = tree.InsertItem(L"Firma");
  HTREEITEM dzial = tree.InsertItem(L"Dział", firma);
  HTREEITEM anna = tree.InsertItem(L"Anna", dzial);
  // TVI_FIRST puts Jan ahead of Anna although he is added later; the sibling checks below rely on
  // it.
  HTREEITEM jan = tree.InsertItem(L"Jan", dzial, TVI_FIRST);
  tree.SetItemData(anna, 7);
  EXPECT_EQ(tree.GetCount(), 4u);
  EXPECT_EQ(tree.GetChildItem(dzial), jan);
  EXPECT_EQ(tree.GetNextSiblingItem(jan), anna);
  EXPECT_EQ(tree.GetParentItem(anna), dzial);
  EXPECT_EQ(tree.GetParentItem(firma), nullptr);
  EXPECT_EQ(tree.FindItemData(7), anna);
  EXPECT_EQ(tree.FindItem(L"DZIAŁ"), dzial);
  tree.SelectItem(anna);
  EXPECT_EQ(tree.GetValue().lVal, 7);
  // Deleting takes the whole branch, so Dział, Jan and Anna go, one item of four is left and the
  // selection on Anna is lost.
  EXPECT_TRUE(tree.DeleteItem(dzial));
  EXPECT_EQ(tree.GetCount(), 1u);
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
  EXPECT_FALSE(tree.SetItemText(anna, L"po usunięciu"));  // a handle of a deleted item is refused
  EXPECT_FALSE(tree.ItemHasChildren(firma));
}

TEST(Grid, CellsCurrentRowAndSelectionAsTheUserPicks) {
  constexpr UINT IDC_GRID = 0xE900;
  class Dlg : public CDialog {
   public:
    Dlg() {
      // The handler is given no row, so it reads the current one from the grid, which has already
      // moved when the notification comes.
      MapNotify(IDC_GRID, GN_ROWCHANGED, [this]() -> LRESULT {
        picked.push_back(GetDlgItemAs<CGridCtrl>(IDC_GRID)->GetCurrentRow());
        return 0;
      });
    }
    void CreateControls() override {
      auto& g = AddControl<CGridCtrl>(IDC_GRID);
      g.InsertColumn(L"Id", 0);
      g.InsertColumn(L"Nazwa", 200);
      for (int i = 0; i < 3; ++i) {
        int r = g.InsertRow();
        g.SetValue(r, 0, com::Variant(static_cast<int32_t>(100 + i)));
        g.SetValue(r, 1, com::Variant(L"Lista " + std::to_wstring(i)));
      }
      CellStyle bold;
      bold.bold = true;
      g.SetCellStyle(2, 1, bold);
      AddControl<CButton>(IDOK, L"Wybierz");
    }
    void OnOK() override {
      auto* g = GetDlgItemAs<CGridCtrl>(IDC_GRID);
      // Copied while the grid still exists: DoModal destroys the window before it returns, so the
      // test can look only at this member afterwards.
      chosen = g->GetCellValue(g->GetCurrentRow(), 0).lVal;
      CDialog::OnOK();
    }
    std::vector<int> picked;
    int32_t chosen = 0;
  } dlg;
  ScriptedUser user;
  user.PickRow(IDC_GRID, 2)
      .Do(L"row 2 current and selected", [](CDialog& d) {
        auto* g = d.GetDlgItemAs<CGridCtrl>(IDC_GRID);
        EXPECT_EQ(g->GetSelectedRows(), std::vector<int>{2});
        EXPECT_TRUE(g->GetCellStyle(2, 1)->bold);
        EXPECT_EQ(g->FindColumn(L"nazwa"), 1);
        // A plain grid does not sort: a click on a head is refused, the rows stay.
        for (int col : {1, 2}) {
          try {
            user::SortColumn(d, IDC_GRID, col);
            ADD_FAILURE() << "sorted by " << col;
          } catch (const DriverError& e) {
            EXPECT_NE(e.message().find(col == 1 ? L"its rows cannot be sorted" : L"it has no column 2 (2 columns)"),
                      std::wstring::npos)
                << Utf8(e.message());
          }
        }
        int sorted = -1;
        bool ascending = true;
        EXPECT_FALSE(g->GetSortColumn(&sorted, &ascending));
        EXPECT_EQ(g->GetCellValue(0, 0).lVal, 100);
        // The current row moves from 2 to 1 without another GN_ROWCHANGED, which is why picked
        // still holds a single 2 at the end.
        g->DeleteRow(0);
        EXPECT_EQ(g->GetCurrentRow(), 1);  // follows its row
        EXPECT_EQ(g->GetCellValue(1, 0).lVal, 102);
      })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.picked, std::vector<int>{2});
  EXPECT_EQ(dlg.chosen, 102);
}

TEST(ProgressWindow, StepsTextsAndTheUserCancelling) {
  CProgressWnd progress;
  ScriptedUser user;
  user.CancelProgress(3);
  progress.Create(nullptr, L"Generowanie wypłat");
  progress.SetRange(0, 5);
  int done = 0;
  // The cancel takes effect within the third round. The increments still run after that round, so
  // done is 3 when the condition stops the fourth.
  for (int i = 0; i < 5 && !progress.IsCancelled(); ++i, ++done) {
    progress.SetText(L"Wypłata " + std::to_wstring(i + 1));
    progress.StepIt();
  }
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_EQ(done, 3);
  EXPECT_EQ(progress.GetPos(), 3);
  EXPECT_EQ(progress.Texts(), (std::vector<std::wstring>{L"Wypłata 1", L"Wypłata 2", L"Wypłata 3"}));
}

TEST(Spin, StepsItsBuddyWithinTheRange) {
  static constexpr UINT YEAR = 20, SPIN = 21, LONE = 22;
  DialogTemplate t;
  t.caption = L"Rok";
  // UDS_AUTOBUDDY takes the control listed just before the spin, so YEAR must stay directly ahead
  // of SPIN. LONE lacks the style and gets no buddy.
  t.controls = {{Kind::Edit, YEAR, L"", WS_TABSTOP},
                {Kind::Spin, SPIN, L"", UDS_AUTOBUDDY | UDS_SETBUDDYINT},
                {Kind::Spin, LONE},
                {Kind::Button, IDOK, L"OK"}};
  class Dlg : public CDialog {
   public:
    using CDialog::CDialog;
    BOOL OnInitDialog() override {
      Spin(SPIN).SetRange(1900, 2100);
      Spin(SPIN).SetPos(2024);
      // Up moves towards the second bound even when it is the smaller one, so two steps up take 5
      // to 3, and a position of 40 is held at 10.
      Spin(LONE).SetRange(10, 0);  // the arrows turned round
      Spin(LONE).SetPos(5);
      // Mapped after SetPos, so the first filling of the edit cannot be counted.
      MapControl(YEAR, EN_CHANGE, [this] { ++changes; });
      return TRUE;
    }
    CSpinButtonCtrl& Spin(UINT id) { return *GetDlgItemAs<CSpinButtonCtrl>(id); }
    int changes = 0;
  } dlg(t);
  // Declared outside the script because it takes over the edit's window and must live until
  // DoModal has destroyed it.
  CEdit subclassed;
  auto year = [](CDialog& d) { return d.GetDlgItemText(YEAR); };
  ScriptedUser user;
  // The year runs 2024, 2025, then 2125 held at 2100. Typed 1950 less 2 is 1948; typed 1850 counts
  // as 1900, and one up is 1901. The word leaves the position at 1901, and 3 down would be 1898,
  // held at 1900.
  user.Do(L"the buddy shows the position",
          [&](CDialog& d) {
            EXPECT_EQ(dlg.Spin(SPIN).GetBuddy(), d.GetDlgItem(YEAR));
            EXPECT_EQ(dlg.Spin(LONE).GetBuddy(), nullptr);
            EXPECT_EQ(year(d), L"2024");
            EXPECT_EQ(dlg.changes, 0);
          })
      .SpinUp(SPIN)
      .Do(L"one up", [&](CDialog& d) {
        EXPECT_EQ(year(d), L"2025");
        EXPECT_EQ(dlg.changes, 1) << "the buddy tells its change";
      })
      .SpinUp(SPIN, 100)
      .Do(L"held at the upper end", [&](CDialog& d) { EXPECT_EQ(year(d), L"2100"); })
      .Type(YEAR, L" 1950 ")
      .SpinDown(SPIN, 2)
      .Do(L"from the typed number", [&](CDialog& d) {
        EXPECT_EQ(year(d), L"1948");
        EXPECT_EQ(dlg.Spin(SPIN).GetPos(), 1948);
      })
      .Type(YEAR, L"1850")
      .Do(L"a typed number outside counts as the range's end",
          [&](CDialog&) { EXPECT_EQ(dlg.Spin(SPIN).GetPos(), 1900); })
      .SpinUp(SPIN)
      .Do(L"1900 and one", [&](CDialog& d) { EXPECT_EQ(year(d), L"1901"); })
      .Type(YEAR, L"rok")
      .SpinDown(SPIN, 3)
      .Do(L"a text that is no number: from the position", [&](CDialog& d) { EXPECT_EQ(year(d), L"1900"); })
      .Do(L"down at the lower end changes nothing",
          [&](CDialog& d) {
            // An equal count afterwards shows that a step which moves nothing sends no EN_CHANGE
            // either.
            const int before = dlg.changes;
            user::Spin(d, SPIN, -1);
            EXPECT_EQ(year(d), L"1900");
            EXPECT_EQ(dlg.changes, before);
          })
      .SpinUp(LONE, 2)
      .Do(L"no buddy, range turned round", [&](CDialog&) {
        EXPECT_EQ(dlg.Spin(LONE).GetPos(), 3);
        EXPECT_EQ(dlg.Spin(LONE).GetValue().lVal, 3);
        dlg.Spin(LONE).SetPos(40);
        EXPECT_EQ(dlg.Spin(LONE).GetPos(), 10);
      })
      .Do(L"a buddy the user cannot change refuses the arrows",
          [&](CDialog& d) {
            // Each state is undone before the next is set, so each refusal has a single cause.
            d.GetDlgItem(YEAR)->SetReadOnly(TRUE);
            EXPECT_THROW(user::Spin(d, SPIN, 1), DriverError);
            d.GetDlgItem(YEAR)->SetReadOnly(FALSE);
            d.GetDlgItem(YEAR)->EnableWindow(FALSE);
            EXPECT_THROW(user::Spin(d, SPIN, 1), DriverError);
            d.GetDlgItem(YEAR)->EnableWindow(TRUE);
            d.GetDlgItem(SPIN)->EnableWindow(FALSE);
            EXPECT_THROW(user::Spin(d, SPIN, 1), DriverError);
            d.GetDlgItem(SPIN)->EnableWindow(TRUE);
            EXPECT_THROW(user::Spin(d, YEAR, 1), DriverError) << "an edit has no arrows";
            EXPECT_EQ(year(d), L"1900");
          })
      .Do(L"a subclassed buddy stays the buddy",
          [&](CDialog& d) {
            ASSERT_TRUE(subclassed.SubclassDlgItem(YEAR, &d));
            // The window now belongs to another C++ object, and the spin has to reach that one
            // instead of the edit made from the template.
            EXPECT_EQ(dlg.Spin(SPIN).GetBuddy(), &subclassed);
            user::Spin(d, SPIN, 1);
            EXPECT_EQ(subclassed.GetWindowText(), L"1901");
          })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
}
