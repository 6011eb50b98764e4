// The owner link of automation objects, called by slot number as a caller
// built elsewhere would call QVE::IObject.
#include "base/service/objectimpl.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/com.h"
#include "platform/com/object.h"

using com::ComPtr;

namespace {

// The method at slot n of the interface's vtable, called with args.
template <class... Args>
HRESULT call_slot(QVE::IObject* itf, int n, Args... args) {
  using Fn = HRESULT (*)(QVE::IObject*, Args...);
  void** vtable = *reinterpret_cast<void***>(itf);
  return reinterpret_cast<Fn>(vtable[n])(itf, args...);
}

// A plain object standing for the host's window, instance or application.
struct IHostThing : IUnknown {
  virtual int which() = 0;
 protected:
  ~IHostThing() = default;
};
}  // namespace
PAVENTO_IID(IHostThing, "{6C0D1D1E-3B7A-4C39-9D52-0E5B2E0A1001}");

namespace {

class HostThing : public com::Object<IHostThing> {
 public:
  explicit HostThing(int n) : n_(n) { ++live; }
  ~HostThing() override { --live; }
  int which() override { return n_; }
  static inline int live = 0;

 private:
  int n_;
};

// An automation object; with a host it answers slots 7 to 9 as the top of
// its owner chain. It records the peers that tell it they end.
class Node : public com::Object<IObjectImpl> {
 public:
  Node() { ++live; }
  ~Node() override {
    DestroyBase();
    --live;
  }
  HRESULT DisconnectPeer(QVE::IObject* peer) override {
    told.push_back(peer);
    return IObjectImpl::DisconnectPeer(peer);
  }
  QVE::IObject* engine() { return this; }

  bool answers_host = false;
  std::vector<QVE::IObject*> told;
  static inline int live = 0;

 protected:
  HRESULT AnswerOwnerQuery(int slot, IUnknown** out) override {
    if (!answers_host) return IObjectImpl::AnswerOwnerQuery(slot, out);
    ComPtr<HostThing> thing = com::make<HostThing>(slot);
    *out = static_cast<IHostThing*>(thing.get());
    (*out)->AddRef();
    return S_OK;
  }
};

int which(IUnknown* u) {
  ComPtr<IHostThing> t;
  if (!u || u->QueryInterface(iid_of<IHostThing>(), t.put_void()) != S_OK) return -1;
  return t->which();
}

class OwnerLink : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(Node::live, 0);
    EXPECT_EQ(HostThing::live, 0);
  }
};

TEST_F(OwnerLink, DefaultsWithoutOwnerBySlot) {
  ComPtr<Node> n = com::make<Node>();
  QVE::IObject* e = n->engine();

  QVE::IObject* owner = reinterpret_cast<QVE::IObject*>(1);
  EXPECT_EQ(call_slot(e, 10, &owner), E_UNEXPECTED);
  EXPECT_EQ(owner, nullptr);
  IUnknown* unk = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(call_slot(e, 11, &unk), E_NOTIMPL);
  EXPECT_EQ(unk, nullptr);
  com::Variant id(L"not cleared");
  EXPECT_EQ(call_slot(e, 12, static_cast<VARIANT*>(&id)), S_OK);
  EXPECT_EQ(id.vt, VT_I4);
  EXPECT_EQ(id.lVal, -1);
  EXPECT_EQ(call_slot(e, 13), E_NOTIMPL);
  for (int slot : {7, 8, 9}) {
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(call_slot(e, slot, &out), E_POINTER) << slot;
    EXPECT_EQ(out, nullptr);
  }
  // Null out-pointers.
  for (int slot : {7, 8, 9, 10, 12}) EXPECT_EQ(call_slot(e, slot, static_cast<void*>(nullptr)), E_POINTER) << slot;
  EXPECT_EQ(call_slot(e, 4, static_cast<QVE::IObject*>(nullptr)), E_POINTER);
  EXPECT_EQ(call_slot(e, 5, static_cast<QVE::IObject*>(nullptr)), E_POINTER);
}

