// The class table: classes of the program itself, registered at run time, and
// the loading of module files for registration.
//
// CoCreateInstance, CoGetClassObject, CLSIDFromProgID and ProgIDFromCLSID (api.h)
// look at the program's own classes first, then at the registrations in the
// settings store under HKEY_CLASSES_ROOT:
//   CLSID\{clsid}\InprocServer32   default value: the module file; ThreadingModel
//   CLSID\{clsid}\ProgID           default value: the ProgID
//   <ProgID>\CLSID                 default value: {clsid}
//   <ProgID>\CurVer                default value: the current versioned ProgID
// A module is loaded on first use (dlopen, RTLD_NOW | RTLD_LOCAL) and asked for
// its class object with DllGetClassObject. Failures: REGDB_E_CLASSNOTREG (no
// registration), CO_E_DLLNOTFOUND (the module file is not there),
// CO_E_ERRORINDLL (not loadable, or without DllGetClassObject),
// REGDB_E_READREGDB (the settings file cannot be read); each with error
// information that names the class and the file.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/com/api.h"

namespace com {

// Makes an object of a class of the program and queries it for riid.
using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;

// Registers a class of the program under clsid and, when given, its ProgIDs
// (versioned and version-independent). Its class factory refuses aggregation.
// Returns a cookie for revoke_class; a later registration of the same CLSID or
// ProgID wins until it is revoked.
PAVENTO_API DWORD register_class(REFCLSID clsid, std::wstring_view progid, std::wstring_view vi_progid,
                                 Creator create);
PAVENTO_API bool revoke_class(DWORD cookie);

// Revokes a registration (a cookie of register_class, 0 for none) when it goes.
struct ClassRevoker {
  explicit ClassRevoker(DWORD c) : cookie(c) {}
  DWORD cookie = 0;
  ClassRevoker(const ClassRevoker&) = delete;
  ClassRevoker& operator=(const ClassRevoker&) = delete;
  ~ClassRevoker() {
    if (cookie) revoke_class(cookie);
  }
};

// Loads a module file and runs its DllRegisterServer (or DllUnregisterServer).
PAVENTO_API HRESULT register_server(const std::filesystem::path& module, bool unregister = false);

}  // namespace com
