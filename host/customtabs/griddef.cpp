/*
 * Holds one grid definition in memory and stores it in fo_SiatkaDefinicja, with its named filters
 * in fo_SiatkaFiltr. New or Load must come first: they take the provider's connection and set
 * state_, without which the setters and Save return E_UNEXPECTED. The setters change only the
 * fields until Save writes them, whereas the filter methods work on the database at once and need
 * a stored id, so a new definition must be saved before it can have filters. Most methods run as a
 * body passed to run_call along with a slot number and the arguments as text.
 */
#include "host/itf/item_standin.h"
#include "host/customtabs/griddef.h"

#include "base/object/connection.h"
#include "host/payroll/calls.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"

namespace host::customtabs {

namespace {

using host::payroll::arg;
using host::payroll::args;

class GridDefinition final
    : public host::StandInItem<IPtxItem, ICustomGridDefinition, com::SupportErrorInfo<IPtxItem, ICustomGridDefinition>> {
 public:
  // IPtxItem
  HRESULT New(IUnknown* provider, VARIANT creation) override {
    return item_call(4, arg(creation), [&](std::wstring&) -> HRESULT {
      // The connection is obtained before Clear, so if this throws the object keeps what it held.
      // Load clears first instead.
      auto c = pavento::RequireFactoryConnection(provider);
      Clear();
      provider_ = provider;
      conn_ = c;
      state_ = PTX_STATE_NEW;
      return S_OK;
    });
  }
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    // The id must be a variant of exactly VT_BYREF pointing to a CustomGridDefinitionKey. Any
    // other type leaves block null and is refused in the body. The key is copied out here because
    // the argument text for item_call already needs it; a null key becomes an empty one.
    const CustomGridDefinitionKey* block =
        id.vt == VT_BYREF ? static_cast<const CustomGridDefinitionKey*>(id.byref) : nullptr;
    const std::wstring key = block && block->key ? std::wstring(block->key, SysStringLen(block->key)) : L"";
    return item_call(5, block ? L"\"" + key + L"\"" : arg(id), [&](std::wstring& answer) -> HRESULT {
      // Cleared ahead of the checks, so a failed Load leaves PTX_STATE_NONE and not the previous
      // definition.
      Clear();
      if (!block || block->reserved != 0)
        com::throw_error(E_INVALIDARG, L"The grid definition is read by its key block.");
      auto c = pavento::RequireFactoryConnection(provider);
      auto rs = c->Execute(L"SELECT fsd_Id, fsd_Nazwa, fsd_Grupa, fsd_Wlasciwosc FROM fo_SiatkaDefinicja "
                           L"WHERE fsd_Klucz = ?",
                           {com::Variant(key)});
      if (!rs || rs->EndOfFile()) com::throw_error(E_INVALIDARG, L"No grid definition \"" + key + L"\".");
      auto f = rs->Fields();
      id_ = f->Item(LONG{0})->Value().to_long();
      key_ = key;
      caption_ = f->Item(LONG{1})->Value().to_wstring();
      group_ = f->Item(LONG{2})->Value().to_wstring();
      property_ = f->Item(LONG{3})->Value().to_long();
      // Set after all columns are read. If one of them throws, id_ may already be filled, but
      // conn_ is still null, which is why RequireSaved tests both.
      provider_ = provider;
      conn_ = c;
      state_ = PTX_STATE_LOADED;
      answer = arg(id_);
      return S_OK;
    });
  }
  HRESULT Edit() override {
    return item_call(7, L"", [&](std::wstring&) -> HRESULT {
      // A definition still in PTX_STATE_NEW is refused, while a repeated Edit is accepted. The
      // setters and Save test only for PTX_STATE_NONE, so they do not depend on Edit.
      if (state_ != PTX_STATE_LOADED && state_ != PTX_STATE_EDIT) return E_UNEXPECTED;
      state_ = PTX_STATE_EDIT;
      return S_OK;
    });
  }
  HRESULT CancelEdit() override {
    return item_call(8, L"", [&](std::wstring&) -> HRESULT {
      if (state_ == PTX_STATE_EDIT) state_ = PTX_STATE_LOADED;
      return S_OK;
    });
  }
  HRESULT Save() override {
    return item_call(9, L"", [&](std::wstring& answer) -> HRESULT {
      if (state_ == PTX_STATE_NONE) return E_UNEXPECTED;
      if (key_.empty()) com::throw_error(E_INVALIDARG, L"A grid definition needs its key.");
      // An id of 0 marks a definition not yet stored. The first Save inserts it with fsd_Zapisy 1
      // and each later one updates and adds 1, so three saves of a new definition leave 3.
      if (id_ == 0) {
        LONG id = Reserve(L"fo_SiatkaDefinicja");
        conn_->Execute(L"INSERT INTO fo_SiatkaDefinicja (fsd_Id, fsd_Klucz, fsd_Nazwa, fsd_Grupa, fsd_Wlasciwosc, "
                       L"fsd_Zapisy) VALUES (?, ?, ?, ?, ?, 1)",
                       {com::Variant(id), com::Variant(key_), com::Variant(caption_), com::Variant(group_),
                        com::Variant(property_)});
        // Kept only once the INSERT has succeeded; after a failure id_ is still 0 and the next
        // Save tries to insert again.
        id_ = id;
      } else {
        conn_->Execute(L"UPDATE fo_SiatkaDefinicja SET fsd_Klucz = ?, fsd_Nazwa = ?, fsd_Grupa = ?, "
                       L"fsd_Wlasciwosc = ?, fsd_Zapisy = fsd_Zapisy + 1 WHERE fsd_Id = ?",
                       {com::Variant(key_), com::Variant(caption_), com::Variant(group_), com::Variant(property_),
                        com::Variant(id_)});
      }
      state_ = PTX_STATE_LOADED;
      answer = arg(id_);
      return S_OK;
    });
  }
  // Makes the same key test as Save, but returns the bare code without an error text.
  HRESULT Validate() override { return key_.empty() ? E_INVALIDARG : S_OK; }
  HRESULT CanEdit() override { return S_OK; }
  HRESULT GetState(LONG* state) override {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
  }

