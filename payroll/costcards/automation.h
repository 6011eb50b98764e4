// Automation of salary cost cards: the card's automation face (the second
// half of the card's component), the dataset of its positions and their
// items, a collection of cards chosen by an SQL condition and the manager
// that opens, creates and finds cards.
#pragma once

#include "base/automation/collection.h"
#include "base/automation/objectsupport.h"
#include "base/service/component.h"
#include "payroll/costcards/card.h"

namespace QVA {

// The number beside each method is its vtable slot; the first own one is 12, after those of _QVA.
// Early-bound clients call by slot, so reordering or inserting methods breaks them. The dispatch
// tables use the same numbers and have to change with them.
struct KKWPozycja : _QVA {
  virtual HRESULT get_PositionId(LONG* out) = 0;       // 12
  virtual HRESULT get_CardId(LONG* out) = 0;           // 13
  virtual HRESULT put_PositionText(VARIANT v) = 0;     // 14
  virtual HRESULT get_PositionText(VARIANT* out) = 0;  // 15
  virtual HRESULT put_CostCentre(VARIANT v) = 0;       // 16
  virtual HRESULT get_CostCentre(VARIANT* out) = 0;    // 17
  virtual HRESULT put_Order(VARIANT v) = 0;            // 18
  virtual HRESULT get_Order(VARIANT* out) = 0;         // 19
  // Factor n (kkwp_Wspn): put in slot 18 + 2n, get in slot 19 + 2n.
#define KKW_FACTOR_SLOTS(n)                    \
  virtual HRESULT put_Factor##n(CY v) = 0;     \
  virtual HRESULT get_Factor##n(CY* out) = 0;
  // Each use takes two slots: Factor1 has 20 and 21, Factor10 has 38 and 39. The order of the ten
  // uses is therefore part of the binary layout.
  KKW_FACTOR_SLOTS(1) KKW_FACTOR_SLOTS(2) KKW_FACTOR_SLOTS(3) KKW_FACTOR_SLOTS(4) KKW_FACTOR_SLOTS(5)
  KKW_FACTOR_SLOTS(6) KKW_FACTOR_SLOTS(7) KKW_FACTOR_SLOTS(8) KKW_FACTOR_SLOTS(9) KKW_FACTOR_SLOTS(10)
#undef KKW_FACTOR_SLOTS
 protected:
  // Protected, so deleting through an interface pointer does not compile and lifetime stays with
  // AddRef and Release. Not virtual, because a virtual destructor would take room in the vtable
  // and shift the slots.
  ~KKWPozycja() = default;
};
// Adds no methods; the separate type gives the positions their own IID and get_Positions a typed
// result.
struct KKWPozycje : _Kolekcja {
 protected:
  ~KKWPozycje() = default;
};
// In the flag pairs the get comes before the put, the reverse of KKWPozycja, so the two interfaces
// cannot be extended by copying lines between them.
struct KartaKosztowWynagrodzen : _Obiekt {
  virtual HRESULT get_Positions(KKWPozycje** out) = 0;  // 22
  virtual HRESULT get_EmployeeId(LONG* out) = 0;        // 23
  virtual HRESULT get_MonthNumber(LONG* out) = 0;       // 24
  virtual HRESULT get_YearNumber(LONG* out) = 0;        // 25
  virtual HRESULT get_FlagName(BSTR* out) = 0;          // 26
  virtual HRESULT put_FlagName(BSTR v) = 0;             // 27
  virtual HRESULT get_FlagComment(BSTR* out) = 0;       // 28
  virtual HRESULT put_FlagComment(BSTR v) = 0;          // 29
 protected:
  ~KartaKosztowWynagrodzen() = default;
};
struct KartyKosztowWynagrodzenKolekcja : _Kolekcja {
 protected:
  ~KartyKosztowWynagrodzenKolekcja() = default;
};
struct KartyKosztowWynagrodzenManager : _QVA {
  virtual HRESULT Collection(VARIANT filter, VARIANT order, KartyKosztowWynagrodzenKolekcja** out) = 0;  // 12
  // The answer is a VARIANT_BOOL, where true is -1, so compare it with VARIANT_TRUE and not with
  // 1.
  virtual HRESULT Exists(VARIANT key, VARIANT_BOOL* out) = 0;                                           // 13
  virtual HRESULT Open(VARIANT key, KartaKosztowWynagrodzen** out) = 0;                                 // 14
  virtual HRESULT Create(LONG employee, LONG month, LONG year, KartaKosztowWynagrodzen** out) = 0;      // 15
 protected:
  ~KartyKosztowWynagrodzenManager() = default;
};

}  // namespace QVA

