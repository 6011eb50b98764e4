/*
 * Tests the selection window through its public entry points, with real template objects saved by
 * the fixture and a scripted user in place of a person. Display is modal, so each script is queued
 * before the call and plays while the call runs; checks on the returned values come after it, and
 * checks on the open window sit inside the script's steps. Other tests cover refused arguments,
 * aggregation, late binding and locks.
 */
#include "payroll/lists/zestawlookup.h"

#include <gtest/gtest.h>

#include "payroll/lists/lists_testing.h"
#include "payroll/lists/szablonzp.h"
#include "payroll/lists/szablonzpdlg.h"
#include "platform/com/aggregated.h"
#include "platform/ui/testing.h"

namespace payroll::lists {
namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
namespace zl = zplookup;

// The cast to a reference throws if the open window is of another class, so a step that runs on
// the wrong window cannot pass unnoticed.
CZestawyLookupDlg& Lookup(CDialog& d) { return dynamic_cast<CZestawyLookupDlg&>(d); }

// An object that is no host instance.
class NotAnInstance final : public com::Object<IPtxText> {
 public:
  HRESULT GetText(LONG, BSTR* text) override {
    *text = nullptr;
    return S_OK;
  }
};

// An outer object that holds the selection list as its part and answers
// everything but IUnknown through it.
class Outer final : public com::Object<IPtxText> {
 public:
  // The outer's own unknown is handed over and IID_IUnknown is asked for, the one interface that
  // may be requested when aggregating.
  Outer() { EXPECT_EQ(CreateZestawPlacowyLookup(unknown(), IID_IUnknown, inner.put_void()), S_OK); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // These two must be answered here: IUnknown gives the whole object its identity, and the inner
    // object knows nothing of IPtxText.
    if (riid == IID_IUnknown || riid == IID_IPtxText) return com::Object<IPtxText>::QueryInterface(riid, ppv);
    return inner->QueryInterface(riid, ppv);
  }
  HRESULT GetText(LONG, BSTR* text) override {
    *text = nullptr;
    return S_OK;
  }
  ComPtr<IUnknown> inner;
};

class PaySetLookup : public testing::ListFixture {
 protected:
  // Saves a template through the real object and returns its new id, so the row exists before a
  // window reads the list.
  LONG stored(const wchar_t* name) {
    auto t = ComPtr<CCoSzablonZP>(new CPtxComObject<CCoSzablonZP>());
    EXPECT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    EXPECT_EQ(t->UstawNazwe(Bstr(name).get(), Bstr(L"").get()), S_OK);
    EXPECT_EQ(t->GetItem()->Save(), S_OK) << t->Errors().Text();
    return t->GetObjectIdLong();
  }
  ComPtr<IZestawPlacowyLookup> lookup() {
    ComPtr<IZestawPlacowyLookup> l;
    EXPECT_EQ(CreateZestawPlacowyLookup(nullptr, iid_of<IZestawPlacowyLookup>(), l.put_void()), S_OK);
    return l;
  }
  static std::function<void(CDialog&)> current(LONG id) {
    // The id is captured by value because the step runs later, inside Display, when this function
    // has long returned.
    return [id](CDialog& d) {
      auto& l = Lookup(d);
      const int row = l.Grid()->FindRow(Variant(int32_t{id}));
      // A failed assertion here leaves only this step, not the test that queued it.
      ASSERT_NE(row, -1);
      l.Grid()->SetCurrentRow(row);
    };
  }
  // Keeps only entries whose source is Message and joins them as "title: text", which is why a
  // test can look for the prefix "Błąd: ".
  std::vector<std::wstring> messages() {
    std::vector<std::wstring> r;
    for (const auto& m : instance->sink().messages())
      if (m.source == host::HostMessage::Source::Message) r.push_back(m.title + L": " + m.text);
    return r;
  }
  std::wstring name_in_grid(CDialog& d, LONG id) {
    auto& l = Lookup(d);
    // Reading a name also makes that row current, so links and OK pressed afterwards act on it.
    l.Grid()->SetCurrentRow(l.Grid()->FindRow(Variant(int32_t{id})));
    Variant v;
    EXPECT_TRUE(l.Container().GetValueFromCurrentRow(L"zpl_Nazwa", &v));
    return v.is_empty_or_null() ? L"" : v.to_wstring();
  }
};

TEST_F(PaySetLookup, DisplayHandsBackTheChosenRowOrNullOnCancel) {
  const LONG a = stored(L"Etat"), b = stored(L"Zlecenie");
  {
    SCOPED_TRACE("chosen");
    ScriptedUser user;
    user.Do(L"row", current(b)).Press(IDOK);
    Variant id, name;
    ASSERT_EQ(lookup()->Display(provider(), &id, &name), S_OK);
    EXPECT_EQ(id.vt, VT_I4);
    EXPECT_EQ(id.to_long(), b);
    EXPECT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(name.to_wstring(), L"Zlecenie");
  }
  {
    SCOPED_TRACE("cancelled");
    ScriptedUser user;
    user.Do(L"row", current(a)).Press(IDCANCEL);
    // The values 7 and "untouched" are there to be seen changing or staying: Cancel must replace
    // the id with VT_NULL and keep the name.
    Variant id(int32_t{7}), name(L"untouched");
    ASSERT_EQ(lookup()->Display(provider(), &id, &name), S_OK);
    EXPECT_EQ(id.vt, VT_NULL);
    EXPECT_EQ(name.to_wstring(), L"untouched");
  }
}

TEST_F(PaySetLookup, OkOnAnEmptyGridKeepsTheWindowOpenWithTheErrorOnTheGrid) {
  ScriptedUser user;
  // Nothing is stored in this test, so the grid has no row and OK finds no current id.
  user.Do(L"empty", [](CDialog& d) { ASSERT_EQ(Lookup(d).Grid()->GetDataRowCount(), 0); })
      .Press(IDOK)
      .Do(L"still open",
          [](CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            EXPECT_TRUE(Lookup(d).HasErrorMark(zl::kGrid));
            ASSERT_FALSE(Lookup(d).GetErrors().empty());
          })
      .Press(IDCANCEL);
  // The script's final Cancel is what lets Display return, since the OK before it left the window
  // open.
  Variant id, name;
  ASSERT_EQ(lookup()->Display(provider(), &id, &name), S_OK);
  EXPECT_EQ(id.vt, VT_NULL);
}

TEST_F(PaySetLookup, DisplayRefusesBadArgumentsWithoutOpeningAWindow) {
  ScriptedUser user;  // any window opened would be a script error
  auto notInstance = com::make<NotAnInstance>();
  Variant id, name;
  EXPECT_EQ(lookup()->Display(notInstance->unknown(), &id, &name), E_INVALIDARG);
  EXPECT_EQ(lookup()->Display(nullptr, &id, &name), E_INVALIDARG);
  EXPECT_EQ(lookup()->Display(provider(), nullptr, &name), E_INVALIDARG);
  EXPECT_EQ(lookup()->Display(provider(), &id, nullptr), E_INVALIDARG);
  // The refusals come before anything is written, so the id is still empty after all four calls.
  EXPECT_TRUE(id.is_empty_or_null());
}

TEST_F(PaySetLookup, AnswersItsInterfaceAndIDispatchButNoErrorInfo) {
  auto l = lookup();
  ComPtr<IUnknown> p;
  EXPECT_EQ(l->QueryInterface(IID_ISupportErrorInfo, p.put_void()), E_NOINTERFACE);
  EXPECT_EQ(l->QueryInterface(IID_IDispatch, p.put_void()), S_OK);
  EXPECT_EQ(l->QueryInterface(IID_IUnknown, p.put_void()), S_OK);
  void* raw = nullptr;
  // A null result pointer is reported as E_POINTER, apart from the E_NOINTERFACE given for an
  // interface the object lacks.
  EXPECT_EQ(CreateZestawPlacowyLookup(nullptr, iid_of<IZestawPlacowyLookup>(), nullptr), E_POINTER);
  EXPECT_EQ(CreateZestawPlacowyLookup(nullptr, IID_ISupportErrorInfo, &raw), E_NOINTERFACE);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(PaySetLookup, AsAPartItsInnerUnknownIsItselfAndItsInterfaceAsksTheOuter) {
  auto outer = com::make<Outer>();
  ComPtr<IUnknown> same;
  ASSERT_EQ(outer->inner->QueryInterface(IID_IUnknown, same.put_void()), S_OK);
  // The inner unknown must answer for itself: the outer holds it to control the part's lifetime,
  // and would lose that handle if the query led back to the outer.
  EXPECT_EQ(same.get(), outer->inner.get());
  ComPtr<IZestawPlacowyLookup> part;
  ASSERT_EQ(outer->inner->QueryInterface(iid_of<IZestawPlacowyLookup>(), part.put_void()), S_OK);
  ComPtr<IPtxText> text;
  // Any other interface of the part passes queries on to the outer, so IPtxText is reachable from
  // it and its IUnknown equals the outer's.
  ASSERT_EQ(part->QueryInterface(IID_IPtxText, text.put_void()), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(text.get()), outer->unknown());
  ComPtr<IUnknown> viaPart;
  ASSERT_EQ(part->QueryInterface(IID_IUnknown, viaPart.put_void()), S_OK);
  EXPECT_EQ(viaPart.get(), outer->unknown());
  void* raw = nullptr;
  // Asking for a specific interface while aggregating is refused, even one the object does
  // support.
  EXPECT_EQ(CreateZestawPlacowyLookup(outer->unknown(), iid_of<IZestawPlacowyLookup>(), &raw), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(raw, nullptr);
}

// Display by late binding: by name and dispatch id 1, plain and as a part.
TEST_F(PaySetLookup, InvokeByDispatchIdOneWritesTheTwoReferences) {
  const LONG a = stored(L"Etat");
  auto outer = com::make<Outer>();
  ComPtr<IDispatch> plain = lookup().query<IDispatch>();
  ComPtr<IDispatch> part;
  ASSERT_EQ(outer->inner->QueryInterface(IID_IDispatch, part.put_void()), S_OK);
  // The same calls run against both objects, each pass with its own script and fresh variants.
  for (IDispatch* disp : {plain.get(), part.get()}) {
    SCOPED_TRACE(disp == plain.get() ? "plain" : "aggregated");
    DISPID dispid = 0;
    // The name is given in lower case on purpose: the lookup ignores case.
    ASSERT_EQ(com::dispid_of(disp, L"display", &dispid), S_OK);
    EXPECT_EQ(dispid, 1);
    ScriptedUser user;
    user.Do(L"row", current(a)).Press(IDOK);
    VARIANT id, name;
    VariantInit(&id);
    VariantInit(&name);
    // Arguments are stored last first: 2 is the instance, 1 the id and 0 the name.
    VARIANTARG args[3];
    args[2].vt = VT_UNKNOWN;
    args[2].punkVal = provider();
    args[1].vt = VT_VARIANT | VT_BYREF;
    args[1].pvarVal = &id;
    args[0].vt = VT_VARIANT | VT_BYREF;
    args[0].pvarVal = &name;
    DISPPARAMS params{args, nullptr, 3, 0};
    ASSERT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(id.vt, VT_I4);
    EXPECT_EQ(id.lVal, a);
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(name.bstrVal), L"Etat");
    // The returned string belongs to the caller. It is freed here, and the wrong calls below fail
    // before Display could write to it.
    VariantClear(&name);
    // Wrong calls: no member 2, the results passed by value, too few arguments.
    EXPECT_EQ(disp->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    args[0].vt = VT_I4;
    // Starting from 99 shows that the call itself wrote 0, the index of the name argument.
    UINT bad = 99;
    EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &bad), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad, 0u);
    params.cArgs = 2;
    // Moving the pointer by one drops the name and leaves the id and instance. The count is
    // checked before the types, so the result is a bad count.
    params.rgvarg = args + 1;
    EXPECT_EQ(disp->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  }
}

TEST_F(PaySetLookup, EditOfATemplateLockedElsewhereIsToldAndOpensNoWindow) {
  const LONG a = stored(L"Etat");
  auto holder = ComPtr<CCoSzablonZP>(new CPtxComObject<CCoSzablonZP>());
  ASSERT_EQ(holder->GetItem()->Load(provider(), Variant(int32_t{a})), S_OK);
  // This edit takes the lock that the window's own attempt must run into.
  ASSERT_EQ(holder->GetItem()->Edit(), S_OK);
  ScriptedUser user;  // no template window is scripted: one would be an error
  // After the Edit link the script expects a message box with "zablokowany", not a template
  // window, then cancels the list.
  user.Do(L"row", current(a)).Press(zl::kEdit).Answer(IDOK, L"zablokowany").Press(IDCANCEL);
  Variant id, name;
  ASSERT_EQ(lookup()->Display(provider(), &id, &name), S_OK);
  const auto told = messages();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind(L"Błąd: ", 0), 0u) << com::to_utf8(told[0]);
  EXPECT_NE(told[0].find(L"Administrator"), std::wstring::npos) << com::to_utf8(told[0]);
  // The holder's lock stays; after it goes the template can be edited again.
  EXPECT_EQ(lock_rows(), 1);
  ASSERT_EQ(holder->GetItem()->CancelEdit(), S_OK);
  EXPECT_EQ(lock_rows(), 0);
}

// The steps depend on each other: the edited row is checked, a foreign row is stored, a template
// is added, and the added row is then shown and chosen with OK.
TEST_F(PaySetLookup, EditAndAddShowTheSavedTemplateInTheGridWithoutReloadingIt) {
  const LONG a = stored(L"Etat");
  ScriptedUser user;
  user.Do(L"row", current(a))
      .Press(zl::kEdit)
      .Type(zpdlg::kName, L"Etat pełny")
      .Press(IDOK)
      .Do(L"edited row",
          [&](CDialog& d) {
            EXPECT_EQ(name_in_grid(d, a), L"Etat pełny");
            // A row written behind the window's back: a reload would show it.
            stored(L"Obcy");
          })
      .Press(zl::kAdd)
      .Type(zpdlg::kName, L"Nowy")
      .Press(IDOK)
      .Do(L"added row",
          [&](CDialog& d) {
            auto& l = Lookup(d);
            // Two rows are the edited one and the new one; a reload would also have brought in
            // "Obcy" and made it three.
            EXPECT_EQ(l.Grid()->GetDataRowCount(), 2);
            Variant current;
            // The current row is read without selecting one first, which shows that the added
            // template became current by itself.
            ASSERT_TRUE(l.Grid()->GetID(&current));
            EXPECT_EQ(name_in_grid(d, current.to_long()), L"Nowy");
          })
      .Press(zl::kShow)
      .Do(L"read-only", [](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(zpdlg::kName)->IsWindowEnabled()); })
      .Cancel()
      .Press(IDOK);
  Variant id, name;
  ASSERT_EQ(lookup()->Display(provider(), &id, &name), S_OK);
  EXPECT_EQ(name.to_wstring(), L"Nowy");
  // The grid showed the new name earlier; this confirms that it was also saved to the table.
  EXPECT_EQ(text(L"SELECT zpl_Nazwa FROM plb_SzablonZP WHERE zpl_Id = " + std::to_wstring(a)), L"Etat pełny");
  EXPECT_TRUE(messages().empty());
  // No lock may remain after the edit, the add and the read-only view.
  EXPECT_EQ(lock_rows(), 0);
}

}  // namespace
}  // namespace payroll::lists
