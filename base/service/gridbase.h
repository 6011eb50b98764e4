// CCustomGridBase: the grid half of a tab a user script adds to an object
// window (the page class derives from it first): the tab's caption, its SQL
// text (every "{filtr}" replaced by "(1 = 1 AND 0 = 0)"), its key, its named
// filters (name and SQL condition) and its list container. It opens the
// query, sets the container up as "CustomGrid" under the key, keeps the
// user's filter state in the view configuration under "Zakladka." and the
// key, and registers the named filters with the host's grid definition
// (CLSID_CustomGridDefinition) so that the host's filter panel offers them.
//
// The host instance given (else the running one, CRtInstance) gives the
// user id (IHostUserInfo), the connection and the data factory. Failures of
// the view configuration and of the host registration are not shown: the
// step stops and the tab goes on without them; a query that cannot be
// opened leaves the tab without a grid.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/itf/customtabs.h"
#include "platform/com/ptr.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/grid_cnt.h"
#include "varimo/grid_custcfg.h"

class CCustomGridBase {
 public:
  // Named filters are read from a one-dimensional SAFEARRAY of VT_RECORD
  // whose records are two BSTRs, name then value; any other array is
  // ignored (the tab then has no named filters).
  CCustomGridBase(BSTR caption, BSTR sql, SAFEARRAY* filters, BSTR key, IUnknown* instance = nullptr);
  virtual ~CCustomGridBase();
  CCustomGridBase(const CCustomGridBase&) = delete;
  CCustomGridBase& operator=(const CCustomGridBase&) = delete;

  // The grid's filter state from a stream (null when none is stored) and
  // into one.
  virtual void LoadFilters(IStream* stream) = 0;
  virtual void SaveFilters(IStream* stream) = 0;

  // Opens the query, configures the container, loads the filter state,
  // registers the named filters and creates the grid in place of parent.
  // Nothing of it when the query cannot be opened.
  void CreateGrid(ui::CWnd* parent);
  // Stores the grid's filter state for the user and section.
  void SaveViewFilters();
  // Brings the host's definition of the tab in line with the named filters;
  // the first failure's code.
  HRESULT SyncHostDefinition();
  // Deletes the stored filters the tab no longer has, adds the missing ones
  // and replaces those whose value changed; *changed when any was.
  HRESULT SyncNamedFilters(ICustomGridDefinition* definition, bool* changed);

  const std::wstring& GetCaption() const { return caption_; }
  const std::wstring& GetSql() const { return sql_; }
  const std::wstring& GetKey() const { return key_; }
  const std::wstring& GetSection() const { return section_; }
  LONG GetUserId() const { return userId_; }
  const std::vector<std::pair<std::wstring, std::wstring>>& GetNamedFilters() const { return filters_; }
  CListCnt& GetContainer() { return cnt_; }
  const CMapCustGridCfg& GetColumnConfig() const { return cfg_; }
  IUnknown* GetHostInstance() const { return instance_.get(); }

 protected:
  com::ComPtr<db::Connection> Connection() const;

 private:
  void LoadViewFilters();

  std::wstring caption_;
  std::wstring sql_;
  std::wstring key_;
  std::wstring section_;
  LONG userId_ = 0;
  std::vector<std::pair<std::wstring, std::wstring>> filters_;
  com::ComPtr<IUnknown> instance_;
  CListCnt cnt_;
  CMapCustGridCfg cfg_;
};
