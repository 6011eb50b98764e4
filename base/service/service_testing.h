// Test helpers for a list service as the host drives it: its named commands
// and its window opened in the host's main window.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "base/service/service.h"
#include "platform/com/api.h"

namespace service_testing {

// A named command's kind and text, and the command it names (0: none).
struct CommandCase {
  LONG kind;
  const wchar_t* text;
  UINT command;
};

inline void ExpectCommandsResolve(const CComPtxService& service, std::span<const CommandCase> cases) {
  for (const CommandCase& c : cases) {
    UINT command = 0;
    const bool found = service.ResolveCommand(c.kind, c.text, &command);
    EXPECT_EQ(found, c.command != 0) << com::to_utf8(c.text);
    if (found) EXPECT_EQ(command, c.command) << com::to_utf8(c.text);
  }
}

// Makes the service through its class factory, inits it as module 1 over
// the host's provider and opens its window in the host's window.
template <class Factory>
void OpenServiceView(IUnknown* provider, IPtxWnd* window, com::ComPtr<IErpService>& erp,
                     com::ComPtr<IPtxServiceView>& view) {
  ASSERT_EQ(Factory::create(nullptr, IID_IErpService, erp.put_void()), S_OK);
  ASSERT_EQ(erp->SetModuleId(1), S_OK);
  ASSERT_EQ(erp.query<IPtxService>()->Init(provider, com::Variant()), S_OK);
  view = erp.query<IPtxServiceView>();
  ASSERT_EQ(view->CreateView(window, provider), S_OK);
}

}  // namespace service_testing
