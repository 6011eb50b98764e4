// CComPtxService: the base of the list services. The host creates a service
// by its ProgID, sets its module id (IErpService slot 3), initialises it
// (IPtxService) and asks it for its window (IPtxServiceView slot 5). The
// service reads its module's definition from the ui_ tables (moduledef.h),
// asks the derived service for its window object and its tables (toolbar,
// named commands, parameter menu) through the hooks below, and builds the
// window's menu and toolbar from them.
//
// Activation (IPtxServiceView slot 11) asks the opening right again, shows
// the window and merges its menu and toolbar into the host's main window
// (IHostFrame of the host site); deactivation (slot 12) and closing take
// them out again.
//
// Change notifications (IPtxRefresh) go to the window at once while it is
// shown and automatic refresh is on; otherwise they are queued, in order, and
// replayed when the window is shown (Activate) or automatic refresh comes on
// again. A replay that cannot reach the window keeps the queue.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/automation/support.h"
#include "base/service/component.h"
#include "base/service/moduledef.h"
#include "base/service/view.h"
#include "host/itf/itf.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"

namespace db {
class Connection;
}


// A named command: the hash of the upper-cased name (cmdhash.h), the name and
// the window command.
struct PTX_NAMED_COMMAND {
  uint32_t nHash;
  const wchar_t* lpszName;
  UINT nCmdId;
};


// The user right (a host operation, IPtxInstance slots 12 and 13) that
// choosing an item of the parameter menu requires. The host product decides
// which: these numbers are the system's own, granted or refused by the host
// as any other operation.
constexpr LONG PTX_RIGHT_PARAMS_ERP = 3460;       // the ERP edition
constexpr LONG PTX_RIGHT_PARAMS_PK = 3461;        // the PK kind of host
constexpr LONG PTX_RIGHT_PARAMS_STANDARD = 3462;  // any other host, or one that does not tell its product

constexpr UINT PTX_PARAM_MAX = 16;
inline constexpr wchar_t kParamMenuText[] = L"Parametr&y i słowniki";
inline constexpr wchar_t kTitleReadError[] = L"błąd w odczycie tytułu modułu";
inline constexpr wchar_t kHiddenByFilter[] = L"Pozycja nie będzie widoczna przy aktualnym filtrze.";

// The host's dictionary window (CLSID_HostDictionaryWindow, host/itf/service.h)
// is opened for a parameter entry without the object flag.

// The receiver of a service's report of commands it lacks.
struct IErpNotImplementedSink : IUnknown {
  // 3: one line: first the module title, then one per missing command.
  virtual HRESULT AddLine(LONG command, BSTR text) = 0;
 protected:
  ~IErpNotImplementedSink() = default;
};
PAVENTO_IID(IErpNotImplementedSink, "{5C0E1B7A-3D52-4E0F-9B8C-2A7D41F6E913}");

// The command map of a list window.
struct ERP_COMMAND_INFO_MAP {
  std::vector<UINT> commands;
};

// One queued change notification.
struct PtxObjectChange {
  CLSID objectClass;
  LONG kind;
  com::Variant id;
};

