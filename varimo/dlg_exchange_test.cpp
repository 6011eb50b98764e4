/*
 * Tests the calls that move values between dialog controls and records or variables, and the
 * checks that mark a control with an error. The dialog tests take a new dialog from the fixture,
 * work through a CPtxDataExchange whose direction is fixed when it is made, and read the effect
 * off the control, the record or the error list. DLX_ calls get a loading exchange here and DSX_
 * calls a saving one. The tests built on case tables run all their rows on one dialog, so control
 * contents carry over from row to row. The last test needs no dialog and reaches recordset columns
 * through CPtxFields.
 */
#include "varimo/dlg_exchange.h"

#include <gtest/gtest.h>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/ui.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"

using namespace ui;
using varimo::CValueFields;

namespace {

// IDC_R1 to IDC_R3 must stay consecutive and in this order: the radio button calls take the first
// and last id of a range, and the radio exchange counts positions from IDC_R1.
constexpr UINT IDC_EDIT = 100, IDC_DATE = 101, IDC_AMOUNT = 102, IDC_COMBO = 103, IDC_CHECK = 104,
               IDC_CHECK3 = 105, IDC_R1 = 106, IDC_R2 = 107, IDC_R3 = 108, IDC_LIST = 109, IDC_EDIT2 = 110,
               IDC_DATE2 = 111, IDC_TIME = 112;

// A modeless dialog holding one control of each kind the exchanges take.
class ExchangeTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture and runs this for each test, so no text, selection or typing limit
  // set by one test reaches another.
  void SetUp() override {
    DialogTemplate t;
    t.caption = L"Test";
    // WS_GROUP on IDC_R1 opens the radio group, and the next two buttons omit it so that they
    // belong to the same group. IDC_CHECK3 is a three-state button because the null tests need its
    // indeterminate state. CBS_DROPDOWNLIST keeps free text out of the combo box, so its state is
    // one selected item or none.
    t.controls = {{Kind::Edit, IDC_EDIT},
                  {Kind::DateEdit, IDC_DATE},
                  {Kind::CurrencyEdit, IDC_AMOUNT},
                  {Kind::ComboBox, IDC_COMBO, L"", CBS_DROPDOWNLIST},
                  {Kind::Button, IDC_CHECK, L"a", BS_AUTOCHECKBOX},
                  {Kind::Button, IDC_CHECK3, L"b", BS_AUTO3STATE},
                  {Kind::Button, IDC_R1, L"1", BS_AUTORADIOBUTTON | WS_GROUP},
                  {Kind::Button, IDC_R2, L"2", BS_AUTORADIOBUTTON},
                  {Kind::Button, IDC_R3, L"3", BS_AUTORADIOBUTTON},
                  {Kind::ListBox, IDC_LIST},
                  {Kind::Edit, IDC_EDIT2},
                  {Kind::DateEdit, IDC_DATE2},
                  {Kind::TimeEdit, IDC_TIME}};
    dlg_ = std::make_unique<CDialog>(t);
    dlg_->Create();
  }
  // The dialog keeps ownership of the returned control. Tests cast it to CButton, CComboBox or
  // CEdit, which is right only for the kind SetUp gave to that id.
  CWnd* Ctrl(UINT id) { return dlg_->GetDlgItem(id); }
  std::wstring Text(UINT id) { return dlg_->GetDlgItemText(id); }
  // The second argument is the direction: false carries values into the controls, true reads them
  // back. Both kinds of exchange can work on the dialog at the same time.
  CPtxDataExchange Load() { return CPtxDataExchange(dlg_.get(), false); }
  CPtxDataExchange Save() { return CPtxDataExchange(dlg_.get(), true); }
  std::unique_ptr<CDialog> dlg_;
};

// A DATE counts days as a double with the time as its fraction, so a test can add 0.5 to the
// result to get noon of that day.
DATE Date(int y, int m, int d) { return CBroOleDateTime(y, m, d).m_dt; }

}  // namespace