// An IID stands for one fixed vtable layout. Clients ask for the interface by this value, so a
// changed layout needs a new IID.
PAVENTO_IID(QVA::KartaKosztowWynagrodzen, "{F0B413C4-1CE3-46BB-A4F4-2ACC9DC4DC2C}");
PAVENTO_IID(QVA::KKWPozycje, "{092D6083-ACA5-491F-82C6-2C87714C94EC}");
PAVENTO_IID(QVA::KKWPozycja, "{2A951268-6922-48B5-B7F8-B54906E826AD}");
PAVENTO_IID(QVA::KartyKosztowWynagrodzenKolekcja, "{B4D469DA-E977-4B35-84A1-95E866A3D15F}");
PAVENTO_IID(QVA::KartyKosztowWynagrodzenManager, "{D3C0DB08-0A1F-4979-B3F7-F707BE0FE13B}");
// The parent named here repeats the C++ base of each struct above; the two have to change
// together.
PAVENTO_INTERFACE_PARENT(QVA::KartaKosztowWynagrodzen, QVA::_Obiekt);
PAVENTO_INTERFACE_PARENT(QVA::KKWPozycje, QVA::_Kolekcja);
PAVENTO_INTERFACE_PARENT(QVA::KKWPozycja, QVA::_QVA);
PAVENTO_INTERFACE_PARENT(QVA::KartyKosztowWynagrodzenKolekcja, QVA::_Kolekcja);
PAVENTO_INTERFACE_PARENT(QVA::KartyKosztowWynagrodzenManager, QVA::_QVA);

namespace payroll::costcards {

// These name classes for CoCreateInstance, where the IIDs above name interfaces. The manager also
// uses the card's CLSID as its kObjectClass.
inline constexpr CLSID CLSID_QVAKartaKosztowWynagrodzen = make_guid("{3DD68B4D-4DA2-4750-9AAC-156061966C3E}");
inline constexpr CLSID CLSID_QVAKartyKosztowWynagrodzenKolekcja =
    make_guid("{D282E505-571A-4116-89F1-1D6B695AE700}");
inline constexpr CLSID CLSID_QVAKartyKosztowWynagrodzenManager =
    make_guid("{C05A43C3-89FF-4E97-8760-90C37797078C}");

// Each accessor goes straight to one column by name, and the class declares no fields to keep in
// step. PositionId and CardId have no put, so a script cannot move a position to another card
// through them.
class CQVAKKWPozycja final : public QVADataItem<CQVAKKWPozycja, QVA::KKWPozycja, 1> {
 public:
  HRESULT get_PositionId(LONG* out) override { return GetLong(L"kkwp_Id", out); }
  HRESULT get_CardId(LONG* out) override { return GetLong(L"kkwp_IdKarty", out); }
  HRESULT put_PositionText(VARIANT v) override { return PutValue(L"kkwp_Opis", v); }
  HRESULT get_PositionText(VARIANT* out) override { return GetValue(L"kkwp_Opis", out); }
  HRESULT put_CostCentre(VARIANT v) override { return PutValue(L"kkwp_MPK", v); }
  HRESULT get_CostCentre(VARIANT* out) override { return GetValue(L"kkwp_MPK", out); }
  HRESULT put_Order(VARIANT v) override { return PutValue(L"kkwp_Zlecenie", v); }
  HRESULT get_Order(VARIANT* out) override { return GetValue(L"kkwp_Zlecenie", out); }
// Method and column come from the same n, so Factor3 is kkwp_Wsp3. CY is a 64-bit integer with
// four implied decimals: 25000 means 2.5. The put wraps it in a Variant, which keeps the currency
// type on the way to PutValue.
#define KKW_FACTOR(n)                                                                              \
  HRESULT put_Factor##n(CY v) override { return PutValue(L"kkwp_Wsp" #n, com::Variant(v)); } \
  HRESULT get_Factor##n(CY* out) override { return GetCurrency(L"kkwp_Wsp" #n, out); }
  KKW_FACTOR(1) KKW_FACTOR(2) KKW_FACTOR(3) KKW_FACTOR(4) KKW_FACTOR(5)
  KKW_FACTOR(6) KKW_FACTOR(7) KKW_FACTOR(8) KKW_FACTOR(9) KKW_FACTOR(10)
#undef KKW_FACTOR

  static const qva::Table<CQVAKKWPozycja>& dispatch_table(std::type_identity<QVA::KKWPozycja>);
};

class CQVAKKWPozycje final : public QVADataSet<CQVAKKWPozycje, QVA::KKWPozycje, CQVAKKWPozycja> {
 public:
  // The positions use index 1, while the card reads its own kkw_ fields with index 0.
  static constexpr LONG kTable = 1;
  // The description of Add, written into the new row by its id.
  HRESULT WriteNewRow(const VARIANT& id, const std::wstring& text);
  static const qva::Table<CQVAKKWPozycje>& dispatch_table(std::type_identity<QVA::KKWPozycje>);

