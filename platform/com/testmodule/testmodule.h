// The test module's classes and interfaces, for the tests of activation.
#pragma once

#include "platform/com/unknown.h"

// Adds numbers; Fail reports an error with error information.
struct ITestCalc : IUnknown {
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
  virtual HRESULT Fail() = 0;

 protected:
  ~ITestCalc() = default;
};
PAVENTO_IID(ITestCalc, "{1E089232-1503-4FD3-AA84-CA935DFB39BC}");

// Counts up from 1.
struct ITestCounter : IUnknown {
  virtual HRESULT Next(LONG* value) = 0;

 protected:
  ~ITestCounter() = default;
};
PAVENTO_IID(ITestCounter, "{0A2AA584-8A86-477E-85D2-C7AF1C3B9468}");

namespace testmodule {
inline constexpr CLSID CLSID_TestCalc = make_guid("{FF5DB8E0-50B5-414A-91CA-C8AD4DD0705E}");
inline constexpr CLSID CLSID_TestCounter = make_guid("{9C99029D-AED4-495B-BD56-CD241EC35826}");
inline constexpr GUID APPID_TestModule = make_guid("{C3B15D2D-A942-4263-8A08-C280CA290994}");
inline constexpr GUID LIBID_TestModule = make_guid("{190C9252-C4B7-4F09-957C-EDB04FA706D8}");
// What ITestCalc::Fail returns, with the description below.
inline constexpr HRESULT E_TESTFAIL = PAVENTO_HR(0x80041234);
inline constexpr const wchar_t* kFailText = L"Test calculator refused the operation";
}  // namespace testmodule