  // ICustomGridDefinition
  HRESULT AddNamedFilter(BSTR name, BSTR value) override {
    return def_call(3, args({arg(name), arg(value)}), [&](std::wstring& answer) -> HRESULT {
      RequireSaved();
      // A null BSTR and one of length 0 both count as an empty name, so both are refused.
      if (!name || !SysStringLen(name)) com::throw_error(E_INVALIDARG, L"A named filter needs its name.");
      LONG id = Reserve(L"fo_SiatkaFiltr");
      conn_->Execute(L"INSERT INTO fo_SiatkaFiltr (grf_Id, grf_IdDefinicji, grf_Nazwa, grf_Wartosc) VALUES (?, ?, ?, ?)",
                     {com::Variant(id), com::Variant(id_), com::Variant(text(name)), com::Variant(text(value))});
      answer = arg(id);
      return S_OK;
    });
  }
  HRESULT FindNamedFilter(BSTR name, LONG* id, BSTR* value) override {
    return def_call(6, arg(name), [&](std::wstring& answer) -> HRESULT {
      if (!id || !value) return E_POINTER;
      RequireSaved();
      auto rs = conn_->Execute(L"SELECT grf_Id, grf_Wartosc FROM fo_SiatkaFiltr WHERE grf_IdDefinicji = ? AND "
                               L"grf_Nazwa = ?",
                               {com::Variant(id_), com::Variant(text(name))});
      if (!rs || rs->EndOfFile()) {
        // Not finding the name is no error: S_FALSE is returned and both outputs keep what the
        // caller had in them.
        answer = L"none";
        return S_FALSE;
      }
      auto f = rs->Fields();
      *id = f->Item(LONG{0})->Value().to_long();
      // The text is read before the caller's old string is freed, so a throw here leaves *value
      // intact. Since the old string is freed, *value must be null or a BSTR the caller owns when
      // it comes in.
      const std::wstring v = f->Item(LONG{1})->Value().to_wstring();
      SysFreeString(*value);
      *value = SysAllocString(v.c_str());
      answer = args({arg(*id), arg(*value)});
      return S_OK;
    });
  }
  HRESULT DeleteNamedFilter(LONG id) override {
    return def_call(7, arg(id), [&](std::wstring&) -> HRESULT {
      RequireSaved();
      LONG n = 0;
      // The second condition keeps a definition from deleting another one's filter: such an id
      // matches no row, n stays 0 and the answer is S_FALSE.
      conn_->Execute(L"DELETE FROM fo_SiatkaFiltr WHERE grf_Id = ? AND grf_IdDefinicji = ?",
                     {com::Variant(id), com::Variant(id_)}, &n);
      return n ? S_OK : S_FALSE;
    });
  }
  HRESULT GetNamedFilters(IUnknown** recordset) override {
    return def_call(11, L"", [&](std::wstring& answer) -> HRESULT {
      if (!recordset) return E_POINTER;
      *recordset = nullptr;
      RequireSaved();
      auto rs = conn_->Execute(L"SELECT grf_Id, grf_Nazwa, grf_Wartosc FROM fo_SiatkaFiltr WHERE grf_IdDefinicji = ? "
                               L"ORDER BY grf_Id",
                               {com::Variant(id_)});
      if (!rs) return E_FAIL;
      // The count must be taken before detach, which empties rs and passes its reference to the
      // caller.
      answer = arg(rs->RecordCount());
      *recordset = static_cast<IUnknown*>(rs.detach());
      return S_OK;
    });
  }
  HRESULT SetKey(BSTR key) override { return Set(17, key_, key); }
  HRESULT SetProperty(LONG value) override {
    return def_call(19, arg(value), [&](std::wstring&) -> HRESULT {
      if (state_ == PTX_STATE_NONE) return E_UNEXPECTED;
      property_ = value;
      return S_OK;
    });
  }
  HRESULT SetCaption(BSTR caption) override { return Set(21, caption_, caption); }
  HRESULT SetGroupName(BSTR group) override { return Set(23, group_, group); }

