/*
 * Runs a list window around one grid: wires the title and filter panes, restores the user's stored
 * state, makes the grid and reads its rows again when a filter changes. The row condition is put
 * together from the proposed text, the chosen named filter and the filter pane. gridMade_ holds
 * refreshes back until the grid exists, so the state must be restored before CreateGrid for the
 * first read to use it. On closing, the state goes back to the row of vwcg_Konfiguracja for the
 * section and user. The load and store functions take the view and a callback, so they do not
 * depend on this class.
 */
#include "base/service/gridview.h"

#include "base/service/filterpanel.h"
#include "base/service/formcfg.h"
#include "base/service/service.h"
#include "base/service/titlewnd.h"
#include "platform/db/ado.h"
#include "platform/ui/menu.h"

namespace {

std::vector<uint8_t> stream_bytes(IStream* s) {
  std::vector<uint8_t> out;
  ULONGLONG pos = 0;
  // Saving leaves the position at the end, so reading starts with a rewind.
  s->Seek(0, STREAM_SEEK_SET, &pos);
  uint8_t buf[4096];
  for (;;) {
    ULONG n = 0;
    if (FAILED(s->Read(buf, sizeof buf, &n)) || n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

// The stream comes back rewound, ready to read. No bytes give an empty stream, for which
// LoadListViewState answers FALSE.
com::ComPtr<IStream> stream_of(const std::vector<uint8_t>& bytes) {
  com::ComPtr<IStream> s;
  com::throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, s.put()));
  ULONG done = 0;
  if (!bytes.empty()) com::throw_if_failed(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done));
  ULONGLONG pos = 0;
  s->Seek(0, STREAM_SEEK_SET, &pos);
  return s;
}

}  // namespace

// The helper base is built before the member cnt_, so at this point it may store the reference but
// not use the container.
CPtxGridView::CPtxGridView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxServiceView(service, site, instance), CErpSingleGridHelper(cnt_) {
  cnt_.SetFilterHelper(this);
}

CPtxGridView::~CPtxGridView() = default;

void CPtxGridView::SetGridConfig(const CBroListInfo* list, const CBroColInfo* columns, int columnCount,
                                 const CBroTableInfo* tables, int tableCount, const wchar_t* configName) {
  // An empty name also turns the stored state off: HasListViewState refuses an empty section.
  configName_ = configName ? configName : L"";
  com::throw_if_failed(cnt_.SetConfig(list, columns, columnCount, tables, tableCount, GetInstanceUnknown(), configName));
}

void CPtxGridView::SetContextMenu(UINT menuId, int popup, UINT defaultCommand) {
  // A menu id of 0 means no context menu, and a default command of 0 leaves double clicks to the
  // base class.
  contextMenuId_ = menuId;
  contextPopup_ = popup;
  defaultCommand_ = defaultCommand;
}

std::wstring CPtxGridView::GetFilterCondition() {
  CPtxFilterDlg* f = GetFilterPane();
  return f ? f->BuildFilterSql() : std::wstring();
}

std::wstring FilterPaneText(const CPtxServiceView& view) {
  const CPtxFilterDlg* f = view.GetFilterPane();
  return f ? f->GetFilterText() : std::wstring();
}

std::wstring CPtxGridView::GetFilterText() { return FilterPaneText(*this); }

// Brackets keep an OR inside one condition from reaching into the next. With "a = 1" proposed, "b
// = 2" from the named filter and "c = 3" from the pane, the result is "a = 1 AND (b = 2) AND (c =
// 3)". Empty conditions are left out, so no stray AND appears.
std::wstring CPtxGridView::BuildFilter(std::wstring_view proposed) {
  std::wstring out(proposed);
  auto add = [&](const std::wstring& c) {
    if (c.empty()) return;
    if (!out.empty()) out += L" AND";
    out += L" (" + c + L")";
  };
  if (namedFilter_)
    for (const auto& f : GetNamedFilters())
      if (f.id == namedFilter_) add(f.condition);
  add(GetFilterCondition());
  return out;
}

const std::vector<svc::ModuleFilter>& CPtxGridView::GetNamedFilters() const {
  // Static, because the method returns a reference that must stay valid when there is no service
  // or definition.
  static const std::vector<svc::ModuleFilter> none;
  const CComPtxService* s = GetService();
  return s && s->Definition() ? s->Definition()->filters : none;
}

