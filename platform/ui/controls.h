// The controls of a dialog: static, edits (plain, date, currency, time, rich
// text), buttons (push, check, three-state, radio), combo and list boxes,
// hyperlinks, tab control, tree, grid, progress bar and spin control.
//
// Each control also offers what the user does to it (UserType, UserClick,
// ...). These return an empty text when done, or what the control does not
// offer; the Driver checks visibility, enabling and read-only state first.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

// What the user can do to a window; the defaults refuse.
class PAVENTO_API UserTarget {
 public:
  virtual ~UserTarget() = default;
  virtual std::wstring UserType(std::wstring_view text);
  virtual std::wstring UserChoose(std::wstring_view text);
  virtual std::wstring UserChooseIndex(int index);
  virtual std::wstring UserClick();
  virtual std::wstring UserTick(int state);
  virtual std::wstring UserPickRow(int row);
  // Up (steps above 0) or down.
  virtual std::wstring UserArrows(int steps);
  // A right click on the window (WM_CONTEXTMENU with its handle); on a grid's
  // row (row >= 0) the row is picked first.
  virtual std::wstring UserRightClick(int row);
  // The user types a cell's text and leaves the cell (a grid's 0-based row
  // and column); why not, or empty when done.
  virtual std::wstring UserEditCell(int row, int col, std::wstring_view text);
  virtual bool EditsCells() const { return false; }
  // The user clicks the head of a grid's column (0-based) to sort its rows by it.
  virtual std::wstring UserSortColumn(int col);
};

class PAVENTO_API CStatic : public CWnd, public UserTarget {
 public:
  Kind GetKind() const override { return Kind::Static; }
  std::wstring KindName() const override { return L"static"; }
};

class PAVENTO_API CEdit : public CWnd, public UserTarget {
 public:
  Kind GetKind() const override { return Kind::Edit; }
  std::wstring KindName() const override { return L"edit"; }
  // Most characters the user may type; 0 is no limit. Code may set longer texts.
  void SetLimitText(UINT max) { limit_ = max; }
  void LimitText(UINT max = 0) { limit_ = max; }
  UINT GetLimitText() const { return limit_; }
  BOOL SetReadOnly(BOOL readOnly = TRUE) override;
  // The selection from start to end (equal: the caret) in characters; -1
  // (or past the text) is the text's end. A new text puts the caret at its end.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  // Puts text in place of the selection (at the caret when there is none);
  // the caret stands after it.
  void ReplaceSel(std::wstring_view text, BOOL canUndo = FALSE);
  void SetWindowText(std::wstring_view text) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  std::wstring UserType(std::wstring_view text) override;

 protected:
  void OnCreate() override;
  void TakeStateFrom(const CWnd& other) override;
  // Whether the control takes the typed text; the reason when not.
  virtual std::wstring CheckTyped(std::wstring_view text) const;

 private:
  UINT limit_ = 0;
  // The selection; npos: the text's end.
  size_t selStart_ = std::wstring::npos, selEnd_ = std::wstring::npos;
};

// A date edit: a date (whole days) or empty. Text "YYYY-MM-DD"; typed text
// may also be "D.M.YYYY".
class PAVENTO_API CDateEdit : public CEdit {
 public:
  Kind GetKind() const override { return Kind::DateEdit; }
  std::wstring KindName() const override { return L"date edit"; }
  void SetDate(DATE date);
  void SetNull();
  bool IsNull() const { return !date_; }
  BOOL GetDate(DATE& out) const;
  void SetWindowText(std::wstring_view text) override;
  std::wstring GetWindowText() const override;
  com::Variant GetValue() const override;
  bool SetValue(const VARIANT& value) override;
  static std::optional<DATE> Parse(std::wstring_view text);
  static std::wstring Format(DATE date);

 protected:
  std::wstring CheckTyped(std::wstring_view text) const override;

 private:
  std::optional<DATE> date_;
};