 private:
  // Lets get_Positions set card_, which has no public setter.
  friend class CQVAKartaKosztowWynagrodzen;
  // Holds no reference of its own, so it is valid only as long as the card's component lives.
  CCoKartaKosztowWynagrodzen* card_ = nullptr;  // the face's business object: the same component
};

class CQVAKartaKosztowWynagrodzen
    : public _Ox2ObiektImpl<CQVAKartaKosztowWynagrodzen, QVA::KartaKosztowWynagrodzen, CCoKartaKosztowWynagrodzen> {
 public:
  static constexpr bool kSettings = true;

  HRESULT get_Positions(QVA::KKWPozycje** out) override;
  HRESULT get_EmployeeId(LONG* out) override;
  HRESULT get_MonthNumber(LONG* out) override;
  HRESULT get_YearNumber(LONG* out) override;
  HRESULT get_FlagName(BSTR* out) override;
  HRESULT put_FlagName(BSTR v) override;
  HRESULT get_FlagComment(BSTR* out) override;
  HRESULT put_FlagComment(BSTR v) override;

  static const qva::Table<CQVAKartaKosztowWynagrodzen>& dispatch_table(
      std::type_identity<QVA::KartaKosztowWynagrodzen>);
  // The tag type chooses between the two overloads: Obiekt2 gets the shared table, the card's own
  // interface the one listing Positions to FlagComment.
  static const qva::Table<CQVAKartaKosztowWynagrodzen>& dispatch_table(std::type_identity<QVA::Obiekt2>) {
    return obiekt2_table();
  }

 private:
  // Month (true) or year of kkw_Miesiac.
  HRESULT date_part(bool month, LONG* out);
  // Filled by Get inside get_Positions, which then reads the dataset back from it to set card_.
  qva::DataSetSlot positions_;
};

class CQVAKartyKosztowWynagrodzenKolekcja final
    : public QVAObjectSet<CQVAKartyKosztowWynagrodzenKolekcja, QVA::KartyKosztowWynagrodzenKolekcja> {
 public:
  // The two places take the filter and then the order, the sequence SQL needs. Callers give bare
  // text such as kkw_Miesiac DESC, without the WHERE or ORDER BY keyword.
  static constexpr const wchar_t* kQuery = L"SELECT kkw_Id AS [#id] FROM kw__Karta  %ls %ls";
  static const qva::Table<CQVAKartyKosztowWynagrodzenKolekcja>& dispatch_table(
      std::type_identity<QVA::KartyKosztowWynagrodzenKolekcja>);
};

class CQVAKartyKosztowWynagrodzenManager final
    : public QVAObjectManager<CQVAKartyKosztowWynagrodzenManager, QVA::KartyKosztowWynagrodzenManager> {
 public:
  static constexpr CLSID kObjectClass = CLSID_QVAKartaKosztowWynagrodzen;
  static constexpr const wchar_t* kTable = L"kw__Karta";
  // The same column that kQuery selects, so a collection and the manager identify a card by the
  // same id.
  static constexpr const wchar_t* kKeyColumn = L"kkw_Id";
  static constexpr const wchar_t* kLookupQuery = L"";

  HRESULT Collection(VARIANT filter, VARIANT order, QVA::KartyKosztowWynagrodzenKolekcja** out) override {
    return MakeCollection(CLSID_QVAKartyKosztowWynagrodzenKolekcja, filter, order, out);
  }
  // The qualified name reaches the base class; a plain Exists would find this override again and
  // recurse without end. Open below is qualified for the same reason.
  HRESULT Exists(VARIANT key, VARIANT_BOOL* out) override { return QVAObjectManager::Exists(key, out); }
  HRESULT Open(VARIANT key, QVA::KartaKosztowWynagrodzen** out) override { return QVAObjectManager::Open(key, out); }
  // A new card of the employee dated the first of the month, not saved;
  // E_INVALIDARG outside months 1-12 and years 1900-2100.
  HRESULT Create(LONG employee, LONG month, LONG year, QVA::KartaKosztowWynagrodzen** out) override;

  static const qva::Table<CQVAKartyKosztowWynagrodzenManager>& dispatch_table(
      std::type_identity<QVA::KartyKosztowWynagrodzenManager>);
};

using KartaKosztowWynagrodzenFactory = _Ox2PtxClassFactory<CCoKartaKosztowWynagrodzen, CQVAKartaKosztowWynagrodzen>;
using QVAKartaKosztowWynagrodzenFactory =
    _Ox2QVAClassFactory<CCoKartaKosztowWynagrodzen, CQVAKartaKosztowWynagrodzen>;

// By COM convention outer is the controlling object when the new one is aggregated, and null
// otherwise.
HRESULT CreateQVAKartyKosztowWynagrodzenKolekcja(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateQVAKartyKosztowWynagrodzenManager(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace payroll::costcards