HRESULT CPtxGridView::ApplyNamedFilter(LONG filterId) {
  // 0 means no named filter and needs no check. An unknown id is refused before namedFilter_
  // changes, so the current choice stays. Before the grid exists the choice is just kept, and
  // CreateGrid's refresh uses it.
  if (filterId) {
    bool known = false;
    for (const auto& f : GetNamedFilters()) known |= f.id == filterId;
    if (!known) return E_INVALIDARG;
  }
  namedFilter_ = filterId;
  return RefreshView();
}

HRESULT CPtxGridView::CreateGrid() {
  // S_FALSE still counts as success for a caller that tests with SUCCEEDED, so a second call does
  // no harm.
  if (gridMade_) return S_FALSE;
  if (auto c = GetConnection()) cnt_.SetConnection(c.get(), GetUserId());
  cnt_.SetTitle(GetCaptionText());
  cnt_.SetSubTitle(GetFilterText());
  if (!cnt_.Init(this, AFX_IDW_PANE_FIRST)) return E_FAIL;
  // Set before the refresh below, which would otherwise return without reading rows. When Init
  // fails it stays false and the grid can be tried again.
  gridMade_ = true;
  if (CGridHtmlPreviewCallback* preview = GetHtmlPreviewCallback()) cnt_.SetHtmlPreviewCallback(preview);
  cnt_.SetFindParameters(GetFindParameters());
  cnt_.SetSelectParameters(GetSelectParameters());
  // Without the flags' texts the flag column keeps those of its record.
  if (flags_) flags_->UpdateFlagColumn(&cnt_);
  return RefreshView();
}

void CPtxGridView::SetFlagSupport(std::unique_ptr<CUtFlagSupport> flags) {
  // The old object may be holding a callback with this view in it, so that is cleared before the
  // object is let go.
  if (flags_) flags_->SetOnFlagsChanged({});
  flags_ = std::move(flags);
  if (!flags_) return;
  flags_->SetOnFlagsChanged([this] {
    // Nothing to update yet: CreateGrid fills the flag column itself.
    if (!gridMade_) return;
    flags_->UpdateFlagColumn(&cnt_);
    if (CPtxFilterDlg* f = GetFilterPane()) f->LoadData();  // its flag part lists the flags again
    RefreshView();
  });
  // For flags set after the grid was made; CreateGrid has then already passed its own update.
  if (gridMade_) flags_->UpdateFlagColumn(&cnt_);
}

BOOL CPtxGridView::CreateView(ui::CWnd* parent) {
  if (!CPtxServiceView::CreateView(parent)) return FALSE;
  if (CPtxTitleWnd* t = GetTitlePane()) {
    t->SetTitle(GetCaptionText());
    if (const CComPtxService* s = GetService(); s && s->Definition()) t->SetRelatedModules(s->Definition()->related);
    t->SetGridInfo(this);
  }
  if (CPtxFilterDlg* f = GetFilterPane()) {
    f->SetGridInfo(this);
    // Changes raised while the state is being restored do not read rows, because RefreshView
    // returns at once until the grid is made.
    f->SetOnChanged([this] { RefreshView(); });
  }
  if (CComPtxService* s = GetService()) {
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(s->GetServiceClassId(), &progId)) && progId) {
      // Caught here so that progId is still freed below and the window opens without the
      // associated entries.
      try {
        CPtxAssocSvc::LoadAssocMenu(&assocMenu_, progId);
      } catch (const com::com_error& e) {
        ShowHostMessage(e.description(), L"Błąd");
      }
      CoTaskMemFree(progId);
    }
  }
  // Must come before CreateGrid, so that the first rows are already read with the restored
  // filters.
  RestoreListViewState(*this, configName_, [this](IStream* s) { return LoadViewState(s); });
  return SUCCEEDED(CreateGrid());
}

void CPtxGridView::OnCloseView() {
  try {
    StoreListViewState(*this, configName_, [this](IStream* s) { return SaveViewState(s); });
  } catch (const com::com_error&) {
    // The view closes all the same; the filter starts from its defaults next time.
  }
}

HRESULT CPtxGridView::RefreshView() {
  // S_OK rather than an error: callers may change filters before there is a grid.
  if (!gridMade_) return S_OK;
  cnt_.SetSubTitle(GetFilterText());
  HRESULT hr = cnt_.Refresh();
  // Runs after a failed refresh too, so the row information follows whatever the grid now holds.
  UpdateRowInfo();
  return hr;
}

