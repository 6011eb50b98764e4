/*
 * Checks that putting a value into a recordset field notifies the event sinks connected to it
 * through COM connection points. Each test builds a recordset in memory, asks it for the
 * connection point of the event interface and advises one or two sinks there. A put value then
 * calls the sinks, which write what they received into a log that the test compares. The cookie
 * given by Advise is what later ends that one connection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/db/events.h"

namespace db::testing {
namespace {

// Records each FieldChangeComplete: the count and the fields' names and values.
class Sink : public com::Object<RecordsetEventsVt> {
 public:
  // One entry for each call, in order of arrival, such as "1: id=7": the field count, then name
  // and value.
  std::vector<std::wstring> log;
  // Borrowed, not owned. When set, the sink disconnects itself during its next call, so the point
  // must outlive that call.
  IConnectionPoint* unadvise_from = nullptr;
  DWORD cookie = 0;

  // The interface demands all of these handlers. Those that merely return S_OK leave the log
  // alone, so it shows completed field changes only.
  HRESULT WillChangeField(LONG, VARIANT, LONG*, Recordset*) override { return S_OK; }
  HRESULT FieldChangeComplete(LONG count, VARIANT fields, IUnknown* error, LONG* status,
                              Recordset* recordset) override {
    std::wstring entry = std::to_wstring(count) + L":";
    EXPECT_EQ(fields.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(*status, adStatusOK);
    // The bounds start as an empty range, so the loop does nothing if reading them fails.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(fields.parray, 1, &lo);
    SafeArrayGetUBound(fields.parray, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
      // SafeArrayGetElement puts its own copy of the element here, with a reference for an
      // interface pointer, so each round starts with a new variant.
      com::Variant v;
      SafeArrayGetElement(fields.parray, &i, &v);
      com::ComPtr<Field> f;
      // An element that is not a Field adds nothing, and the entry then differs from the expected
      // text.
      if (v.vt == VT_UNKNOWN && SUCCEEDED(v.punkVal->QueryInterface(iid_of<Field>(), f.put_void())))
        entry += L" " + f->Name() + L"=" + f->Value().to_wstring();
    }
    entry += recordset ? L"" : L" (no recordset)";
    log.push_back(entry);
    // The entry is stored first, so the call in which the sink leaves is still recorded.
    if (unadvise_from) unadvise_from->Unadvise(cookie);
    return S_OK;
  }
  HRESULT WillChangeRecord(LONG, LONG, LONG*, Recordset*) override { return S_OK; }
  HRESULT RecordChangeComplete(LONG, LONG, IUnknown*, LONG*, Recordset*) override { return S_OK; }
  HRESULT WillChangeRecordset(LONG, LONG*, Recordset*) override { return S_OK; }
  HRESULT RecordsetChangeComplete(LONG, IUnknown*, LONG*, Recordset*) override { return S_OK; }
  HRESULT WillMove(LONG, LONG*, Recordset*) override { return S_OK; }
  HRESULT MoveComplete(LONG, IUnknown*, LONG*, Recordset*) override { return S_OK; }
  HRESULT EndOfRecordset(VARIANT_BOOL*, LONG*, Recordset*) override { return S_OK; }
  HRESULT FetchProgress(LONG, LONG, LONG*, Recordset*) override { return S_OK; }
  HRESULT FetchComplete(IUnknown*, LONG*, Recordset*) override { return S_OK; }
};

// The fields must exist before Open, which has no source to take them from. AddNew gives a current
// row to put values into, and all this happens before a sink is advised.
com::ComPtr<Recordset> MemoryRecordset() {
  com::ComPtr<Recordset> rs = Recordset::Create();
  rs->Fields()->Append(L"id", adInteger);
  rs->Fields()->Append(L"name", adVarWChar, 20);
  rs->Open();
  rs->AddNew();
  return rs;
}

com::ComPtr<IConnectionPoint> PointOf(Recordset* rs) {
  com::ComPtr<IConnectionPointContainer> container;
  // EXPECT is used because the ASSERT macros need a function that returns void.
  EXPECT_EQ(rs->QueryInterface(IID_IConnectionPointContainer, container.put_void()), S_OK);
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(iid_of<RecordsetEventsVt>(), point.put()), S_OK);
  return point;
}

TEST(RecordsetEvents, APutValueReachesEveryAdvisedSinkUntilItUnadvises) {
  com::ComPtr<Recordset> rs = MemoryRecordset();
  com::ComPtr<IConnectionPoint> point = PointOf(rs.get());
  auto a = com::make<Sink>();
  auto b = com::make<Sink>();
  DWORD ca = 0, cb = 0;
  ASSERT_EQ(point->Advise(a.get(), &ca), S_OK);
  ASSERT_EQ(point->Advise(b.get(), &cb), S_OK);
  EXPECT_NE(ca, cb);

  // Each put raises its own event with a count of 1; the two changes are not gathered into one.
  rs->Fields()->Item(L"id")->Value(com::Variant(7));
  rs->Fields()->Item(L"name")->Value(com::Variant(L"Anna"));
  EXPECT_EQ(a->log, (std::vector<std::wstring>{L"1: id=7", L"1: name=Anna"}));
  EXPECT_EQ(b->log, a->log);

  ASSERT_EQ(point->Unadvise(ca), S_OK);
  // A cookie is good for one Unadvise; using it again reports that there is no such connection.
  EXPECT_EQ(point->Unadvise(ca), CONNECT_E_NOCONNECTION);
  rs->Fields()->Item(L"id")->Value(com::Variant(8));
  // The first sink stays at two entries while the second, still connected, gets the third.
  EXPECT_EQ(a->log.size(), 2u);
  EXPECT_EQ(b->log.back(), L"1: id=8");
  point->Unadvise(cb);
}

TEST(RecordsetEvents, AFailedPutRaisesNothingAndOtherInterfacesFindNoPoint) {
  com::ComPtr<Recordset> rs = MemoryRecordset();
  com::ComPtr<IConnectionPoint> point = PointOf(rs.get());
  auto a = com::make<Sink>();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(a.get(), &cookie), S_OK);
  // The text cannot become an integer. The put throws, and no completion event may follow a change
  // that did not happen.
  EXPECT_THROW(rs->Fields()->Item(L"id")->Value(com::Variant(L"not a number")), com::com_error);
  EXPECT_TRUE(a->log.empty());

  com::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
  com::ComPtr<IConnectionPoint> other;
  // The container has no connection point for an interface that is not an event interface of the
  // recordset.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, other.put()), CONNECT_E_NOCONNECTION);
  // A sink without the event interface cannot connect.
  com::ComPtr<Recordset> notASink = Recordset::Create();
  DWORD none = 0;
  EXPECT_EQ(point->Advise(notASink.get(), &none), CONNECT_E_CANNOTCONNECT);
  // The container is the recordset's own object.
  com::ComPtr<Recordset> back;
  // Going from the point to its container and on to the recordset must lead back to the very same
  // object, not to a helper standing for it.
  ASSERT_EQ(container->QueryInterface(iid_of<Recordset>(), back.put_void()), S_OK);
  EXPECT_EQ(back.get(), rs.get());
  point->Unadvise(cookie);
}

TEST(RecordsetEvents, ASinkMayUnadviseWhileItIsCalled) {
  com::ComPtr<Recordset> rs = MemoryRecordset();
  com::ComPtr<IConnectionPoint> point = PointOf(rs.get());
  auto a = com::make<Sink>();
  auto b = com::make<Sink>();
  DWORD cb = 0;
  // The cookie is written straight into the sink, which needs it to disconnect itself.
  // unadvise_from is set afterwards, before the first put.
  ASSERT_EQ(point->Advise(a.get(), &a->cookie), S_OK);
  ASSERT_EQ(point->Advise(b.get(), &cb), S_OK);
  a->unadvise_from = point.get();
  rs->Fields()->Item(L"id")->Value(com::Variant(1));
  rs->Fields()->Item(L"id")->Value(com::Variant(2));
  // The first sink leaves during the first put and misses the second. The other, advised after it,
  // hears both, so a removal in mid-round must not skip the next sink.
  EXPECT_EQ(a->log, (std::vector<std::wstring>{L"1: id=1"}));
  EXPECT_EQ(b->log, (std::vector<std::wstring>{L"1: id=1", L"1: id=2"}));
  point->Unadvise(cb);
}

}  // namespace
}  // namespace db::testing
