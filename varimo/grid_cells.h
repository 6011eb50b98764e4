// Cell controls of an edit grid: combo-box cells over a list of records (an
// id and a text per row) that a data source loads on first use.
//
// A cell of a column whose control id names a registered control shows the
// text of its id in the list ("" for NULL; a value the list lacks shows as
// it stands). What the user chooses or types becomes the cell's value: the
// id of the item whose text it is (case-insensitively); in a cell that can be
// typed into (CBS_DROPDOWN) any other text is kept as typed (VT_BSTR) for the
// window to judge; a drop-down list (CBS_DROPDOWNLIST) refuses it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/db/ado.h"

namespace db {
class Connection;
class Recordset;
}  // namespace db

// The list of a combo-box cell: column 0 the id, column 1 the text.
class PAVENTO_API CCBRecordsetDataSrc {
 public:
  struct Item {
    com::Variant id;
    std::wstring text;
  };
  virtual ~CCBRecordsetDataSrc();

  // Loads the list when it is not loaded; a failure is raised.
  virtual void Init() = 0;
  virtual bool IsInitialized() const = 0;
  // The loaded list; null before Init.
  virtual db::Recordset* GetRecordset() const = 0;
  // The connection further queries of the cell run on; null when none.
  virtual com::ComPtr<db::Connection> GetConnection() const { return {}; }

  // The items in list order (Init first).
  std::vector<Item> Items();
  std::optional<std::wstring> TextOf(const VARIANT& id);
  // The id of the item of that text (case-insensitive); none when no item has it.
  std::optional<com::Variant> IdOf(std::wstring_view text);
};

// A list read by an SQL text of the caller's (run as given: the caller
// answers for it) on the connection it is given, once, read-only.
class PAVENTO_API CCBSqlDataSrc : public CCBRecordsetDataSrc {
 public:
  // options: none are defined (0).
  CCBSqlDataSrc(std::wstring sql, LONG options);
  ~CCBSqlDataSrc() override;
  void SetConnection(db::Connection* connection);
  // E_POINTER (raised) without a connection.
  void Init() override;
  bool IsInitialized() const override { return rows_ != nullptr; }
  db::Recordset* GetRecordset() const override { return rows_.get(); }
  com::ComPtr<db::Connection> GetConnection() const override { return connection_; }
  const std::wstring& GetSql() const { return sql_; }

 private:
  std::wstring sql_;
  com::ComPtr<db::Connection> connection_;
  com::ComPtr<db::Recordset> rows_;
};

// The id of a cell's raw value: the leading decimal number of its text (an
// optional sign, then digits); 0 when it begins with none.
PAVENTO_API LONG CellLeadingNumber(const VARIANT& value);

class PAVENTO_API CGridCellControl {
 public:
  virtual ~CGridCellControl();
  virtual std::wstring DisplayText(const VARIANT& value) = 0;
  // The value of what the user chose or typed, given the cell's value; the
  // refusal's text when the cell does not take it (the value is then left as
  // it was).
  virtual std::wstring UserValue(std::wstring_view text, com::Variant* value) = 0;
  // False for a read-only cell's control, which refuses every value.
  virtual bool TakesValues() const { return true; }
};

class PAVENTO_API CDataSrcBroGridComboBox : public CGridCellControl {
 public:
  // The source stays the caller's. style: the combo box's window styles.
  CDataSrcBroGridComboBox(CCBRecordsetDataSrc* source, DWORD style);
  DWORD GetStyle() const { return style_; }
  // Whether a text can be typed (CBS_DROPDOWN rather than CBS_DROPDOWNLIST).
  bool IsEditable() const { return (style_ & 3) == 2; }
  CCBRecordsetDataSrc* GetDataSource() const { return source_; }

  std::wstring DisplayText(const VARIANT& value) override;
  std::wstring UserValue(std::wstring_view text, com::Variant* value) override;

 protected:
  // A text no item has: kept as typed in an editable cell, else refused.
  virtual std::wstring Unlisted(std::wstring_view text, com::Variant* value);

 private:
  CCBRecordsetDataSrc* source_;
  DWORD style_;
};

// A combo-box cell whose typed text also searches a filter source: a query
// (SQL of the program) whose rows carry the list's id column and further
// columns; a text no item has chooses the one item whose filter row holds
// the text in a text column (case-insensitively).
class PAVENTO_API CDataSrcBroGridComboBoxWithFilter : public CDataSrcBroGridComboBox {
 public:
  CDataSrcBroGridComboBoxWithFilter(CCBRecordsetDataSrc* source, DWORD style, std::wstring filterSource);
  const std::wstring& GetFilterSource() const { return filter_; }
  // The items whose filter row holds the text, in list order; the filter
  // source runs once, on the source's connection (none: no items).
  std::vector<CCBRecordsetDataSrc::Item> Filter(std::wstring_view typed);

 protected:
  std::wstring Unlisted(std::wstring_view text, com::Variant* value) override;

 private:
  std::wstring filter_;
  com::ComPtr<db::Recordset> rows_;
};

// A read-only cell that shows the text of its id from the rows of an SQL
// text (column 0 the 32-bit id, column 1 the text), read once when the cell
// is made, on the connection given (client cursor, static, read-only); of
// two rows with one id the later's text is kept. A failure while reading is
// not raised: the rows read so far are kept. The id of a cell is the
// leading number of its raw text.
class PAVENTO_API CStaticFromSqlCtrl : public CGridCellControl {
 public:
  CStaticFromSqlCtrl(db::Connection* connection, std::wstring_view sql);
  // The mapped text; "" for NULL, an id without a row or a value that is no id.
  std::wstring DisplayText(const VARIANT& value) override;
  // Refuses every value: the cell is read-only.
  std::wstring UserValue(std::wstring_view text, com::Variant* value) override;
  bool TakesValues() const override { return false; }
  // Whether the cell shows its text as a tip too.
  void SetCellTips(bool on) { tips_ = on; }
  bool HasCellTips() const { return tips_; }
  size_t GetCount() const { return texts_.size(); }

 private:
  std::map<LONG, std::wstring> texts_;
  bool tips_ = false;
};
