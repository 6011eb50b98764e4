/*
 * Checks the thread's error information and the two-way path between exceptions and HRESULTs.
 * Information set on a thread can be taken once, and only there; throw_if_failed moves it into a
 * com_error, and guard turns an exception back into a code plus information. Since the slot
 * outlives a single test, the tests take or clear what they set.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/com.h"

namespace {

std::wstring description_of(IErrorInfo* info) {
  com::Bstr text;
  EXPECT_EQ(info->GetDescription(text.put()), S_OK);
  return text.str();
}

TEST(ErrorInfo, SetAndTakeOncePerThread) {
  constexpr IID iid = make_guid("{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(com::set_error_info(E_INVALIDARG, L"Zła wartość", iid, L"Test.Source"), E_INVALIDARG);

  com::ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
  EXPECT_EQ(description_of(info), L"Zła wartość");
  com::Bstr source;
  ASSERT_EQ(info->GetSource(source.put()), S_OK);
  EXPECT_EQ(source.str(), L"Test.Source");
  GUID guid;
  ASSERT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, iid);

  // Taking it cleared the slot.
  com::ComPtr<IErrorInfo> again;
  EXPECT_EQ(GetErrorInfo(0, again.put()), S_FALSE);
  EXPECT_FALSE(again);
}

TEST(ErrorInfo, AnotherThreadDoesNotSeeIt) {
  com::set_error_info(E_FAIL, L"main thread");
  HRESULT other = S_OK;
  std::wstring other_text = L"untouched";
  // The worker is joined before the checks, so the captured variables are read only after it has
  // finished with them.
  std::thread([&] {
    com::ComPtr<IErrorInfo> info;
    other = GetErrorInfo(0, info.put());
    com::set_error_info(E_FAIL, L"worker");
    other_text = com::take_error_description();
  }).join();
  EXPECT_EQ(other, S_FALSE);
  EXPECT_EQ(other_text, L"worker");
  // The worker set and took its own text, yet this thread's is still there; the second take finds
  // the slot empty.
  EXPECT_EQ(com::take_error_description(), L"main thread");
  EXPECT_EQ(com::take_error_description(), L"");
}

TEST(ErrorInfo, CreatedObjectAnswersBothInterfaces) {
  com::ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.put()), S_OK);
  // An array and not a literal, because SetDescription takes a non-const pointer.
  wchar_t text[] = L"opis";
  create->SetDescription(text);
  create->SetHelpContext(42);
  auto info = create.query<IErrorInfo>();
  ASSERT_TRUE(info);
  // Both interfaces must lead to one COM identity, or text set through one would not be read
  // through the other.
  EXPECT_TRUE(com::same_object(info, create));
  DWORD context = 0;
  info->GetHelpContext(&context);
  EXPECT_EQ(context, 42u);
  EXPECT_EQ(SetErrorInfo(0, info), S_OK);
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);  // clears
  EXPECT_EQ(com::take_error_description(), L"");
}

TEST(ComError, ThrowIfFailedTakesTheThreadsDescription) {
  // S_FALSE is a success code, so nothing is thrown.
  EXPECT_NO_THROW(com::throw_if_failed(S_FALSE));
  com::set_error_info(E_ACCESSDENIED, L"Brak uprawnień");
  try {
    com::throw_if_failed(E_ACCESSDENIED);
    FAIL() << "no throw";
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.hr(), E_ACCESSDENIED);
    EXPECT_EQ(e.description(), L"Brak uprawnień");
    // what() carries the code in hex; 0x80070005 is E_ACCESSDENIED.
    EXPECT_NE(std::string(e.what()).find("0x80070005"), std::string::npos);
  }
  try {
    com::throw_error(E_FAIL, L"własny opis");
  } catch (const com::com_error& e) {
    EXPECT_EQ(e.description(), L"własny opis");
  }
}

TEST(ComError, GuardTurnsExceptionsIntoCodesWithErrorInfo) {
  auto thrower = [](HRESULT hr, const wchar_t* text) {
    HR_TRY
      com::throw_error(hr, text);
    HR_CATCH
  };
  EXPECT_EQ(thrower(DISP_E_OVERFLOW, L"za duża liczba"), DISP_E_OVERFLOW);
  EXPECT_EQ(com::take_error_description(), L"za duża liczba");

  // what() is read as UTF-8, so the Polish letters must survive the change to wide text.
  HRESULT hr = com::guard([]() -> HRESULT { throw std::runtime_error("zepsute ąę"); });
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(com::take_error_description(), L"zepsute ąę");
  EXPECT_EQ(com::guard([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
  // An int is no std::exception and falls to the last handler.
  EXPECT_EQ(com::guard([]() -> HRESULT { throw 7; }), E_UNEXPECTED);
  // Success codes other than S_OK pass through unchanged.
  EXPECT_EQ(com::guard([] { return S_FALSE; }), S_FALSE);
}

}  // namespace
