// The native side of the script managers: creating them by ProgID (with
// the registration fallback), the stored assembly written to a temporary
// DLL, and the run manager prepared once per payout generation.
#pragma once

#include <string>

#include "payroll/scripts/managers.h"
#include "platform/db/ado.h"

namespace payroll::scripts {

// Makes the two managers known under their ProgIDs; true when it did.
bool RegisterScriptManagerAssembly(IUnknown* unused);
// Forgets what the registration made known.
void UnregisterScriptManagerAssembly();
HRESULT CreateScriptCompileManager(IUnknown* registration, com::ComPtr<IScriptManager_Compile>& out);
HRESULT CreateScriptRunManager(IUnknown* registration, com::ComPtr<IScriptManager_Run>& out);

// skrp_Binaria written to the path, replacing the file.
HRESULT LoadScriptBinariesToFile(db::Connection* c, const std::wstring& path);
// SKR_E_NODOTNET when script definitions a payout can reach (on a contract,
// or of a component on a pay set or a pay-set template) exist and the run
// time is missing; exist then false when only other scripts exist.
HRESULT CheckScriptsRunnable(db::Connection* c, bool* exist);
HRESULT QueryScriptDefinitionsExist(db::Connection* c, bool* exist);

// S_OK with the run manager over a new temporary copy of the stored
// assembly (its path in path); S_FALSE without .NET; SKR_E_ASSEMBLY when
// neither the stored nor the recompiled assembly can be used. The caller
// ends the generation with FinishScriptRunner.
HRESULT PrepareScriptRunner(IUnknown* host, com::ComPtr<IScriptManager_Run>& runner, std::wstring& path);
// Cleans the runner and removes the temporary DLL and its name holder.
void FinishScriptRunner(IScriptManager_Run* runner, const std::wstring& path);

}  // namespace payroll::scripts
