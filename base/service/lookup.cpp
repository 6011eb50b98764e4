/*
 * Runs a selection from the caller's Init and ShowModal to the result recordset the caller reads
 * back. ShowModal starts an empty result and lends the call-back to the window that ShowDialog
 * runs. There OnOK copies the current grid row into a one-row recordset and passes it to TakeRow,
 * which finds or adds the result row by id, lets the derived list fill and accept it, commits it
 * and tells the call-back. Change notifications travel the other way, through open_, which is set
 * in OnInitDialog and cleared when the window goes.
 */
#include "base/service/lookup.h"

#include "base/object/connection.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"

namespace {

// Gives null, with the handle cleared, when there is no owner, it has no IOleWindow or it reports
// no window; the list then runs without a parent.
ui::CWnd* window_of(IUnknown* owner, HWND* handle) {
  *handle = nullptr;
  if (!owner) return nullptr;
  com::ComPtr<IOleWindow> w;
  if (FAILED(owner->QueryInterface(iid_of<IOleWindow>(), w.put_void())) || !w) return nullptr;
  if (FAILED(w->GetWindow(handle))) *handle = nullptr;
  return *handle ? ui::CWnd::FromHandle(*handle) : nullptr;
}

// An empty or null value tells no type and falls to text, as does every type not listed.
LONG ado_type_of(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return db::adSmallInt;
    case VT_I4: return db::adInteger;
    case VT_R8: return db::adDouble;
    case VT_CY: return db::adCurrency;
    case VT_DATE: return db::adDate;
    case VT_BOOL: return db::adBoolean;
    default: return db::adVarWChar;
  }
}

}  // namespace

// ---------------------------------------------------------------- CComPtxLookup

CComPtxLookup::CComPtxLookup() = default;
CComPtxLookup::~CComPtxLookup() = default;

// IPtxList and IPtxWnd are reached through the interfaces derived from them. IOleWindow is
// answered with the IPtxWnd pointer, so IPtxWnd has to keep the IOleWindow methods first in its
// vtable.
HRESULT CComPtxLookup::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IPtxList) {
    *ppv = static_cast<IPtxList*>(static_cast<IPtxLookup*>(this));
    AddRef();
    return S_OK;
  }
  if (riid == IID_IPtxWnd || riid == iid_of<IOleWindow>()) {
    *ppv = static_cast<IPtxWnd*>(static_cast<IPtxView*>(this));
    AddRef();
    return S_OK;
  }
  return Object::QueryInterface(riid, ppv);
}

// Makes a new recordset instead of emptying the old one, so a caller still holding an earlier
// result keeps its rows. TakeRow and SetResultName use the fields by position: 0 is the id, 1 the
// name.
void CComPtxLookup::MakeResult() {
  result_ = db::Recordset::Create();
  auto f = result_->Fields();
  f->Append(L"ID", db::adInteger);
  f->Append(L"Nazwa", db::adVarWChar, static_cast<LONG>(PTX_LOOKUP_NAME_MAX));
  result_->Open();
}

HRESULT CComPtxLookup::Init(IUnknown* instance, VARIANT parameter) {
  if (!instance) return com::set_error_info(E_INVALIDARG, L"Brak instancji programu.", IID_IPtxLookup);
  HR_TRY
    instance_ = instance;
    ptxInstance_.reset();
    // The outcome is not checked: an instance without IPtxInstance is accepted and leaves
    // ptxInstance_ null.
    instance->QueryInterface(IID_IPtxInstance, ptxInstance_.put_void());
    parameter_ = parameter;
    MakeResult();
    return S_OK;
  HR_CATCH
}

// Hands out the live recordset, not a copy, with a reference the caller must release. Moving its
// cursor moves the one TakeRow works with.
HRESULT CComPtxLookup::GetResult(IUnknown** recordset) {
  if (!recordset) return E_INVALIDARG;
  *recordset = nullptr;
  if (!result_) return com::set_error_info(E_UNEXPECTED, L"Lista wyboru nie została zainicjowana.", IID_IPtxList);
  *recordset = static_cast<IUnknown*>(result_.get());
  (*recordset)->AddRef();
  return S_OK;
}

// Null clears the condition. An open window is not read again here; the text counts from its next
// Refresh.
HRESULT CComPtxLookup::SetFilter(BSTR condition) {
  filter_ = condition ? std::wstring(condition, SysStringLen(condition)) : std::wstring();
  return S_OK;
}

HRESULT CComPtxLookup::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = open_ ? open_->GetSafeHwnd() : nullptr;
  return open_ ? S_OK : E_FAIL;
}

