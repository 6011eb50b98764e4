// User extensions: components that handle the events of business objects and
// list windows by name and add user operations to their menus, registered per
// object kind and template module in the ox2_ tables.
//
// An extension is a COM component (ox2r_Rodzaj 2, created by its ProgID) or a
// VBScript (ox2r_Rodzaj 1). Scripts need the script engine, which is not
// here: RegisterExtension refuses them, and an extension set that finds one
// in the tables fails to load, naming it.
//
// Calling a handler: the event's name is looked up with GetIDsOfNames and
// called with Invoke (DISPATCH_METHOD). Its first argument is the answer, a
// VT_BYREF | VT_I4 that starts at 1; the handler may set it, or return the
// answer as the call's result. 1 goes on, 2 cancels the operation, 3 ends the
// chain without cancelling. Events of business objects get the object's
// IUnknown (VT_UNKNOWN) as a second argument; list-window events get none.
// A handler call that does not return S_OK (or throws) ends the chain with
// OX2_E_HANDLERFAILED.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"
#include "host/itf/wnd.h"
#include "platform/db/ado.h"
#include "platform/com/slots.h"

// Kinds of ox2r_Rodzaj.
constexpr SHORT OX2_KIND_SCRIPT = 1;
constexpr SHORT OX2_KIND_COMPONENT = 2;

// Answers of a handler.
constexpr LONG OX2_ANSWER_CONTINUE = 1;
constexpr LONG OX2_ANSWER_CANCEL = 2;
constexpr LONG OX2_ANSWER_STOP = 3;

// Codes of a cancelled operation.
constexpr HRESULT OX2_E_NEWCANCELLED = PAVENTO_HR(0x80041427);
constexpr HRESULT OX2_E_LOADCANCELLED = PAVENTO_HR(0x80041428);
constexpr HRESULT OX2_E_SAVECANCELLED = PAVENTO_HR(0x80041429);
constexpr HRESULT OX2_E_DELETECANCELLED = PAVENTO_HR(0x8004142A);
// A handler failed.
constexpr HRESULT OX2_E_HANDLERFAILED = PAVENTO_HR(0x8004142C);

// Events of list windows.
inline constexpr wchar_t kOx2PrzedZaladowaniem[] = L"PrzedZaladowaniem";
inline constexpr wchar_t kOx2PoZaladowaniu[] = L"PoZaladowaniu";
inline constexpr wchar_t kOx2PrzedRozladowaniem[] = L"PrzedRozladowaniem";
inline constexpr wchar_t kOx2PoRozladowaniu[] = L"PoRozladowaniu";
inline constexpr wchar_t kOx2PoAktywacji[] = L"PoAktywacji";
inline constexpr wchar_t kOx2PoDeaktywacji[] = L"PoDeaktywacji";
// Events of business objects.
inline constexpr wchar_t kOx2PoInicjalizacjiObiektu[] = L"PoInicjalizacjiObiektu";
inline constexpr wchar_t kOx2PrzedOdczytemObiektu[] = L"PrzedOdczytemObiektu";
inline constexpr wchar_t kOx2PoOdczycieObiektu[] = L"PoOdczycieObiektu";
inline constexpr wchar_t kOx2PrzedZapisemObiektu[] = L"PrzedZapisemObiektu";
inline constexpr wchar_t kOx2PoZapisieObiektu[] = L"PoZapisieObiektu";
inline constexpr wchar_t kOx2PoUsunieciuObiektu[] = L"PoUsunieciuObiektu";

// A handler of an extension: an event or function name, for one object kind
// and one template module or for any (nullopt); lower ox2z_Lp first.
struct Ox2HandlerDef {
  Ox2HandlerDef(std::wstring n, std::optional<LONG> kind = std::nullopt, std::optional<LONG> module = std::nullopt,
                LONG lp = 0)
      : name(std::move(n)), object_kind(kind), template_module(module), order(lp) {}
  std::wstring name;
  std::optional<LONG> object_kind;
  std::optional<LONG> template_module;
  LONG order = 0;
};

// A user operation an extension adds to a menu: its text and the function
// that runs it.
struct Ox2OperationDef {
  Ox2OperationDef(std::wstring t, std::wstring f, std::optional<LONG> kind = std::nullopt,
                  std::optional<LONG> module = std::nullopt, LONG lp = 0)
      : text(std::move(t)), function(std::move(f)), object_kind(kind), template_module(module), order(lp) {}
  std::wstring text;
  std::wstring function;
  std::optional<LONG> object_kind;
  std::optional<LONG> template_module;
  LONG order = 0;
};

