// Calls of optional methods by name: what reaches the object and what the
// caller gets back.
#include <gtest/gtest.h>

#include <string>

#include "platform/com/com.h"
#include "platform/com/dispatch.h"

namespace {

// An object with the one method "Inicjuj" (DISPID 7) that records its calls.
class Recorder : public com::Object<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    ++resolved;
    if (count != 1 || lcid != LOCALE_USER_DEFAULT) return E_INVALIDARG;
    if (std::wstring(names[0]) != L"Inicjuj") return DISP_E_UNKNOWNNAME;
    *ids = 7;
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override {
    ++calls;
    lastId = id;
    nullIid = riid == IID_NULL;
    lastLcid = lcid;
    lastFlags = flags;
    args = params ? params->cArgs : 99;
    named = params ? params->cNamedArgs : 99;
    arg = params && params->cArgs ? params->rgvarg : nullptr;
    gotResult = result != nullptr;
    gotExcep = excep != nullptr;
    argErrIn = argErr ? *argErr : 0;
    if (result) {
      result->vt = VT_I4;
      result->lVal = 42;
    }
    return answer;
  }

  int resolved = 0, calls = 0;
  DISPID lastId = 0;
  bool nullIid = false, gotResult = false, gotExcep = false;
  LCID lastLcid = 0;
  WORD lastFlags = 0;
  UINT args = 0, named = 0, argErrIn = 0;
  VARIANT* arg = nullptr;
  HRESULT answer = S_OK;
};

class ByName : public ::testing::Test {
 protected:
  com::ComPtr<Recorder> obj = com::make<Recorder>();
};

TEST_F(ByName, UnknownNameReturnsTheResolvingFailureAndLeavesTheResultAlone) {
  VARIANT r;
  r.vt = VT_I2;
  r.iVal = 5;
  EXPECT_EQ(InvokeByNameWithResult(obj.get(), L"NaAnuluj", &r), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(r.vt, VT_I2);
  EXPECT_EQ(r.iVal, 5);
  InvokeByName(obj.get(), L"NaAnuluj");
  com::Variant a(int32_t{1});
  InvokeByNameWithArg(obj.get(), L"NaAnuluj", &a);
  EXPECT_EQ(obj->resolved, 3);
  EXPECT_EQ(obj->calls, 0);
}

TEST_F(ByName, EachCallIsAMethodInTheUserLocaleWithoutNamedArguments) {
  InvokeByName(obj.get(), L"Inicjuj");
  EXPECT_EQ(obj->lastId, 7);
  EXPECT_TRUE(obj->nullIid);
  EXPECT_EQ(obj->lastLcid, LOCALE_USER_DEFAULT);
  EXPECT_EQ(obj->lastFlags, DISPATCH_METHOD);
  EXPECT_EQ(obj->args, 0u);
  EXPECT_EQ(obj->named, 0u);
  EXPECT_FALSE(obj->gotResult);
  EXPECT_TRUE(obj->gotExcep);
  EXPECT_EQ(obj->argErrIn, static_cast<UINT>(-1));
}

TEST_F(ByName, WithResultGivesTheInvokeResultAndItsHresult) {
  com::Variant r;
  EXPECT_EQ(InvokeByNameWithResult(obj.get(), L"Inicjuj", &r), S_OK);
  EXPECT_EQ(r.vt, VT_I4);
  EXPECT_EQ(r.lVal, 42);
  obj->answer = DISP_E_EXCEPTION;
  EXPECT_EQ(InvokeByNameWithResult(obj.get(), L"Inicjuj", nullptr), DISP_E_EXCEPTION);
  EXPECT_FALSE(obj->gotResult);
}

TEST_F(ByName, WithArgPassesTheCallersVariantItselfAndDropsFailures) {
  com::Variant a(L"parametr");
  obj->answer = E_FAIL;
  InvokeByNameWithArg(obj.get(), L"Inicjuj", &a);
  EXPECT_EQ(obj->calls, 1);
  EXPECT_EQ(obj->args, 1u);
  EXPECT_EQ(obj->named, 0u);
  EXPECT_EQ(obj->arg, static_cast<VARIANT*>(&a));
  EXPECT_FALSE(obj->gotResult);
}

}  // namespace
