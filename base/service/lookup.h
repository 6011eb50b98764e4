// Selection lists.
//
// CComPtxLookup: the base of selection lists (IPtxLookup on IPtxList, IPtxView,
// IPtxRefresh). Init keeps the host instance and a copy of the parameter and
// makes the empty result recordset: "ID" (integer) and "Nazwa" (text of up
// to 256 characters; a longer name is cut). ShowModal empties the result,
// takes the caller's call-back (IPtxLookupCallback) and window from the
// owner window object and runs the derived list's window (ShowDialog): S_OK
// when it ended with a choice, S_FALSE otherwise. Each chosen row becomes the
// result row of its id; the derived list fills the rest (FillResultRow) and
// the call-back, when there is one, gets the result positioned on that row.
//
// The outside condition (IPtxLookup slot 7) is SQL text added to the list's
// query. It is taken only through the interface's vtable, never through a
// dispatch table: the object answers no IDispatch, so automation and user
// extensions cannot reach it. Callers are the system's own code and pass
// program text (a value inside must be bound or quoted by them).
//
// CPtxLookupDlg: the selection window over a list container. The derived
// window configures the container (SetupGrid) and names the grid's
// placeholder control; the base adds the outside condition before the rows
// are read, and handles choosing: OK takes the current row ("Proszę wybrać
// pozycję z listy." without one); with a call-back the buttons read
// "Wybierz" and "Zamknij" and the window stays open after each choice. A
// window with a flag support gives the grid's flag column the flags' texts
// when it sets up the grid and again when the support is told of a change.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/service/flagsupport.h"
#include "base/service/gridhelper.h"
#include "host/itf/itf.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "varimo/dialog.h"
#include "varimo/grid_cnt.h"

namespace db {
class Recordset;
}

class CPtxLookupDlg;

inline constexpr wchar_t kChooseRowText[] = L"Proszę wybrać pozycję z listy.";
constexpr size_t PTX_LOOKUP_NAME_MAX = 256;

class CComPtxLookup : public com::Object<IPtxLookup, IPtxView, IPtxRefresh,
                                         com::SupportErrorInfo<IPtxLookup, IPtxList, IPtxView>> {
 public:
  CComPtxLookup();
  ~CComPtxLookup() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IPtxList / IPtxLookup
  HRESULT GetResult(IUnknown** recordset) override;
  HRESULT Init(IUnknown* instance, VARIANT parameter) override;
  HRESULT SetFilter(BSTR condition) override;
  // IPtxView
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter) override;
  HRESULT ShowModal(IUnknown* owner, IUnknown* instance) override;
  // IPtxRefresh
  HRESULT SetAutoRefresh(BOOL on) override;
  HRESULT ObjectChanged(REFCLSID objectClass, LONG kind, VARIANT id) override;

  // The host instance, with a reference; and as IPtxInstance.
  com::ComPtr<IUnknown> GetInstance() const { return instance_; }
  com::ComPtr<IPtxInstance> GetPtxInstance() const { return ptxInstance_; }
  const com::Variant& GetParameter() const { return parameter_; }
  const std::wstring& GetOutsideFilter() const { return filter_; }
  IPtxLookupCallback* GetCallback() const { return callback_.get(); }
  db::Recordset* GetResultRecordset() const { return result_.get(); }
  // The classes whose change notifications refresh the open window.
  void SetRefreshClasses(std::vector<CLSID> classes) { refreshClasses_ = std::move(classes); }

  // The selection step: the chosen row (a recordset positioned on it) becomes
  // the result row of its first column's id; false when the derived list
  // refused it.
  bool TakeRow(db::Recordset* row);
  // The result row's name, cut to 256 characters.
  void SetResultName(std::wstring_view name);

  // Hooks of the derived lists.
  // Runs the list's window modally over parent; 1 when a row was chosen.
  virtual int ShowDialog(ui::CWnd* parent) = 0;
  // Copies the chosen row's values into the result row (positioned on it).
  virtual void FillResultRow(db::Recordset* /*row*/) {}
  // Non-zero keeps the choice.
  virtual BOOL AcceptChoice(db::Recordset* /*row*/) { return TRUE; }

  // The open window, while ShowDialog runs it.
  void SetOpenWindow(CPtxLookupDlg* dlg) { open_ = dlg; }

 private:
  void MakeResult();

  com::ComPtr<IUnknown> instance_;
  com::ComPtr<IPtxInstance> ptxInstance_;
  com::Variant parameter_;
  std::wstring filter_;
  com::ComPtr<db::Recordset> result_;
  com::ComPtr<IPtxLookupCallback> callback_;
  HWND ownerWindow_ = nullptr;
  CPtxLookupDlg* open_ = nullptr;
  std::vector<CLSID> refreshClasses_;
  bool autoRefresh_ = true;
};

class CPtxLookupDlg : public CPtxDialog, public CErpSingleGridHelper {
 public:
  CPtxLookupDlg(CComPtxLookup* lookup, UINT templateId, ui::CWnd* parent);
  CPtxLookupDlg(CComPtxLookup* lookup, ui::DialogTemplate tmpl, ui::CWnd* parent);
  ~CPtxLookupDlg() override;

  CComPtxLookup* GetLookup() const { return lookup_; }
  CListCnt& GetContainer() { return cnt_; }
  CBaseGrid* GetGrid() const { return cnt_.GetGrid(); }
  // The control the grid takes the place of (made at the window's end when the template has none).
  void SetGridControl(UINT id) { gridId_ = id; }
  // The user flags of the rows, owned by the window.
  void SetFlagSupport(std::unique_ptr<CUtFlagSupport> flags);
  CUtFlagSupport* GetFlagSupport() const { return flags_.get(); }

  // Hooks: the container's configuration, before the rows are read; the
  // extra condition of the derived window (ANDed with the outside one).
  virtual void SetupGrid() {}
  virtual std::wstring GetExtraCondition() { return {}; }

  // The grid's current row as a one-row recordset (columns by field name);
  // null without a current row.
  com::ComPtr<db::Recordset> CurrentRowRecordset() const;
  HRESULT Refresh();

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCmdMsg(ui::CmdMsg& msg) override;

  // CErpGridHelper: the grid's active filter, restored and saved by the
  // derived window with its stored state.
  IUnknown* GetGridInstance() const override;
  HRESULT RefreshGrid(LONG index) override { return index == 1 ? Refresh() : E_INVALIDARG; }

 private:
  CComPtxLookup* lookup_;
  CListCnt cnt_;
  UINT gridId_ = 0;
  bool gridMade_ = false;
  std::unique_ptr<CUtFlagSupport> flags_;
};