TEST_F(ExchangeTest, LoadShowsValuesInTheFormOfTheirControl) {
  // A currency is held as a count of ten-thousandths: 12345678 is 1234.5678 and shows rounded as
  // 1234,57, while -50000 is -5,00. The time control takes whole minutes, so 125 = 2 * 60 + 5
  // shows as 2:05. The plain edit shows a time only when the date has one, as the two rows for
  // 2024-02-29 tell apart.
  struct Case {
    UINT id;
    com::Variant value;
    std::wstring shown;
  } cases[] = {
      {IDC_EDIT, com::Variant(L"Kowalski"), L"Kowalski"},
      {IDC_EDIT, com::Variant(int32_t{42}), L"42"},
      {IDC_EDIT, com::Variant::currency(12345678), L"1234,57"},
      {IDC_EDIT, com::Variant::from_date(Date(2024, 2, 29)), L"2024-02-29"},
      {IDC_EDIT, com::Variant::from_date(Date(2024, 2, 29) + 0.5), L"2024-02-29 12:00:00"},
      {IDC_EDIT, com::Variant(2.5), L"2,5"},
      {IDC_EDIT, com::Variant::null(), L""},
      {IDC_DATE, com::Variant::from_date(Date(2019, 8, 1)), L"2019-08-01"},
      {IDC_DATE, com::Variant(L"2019-08-01"), L"2019-08-01"},
      {IDC_DATE, com::Variant::null(), L""},
      {IDC_AMOUNT, com::Variant::currency(-50000), L"-5,00"},
      {IDC_AMOUNT, com::Variant(int32_t{7}), L"7,00"},
      {IDC_TIME, com::Variant(int32_t{125}), L"2:05"},
  };
  for (const Case& c : cases) {
    // Text left from before makes the null rows meaningful: they pass only if loading null clears
    // the control, not if it skips it.
    Ctrl(c.id)->SetWindowText(L"old");
    auto dx = Load();
    DLX_Text(dx, c.id, c.value);
    EXPECT_EQ(Text(c.id), c.shown) << c.id << " " << Utf8(c.shown);
  }
  auto dx = Load();
  // Loading reports a bad value by throwing, unlike saving, which marks the control: the value
  // comes from the program, not from typing.
  EXPECT_THROW(DLX_Text(dx, IDC_DATE, com::Variant(L"nie data")), com::com_error);
  // No control of the template has this id, so a wrong id is an exception too and not a silent
  // no-op.
  EXPECT_THROW(DLX_Text(dx, 4711, com::Variant(L"x")), com::com_error);
}

