// CPtxGridViewCommOpHelper: the common row operations of a list window over
// up to 16 object classes (class id and creation value). The command is the
// operation's base plus the class index: new 0x3400, edit 0x3410, delete
// 0x3420, print 0x3430, show 0x3440, duplicate 0x3450. Each makes the
// business object of the class (CoCreateInstance, OleRun, IPtxItem), loads
// it by the row's id or makes it new, and runs the view operation of its
// IPtxItemView; failures are shown through the host instance.
//
// The window that mixes it in gives the owner window, the host instance,
// the grid and its list service, which an object that asks is told of
// before it is made new, loaded or copied; the helper keeps the grid in step with what the operations
// and the host's change notifications report.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/itf/itf.h"
#include "platform/com/ptr.h"
#include "platform/com/variant.h"
#include "platform/ui/wnd.h"

class CBaseGrid;

struct PTX_OBJECT_CLASS {
  CLSID clsid = CLSID_NULL;
  com::Variant creation;
};

// The text of a failure: the object's error information for the interface,
// else the thread's, else the message table's.
std::wstring ErrorText(HRESULT hr, IUnknown* object = nullptr, REFIID iid = IID_NULL);

class CPtxGridViewCommOpHelper {
 public:
  CPtxGridViewCommOpHelper() = default;
  CPtxGridViewCommOpHelper(const CPtxGridViewCommOpHelper&) = delete;
  CPtxGridViewCommOpHelper& operator=(const CPtxGridViewCommOpHelper&) = delete;

  // Class index 0 to 15.
  void SetObjectClass(UINT index, REFCLSID clsid, const VARIANT& creation = com::Variant());
  const PTX_OBJECT_CLASS* GetObjectClass(UINT index) const;
  // Further classes whose notifications refresh the whole list.
  void SetRefreshClasses(std::span<const CLSID> classes) { refresh_.assign(classes.begin(), classes.end()); }
  bool HandlesClass(REFCLSID clsid) const;
  bool IsRefreshClass(REFCLSID clsid) const;
  // The class index of a command of the row operations; none when the
  // command is none of them or its class is not registered.
  std::optional<UINT> ClassOfCommand(UINT command) const;

  // 0x3400 + index: a new object of the class in its edit window; the new
  // object's id (VT_I4) in newId when it was saved. New's failure, else the
  // window's answer (S_OK saved, S_FALSE closed).
  virtual HRESULT NewObject(UINT classIndex, VARIANT* newId);
  // The same by command (13312-13327) with a creation value of the caller's.
  virtual HRESULT NewObject(UINT command, const VARIANT& creation);
  // 0x3410 + index: E_INVALIDARG for a command outside 13328-13343.
  virtual HRESULT EditObject(const VARIANT& id, UINT command);
  virtual HRESULT DeleteObject(const VARIANT& id, UINT classIndex);
  virtual HRESULT PrintObject(const VARIANT& id, UINT classIndex);
  virtual HRESULT ShowObject(const VARIANT& id, UINT classIndex);
  // The row's object copied as new and opened in its edit window.
  virtual HRESULT DuplicateObject(const VARIANT& id, UINT classIndex, VARIANT* newId);

  // The row operations of the window's commands: each takes the grid's
  // current row (new none), hands it on and lets the window update its row
  // information; S_FALSE without a current row.
  virtual HRESULT OnNewObject(UINT classIndex);
  virtual HRESULT OnEditObject(UINT classIndex);
  virtual HRESULT OnDeleteObject(UINT classIndex);
  virtual HRESULT OnPrintObject(UINT classIndex);
  virtual HRESULT OnShowObject(UINT classIndex);
  virtual HRESULT OnDuplicateObject(UINT classIndex);
  // 0x3400-0x345F to the operation of its kind; E_INVALIDARG for another
  // command or a class not registered.
  HRESULT RunRowCommand(UINT command);
  // Routes a command of the row operations: its state (new needs no row,
  // the others the current one) and its run; FALSE for other commands.
  BOOL OnRowCommandMsg(ui::CmdMsg& msg);

  // A host change notification of a class (PTX_CHANGE_...): 0 reads the
  // list again, 1 and 2 read the row, 3 removes it. S_FALSE when the row is
  // not shown afterwards; S_OK for classes the helper does not handle.
  HRESULT OnObjectChanged(LONG kind, REFCLSID clsid, const VARIANT& id);

  void ShowError(ui::CWnd* parent, HRESULT hr, IUnknown* object = nullptr, REFIID iid = IID_NULL);
  void ShowMessage(ui::CWnd* parent, std::wstring_view text, std::wstring_view caption = {});

 protected:
  virtual ~CPtxGridViewCommOpHelper() = default;
  // What the window gives.
  virtual ui::CWnd* OpWindow() = 0;
  virtual IUnknown* OpInstance() = 0;
  virtual com::ComPtr<IUnknown> OpWindowObject() = 0;
  virtual CBaseGrid* OpGrid() = 0;
  virtual HRESULT OpRefreshAll() = 0;
  // After an operation that may change the rows.
  virtual void OpRowsChanged() {}
  // The list service the window belongs to, handed to the objects it makes
  // that ask for it (IPtxSourceService); none by default.
  virtual IUnknown* OpService() { return nullptr; }

  // The business object of a class, made and started.
  HRESULT CreateObject(UINT classIndex, com::ComPtr<IPtxItem>* item);
  HRESULT LoadObject(UINT classIndex, const VARIANT& id, com::ComPtr<IPtxItem>* item);

 private:
  HRESULT DoNew(UINT index, const VARIANT& creation, VARIANT* newId);
  HRESULT CreateAndOpen(UINT classIndex, const std::function<HRESULT(IPtxItem*)>& prepare, VARIANT* newId);
  // Loads the row's object and runs one of its view operations; a failure is shown.
  HRESULT RunOnRow(UINT classIndex, const VARIANT& id, const std::function<HRESULT(IPtxItemView*)>& operation);
  std::array<std::optional<PTX_OBJECT_CLASS>, PTX_OBJECT_CLASSES> classes_;
  std::vector<CLSID> refresh_;
};
