// The Nimbex module's object map: its twenty classes with their registry
// data, in the map's order, and the module's registration. The classes not
// built yet are registered and not served (their entries have no creator).
// The account window and the account-creation command stand in the account
// library above this one: the module gives them at start (AccountClasses).
#pragma once

#include <span>

#include "host/itf/constants.h"
#include "host/itf/sms.h"
#include "platform/com/module.h"

namespace nimbex {

inline constexpr GUID APPID_Nimbex = make_guid("{FF081124-2581-4c79-9347-2748F94B07FD}");
inline constexpr GUID LIBID_NimbexLib = ::sms::LIBID_Nimbex;
inline constexpr CLSID CLSID_CoCreateClientAccount = make_guid("{2AF73679-89B7-4FD1-B43F-CF72278233B1}");
inline constexpr CLSID CLSID_CoSMSStatusCmd = make_guid("{2FF35274-9BC4-4C80-A893-C84DB74FE116}");

// What the account library gives the map: the window of
// CoClientAccountParams (its modal result) and the creator of
// CoCreateClientAccount. Until given, the object shows no window (2) and the
// command's factory makes nothing (CLASS_E_CLASSNOTAVAILABLE).
struct AccountClasses {
  LONG (*showParamsWindow)(IUnknown* params, HWND parent) = nullptr;
  com::CreateFn createAccountCommand = nullptr;
};
void SetAccountClasses(AccountClasses classes);
AccountClasses GetAccountClasses();

std::span<const com::ClassEntry> classes();
// Serves a class of the map that a higher layer builds; called before the
// module's classes are asked for (the module's start-up).
void ServeClass(REFCLSID clsid, com::CreateFn create);
const com::ModuleInfo& module_info();

// Registers the built classes in this process's class table (as a module
// load would serve them); gives the cookies for com::revoke_class.
std::vector<DWORD> register_classes_in_process();

}  // namespace nimbex