struct Ox2ExtensionDef {
  std::wstring name;
  SHORT kind = OX2_KIND_COMPONENT;
  std::wstring progid;  // a component
  std::wstring script;  // a script
  bool active = true;
  std::vector<Ox2HandlerDef> handlers;
  std::vector<Ox2OperationDef> operations;
};

// Writes an extension with its handlers and operations, in one transaction
// (the caller's when one is open), and returns its ox2r_Id. A component must
// be registered, answer IDispatch and know every name it is registered
// for. Throws com::com_error with a description: E_NOTIMPL for a script,
// E_INVALIDARG for a bad definition, the class table's code for a component
// that cannot be created, DISP_E_UNKNOWNNAME for a name it does not know, the
// data layer's code otherwise.
LONG RegisterExtension(db::Connection& connection, const Ox2ExtensionDef& extension);
// Removes an extension with its handlers and operations; false when there
// was none.
bool UnregisterExtension(db::Connection& connection, LONG id);

// The extensions of one object kind and template module: their components,
// created when the set is loaded and released when it is switched off or
// destroyed. Off until loaded.
class COx2Extensions {
 public:
  struct Operation {
    LONG id;
    std::wstring text;
    std::wstring function;
    LONG extension;
  };

  COx2Extensions() = default;
  ~COx2Extensions() { Terminate(); }
  COx2Extensions(const COx2Extensions&) = delete;
  COx2Extensions& operator=(const COx2Extensions&) = delete;

  // Reads the active extensions registered for the kind and module (or for
  // any) and creates their components; the set is on afterwards, also when
  // no extension is registered. A module of nullopt matches only rows for any
  // module. Throws com::com_error naming the extension that failed; the set
  // stays off then.
  void Load(db::Connection& connection, std::optional<LONG> objectKind, std::optional<LONG> templateModule);
  bool Active() const { return active_; }
  // Releases every component and switches the set off.
  void Terminate() noexcept;

  // The components registered for the name (compared without case), in
  // registration order, each with a reference. S_FALSE and nothing when the
  // set is off.
  HRESULT FindHandlers(std::wstring_view name, std::vector<com::ComPtr<IUnknown>>& handlers) const;

  // Calls the handlers of the event in turn with the answer (set to 1 first),
  // until one sets it to 2 or 3. object, when given, is the second argument.
  // S_OK, or OX2_E_HANDLERFAILED (with error information naming the
  // extension and the event) when a handler failed. Nothing is called while
  // the set is off.
  HRESULT RaiseEvent(std::wstring_view name, LONG* answer, IUnknown* object = nullptr) const;

  // The user operations of the set, in menu order.
  const std::vector<Operation>& Operations() const { return operations_; }
  // Runs the user operation with that id: its extension's function with the
  // context as argument (VT_DISPATCH when it answers IDispatch, else
  // VT_UNKNOWN, VT_EMPTY when null). Returns the call's result; E_INVALIDARG
  // for an id the set does not have; S_FALSE when the set is off.
  HRESULT RunOperation(LONG id, IUnknown* context) const;

 private:
  struct Handler {
    std::wstring name;
    LONG extension;
  };
  struct Component {
    LONG id;
    std::wstring name;
    com::ComPtr<IDispatch> dispatch;
  };
  const Component* component(LONG extension) const;

  bool active_ = false;
  std::vector<Handler> handlers_;
  std::vector<Operation> operations_;
  std::vector<Component> components_;
};

// Runs a host operation of a module by id (uio_Id of ui_Operacja): kinds 1
// and 11 must be allowed for the module's template (ui_OperacjaModul); the
// host instance's operation runner (its slot 34, interface IOx2OperationRunner)
// then runs it with (kind, id, uio_StrId, 0). 0x80041530 when the id does not
// name exactly one operation, 0x80041531 when the module's template does not
// allow it, E_FAIL when the host has no runner; each with error information.
constexpr HRESULT OX2_E_OPERATIONNOTFOUND = PAVENTO_HR(0x80041530);
constexpr HRESULT OX2_E_OPERATIONNOTALLOWED = PAVENTO_HR(0x80041531);
HRESULT RunModuleOperation(db::Connection& connection, IUnknown* instance, LONG moduleId, LONG operationId);

// The host's operation runner (IOx2OperationRunner) is in host/itf/wnd.h.

// The host's extension context of a list window, reached through the data
// factory's slot 35; it receives the service's extension object.
struct IOx2ExtensionContext : IUnknown {
  // 3: not used.
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: the service's extension object.
  virtual HRESULT SetExtensionObject(IUnknown* object) = 0;
 protected:
  ~IOx2ExtensionContext() = default;
};
PAVENTO_IID(IOx2ExtensionContext, "{6FA331DE-7C8B-4FA4-99E0-ECC77F821822}");