class CComPtxService
    : public com::Object<IPtxService, IPtxServiceView, IPtxText, IPtxRefresh, IPtxServiceCtx, IErpService,
                         IErpQueryNotImplemented, IErpViewInfo, IQVAListSupport, IPersist,
                         com::SupportErrorInfo<IPtxService, IPtxServiceView, IErpService, IPtxRefresh>>,
      public ox2::AutomationPart,
      public CPtxViewOwner {
 public:
  // The two values of the service descriptor, used by the base alone.
  CComPtxService(LONG descriptor1 = 0, LONG descriptor2 = 0);
  ~CComPtxService() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  // IPersist: the service's class id, by which the objects its window opens
  // know which list they came from.
  HRESULT GetClassID(CLSID* clsid) override;

  // IPtxService
  HRESULT Init(IUnknown* site, VARIANT parameter) override;
  // The automation half of the service's two-object component (its module,
  // component.h); E_NOTIMPL for a service made on its own, which has none.
  HRESULT GetAutomationObject(IUnknown** object) override;
  // IPtxServiceView
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter) override;
  HRESULT CreateView(IUnknown* site, IUnknown* context) override;
  HRESULT CloseView() override;
  HRESULT Activate() override;
  HRESULT Deactivate() override;
  // IPtxText: the module's title.
  HRESULT GetText(LONG unused, BSTR* text) override;
  // IPtxRefresh
  HRESULT SetAutoRefresh(BOOL on) override;
  HRESULT ObjectChanged(REFCLSID objectClass, LONG kind, VARIANT id) override;
  // IErpService
  HRESULT SetModuleId(LONG id) override;
  HRESULT GetModuleId(LONG* id) override;
  HRESULT GetWindowNumber(LONG* number) override;
  HRESULT GetModuleTitle(BSTR* title) override;
  HRESULT RunNamedCommand(LONG kind, BSTR text) override;
  // IErpQueryNotImplemented: the sink answers IErpNotImplementedSink.
  HRESULT QueryNotImplemented(IUnknown* viewInfo, IUnknown* sink) override;
  // IErpViewInfo: the commands the window's menu and toolbar offer and the window handles.
  HRESULT GetCommandInfo(ERP_COMMAND_INFO_MAP* map) override;

  // The command of a named command: kind 11 a decimal id; kind 1 "#" and
  // digits, or a name looked up in the named-command table. False when
  // nothing matches (an empty text too).
  bool ResolveCommand(LONG kind, std::wstring_view text, UINT* command) const;
  // Runs a host operation of the module by its ui_Operacja id: 0x80041530
  // when there is no such operation, 0x80041531 when the module's template
  // does not allow it, E_FAIL when it names no command of the window.
  HRESULT RunModuleOperation(LONG operationId) override;
  // IQVAListSupport (with GetWindow and RunModuleOperation above): the open
  // window's grid helper operations (CPtxServiceView::GetGridObject);
  // E_FAIL when no window is open.
  HRESULT GetGridObject(LONG operation, VARIANT value, IDispatch** out) override;

  // What the base keeps.
  IUnknown* GetSite() const { return site_.get(); }
  IUnknown* GetInstance() const { return instance_.get(); }
  com::ComPtr<IPtxInstance> GetPtxInstance() const;
  const com::Variant& GetParameter() const { return parameter_; }
  LONG ModuleId() const { return moduleId_; }
  const svc::ModuleDefinition* Definition() const { return definition_.get(); }
  CPtxServiceView* GetView() const { return view_.get(); }
  bool GetAutoRefresh() const { return autoRefresh_; }
  const std::vector<PtxObjectChange>& QueuedChanges() const { return queue_; }
  LONG Descriptor1() const { return descriptor1_; }
  LONG Descriptor2() const { return descriptor2_; }
  // The database connection (data factory slot 11) and the query connection (slot 12).
  com::ComPtr<db::Connection> GetConnection() const;
  com::ComPtr<db::Connection> GetConnectionSelect() const;
  // Parameter menu entries with their commands (after the window was made).
  const std::vector<PTX_PARAM_MENU_ENTRY>& ParameterEntries() const override { return params_; }

  // Hooks of the derived services.
  virtual std::unique_ptr<CPtxServiceView> CreateViewObject(IUnknown* site, IUnknown* instance) = 0;
  virtual CLSID GetServiceClassId() const = 0;
  // The module menu the window starts from (the definition's menu follows).
  virtual bool GetModuleMenu(ui::CMenu* /*menu*/) { return false; }
  // The parameter menu and the position of the popup of the window menu
  // that gets "Parametr&y i słowniki".
  virtual std::vector<PTX_PARAM_MENU_ENTRY> GetParameterMenu(int* /*popupPosition*/) { return {}; }
  virtual std::span<const PTX_TOOLBAR_BUTTON> GetToolbarButtons() const { return {}; }
  virtual std::span<const PTX_NAMED_COMMAND> GetNamedCommands() const { return {}; }
  // The host operation that opening the window requires; 0 none.
  virtual LONG GetOpenOperation() const { return 0; }
  // The right an item of the parameter menu requires (0: none): by default
  // the one of the host instance's product (IHostProduct: ERP edition, else
  // PK, else standard). A failure to read the product is raised.
  LONG GetParameterRight() override;
  // A check of the derived service before the window is made (after the base's).
  virtual HRESULT CheckAccess() { return S_OK; }
  // Replays the queued notifications (hook 19).
  virtual HRESULT ReplayQueued();

 protected:
  // Makes the window menu: the module menu, the definition's menu and the
  // parameter popup.
  void BuildMenu(ui::CMenu* menu, std::vector<PTX_PARAM_MENU_ENTRY>* params);
  HRESULT CheckOpenRight();
  bool ViewShown() const;
  // The window's menu and toolbar into the host's main window (IHostFrame
  // of the window's site or the service's) while it is active, and out again.
  HRESULT Merge();
  void Unmerge();

 private:
  HRESULT ReportError(HRESULT hr, std::wstring_view text, REFIID iid);
  void ReadDefinition();

  LONG descriptor1_;
  LONG descriptor2_;
  com::ComPtr<IUnknown> site_;
  com::ComPtr<IUnknown> instance_;
  com::Variant parameter_;
  LONG moduleId_ = 0;
  std::unique_ptr<svc::ModuleDefinition> definition_;
  std::unique_ptr<CPtxServiceView> view_;
  com::ComPtr<IHostFrame> frame_;  // the main window the window is merged into
  std::vector<PTX_PARAM_MENU_ENTRY> params_;
  std::vector<PtxObjectChange> queue_;
  bool autoRefresh_ = true;
  bool replaying_ = false;
};

// The nesting depth of wait cursors shown (nothing is painted).
int WaitCursorDepth();
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};