HRESULT CComPtxLookup::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT CComPtxLookup::ShowModal(IUnknown* owner, IUnknown*) {
  if (!instance_) return com::set_error_info(E_UNEXPECTED, L"Lista wyboru nie została zainicjowana.", IID_IPtxView);
  HR_TRY
    MakeResult();
    callback_.reset();
    if (owner) owner->QueryInterface(IID_IPtxLookupCallback, callback_.put_void());
    ui::CWnd* parent = window_of(owner, &ownerWindow_);
    // A destructor does the clearing so that it also happens when ShowDialog throws; otherwise a
    // later notification could use a window that is gone.
    struct Reset {
      CComPtxLookup* self;
      ~Reset() {
        self->callback_.reset();
        self->open_ = nullptr;
      }
    } reset{this};
    const int result = ShowDialog(parent);
    // With a call-back, OnOK does not end the window, so closing it gives S_FALSE even when rows
    // were chosen.
    return result == 1 ? S_OK : S_FALSE;
  HR_CATCH
}

HRESULT CComPtxLookup::SetAutoRefresh(BOOL on) {
  autoRefresh_ = on != FALSE;
  // Notifications are dropped while refreshing is off, so turning it on reads the rows again at
  // once.
  if (autoRefresh_ && open_) return open_->Refresh();
  return S_OK;
}

HRESULT CComPtxLookup::ObjectChanged(REFCLSID objectClass, LONG, VARIANT) {
  HR_TRY
    if (!open_ || !autoRefresh_) return S_OK;
    // GUID_NULL matches whatever classes are registered.
    bool shown = objectClass == GUID_NULL;
    for (const CLSID& c : refreshClasses_) shown |= c == objectClass;
    return shown ? open_->Refresh() : S_OK;
  HR_CATCH
}

// Writes to the row the result is positioned on, which during FillResultRow is the chosen one.
// Without a current row nothing happens.
void CComPtxLookup::SetResultName(std::wstring_view name) {
  if (!result_ || result_->EndOfFile() || result_->BOF()) return;
  result_->Fields()->Item(LONG{1})->Value(com::Variant(name.substr(0, PTX_LOOKUP_NAME_MAX)));
}

bool CComPtxLookup::TakeRow(db::Recordset* row) {
  if (!row || row->EndOfFile() || row->BOF()) return false;
  if (!result_) MakeResult();
  com::Variant id = row->Fields()->Item(LONG{0})->Value();
  // The id gets the type of the result's ID column before it is compared and stored.
  if (id.vt != VT_I4) id = com::Variant(id.to_long());
  bool added = true;
  // MoveFirst fails on an empty recordset. On a match the loop stops with the cursor on that row,
  // so choosing id 2 twice fills the same row again and adds none.
  if (result_->RecordCount() > 0) {
    for (result_->MoveFirst(); !result_->EndOfFile(); result_->MoveNext())
      if (result_->Fields()->Item(LONG{0})->Value() == id) {
        added = false;
        break;
      }
  }
  if (added) {
    result_->AddNew();
    result_->Fields()->Item(LONG{0})->Value(id);
    result_->Fields()->Item(LONG{1})->Value(com::Variant(L""));
  }
  FillResultRow(row);
  if (!AcceptChoice(row)) {
    // Only a row added by this call is taken out again; one from an earlier choice stays in the
    // result.
    if (added) {
      result_->CancelUpdate();
      if (result_->EditMode() == db::adEditNone && !result_->EndOfFile() && result_->Status() == db::adRecNew)
        result_->Delete();
    }
    return false;
  }
  // Committed before the call-back, which therefore reads a finished row. A failure it returns is
  // thrown and reaches the user through OnOK, with the row already in the result.
  result_->Update();
  if (callback_) com::throw_if_failed(callback_->OnSelected(static_cast<IUnknown*>(result_.get())));
  return true;
}

// ---------------------------------------------------------------- CPtxLookupDlg

CPtxLookupDlg::CPtxLookupDlg(CComPtxLookup* lookup, UINT templateId, ui::CWnd* parent)
    : CPtxDialog(templateId, parent), CErpSingleGridHelper(cnt_), lookup_(lookup) {}
CPtxLookupDlg::CPtxLookupDlg(CComPtxLookup* lookup, ui::DialogTemplate tmpl, ui::CWnd* parent)
    : CPtxDialog(std::move(tmpl), parent), CErpSingleGridHelper(cnt_), lookup_(lookup) {}
// The lookup can outlive the window, so its pointer is cleared here.
CPtxLookupDlg::~CPtxLookupDlg() {
  if (lookup_) lookup_->SetOpenWindow(nullptr);
}

// The pointer is borrowed: the lookup's own reference keeps the instance alive after the temporary
// one is released.
IUnknown* CPtxLookupDlg::GetGridInstance() const { return lookup_ ? lookup_->GetInstance().get() : nullptr; }