HRESULT CPtxGridView::OnObjectNotify(REFCLSID objectClass, LONG kind, const VARIANT& id, bool) {
  HRESULT hr = OnObjectChanged(kind, objectClass, id);
  UpdateRowInfo();
  return hr;
}

IUnknown* CPtxGridView::OpService() {
  CComPtxService* service = GetService();
  return service ? static_cast<IPtxService*>(service) : nullptr;
}

com::Variant CPtxGridView::GetCurrentId() const {
  // Stays empty without a grid; callers test for that instead of an error.
  com::Variant id;
  if (CBaseGrid* g = GetGrid()) g->GetID(&id);
  return id;
}

PtxGridInfo CPtxGridView::GetGridInfo() const { return GridInfoOf(GetGrid()); }

// ---- flag commands

HRESULT CPtxGridView::RunFlagCommand(UINT command) {
  // Works on the selected rows, or on the current row when none is selected. flags_ must be set,
  // which OnCmdMsg checks before calling. An id that does not convert to VT_I4 is left out.
  std::vector<LONG> ids;
  cnt_.GetSelectedRowIDs(ids);
  if (ids.empty()) {
    com::Variant cur = GetCurrentId(), n;
    if (!cur.is_empty_or_null() && SUCCEEDED(cur.change_type(VT_I4, &n))) ids.push_back(n.lVal);
  }
  const HRESULT hr = command == ID_PTX_FLAG_SET ? flags_->SetFlag(this, ids) : flags_->RemoveFlag(this, ids);
  // Other success codes, such as S_FALSE, do not touch the rows.
  if (hr == S_OK)
    if (CBaseGrid* g = GetGrid())
      for (LONG id : ids) g->PostEdit(com::Variant(id));
  UpdateRowInfo();
  return hr;
}

BOOL CPtxGridView::ShowContextMenu() {
  if (!contextMenuId_) return FALSE;
  ui::CMenu menu;
  if (!menu.LoadMenu(contextMenuId_)) return FALSE;
  ui::CMenu* popup = menu.GetSubMenu(contextPopup_);
  if (!popup) return FALSE;
  // TPM_RETURNCMD makes the call return the chosen command instead of posting it, hence the
  // SendCommand. 0 means the menu was closed without a choice, which still counts as shown.
  UINT command = static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (command) SendCommand(command);
  return TRUE;
}

LRESULT CPtxGridView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // wParam is the window that was clicked; clicks outside the grid go on to the base class.
  if (msg == WM_CONTEXTMENU && contextMenuId_ && GetGrid() && GetGrid()->Contains(reinterpret_cast<HWND>(wParam))) {
    ShowContextMenu();
    return 0;
  }
  return CPtxServiceView::WindowProc(msg, wParam, lParam);
}

BOOL CPtxGridView::OnCmdMsg(ui::CmdMsg& msg) {
  // Row commands get the first chance, then the flag commands and the grid's notifications; what
  // none of them takes goes to the base class.
  if (OnRowCommandMsg(msg)) return TRUE;
  if (flags_ && (msg.id == ID_PTX_FLAG_SET || msg.id == ID_PTX_FLAG_REMOVE)) {
    // A probe asks whether the command has a handler, so it is answered without running anything.
    if (msg.probe) return TRUE;
    if (msg.code == CN_UPDATE_COMMAND_UI) {
      if (msg.cmdUI) msg.cmdUI->Enable(!GetCurrentId().is_empty());
      return TRUE;
    }
    if (msg.code == CN_COMMAND) {
      RunFlagCommand(msg.id);
      return TRUE;
    }
  }
  // The control id is compared so that another control's notification with the same code is not
  // taken for the grid's.
  if (msg.code == GN_ROWCHANGED && !msg.probe && GetGrid() && msg.id == GetGrid()->GetDlgCtrlID()) {
    OnRowChanged();
    UpdateRowInfo();
    return TRUE;
  }
  if (msg.code == NM_DBLCLK && !msg.probe && defaultCommand_ && GetGrid() && msg.id == GetGrid()->GetDlgCtrlID()) {
    SendCommand(defaultCommand_);
    return TRUE;
  }
  return CPtxServiceView::OnCmdMsg(msg);
}

// ---- filter state