 private:
  // item_call and def_call differ only in the interface id they pass on, so a method must use the
  // one for the interface it belongs to. The body receives a string in which it can leave its
  // answer as text.
  template <class Body>
  HRESULT item_call(int slot, std::wstring arguments, Body&& body) {
    return host::payroll::run_call(CLSID_CustomGridDefinition, IID_IPtxItem, slot, std::move(arguments), body);
  }
  template <class Body>
  HRESULT def_call(int slot, std::wstring arguments, Body&& body) {
    return host::payroll::run_call(CLSID_CustomGridDefinition, IID_ICustomGridDefinition, slot, std::move(arguments),
                                   body);
  }
  // Shared by the key, caption and group setters. A null value becomes an empty string, so SetKey
  // with null is accepted here and it is the next Save that fails with E_INVALIDARG.
  HRESULT Set(int slot, std::wstring& target, BSTR value) {
    return def_call(slot, arg(value), [&](std::wstring&) -> HRESULT {
      if (state_ == PTX_STATE_NONE) return E_UNEXPECTED;
      target = text(value);
      return S_OK;
    });
  }
  // Taking the length from SysStringLen keeps characters after an embedded null.
  static std::wstring text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }
  // After New the connection is present but id_ is 0, so the filter methods throw until Save has
  // stored the row.
  void RequireSaved() const {
    if (id_ == 0 || !conn_) com::throw_error(E_UNEXPECTED, L"The grid definition is not saved.");
  }
  // The id is obtained before the INSERT because the statement takes it as a parameter and the
  // caller keeps it afterwards. One id is asked for per call, under the name of the table it is
  // meant for.
  LONG Reserve(const wchar_t* table) {
    auto factory = provider_.query<IPtxDataFactory>();
    if (!factory) com::throw_error(E_NOINTERFACE, L"The provider reserves no ids.");
    LONG first = 0;
    com::throw_if_failed(factory->ReserveIds(com::Bstr(table).get(), 1, &first));
    return first;
  }
  // New and Load both start from this, so a field added to the class must be reset here too or its
  // value would carry over from the previous definition.
  void Clear() {
    state_ = PTX_STATE_NONE;
    id_ = 0;
    key_.clear();
    caption_.clear();
    group_.clear();
    property_ = 0;
    provider_ = nullptr;
    conn_ = nullptr;
  }

  // New sets PTX_STATE_NEW and Load PTX_STATE_LOADED; Edit moves from loaded to edit, and a
  // successful Save ends in loaded from any of the three.
  LONG state_ = PTX_STATE_NONE;
  LONG id_ = 0;
  std::wstring key_, caption_, group_;
  LONG property_ = 0;
  com::ComPtr<IUnknown> provider_;
  com::ComPtr<db::Connection> conn_;
};

}  // namespace

HRESULT create_grid_definition(REFIID riid, void** ppv) {
  auto object = com::make<GridDefinition>();
  return object->QueryInterface(riid, ppv);
}

}  // namespace host::customtabs