BOOL CPtxLookupDlg::OnInitDialog() {
  CPtxDialog::OnInitDialog();
  if (lookup_) lookup_->SetOpenWindow(this);
  if (lookup_ && lookup_->GetCallback()) {
    if (ui::CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(L"Wybierz");
    if (ui::CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetWindowText(L"Zamknij");
  }
  // The derived window configures the container before it gets its connection and its grid.
  SetupGrid();
  if (lookup_) {
    if (auto c = pavento::FactoryConnection(lookup_->GetInstance().query<IPtxDataFactory>().get()))
      cnt_.SetConnection(c.get(), 0);
  }
  bool placed = false;
  if (gridId_) {
    // The placeholder's window is tried first, then its id in this dialog; if both fail, the grid
    // is made under a fixed id.
    if (ui::CWnd* holder = GetDlgItem(gridId_)) placed = cnt_.Init(holder) != FALSE;
    if (!placed) placed = cnt_.Init(this, gridId_) != FALSE;
  }
  if (!placed) cnt_.Init(this, AFX_IDC_TAB_CONTROL + 100);
  gridMade_ = true;
  // Without the flags' texts the flag column keeps those of its record.
  if (flags_) flags_->UpdateFlagColumn(&cnt_);
  Refresh();
  return TRUE;
}

void CPtxLookupDlg::SetFlagSupport(std::unique_ptr<CUtFlagSupport> flags) {
  // The old support is detached before it is released. The new one calls back into this window,
  // and until the grid exists the call does nothing, because OnInitDialog fills the column itself.
  if (flags_) flags_->SetOnFlagsChanged({});
  flags_ = std::move(flags);
  if (!flags_) return;
  flags_->SetOnFlagsChanged([this] {
    if (!gridMade_) return;
    flags_->UpdateFlagColumn(&cnt_);
    Refresh();
  });
  if (gridMade_) flags_->UpdateFlagColumn(&cnt_);
}

// Joins the non-empty conditions in brackets, so an OR inside one cannot widen the other: "a = 1"
// and "b = 2 OR c = 3" give "(a = 1) AND (b = 2 OR c = 3)". With neither, the text is empty.
HRESULT CPtxLookupDlg::Refresh() {
  std::wstring where;
  auto add = [&](const std::wstring& c) {
    if (c.empty()) return;
    if (!where.empty()) where += L" AND ";
    where += L"(" + c + L")";
  };
  add(GetExtraCondition());
  if (lookup_) add(lookup_->GetOutsideFilter());
  cnt_.SetUserWhere(where);
  return cnt_.Refresh();
}

com::ComPtr<db::Recordset> CPtxLookupDlg::CurrentRowRecordset() const {
  CBaseGrid* g = GetGrid();
  if (!g || g->GetCurrentRow() < 0) return nullptr;
  const int row = g->GetCurrentRow();
  com::Variant id;
  if (!g->GetIdFromRow(row, &id)) return nullptr;
  const auto& cols = cnt_.Columns();
  std::vector<com::Variant> values;
  // The id goes first because TakeRow reads it from column 0; the value of grid column i is
  // therefore at i + 1.
  values.push_back(id);
  for (const auto& c : cols) {
    com::Variant v;
    g->GetValueFromRow(row, c.FieldName(), &v);
    values.push_back(v);
  }
  auto rs = db::Recordset::Create();
  auto f = rs->Fields();
  f->Append(L"__id", ado_type_of(id));
  for (size_t i = 0; i < cols.size(); ++i) {
    // The type comes from this row's value, so one column may have different types for different
    // rows.
    const LONG type = ado_type_of(values[i + 1]);
    f->Append(cols[i].FieldName(), type, 0, db::adFldIsNullable | db::adFldMayBeNull);
  }
  rs->Open();
  rs->AddNew();
  for (size_t i = 0; i < values.size(); ++i) {
    const com::Variant& v = values[i];
    rs->Fields()->Item(static_cast<LONG>(i))->Value(v.is_empty() ? com::Variant::null() : v);
  }
  rs->Update();
  rs->MoveFirst();
  return rs;
}

void CPtxLookupDlg::OnOK() {
  com::ComPtr<db::Recordset> row = CurrentRowRecordset();
  if (!row) {
    MessageBox(kChooseRowText, L"", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A refusal here leaves the window open and the result untouched.
  if (!HandleApply()) return;
  bool taken = false;
  try {
    taken = lookup_ && lookup_->TakeRow(row.get());
  } catch (const com::com_error& e) {
    MessageBox(e.description().empty() ? std::wstring(L"Nie udało się wybrać pozycji.") : e.description(), L"Błąd",
               MB_OK | MB_ICONERROR);
    return;
  }
  if (!taken) return;
  StoreDlgCfg();
  if (lookup_ && lookup_->GetCallback()) return;  // the window stays open for further choices
  EndDialog(IDOK);
}

BOOL CPtxLookupDlg::OnCmdMsg(ui::CmdMsg& msg) {
  // A double click on the grid chooses like OK; probing messages go on to the base class.
  if (msg.code == NM_DBLCLK && !msg.probe && GetGrid() && msg.id == GetGrid()->GetDlgCtrlID()) {
    OnOK();
    return TRUE;
  }
  return CPtxDialog::OnCmdMsg(msg);
}