// A currency edit: an amount (CY) or empty; text with a decimal comma and the
// set number of decimals, then a space and the suffix when one is set ("%");
// typed text may use a comma or a point and spaces, with or without the
// suffix.
class PAVENTO_API CCurrencyEdit : public CEdit {
 public:
  Kind GetKind() const override { return Kind::CurrencyEdit; }
  std::wstring KindName() const override { return L"currency edit"; }
  void SetAmount(CY amount);
  void SetNull();
  bool IsNull() const { return !amount_; }
  BOOL GetAmount(CY& out) const;
  void SetDecimals(int decimals);
  int GetDecimals() const { return decimals_; }
  void SetSuffix(std::wstring_view suffix) { suffix_ = suffix; }
  const std::wstring& GetSuffix() const { return suffix_; }
  void SetWindowText(std::wstring_view text) override;
  std::wstring GetWindowText() const override;
  com::Variant GetValue() const override;
  bool SetValue(const VARIANT& value) override;
  // Amount of a text with at most `decimals` decimals; empty when not an amount.
  static std::optional<CY> Parse(std::wstring_view text, int decimals = 4);
  static std::wstring Format(CY amount, int decimals);

 protected:
  std::wstring CheckTyped(std::wstring_view text) const override;

 private:
  // The text without a trailing suffix.
  std::wstring_view Unsuffixed(std::wstring_view text) const;

  std::optional<CY> amount_;
  int decimals_ = 2;
  std::wstring suffix_;
};

// A time edit: hours and minutes (a duration, hours not limited to 24) or empty; text "H:MM".
class PAVENTO_API CTimeEdit : public CEdit {
 public:
  Kind GetKind() const override { return Kind::TimeEdit; }
  std::wstring KindName() const override { return L"time edit"; }
  void SetTime(LONG minutes);
  void SetNull();
  bool IsNull() const { return !minutes_; }
  BOOL GetTime(LONG& minutes) const;
  void SetWindowText(std::wstring_view text) override;
  std::wstring GetWindowText() const override;
  com::Variant GetValue() const override;
  bool SetValue(const VARIANT& value) override;
  static std::optional<LONG> Parse(std::wstring_view text);
  static std::wstring Format(LONG minutes);

 protected:
  std::wstring CheckTyped(std::wstring_view text) const override;

 private:
  std::optional<LONG> minutes_;
};

// Push button, check box (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE,
// BS_AUTO3STATE), radio button (BS_RADIOBUTTON, BS_AUTORADIOBUTTON) or group
// box, by style. Radio buttons side by side form a group; WS_GROUP starts a new one.
class PAVENTO_API CButton : public CWnd, public UserTarget {
 public:
  Kind GetKind() const override { return Kind::Button; }
  std::wstring KindName() const override;
  DWORD GetButtonType() const { return style_ & BS_TYPEMASK; }
  void SetButtonStyle(DWORD type) { style_ = (style_ & ~BS_TYPEMASK) | (type & BS_TYPEMASK); }
  bool IsPushButton() const;
  bool IsCheckBox() const;
  bool IsThreeState() const;
  bool IsRadioButton() const;
  bool IsAuto() const;
  int GetCheck() const { return check_; }
  void SetCheck(int state);
  // The radio buttons of this button's group, in order.
  std::vector<CButton*> GetRadioGroup() const;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  com::Variant GetValue() const override;
  bool SetValue(const VARIANT& value) override;
  std::wstring UserClick() override;
  std::wstring UserTick(int state) override;
  // What a button without text draws in its place, and what it does (a tip);
  // none by default.
  virtual std::wstring Glyph() const { return {}; }
  virtual std::wstring Tip() const { return {}; }

 private:
  int check_ = BST_UNCHECKED;
};

