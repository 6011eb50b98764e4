// Selection edits: an edit whose typed text searches a list of records; the
// chosen record's id is the edit's value and its text what the edit shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"

namespace db {
class Connection;
}
struct IPtxPolaWlasne;

// The notification a selection edit sends its parent when its record changes.
constexpr int BSN_SELCHANGE = 9;

// What a selection edit searches.
class PAVENTO_API ISenseSource {
 public:
  struct Record {
    LONG id;
    std::wstring text;
  };
  virtual ~ISenseSource();
  // The records whose text holds the typed text as it stands (no wildcards),
  // case-insensitively, in text order; at most max. An empty text gives all.
  virtual std::vector<Record> Search(std::wstring_view typed, size_t max) = 0;
  // The text of a record; empty when there is no such record.
  virtual std::optional<std::wstring> TextOf(LONG id) = 0;
  // A further condition of the list (SQL text of the code's own; sources
  // that are not SQL ignore it).
  virtual void SetExternalFilter(std::wstring_view condition);
};

// Records of a table (or view) of a connection: an id column and a text
// column, with an optional condition of the code's own. The typed text is
// bound as a LIKE pattern escaped with SqlLikeEscapeW, never put into the SQL.
class PAVENTO_API CSqlSenseSource : public ISenseSource {
 public:
  // Table and column names must be plain names (letters, digits, _ and .).
  CSqlSenseSource(db::Connection* connection, std::wstring table, std::wstring idColumn, std::wstring textColumn,
                  std::wstring condition = {});
  ~CSqlSenseSource() override;
  std::vector<Record> Search(std::wstring_view typed, size_t max) override;
  std::optional<std::wstring> TextOf(LONG id) override;
  void SetExternalFilter(std::wstring_view condition) override { external_ = std::wstring(condition); }
  // The SELECT that Search runs (for the tests and the logs).
  std::wstring SearchSql(size_t max) const;

 private:
  com::ComPtr<db::Connection> connection_;
  std::wstring table_, id_, text_, condition_, external_;
};

class PAVENTO_API CBroSenseSub : public ui::CEdit {
 public:
  CBroSenseSub();
  ~CBroSenseSub() override;

  void Init(std::shared_ptr<ISenseSource> source, size_t maxMatches = 20);
  // The host's set-up: the search class (IPtxSenseSearch, made by its class
  // id) prepared with the data factory, the kind, a filter value and a search
  // context becomes the source. Raises a COM error when the class cannot be
  // made or refuses.
  void Init(IUnknown* factory, REFCLSID searchClass, LONG kind, const VARIANT& filter, IUnknown* context);
  // The seven class ids and values of the list, add and edit buttons, handed
  // to the search class; E_UNEXPECTED (raised) before the set-up above. The
  // fourth is the list's class and the fifth its parameter.
  void Init(REFCLSID c1, REFCLSID c2, const VARIANT& v3, REFCLSID c4, const VARIANT& v5, REFCLSID c6, REFCLSID c7);
  // Takes the place of the dialog's edit (the value control).
  BOOL Install(ui::CWnd* control);
  // Shows the record of an id (VT_I4 or a value that converts to one); NULL,
  // empty or an id without a record clear the edit.
  void SetText(const VARIANT& id);
  // The chosen record's id (VT_I4) or VT_NULL.
  com::Variant GetId() const;
  // The text of a record of the source; none when there is no such record.
  std::optional<std::wstring> TextOfId(LONG id) const { return Source().TextOf(id); }
  // Sets the chosen record as SetText does; an empty or NULL id clears it.
  void SetID(const VARIANT& id) { SetText(id); }
  // The condition of the list (also given to the source).
  void SetLookupExternalFilter(std::wstring_view condition);
  const std::wstring& GetLookupExternalFilter() const { return lookup_filter_; }
  // The owner's custom fields, kept without a reference (the caller keeps
  // them alive while the edit lives).
  void SetCustomFields(IPtxPolaWlasne* fields) { custom_fields_ = fields; }
  IPtxPolaWlasne* GetCustomFields() const { return custom_fields_; }
  // The list, add and edit buttons beside the edit, shown until hidden.
  void HideListBtn() { list_button_ = false; }
  void HideAddBtn() { add_button_ = false; }
  void HideEditBtn() { edit_button_ = false; }
  bool IsListBtnShown() const { return list_button_; }
  bool IsAddBtnShown() const { return add_button_; }
  bool IsEditBtnShown() const { return edit_button_; }

  // The address-book entry (adr_Id) of a record of an address type, and the
  // record (adr_IdObiektu) of an entry, on the running host's connection;
  // NULL when there is none.
  static com::Variant KhId2AdrId(const VARIANT& id, LONG addressType);
  static com::Variant AdrId2KhId(const VARIANT& addressId);

  // What the last typed text found, and choosing one of them.
  const std::vector<ISenseSource::Record>& GetMatches() const { return matches_; }
  bool ChooseMatch(size_t index);
  // The list of all records (with the outside filter): the list's class
  // when one was given that is a selection list (IPtxLookup with IPtxView:
  // Init with the host instance and the parameter, the condition as its
  // filter, shown modally; the first record of its result is chosen);
  // otherwise a modal window whose list box is IDC_SENSE_LIST, OK taking
  // the selected record. TRUE when a record was chosen.
  static constexpr UINT IDC_SENSE_LIST = 1000;
  virtual BOOL ShowDictWnd();

  // Typing searches: a record whose text equals the typed one, or the only
  // record found, is chosen; otherwise none is.
  std::wstring UserType(std::wstring_view text) override;

 protected:
  ISenseSource& Source() const;
  void Choose(std::optional<ISenseSource::Record> record);

 private:
  std::shared_ptr<ISenseSource> source_;
  com::ComPtr<IUnknown> search_;  // the host's search class, when set up through it
  size_t max_ = 20;
  std::optional<LONG> id_;
  std::vector<ISenseSource::Record> matches_;
  bool list_button_ = true, add_button_ = true, edit_button_ = true;
  CLSID lookup_class_ = GUID_NULL;
  com::Variant lookup_parameter_;
  std::wstring lookup_filter_;
  IPtxPolaWlasne* custom_fields_ = nullptr;
};

// A selection edit that also keeps a field definition and the row object
// whose values fill the field's conditions (both held by reference).
class PAVENTO_API CBroSenseSubExtFilter : public CBroSenseSub {
 public:
  void SetField(IUnknown* field) { field_ = field; }
  IUnknown* GetField() const { return field_.get(); }
  void SetElement(IUnknown* element) { element_ = element; }
  IUnknown* GetElement() const { return element_.get(); }

 private:
  com::ComPtr<IUnknown> field_;
  com::ComPtr<IUnknown> element_;
};
