// CPtxGridView: the grid list window. The derived window gives, in its
// constructor, the grid configuration (the records of CBaseCnt::SetConfig and
// the view-configuration name), the object classes of the row operations,
// the further classes whose notifications refresh the list, the context
// menu and the filter-state version; it overrides the hooks for its name,
// the panes, the filter condition and the find and select modes.
//
// The grid is a CListCntEx whose condition is the container's own, then
// the chosen named filter of the module definition, then the filter panel's
// condition, each non-empty one as " (" condition ")" joined by " AND ".
// Named filters and panel conditions are SQL of the system and of the users
// who may define filters; no typed value is put into them here.
//
// The filter panel's state is kept in the view configuration
// (vwcg_Konfiguracja.vwcg_FiltersData) of the configuration name and user:
// the filter-state version, then what the panel writes, then the grid's
// active saved filter (gridhelper.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/service/commop.h"
#include "base/service/flagsupport.h"
#include "base/service/gridhelper.h"
#include "base/service/rowinfo.h"
#include "base/service/view.h"
#include "varimo/grid_cnt.h"

// The text of the window's filter panel, the subtitle of its (first) grid;
// empty without a panel.
std::wstring FilterPaneText(const CPtxServiceView& view);

// The filter state of a list window in a stream: the filter-state version,
// what the filter panel writes, then the active filters of the window's
// grids. Loading is FALSE when the stream holds nothing; the panel's
// controls are loaded again.
BOOL LoadListViewState(IStream* stream, CPtxFilterDlg* panel, CErpGridHelper& grids);
HRESULT SaveListViewState(IStream* stream, LONG version, CPtxFilterDlg* panel, CErpGridHelper& grids);

// The state kept in the view configuration of a section for the window's
// user. There is one to keep for a named section when the window has a
// filter panel or the host offers saved filters. Restoring hands the stored
// bytes to load (a state that cannot be read leaves the defaults); storing
// keeps what save writes.
void RestoreListViewState(const CPtxServiceView& view, const std::wstring& section,
                          const std::function<BOOL(IStream*)>& load);
void StoreListViewState(const CPtxServiceView& view, const std::wstring& section,
                        const std::function<HRESULT(IStream*)>& save);

class CPtxGridView : public CPtxServiceView,
                     public CPtxGridViewCommOpHelper,
                     public CGridInfoSource,
                     public CErpSingleGridHelper,
                     protected IListCntFilter {
 public:
  CPtxGridView(CComPtxService* service, IUnknown* site, IUnknown* instance);
  ~CPtxGridView() override;

  // Configuration, called by the derived constructor; the records are copied.
  void SetGridConfig(const CBroListInfo* list, const CBroColInfo* columns, int columnCount,
                     const CBroTableInfo* tables, int tableCount, const wchar_t* configName);
  void SetContextMenu(UINT menuId, int popup, UINT defaultCommand);
  void SetFilterStateVersion(LONG version) { filterVersion_ = version; }
  LONG GetFilterStateVersion() const { return filterVersion_; }
  void SetViewMode(LONG mode) { viewMode_ = mode; }
  // The user flags of the rows: with one, the window handles 20160 and 20161
  // on its chosen rows.
  // When the support is told that the flags changed, the flag column and
  // the filter panel's flag part get the new flags and the list is read again.
  void SetFlagSupport(std::unique_ptr<CUtFlagSupport> flags);
  CUtFlagSupport* GetFlagSupport() const { return flags_.get(); }
  LONG GetViewMode() const { return viewMode_; }

  CListCntEx& GetContainer() { return cnt_; }
  CBaseGrid* GetGrid() const { return cnt_.GetGrid(); }
  const std::wstring& GetConfigName() const { return configName_; }
  // The view-configuration name the filter state is kept under, when it is
  // not the grid's configuration name (set after SetGridConfig).
  void SetViewConfigName(std::wstring name) { configName_ = std::move(name); }

  // Hooks.
  // The filter panel's condition; empty without a panel.
  virtual std::wstring GetFilterCondition();
  // The panel's text, the grid's subtitle.
  virtual std::wstring GetFilterText();
  virtual const varimo::GridFindParam* GetFindParameters() { return nullptr; }
  virtual const varimo::GridFindParam* GetSelectParameters() { return nullptr; }
  // The preview of the current row (the window's own object); none by default.
  virtual CGridHtmlPreviewCallback* GetHtmlPreviewCallback() { return nullptr; }
  // Makes the grid container's grid in the window (id 0xE900), titled with
  // the caption and subtitled with the filter text, with the preview
  // callback, the find and select modes and the flags' texts.
  virtual HRESULT CreateGrid();
  // Filter state in a stream: the version, the panel's state, then the
  // active filters (RestoreActiveFilters, SaveActiveFilters).
  virtual BOOL LoadViewState(IStream* stream);
  virtual HRESULT SaveViewState(IStream* stream);

  // The named filters of the module definition; 0 chooses none.
  const std::vector<svc::ModuleFilter>& GetNamedFilters() const;
  HRESULT ApplyNamedFilter(LONG filterId);
  LONG GetNamedFilter() const { return namedFilter_; }

  // The associated modules of the service's per-form file (formcfg.h).
  const ui::CMenu& GetAssocMenu() const { return assocMenu_; }

  // The current row's id; VT_EMPTY when there is none.
  com::Variant GetCurrentId() const;

  // CPtxServiceView
  BOOL CreateView(ui::CWnd* parent) override;
  void OnCloseView() override;
  HRESULT OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool queued) override;
  // Reads the rows again; the subtitle follows the filter text.
  HRESULT RefreshView() override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;
  // A right click on the grid (or a window inside it) shows the context menu.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  CErpGridHelper* GetGridHelper() override { return this; }
  // CGridInfoSource
  PtxGridInfo GetGridInfo() const override;
  // CErpGridHelper
  IUnknown* GetGridInstance() const override { return GetInstanceUnknown(); }
  HRESULT RefreshGrid(LONG index) override { return index == 1 ? RefreshView() : E_INVALIDARG; }

 protected:
  // CPtxGridViewCommOpHelper
  ui::CWnd* OpWindow() override { return this; }
  IUnknown* OpInstance() override { return GetInstanceUnknown(); }
  com::ComPtr<IUnknown> OpWindowObject() override { return GetWindowObject(); }
  CBaseGrid* OpGrid() override { return GetGrid(); }
  HRESULT OpRefreshAll() override { return RefreshView(); }
  void OpRowsChanged() override { UpdateRowInfo(); }
  IUnknown* OpService() override;
  // IListCntFilter
  std::wstring BuildFilter(std::wstring_view proposed) override;
  // Context menu on the grid: the chosen command is sent to the window.
  BOOL ShowContextMenu();

 private:
  HRESULT RunFlagCommand(UINT command);

  CListCntEx cnt_;
  CBroListInfo list_{};
  bool hasList_ = false;
  std::vector<CBroColInfo> columns_;
  std::vector<CBroTableInfo> tables_;
  std::wstring configName_;
  UINT contextMenuId_ = 0;
  int contextPopup_ = 0;
  UINT defaultCommand_ = 0;
  LONG filterVersion_ = 1;
  LONG viewMode_ = 0;
  LONG namedFilter_ = 0;
  bool gridMade_ = false;
  ui::CMenu assocMenu_;
  std::unique_ptr<CUtFlagSupport> flags_;
};