// Items with text and item data, and a selection: the part combo boxes,
// list boxes and combo-hyperlinks share. Indexes are 0-based; errors give -1.
class PAVENTO_API CItemListWnd : public CWnd, public UserTarget {
 public:
  struct Item {
    std::wstring text;
    DWORD_PTR data = 0;
    bool selected = false;
  };
  // CB_SETCURSEL selects the item of wParam (-1 none), without notifying.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Appends, or with the sort style inserts in Polish alphabetical order.
  int AddString(std::wstring_view text);
  int InsertString(int index, std::wstring_view text);
  int DeleteString(UINT index);     // returns the count left
  void ResetContent();
  int GetCount() const { return static_cast<int>(items_.size()); }
  int GetCurSel() const { return cur_; }
  int SetCurSel(int index);         // -1 clears; a bad index clears and gives -1
  int GetLBText(int index, std::wstring& text) const;
  std::wstring GetLBText(int index) const;
  int GetLBTextLen(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;   // -1 (as DWORD_PTR) for a bad index
  // First item after `start` (-1 from the beginning) whose text begins with
  // / equals the text, case-insensitively, wrapping round; -1 when none.
  int FindString(int start, std::wstring_view prefix) const;
  int FindStringExact(int start, std::wstring_view text) const;
  int SelectString(int start, std::wstring_view prefix);
  // First item with that item data; -1 when none.
  int FindItemData(DWORD_PTR data) const;
  int SelectItemData(DWORD_PTR data);
  const std::vector<Item>& Items() const { return items_; }
  com::Variant GetValue() const override;
  bool SetValue(const VARIANT& value) override;
  std::wstring UserChoose(std::wstring_view text) override;
  std::wstring UserChooseIndex(int index) override;

 protected:
  virtual bool Sorted() const { return false; }
  virtual int SelChangeCode() const { return CBN_SELCHANGE; }
  virtual void OnSelect(int index);
  std::wstring ItemsText() const;
  std::vector<Item> items_;
  int cur_ = -1;
};

// Combo box: CBS_DROPDOWNLIST (also style 0) chooses from the list only;
// CBS_DROPDOWN and CBS_SIMPLE have an edit part the user may type into.
class PAVENTO_API CComboBox : public CItemListWnd {
 public:
  Kind GetKind() const override { return Kind::ComboBox; }
  std::wstring KindName() const override { return L"combo box"; }
  bool HasEdit() const;
  void SetWindowText(std::wstring_view text) override;
  std::wstring GetWindowText() const override;
  void LimitText(UINT max) { limit_ = max; }
  std::wstring UserType(std::wstring_view text) override;

 protected:
  bool Sorted() const override { return (style_ & CBS_SORT) != 0; }
  void OnSelect(int index) override;