BOOL LoadListViewState(IStream* stream, CPtxFilterDlg* panel, CErpGridHelper& grids) {
  if (!stream) return FALSE;
  LONG version = 0;
  try {
    version = ReadStateLong(stream);
  } catch (const com::com_error&) {
    return FALSE;  // nothing stored
  }
  // The parts have no markers, so they must be read in the order SaveListViewState writes them:
  // version, panel, active filters. Skipping the panel's part would make the filters start at the
  // wrong place.
  if (panel) {
    panel->LoadFilterState(stream, version);
    panel->LoadData();
  }
  // The result is not passed on: without the host's saved filters the panel's part still counts as
  // loaded.
  grids.RestoreActiveFilters(stream);
  return TRUE;
}

HRESULT SaveListViewState(IStream* stream, LONG version, CPtxFilterDlg* panel, CErpGridHelper& grids) {
  if (!stream) return E_POINTER;
  HR_TRY
    WriteStateLong(stream, version);
    if (panel) {
      // Goes first, so that the state written is what the controls hold now.
      panel->ReadControls();
      panel->SaveFilterState(stream);
    }
    HRESULT hr = grids.SaveActiveFilters(stream);
    // S_FALSE means the host has no saved filters; the version and panel part are still a complete
    // state, so it becomes S_OK.
    return FAILED(hr) ? hr : S_OK;
  HR_CATCH
}

namespace {

// Restoring and storing share this test. There is something to keep when the view has a filter
// pane or the host offers saved filters.
bool HasListViewState(const CPtxServiceView& view, const std::wstring& section) {
  if (section.empty()) return false;
  com::ComPtr<IUnknown> filters;
  IUnknown* instance = view.GetInstanceUnknown();
  return view.GetFilterPane() ||
         (instance && SUCCEEDED(instance->QueryInterface(IID_IHostSavedFilters, filters.put_void())));
}

}  // namespace

void RestoreListViewState(const CPtxServiceView& view, const std::wstring& section,
                          const std::function<BOOL(IStream*)>& load) {
  if (!HasListViewState(view, section)) return;
  auto c = view.GetConnection();
  if (!c) return;
  auto rs = c->Execute(L"SELECT vwcg_FiltersData FROM vwcg_Konfiguracja WHERE vwcg_Section = ? AND vwcg_User = ?",
                       {com::Variant(section), com::Variant(view.GetUserId())});
  if (!rs || rs->EndOfFile()) return;
  com::Variant v = rs->Fields()->Item(LONG{0})->Value();
  // A NULL or any other type in the column is treated like a missing row.
  if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(v.parray, &data))) return;
  // Copied out so that the array can be released before the callback runs, which may throw.
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + v.parray->rgsabound[0].cElements);
  SafeArrayUnaccessData(v.parray);
  try {
    load(stream_of(bytes).get());
  } catch (const com::com_error&) {
    // A state that cannot be read: the panel keeps its defaults.
  }
}

void StoreListViewState(const CPtxServiceView& view, const std::wstring& section,
                        const std::function<HRESULT(IStream*)>& save) {
  if (!HasListViewState(view, section)) return;
  auto c = view.GetConnection();
  if (!c) return;
  com::ComPtr<IStream> s;
  com::throw_if_failed(CreateStreamOnHGlobal(nullptr, TRUE, s.put()));
  // A failed save throws here, before the database is touched, so the row stored earlier stays as
  // it was.
  com::throw_if_failed(save(s.get()));
  std::vector<uint8_t> bytes = stream_bytes(s.get());
  com::Variant blob;
  blob.vt = VT_ARRAY | VT_UI1;
  blob.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  void* data = nullptr;
  com::throw_if_failed(SafeArrayAccessData(blob.parray, &data));
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
  SafeArrayUnaccessData(blob.parray);
  const com::Variant key(section), user(view.GetUserId());
  LONG n = 0;
  // Updating first and inserting when no row was hit keeps repeated saves on the same row. The
  // parameters go by position: data, section, user here, but section, user, data in the insert.
  c->Execute(L"UPDATE vwcg_Konfiguracja SET vwcg_FiltersData = ? WHERE vwcg_Section = ? AND vwcg_User = ?",
             {blob, key, user}, &n);
  if (n == 0)
    c->Execute(L"INSERT INTO vwcg_Konfiguracja (vwcg_Section, vwcg_User, vwcg_FiltersData) VALUES (?, ?, ?)",
               {key, user, blob});
}

BOOL CPtxGridView::LoadViewState(IStream* stream) { return LoadListViewState(stream, GetFilterPane(), *this); }

HRESULT CPtxGridView::SaveViewState(IStream* stream) {
  return SaveListViewState(stream, filterVersion_, GetFilterPane(), *this);
}
