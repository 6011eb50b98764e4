// The Vedor module's object map: its 25 classes in their order, with the
// registry data of each, and the module's registration data.
#pragma once

#include <span>

#include "platform/com/module.h"

namespace vedor {

// The classes, in map order. Entries without a creator (the classes of the
// basic payroll that this module does not serve yet) are registered but give
// CLASS_E_CLASSNOTAVAILABLE when asked for.
std::span<const com::ClassEntry> classes();

// AppID {B9AB2344-...} named "Vedor" with the key "Vedor.DLL"; the class keys
// carry an empty AppID value; the type library DurarOvo 1.0.
const com::ModuleInfo& module_info();

}  // namespace vedor