 private:
  UINT limit_ = 0;
};

class PAVENTO_API CListBox : public CItemListWnd {
 public:
  Kind GetKind() const override { return Kind::ListBox; }
  std::wstring KindName() const override { return L"list box"; }
  int GetText(int index, std::wstring& text) const { return GetLBText(index, text); }
  std::wstring GetText(int index) const { return GetLBText(index); }
  bool IsMultiSelect() const { return (style_ & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  // Multiple selection.
  int SetSel(int index, BOOL select = TRUE);   // -1: all items
  int GetSel(int index) const;
  int GetSelCount() const;
  std::vector<int> GetSelItems() const;
  std::wstring GetWindowText() const override;

 protected:
  bool Sorted() const override { return (style_ & LBS_SORT) != 0; }
  int SelChangeCode() const override { return LBN_SELCHANGE; }
  void OnSelect(int index) override;
};

// A hyperlink: a click is offered to the link, then sent to its parent (HLN_CLICKED).
class PAVENTO_API CHyperlink : public CWnd, public UserTarget {
 public:
  Kind GetKind() const override { return Kind::Hyperlink; }
  std::wstring KindName() const override { return L"hyperlink"; }
  std::wstring UserClick() override;
};

// A hyperlink that shows the chosen item of its list; a click opens the list.
class PAVENTO_API CComboHyperlink : public CItemListWnd {
 public:
  Kind GetKind() const override { return Kind::ComboHyperlink; }
  std::wstring KindName() const override { return L"combo-hyperlink"; }
  std::wstring GetWindowText() const override;
  std::wstring UserClick() override;
};

class PAVENTO_API CTabCtrl : public CWnd, public UserTarget {
 public:
  Kind GetKind() const override { return Kind::Tab; }
  std::wstring KindName() const override { return L"tab control"; }
  int InsertItem(int index, std::wstring_view text, LPARAM data = 0);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  std::wstring GetItemText(int index) const;
  BOOL SetItemText(int index, std::wstring_view text);
  LPARAM GetItemData(int index) const;
  int GetCurSel() const { return cur_; }
  int SetCurSel(int index);   // no notifications; returns the previous one, -1 for a bad index
  com::Variant GetValue() const override;
  bool SetValue(const VARIANT& value) override;
  // The user clicks a tab: TCN_SELCHANGING (a non-zero answer keeps the
  // current tab), then TCN_SELCHANGE.
  std::wstring UserChoose(std::wstring_view text) override;
  std::wstring UserChooseIndex(int index) override;

 private:
  struct Item {
    std::wstring text;
    LPARAM data;
  };
  std::vector<Item> items_;
  int cur_ = -1;
};

// A rich text edit holding RTF text. The window text is the plain text of it.
class PAVENTO_API CRichEditCtrl : public CEdit {
 public:
  Kind GetKind() const override { return Kind::RichEdit; }
  std::wstring KindName() const override { return L"rich text edit"; }
  void SetRTF(std::wstring_view rtf) { rtf_ = std::wstring(rtf); }
  const std::wstring& GetRTF() const { return rtf_; }
  void SetWindowText(std::wstring_view text) override;
  std::wstring GetWindowText() const override;
  // Plain text of RTF: groups, destinations and formatting dropped, \par as "\r\n".
  static std::wstring PlainText(std::wstring_view rtf);
  // RTF that holds a plain text.
  static std::wstring MakeRtf(std::wstring_view text);

 private:
  std::wstring rtf_;
};

class PAVENTO_API CTreeCtrl : public CWnd, public UserTarget {
 public:
  CTreeCtrl();
  ~CTreeCtrl() override;
  Kind GetKind() const override { return Kind::Tree; }
  std::wstring KindName() const override { return L"tree"; }
  HTREEITEM InsertItem(std::wstring_view text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  BOOL ItemHasChildren(HTREEITEM item) const;
  std::wstring GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, std::wstring_view text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL SelectItem(HTREEITEM item);   // null clears
  HTREEITEM GetSelectedItem() const;
  BOOL Expand(HTREEITEM item, UINT code);
  bool IsExpanded(HTREEITEM item) const;
  UINT GetCount() const { return static_cast<UINT>(live_.size()); }
  // First item, depth first, with that text (case-insensitive) / item data; null when none.
  HTREEITEM FindItem(std::wstring_view text) const;
  HTREEITEM FindItemData(DWORD_PTR data) const;
  com::Variant GetValue() const override;
  std::wstring UserChoose(std::wstring_view text) override;

 private:
  struct Node;
  Node* At(HTREEITEM item) const;
  void Forget(Node* node);
  std::unique_ptr<Node> root_;
  std::unordered_set<const Node*> live_;
  Node* selected_ = nullptr;
};

constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct GridColumn {
  std::wstring title;
  int width = 100;
  bool hidden = false;
};

struct CellStyle {
  bool readOnly = false;
  bool bold = false;
  COLORREF textColor = CLR_DEFAULT;
  COLORREF backColor = CLR_DEFAULT;
  int control = 0;          // the cell's control kind, as the grid containers define it
  std::wstring format;      // display format name
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct GridCell {
  com::Variant value;
  CellStyle style;
};

// A grid: columns, rows of cells with a value and a style, the current cell
// and a selection of rows. Rows and columns are 0-based.
class PAVENTO_API CGridCtrl : public CWnd, public UserTarget {
 public:
  Kind GetKind() const override { return Kind::Grid; }
  std::wstring KindName() const override { return L"grid"; }

  int InsertColumn(std::wstring_view title, int width = 100, int index = -1);
  BOOL DeleteColumn(int index);
  int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  const GridColumn* GetColumn(int index) const;
  BOOL SetColumn(int index, const GridColumn& column);
  // Index of the column with that title (case-insensitive); -1 when none.
  int FindColumn(std::wstring_view title) const;

  int InsertRow(int index = -1);
  BOOL DeleteRow(int index);
  void DeleteAllRows();
  void SetRowCount(int rows);
  int GetRowCount() const { return static_cast<int>(rows_.size()); }

  using CWnd::SetValue;
  BOOL SetValue(int row, int col, const VARIANT& value);
  // The cell's value; an empty VARIANT outside the grid.
  const com::Variant& GetCellValue(int row, int col) const;
  BOOL SetCellStyle(int row, int col, const CellStyle& style);
  const CellStyle* GetCellStyle(int row, int col) const;

  // Row -1 leaves no current cell.
  BOOL SetCurrentCell(int row, int col);
  // False when there is no current cell.
  BOOL GetCurrentCell(int* row, int* col) const;
  int GetCurrentRow() const { return curRow_; }

  BOOL SelectRow(int row, bool select = true);
  void ClearSelection();
  bool IsRowSelected(int row) const;
  std::vector<int> GetSelectedRows() const;

  com::Variant GetValue() const override;
  // The user clicks a row: it becomes the current and only selected row (GN_ROWCHANGED).
  std::wstring UserPickRow(int row) override;
  // A plain grid does not sort; a grid that does overrides both.
  std::wstring UserSortColumn(int col) override;
  // The column the rows are sorted by and its direction; false when none is shown sorted.
  virtual bool GetSortColumn(int* col, bool* ascending) const;
  // Whether a click on a column's head may sort the rows.
  virtual bool SortsColumns() const { return false; }
  // Whether the user may type into the cell of a grid that EditsCells: by
  // default a cell of the grid whose style is not read-only.
  virtual bool CellTakesText(int row, int col) const;

 private:
  std::vector<GridColumn> columns_;
  std::vector<std::vector<GridCell>> rows_;
  std::vector<bool> selected_;
  int curRow_ = -1;
  int curCol_ = -1;
};

class PAVENTO_API CProgressCtrl : public CWnd {
 public:
  Kind GetKind() const override { return Kind::Progress; }
  std::wstring KindName() const override { return L"progress bar"; }
  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const { lower = lower_; upper = upper_; }
  int SetPos(int pos);          // clamped to the range; returns the previous position
  int GetPos() const { return pos_; }
  int OffsetPos(int delta);
  int SetStep(int step);
  // Advances by the step; past the upper end it starts again from the lower.
  int StepIt();
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  com::Variant GetValue() const override { return com::Variant(static_cast<int32_t>(pos_)); }

 private:
  int lower_ = 0, upper_ = 100, pos_ = 0, step_ = 10;
};

// An up-down (spin) control: a position within a range, moved a step at a
// time by the user's up and down arrows and held at the range's ends. Up
// moves toward the upper end (SetRange(2100, 1900) turns the arrows round).
// With a buddy (UDS_AUTOBUDDY in a template takes the control made just
// before it), a step starts from the number the buddy shows (clamped to the
// range; another text starts from the position), and the buddy shows the new
// position as a plain number, telling its parent EN_CHANGE as an edit does;
// SetPos shows it in the buddy too when the style has UDS_SETBUDDYINT. The
// user can step only while the buddy is enabled and writable.
class PAVENTO_API CSpinButtonCtrl : public CWnd, public UserTarget {
 public:
  Kind GetKind() const override { return Kind::Spin; }
  std::wstring KindName() const override { return L"spin control"; }
  void SetRange(int lower, int upper);   // the position is held within it
  void SetRange32(int lower, int upper) { SetRange(lower, upper); }
  void GetRange(int& lower, int& upper) const { lower = lower_; upper = upper_; }
  // Clamped to the range; returns the previous position.
  int SetPos(int pos);
  int SetPos32(int pos) { return SetPos(pos); }
  // The buddy's number when it shows one within the range, else the position.
  int GetPos() const;
  int GetPos32() const { return GetPos(); }
  // Returns the previous buddy; null clears it.
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  com::Variant GetValue() const override { return com::Variant(static_cast<int32_t>(GetPos())); }
  std::wstring UserArrows(int steps) override;

 protected:
  void OnCreate() override;
  void TakeStateFrom(const CWnd& other) override;

 private:
  // The buddy's number, if it shows one.
  std::optional<int> BuddyNumber() const;
  void ShowInBuddy(bool notify);
  int Low() const { return std::min(lower_, upper_); }
  int High() const { return std::max(lower_, upper_); }
  int lower_ = 0, upper_ = 100, pos_ = 0;
  // The buddy by handle, and by id among the siblings once its handle is
  // gone (a subclassed buddy gets a new one).
  HWND buddy_ = nullptr;
  UINT buddyId_ = 0;
};

// The control a template kind makes.
PAVENTO_API std::unique_ptr<CWnd> MakeControl(Kind kind);

}  // namespace ui