TEST_F(ExchangeTest, SaveConvertsTypedTextOrMarksTheControl) {
  // Text is stored with its spaces, while numbers are read without them. An empty control gives an
  // empty string for VT_BSTR but null for the number and date types. Amounts take a comma or a
  // point and up to four decimals: 1 234,5 becomes 12345000 ten-thousandths, and 1,23456 is
  // refused for its fifth decimal. 99999999999 is all digits but does not fit 32 bits. Read as
  // text, the amount control gives its own two-decimal form, so 10,5 comes back as 10,50.
  struct Case {
    UINT id;
    std::wstring typed;
    VARTYPE vt;
    bool ok;
    com::Variant stored;
    const wchar_t* error;
  } cases[] = {
      {IDC_EDIT, L"  tekst ", VT_BSTR, true, com::Variant(L"  tekst "), nullptr},
      {IDC_EDIT, L"", VT_BSTR, true, com::Variant(L""), nullptr},
      {IDC_EDIT, L" 123 ", VT_I4, true, com::Variant(int32_t{123}), nullptr},
      {IDC_EDIT, L"-7", VT_I2, true, com::Variant(int16_t{-7}), nullptr},
      {IDC_EDIT, L"", VT_I4, true, com::Variant::null(), nullptr},
      {IDC_EDIT, L"12a", VT_I4, false, {}, varimo::dlgtext::kNotInteger},
      {IDC_EDIT, L"99999999999", VT_I4, false, {}, varimo::dlgtext::kNotInteger},
      {IDC_EDIT, L"1 234,5", VT_CY, true, com::Variant::currency(12345000), nullptr},
      {IDC_EDIT, L"12.3456", VT_CY, true, com::Variant::currency(123456), nullptr},
      {IDC_EDIT, L"1,23456", VT_CY, false, {}, varimo::dlgtext::kNotAmount},
      {IDC_EDIT, L"2019-08-01", VT_DATE, true, com::Variant::from_date(Date(2019, 8, 1)), nullptr},
      {IDC_EDIT, L"31.12.2020", VT_DATE, true, com::Variant::from_date(Date(2020, 12, 31)), nullptr},
      {IDC_EDIT, L"2019-02-30", VT_DATE, false, {}, varimo::dlgtext::kNotDate},
      {IDC_EDIT, L"2,5", VT_R8, true, com::Variant(2.5), nullptr},
      {IDC_AMOUNT, L"10,5", VT_CY, true, com::Variant::currency(105000), nullptr},
      {IDC_AMOUNT, L"", VT_CY, true, com::Variant::null(), nullptr},
      {IDC_AMOUNT, L"10,5", VT_BSTR, true, com::Variant(L"10,50"), nullptr},
      {IDC_DATE, L"2024-01-31", VT_DATE, true, com::Variant::from_date(Date(2024, 1, 31)), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    Ctrl(c.id)->SetWindowText(c.typed);
    // The column starts with a marker text, so a refused save that still wrote something, even
    // null, would be noticed below.
    CValueFields record{{L"Kolumna", com::Variant(L"przed")}};
    auto dx = Save();
    // For a record the result is true for an empty control as well, because storing null or an
    // empty string counts as a successful save.
    EXPECT_EQ(DSX_Text(dx, c.id, record, L"Kolumna", c.vt), c.ok);
    if (c.ok) {
      EXPECT_TRUE(record.GetField(L"Kolumna") == c.stored);
      EXPECT_FALSE(dx.HasErrors());
    } else {
      EXPECT_EQ(record.GetField(L"Kolumna").to_wstring(), L"przed");
      // ASSERT leaves the test here if the list is empty, so the indexing below cannot run past
      // its end.
      ASSERT_EQ(dx.GetErrors().size(), 1u);
      EXPECT_EQ(dx.GetErrors()[0].nCtrlId, static_cast<LONG>(c.id));
      EXPECT_EQ(dx.GetErrors()[0].strMessage, c.error);
    }
  }
}

TEST_F(ExchangeTest, SaveIntoVariablesLeavesThemWhenTheControlIsEmpty) {
  auto dx = Save();
  CY amount{0};
  Ctrl(IDC_EDIT)->SetWindowText(L"");
  // The overload for a variable returns false for an empty control, unlike the one for a record,
  // since a CY has no null. A caller must look at the result to tell an empty control from a typed
  // zero.
  EXPECT_FALSE(DSX_Text(dx, IDC_EDIT, amount));
  EXPECT_EQ(amount.int64, 0);
  Ctrl(IDC_EDIT)->SetWindowText(L"-3,25");
  EXPECT_TRUE(DSX_Text(dx, IDC_EDIT, amount));
  // -3,25 times 10000 is -32500.
  EXPECT_EQ(amount.int64, -32500);
  LONG n = 5;
  Ctrl(IDC_EDIT)->SetWindowText(L"x");
  // A refused text also returns false but records an error for the control, and n keeps the 5 it
  // had.
  EXPECT_FALSE(DSX_Text(dx, IDC_EDIT, n));
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(dx.HasError(IDC_EDIT));
}

TEST_F(ExchangeTest, CheckBoxesAndRadioButtons) {
  // One column for each way a box can be loaded: a boolean, a null and a number, plus a position
  // for the radio group.
  CValueFields record{{L"Flaga", com::Variant(true)}, {L"Nic", com::Variant::null()}, {L"Liczba", com::Variant(int32_t{0})},
                      {L"Sposob", com::Variant(int32_t{2})}};
  auto dx = Load();
  DLX_Check(dx, IDC_CHECK, record, L"Flaga");
  EXPECT_EQ(static_cast<CButton*>(Ctrl(IDC_CHECK))->GetCheck(), BST_CHECKED);
  // IDC_CHECK is still checked from the step above, so this shows that a zero clears the box.
  DLX_Check(dx, IDC_CHECK, record, L"Liczba");
  EXPECT_EQ(static_cast<CButton*>(Ctrl(IDC_CHECK))->GetCheck(), BST_UNCHECKED);
  DLX_Check(dx, IDC_CHECK3, record, L"Nic");
  EXPECT_EQ(static_cast<CButton*>(Ctrl(IDC_CHECK3))->GetCheck(), BST_INDETERMINATE);
  // The stored value is a position counted from 0 at the first button of the group, so 2 selects
  // the third one, IDC_R3.
  DLX_Radio(dx, IDC_R1, record, L"Sposob");
  EXPECT_EQ(dlg_->GetCheckedRadioButton(IDC_R1, IDC_R3), IDC_R3);

  auto sx = Save();
  static_cast<CButton*>(Ctrl(IDC_CHECK))->SetCheck(BST_CHECKED);
  DSX_Check(sx, IDC_CHECK, record, L"Flaga");
  // Without a type argument the box is stored as VT_BOOL, whose true is VARIANT_TRUE, that is -1.
  // With VT_I4, as in the next save, a checked box is stored as 1.
  EXPECT_EQ(record.GetField(L"Flaga").vt, VT_BOOL);
  EXPECT_EQ(record.GetField(L"Flaga").boolVal, VARIANT_TRUE);
  DSX_Check(sx, IDC_CHECK, record, L"Liczba", VT_I4);
  EXPECT_EQ(record.GetField(L"Liczba").lVal, 1);
  // The box is still indeterminate from the load above, and that state goes back to the record as
  // null, so null survives a round trip.
  DSX_Check(sx, IDC_CHECK3, record, L"Nic");
  EXPECT_TRUE(record.GetField(L"Nic").is_null());
  dlg_->CheckRadioButton(IDC_R1, IDC_R3, IDC_R2);
  DSX_Radio(sx, IDC_R1, record, L"Sposob");
  EXPECT_EQ(record.GetField(L"Sposob").lVal, 1);
  // The id 0 lies outside the group, so this clears all three buttons. A group with no choice is
  // then saved as -1, not as null.
  dlg_->CheckRadioButton(IDC_R1, IDC_R3, 0);
  DSX_Radio(sx, IDC_R1, record, L"Sposob");
  EXPECT_EQ(record.GetField(L"Sposob").lVal, -1);
  // The control must be of the right kind: an edit is no check box, and a check box does not start
  // a radio group.
  EXPECT_THROW(DLX_Check(dx, IDC_EDIT, true), com::com_error);
  EXPECT_THROW(DLX_Radio(dx, IDC_CHECK, 0), com::com_error);
}

TEST_F(ExchangeTest, ComboIdentsWithTheEmptyColumnItem) {
  auto dx = Load();
  CB_Add(dx, IDC_COMBO, L"jeden", 1);
  CB_Add(dx, IDC_COMBO, L"minus dwa", -2);
  // Inserting at 0 moves the two items added before it, so the list is (brak), jeden, minus dwa at
  // positions 0, 1 and 2. PTX_NO_IDENT marks the item that stands for null.
  CB_Insert(dx, IDC_COMBO, 0, L"(brak)", PTX_NO_IDENT);
  auto* combo = static_cast<CComboBox*>(Ctrl(IDC_COMBO));
  CValueFields record{{L"Id", com::Variant::null()}};
  DLX_CBIdent(dx, IDC_COMBO, record, L"Id");
  EXPECT_EQ(combo->GetCurSel(), 0);
  // Negative idents are ordinary values: -2 finds its own item and is not taken for a missing
  // ident.
  DLX_CBIdent(dx, IDC_COMBO, -2);
  EXPECT_EQ(combo->GetCurSel(), 2);
  // An ident that no item carries removes the selection and does not throw.
  DLX_CBIdent(dx, IDC_COMBO, 99);
  EXPECT_EQ(combo->GetCurSel(), -1);

  auto sx = Save();
  // No selection and the item with PTX_NO_IDENT both save null, so the record cannot tell them
  // apart. Other items save their ident, not their position: position 2 gives -2.
  struct Case {
    int sel;
    com::Variant stored;
  } cases[] = {{-1, com::Variant::null()}, {0, com::Variant::null()}, {1, com::Variant(int32_t{1})},
               {2, com::Variant(int32_t{-2})}};
  for (const Case& c : cases) {
    combo->SetCurSel(c.sel);
    DSX_CBIdent(sx, IDC_COMBO, record, L"Id");
    EXPECT_TRUE(record.GetField(L"Id") == c.stored) << c.sel;
  }
  // This call takes a position and not an ident. Here the two agree, as jeden has ident 1 and
  // stands at position 1.
  DLX_CBIndex(dx, IDC_COMBO, 1);
  EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(ExchangeTest, InsuranceTitleCodesAsTextInTheColumn) {
  auto dx = Load();
  CB_FillTytulUbezpieczenia(dx, IDC_COMBO);
  auto* combo = static_cast<CComboBox*>(Ctrl(IDC_COMBO));
  // The code is kept as text, because as a number 0411 would lose its leading zero.
  CValueFields record{{L"Tytul", com::Variant(L"0411")}};
  DLX_CB_Zus(dx, IDC_COMBO, record, L"Tytul");
  EXPECT_EQ(combo->GetLBText(combo->GetCurSel()).substr(0, 4), L"0411");
  record.PutField(L"Tytul", com::Variant(L"9999"));
  // No item has the code 9999, so the last argument gives the position to select instead. Without
  // it, as in the next load, nothing is selected.
  DLX_CB_Zus(dx, IDC_COMBO, record, L"Tytul", 0);
  EXPECT_EQ(combo->GetCurSel(), 0);
  DLX_CB_Zus(dx, IDC_COMBO, record, L"Tytul");
  EXPECT_EQ(combo->GetCurSel(), -1);
  combo->SetCurSel(0);
  auto sx = Save();
  DSX_CB_Zus(sx, IDC_COMBO, record, L"Tytul");
  // Only the code is stored, not the whole text of the selected item.
  EXPECT_EQ(record.GetField(L"Tytul").to_wstring(), L"0110");
}

TEST_F(ExchangeTest, ChecksActOnlyWhenSaving) {
  Ctrl(IDC_EDIT)->SetWindowText(L"  ");
  auto lx = Load();
  // The text is blank, yet the check passes and adds no error, so one exchange routine can hold
  // checks and still load an incomplete record.
  EXPECT_TRUE(DV_Required(lx, IDC_EDIT));
  EXPECT_FALSE(lx.HasErrors());

  // The range check passes an empty control, so a field that must be filled needs DV_Required as
  // well. Both ends of the range are allowed, as 2100 shows. Zero passes the amount check, while
  // -0,01 fails.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::function<bool(CPtxDataExchange&)> check;
    UINT errorAt;  // 0: passes
    std::wstring message;
  } cases[] = {
      {"blank text", [&] { Ctrl(IDC_EDIT)->SetWindowText(L"  "); },
       [](CPtxDataExchange& dx) { return DV_Required(dx, IDC_EDIT, L"Podaj nazwisko."); }, IDC_EDIT, L"Podaj nazwisko."},
      {"empty date", [&] { Ctrl(IDC_DATE)->SetWindowText(L""); },
       [](CPtxDataExchange& dx) { return DV_Required(dx, IDC_DATE); }, IDC_DATE, varimo::dlgtext::kRequired},
      {"no selection", [&] { static_cast<CComboBox*>(Ctrl(IDC_COMBO))->SetCurSel(-1); },
       [](CPtxDataExchange& dx) { return DV_Required(dx, IDC_COMBO); }, IDC_COMBO, varimo::dlgtext::kRequired},
      {"filled", [&] { Ctrl(IDC_EDIT)->SetWindowText(L"x"); },
       [](CPtxDataExchange& dx) { return DV_Required(dx, IDC_EDIT); }, 0, L""},
      {"in range", [&] { Ctrl(IDC_EDIT)->SetWindowText(L"2100"); },
       [](CPtxDataExchange& dx) { return DV_MinMaxLong(dx, IDC_EDIT, 1900, 2100); }, 0, L""},
      {"below range", [&] { Ctrl(IDC_EDIT)->SetWindowText(L"1899"); },
       [](CPtxDataExchange& dx) { return DV_MinMaxLong(dx, IDC_EDIT, 1900, 2100); }, IDC_EDIT,
       L"Wartość musi się mieścić w zakresie od 1900 do 2100."},
      {"range of empty", [&] { Ctrl(IDC_EDIT)->SetWindowText(L""); },
       [](CPtxDataExchange& dx) { return DV_MinMaxLong(dx, IDC_EDIT, 1, 2); }, 0, L""},
      {"too long", [&] { Ctrl(IDC_EDIT)->SetWindowText(L"abcdef"); },
       [](CPtxDataExchange& dx) { return DLV_MaxChars(dx, IDC_EDIT, 5); }, IDC_EDIT,
       L"Tekst może mieć najwyżej 5 znaków."},
      {"negative amount", [&] { Ctrl(IDC_AMOUNT)->SetWindowText(L"-0,01"); },
       [](CPtxDataExchange& dx) { return DV_NonNegativeCy(dx, IDC_AMOUNT, L"Należy podać dodatnią wartość składnika."); },
       IDC_AMOUNT, L"Należy podać dodatnią wartość składnika."},
      {"zero amount", [&] { Ctrl(IDC_AMOUNT)->SetWindowText(L"0"); },
       [](CPtxDataExchange& dx) { return DV_NonNegativeCy(dx, IDC_AMOUNT); }, 0, L""},
      {"dates reversed",
       [&] {
         // The first date is one day after the second. The error goes to the first control only.
         Ctrl(IDC_DATE)->SetWindowText(L"2024-03-02");
         Ctrl(IDC_DATE2)->SetWindowText(L"2024-03-01");
       },
       [](CPtxDataExchange& dx) { return DV_DateOrder(dx, IDC_DATE, IDC_DATE2); }, IDC_DATE, varimo::dlgtext::kDateOrder},
      {"one-day period",
       [&] {
         // Equal dates are in order, so a period may last one day.
         Ctrl(IDC_DATE)->SetWindowText(L"2024-03-01");
         Ctrl(IDC_DATE2)->SetWindowText(L"2024-03-01");
       },
       [](CPtxDataExchange& dx) { return DV_DateOrder(dx, IDC_DATE, IDC_DATE2); }, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    // Each case gets its own exchange, so errors of earlier cases are not counted in this one.
    auto dx = Save();
    EXPECT_EQ(c.check(dx), c.errorAt == 0);
    if (c.errorAt == 0) {
      EXPECT_FALSE(dx.HasErrors());
      continue;
    }
    ASSERT_EQ(dx.GetErrors().size(), 1u);
    EXPECT_EQ(dx.GetErrors()[0].nCtrlId, static_cast<LONG>(c.errorAt));
    EXPECT_EQ(dx.GetErrors()[0].strMessage, c.message);
  }
}

TEST_F(ExchangeTest, MaxCharsLimitsTypingWhenLoading) {
  auto dx = Load();
  // When loading, the call sets a typing limit; when saving, it checks the length of the text, as
  // the "too long" case above shows.
  DLV_MaxChars(dx, IDC_EDIT, 4);
  EXPECT_EQ(static_cast<CEdit*>(Ctrl(IDC_EDIT))->GetLimitText(), 4u);
  // UserType returns an empty string when the text is taken, so five characters are refused here
  // and four are accepted.
  EXPECT_NE(static_cast<CEdit*>(Ctrl(IDC_EDIT))->UserType(L"12345"), L"");
  EXPECT_EQ(static_cast<CEdit*>(Ctrl(IDC_EDIT))->UserType(L"1234"), L"");
}

TEST_F(ExchangeTest, AnEqualErrorIsAddedOnce) {
  auto dx = Save();
  dx.AddError(IDC_EDIT, L"Błąd pola");
  dx.AddError(IDC_EDIT, L"Błąd pola");
  dx.AddError(IDC_EDIT, L"Inny błąd");
  // Control and message are compared together: the repeated pair is dropped, while another message
  // for the same control is kept, so three calls leave two errors.
  EXPECT_EQ(dx.GetErrors().size(), 2u);
}

TEST(RecordsetFields, ColumnsOfTheCurrentRowAndOneField) {
  auto conn = db::Connection::Create();
  conn->Open(L":memory:");
  // The table, its row and the recordset all use this one connection to the in-memory database.
  conn->Execute(L"CREATE TABLE t (id int PRIMARY KEY, txt nvarchar(200), d datetime)", nullptr, db::adExecuteNoRecords);
  conn->Execute(L"INSERT INTO t VALUES (1, 'pierwszy', '2024-05-06 00:00:00')", nullptr, db::adExecuteNoRecords);
  auto rs = db::Recordset::Create();
  rs->Open(L"SELECT * FROM t", conn.get(), db::adOpenStatic, db::adLockBatchOptimistic);
  CPtxFields row(rs.get());
  // Column names match without regard to case: the table declares txt.
  EXPECT_EQ(row.Get(L"TXT").to_wstring(), L"pierwszy");
  EXPECT_EQ(row.Get(L"d").vt, VT_DATE);
  row.Put(L"txt", com::Variant(L"drugi"));
  // The field is fetched after the Put and read with no update in between, so it shows that the
  // new value is already in the current row.
  com::ComPtr<db::Field> field = rs->Fields()->Item(L"txt");
  CPtxFields one(field.get());
  // A CPtxFields made from a single field ignores the name it is given. Made from a recordset, it
  // looks the name up and throws if there is no such column, as the next line shows.
  EXPECT_EQ(one.Get(L"whatever").to_wstring(), L"drugi");
  EXPECT_THROW(row.Get(L"brak"), com::com_error);
}
