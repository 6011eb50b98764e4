// A host instance for the tests: rights and switches from a table of its
// own, a log of what it was asked and told, and a host object for slot 34.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/itf/instance.h"
#include "platform/com/object.h"

namespace ox2test {

class HostInstance final : public com::Object<IPtxInstance> {
 public:
  std::map<LONG, HRESULT> rights;     // slot 12; missing: S_OK
  std::map<LONG, HRESULT> functions;  // slot 14; missing: S_OK
  std::vector<std::wstring> calls;    // "12:id", "13:id:window", "14:id", "16:id:window"
  IUnknown* host_object = nullptr;    // slot 34

  HRESULT Slot3Reserved() override { return E_NOTIMPL; }
  HRESULT Slot4Reserved() override { return E_NOTIMPL; }
  HRESULT NotifyObjectsChanged(REFCLSID, LONG, VARIANT) override { return S_OK; }
  HRESULT GetDataObject(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetParameterRecord(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT Slot8Reserved() override { return E_NOTIMPL; }
  HRESULT Slot9Reserved() override { return E_NOTIMPL; }
  HRESULT Slot10Reserved() override { return E_NOTIMPL; }
  HRESULT Slot11Reserved() override { return E_NOTIMPL; }
  HRESULT QueryRight(LONG id, BSTR* refusal) override {
    calls.push_back(L"12:" + std::to_wstring(id) + (refusal ? L":text" : L""));
    auto it = rights.find(id);
    return it == rights.end() ? S_OK : it->second;
  }
  HRESULT ReportRefusedRight(LONG id, HWND owner) override {
    calls.push_back(L"13:" + std::to_wstring(id) + L":" + std::to_wstring(reinterpret_cast<intptr_t>(owner)));
    return S_OK;
  }
  HRESULT QueryFunction(LONG id, BSTR* refusal) override {
    calls.push_back(L"14:" + std::to_wstring(id) + (refusal ? L":text" : L""));
    auto it = functions.find(id);
    return it == functions.end() ? S_OK : it->second;
  }
  HRESULT Slot15Reserved() override { return E_NOTIMPL; }
  HRESULT ReportRefusedFunction(LONG id, HWND owner) override {
    calls.push_back(L"16:" + std::to_wstring(id) + L":" + std::to_wstring(reinterpret_cast<intptr_t>(owner)));
    return S_OK;
  }
  HRESULT Slot17Reserved() override { return E_NOTIMPL; }
  HRESULT Slot18Reserved() override { return E_NOTIMPL; }
  HRESULT Slot19Reserved() override { return E_NOTIMPL; }
  HRESULT Slot20Reserved() override { return E_NOTIMPL; }
  HRESULT Slot21Reserved() override { return E_NOTIMPL; }
  HRESULT GetIssuerId(LONG*) override { return E_NOTIMPL; }
  HRESULT Slot23Reserved() override { return E_NOTIMPL; }
  HRESULT ShowMessage(BSTR, BSTR, HWND) override { return S_OK; }
  HRESULT Slot25Reserved() override { return E_NOTIMPL; }
  HRESULT Slot26Reserved() override { return E_NOTIMPL; }
  HRESULT Slot27Reserved() override { return E_NOTIMPL; }
  HRESULT Slot28Reserved() override { return E_NOTIMPL; }
  HRESULT Slot29Reserved() override { return E_NOTIMPL; }
  HRESULT Slot30Reserved() override { return E_NOTIMPL; }
  HRESULT Slot31Reserved() override { return E_NOTIMPL; }
  HRESULT Slot32Reserved() override { return E_NOTIMPL; }
  HRESULT Slot33Reserved() override { return E_NOTIMPL; }
  HRESULT GetHostObject(IUnknown** object) override {
    if (!object) return E_POINTER;
    *object = host_object;
    if (host_object) host_object->AddRef();
    return S_OK;
  }
  HRESULT NotifyComponentState(REFCLSID, LONG, VARIANT) override { return S_OK; }
};

}  // namespace ox2test