TEST_F(OwnerLink, SetOwnerHoldsTheNewOwnerAndLetsTheOldGo) {
  ComPtr<Node> child = com::make<Node>();
  {
    ComPtr<Node> a = com::make<Node>();
    EXPECT_EQ(call_slot(child->engine(), 3, static_cast<IUnknown*>(a->engine())), S_OK);
  }
  EXPECT_EQ(Node::live, 2);  // the child keeps its owner
  QVE::IObject* got = nullptr;
  ASSERT_EQ(call_slot(child->engine(), 10, &got), S_OK);
  ComPtr<QVE::IObject> first = ComPtr<QVE::IObject>::attach(got);
  EXPECT_TRUE(com::same_object(got, child->owner()));

  {
    ComPtr<Node> b = com::make<Node>();
    EXPECT_EQ(child->SetOwner(b->engine()), S_OK);
  }
  first.reset();
  EXPECT_EQ(Node::live, 2);  // the first owner is gone, the second held
  EXPECT_EQ(child->SetOwner(nullptr), S_OK);
  EXPECT_EQ(Node::live, 1);
  EXPECT_EQ(child->owner(), nullptr);
}

TEST_F(OwnerLink, SlotsSevenToNineClimbToTheTopOwner) {
  ComPtr<Node> top = com::make<Node>();
  top->answers_host = true;
  ComPtr<Node> middle = com::make<Node>();
  ComPtr<Node> leaf = com::make<Node>();
  ASSERT_EQ(top->ConnectPeer(middle->engine()), S_OK);
  ASSERT_EQ(middle->ConnectPeer(leaf->engine()), S_OK);
  EXPECT_TRUE(com::same_object(leaf->owner(), middle->engine()));

  for (int slot : {7, 8, 9}) {
    ComPtr<IUnknown> out;
    ASSERT_EQ(call_slot(leaf->engine(), slot, out.put()), S_OK) << slot;
    EXPECT_EQ(which(out), slot);
  }
  // A chain whose top does not answer gives the top's failure.
  top->answers_host = false;
  ComPtr<IUnknown> out;
  EXPECT_EQ(leaf->GetHostInstance(out.put()), E_POINTER);
  out.reset();
  // Releasing our references leaves the chain alive: each holds its owner.
  top.reset();
  middle.reset();
  EXPECT_EQ(Node::live, 3);
  leaf.reset();
  EXPECT_EQ(Node::live, 0);
}

TEST_F(OwnerLink, OwnerWithoutEngineInterface) {
  ComPtr<HostThing> plain = com::make<HostThing>(1);
  ComPtr<Node> n = com::make<Node>();
  ASSERT_EQ(n->SetOwner(plain.get()), S_OK);
  ComPtr<IUnknown> out;
  EXPECT_EQ(n->GetHostWindow(out.put()), E_NOINTERFACE);
  ComPtr<QVE::IObject> o;
  EXPECT_EQ(n->GetOwnerObject(o.put()), E_NOINTERFACE);
  EXPECT_EQ(n->Disconnect(), S_OK);  // nobody to tell; the owner stays
  EXPECT_EQ(n->owner(), plain.get());
  n.reset();  // and is released with the object
  plain.reset();
}

TEST_F(OwnerLink, DisconnectTellsTheOwnerWhichClearsTheLink) {
  ComPtr<Node> owner = com::make<Node>();
  ComPtr<Node> child = com::make<Node>();
  ASSERT_EQ(owner->ConnectPeer(child->engine()), S_OK);
  owner.reset();  // only the child holds the owner now
  ASSERT_EQ(Node::live, 2);
  // The owner's DisconnectPeer clears the child's owner, which releases the
  // owner's last reference inside the call.
  EXPECT_EQ(child->Disconnect(), S_OK);
  EXPECT_EQ(child->owner(), nullptr);
  EXPECT_EQ(Node::live, 1);
}

TEST_F(OwnerLink, EndOfAnObjectTellsItsOwnerOnce) {
  ComPtr<Node> owner = com::make<Node>();
  QVE::IObject* child_engine;
  {
    ComPtr<Node> child = com::make<Node>();
    child_engine = child->engine();
    ASSERT_EQ(child->SetOwner(owner->engine()), S_OK);
  }
  ASSERT_EQ(owner->told.size(), 1u);
  EXPECT_EQ(owner->told[0], child_engine);
  EXPECT_EQ(Node::live, 1);
  owner.reset();
}

}  // namespace
