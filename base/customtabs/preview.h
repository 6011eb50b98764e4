// The automation face of one sub-row of a sub-row grid while it is added or
// edited (QVA::ObiektDefiniowalnyPozycja): user extensions read and write the
// row's fields by name, the custom fields of its business object, open its
// window, and ask for its id, its owner's id and its definition.
//
// The sub-row commands make one over the sub-row's business object and the
// grid field, hand it to the record's extension events and let it go when
// the command ends; it has no owner then. A record hands one out as a child
// automation object too (it then has the owner it was given).
//
// Members after QVA::_QVA's (DISPIDs are the slots):
//   12 IdDefinicji      (out long)            the sub-type definition's id
//   13 NazwaDefinicji   (out BSTR)            its name
//   14 NazwaTabeli      (out BSTR)            its table
//   15 PobierzPole      (name, out VARIANT)   a field of the sub-row
//   16 UstawPole        (name, VARIANT)       sets it, recalculates, shows it
//   17 PobierzPoleWlasne (name, out VARIANT)  a custom field of the business object
//   18 UstawPoleWlasne  (name, VARIANT)
//   19 PokazOkno        ()                    opens the sub-row's window
//   20 Id               (out long)            the sub-row's id; 0 when its key is no integer
//   21 IdWlasciciela    (out long)            the owner's id
//   22 ObiektPodrzedny  (VARIANT, out object) a child automation object of the sub-row
//   23 Zarezerwowany2   ()                    S_FALSE
#pragma once

#include "base/automation/object.h"
#include "base/customtabs/grid.h"
#include "base/service/objectimpl.h"

namespace QVA {

struct ObiektDefiniowalnyPozycja : _QVA {
  virtual HRESULT get_DefinitionId(LONG* out) = 0;                    // 12
  virtual HRESULT get_DefinitionName(BSTR* out) = 0;                  // 13
  virtual HRESULT get_TableName(BSTR* out) = 0;                       // 14
  virtual HRESULT GetFieldValue(BSTR name, VARIANT* out) = 0;         // 15
  virtual HRESULT SetFieldValue(BSTR name, VARIANT value) = 0;        // 16
  virtual HRESULT GetCustomField(BSTR name, VARIANT* out) = 0;        // 17
  virtual HRESULT SetCustomField(BSTR name, VARIANT value) = 0;       // 18
  virtual HRESULT ShowWindow() = 0;                                   // 19
  virtual HRESULT get_Id(LONG* out) = 0;                              // 20
  virtual HRESULT get_OwnerId(LONG* out) = 0;                         // 21
  virtual HRESULT GetChildObject(VARIANT argument, IDispatch** out) = 0;  // 22
  virtual HRESULT Reserved() = 0;                                     // 23

 protected:
  ~ObiektDefiniowalnyPozycja() = default;
};

}  // namespace QVA

PAVENTO_IID(QVA::ObiektDefiniowalnyPozycja, "{2DBCA67D-62D9-485C-AA91-A7107AAB699A}");
template <>
struct com::interface_parent<QVA::ObiektDefiniowalnyPozycja> {
  using type = QVA::_QVA;
};

// The interface a record's child automation object is asked for.
inline constexpr IID IID_QVAObiektDefiniowalnyChild = make_guid("{C447DD16-6E5E-44F1-85A4-A335816FE6D4}");

// An unknown field name.
inline constexpr HRESULT FO_E_NO_FIELD = PAVENTO_HR(0x80041771);

class CQVAObiektDefiniowalnyPozycjaPreview;

// The row members over a business object and a sub-row grid field.
class CQVAObiektDefiniowalnyPozycja
    : public com::Object<qva::QVAPart<CQVAObiektDefiniowalnyPozycjaPreview, QVA::ObiektDefiniowalnyPozycja>,
                         IObjectImpl,
                         com::SupportErrorInfo<QVA::ObiektDefiniowalnyPozycja, QVE::IObject>> {
 public:
  // Holds the module while it lives.
  CQVAObiektDefiniowalnyPozycja();
  ~CQVAObiektDefiniowalnyPozycja() override;

  void SetSubRow(IUnknown* subRow) { sub_row_ = subRow; }
  IUnknown* GetSubRow() const { return sub_row_.get(); }
  // Not owned: the grid field outlives the object.
  void SetGridField(IFactoryObjectFieldSubtypeGrid* field) { field_ = field; }
  IFactoryObjectFieldSubtypeGrid* GetGridField() const { return field_; }

  HRESULT get_DefinitionId(LONG* out) override;
  HRESULT get_DefinitionName(BSTR* out) override;
  HRESULT get_TableName(BSTR* out) override;
  HRESULT GetFieldValue(BSTR name, VARIANT* out) override;
  HRESULT SetFieldValue(BSTR name, VARIANT value) override;
  HRESULT GetCustomField(BSTR name, VARIANT* out) override;
  HRESULT SetCustomField(BSTR name, VARIANT value) override;
  HRESULT ShowWindow() override;
  HRESULT get_Id(LONG* out) override;
  HRESULT get_OwnerId(LONG* out) override;
  HRESULT GetChildObject(VARIANT argument, IDispatch** out) override;
  HRESULT Reserved() override;

  // What the automation parts ask of the class.
  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return false; }
  static REFIID qva_iid() { return iid_of<QVA::ObiektDefiniowalnyPozycja>(); }
  static const qva::Table<CQVAObiektDefiniowalnyPozycjaPreview>& dispatch_table(
      std::type_identity<QVA::ObiektDefiniowalnyPozycja>);

 protected:
  // Around opening the window; nothing here.
  virtual void BeforeShowWindow() {}
  virtual void AfterShowWindow() {}
  // Data set 0 of the sub-row object; raises (E_POINTER without one).
  virtual com::ComPtr<db::Recordset> GetItemRecordset();

 private:
  const CFactoryObjectDefinition& Definition() const;
  std::shared_ptr<IFactoryObjectField> FindField(BSTR name) const;

  com::ComPtr<IUnknown> sub_row_;
  IFactoryObjectFieldSubtypeGrid* field_ = nullptr;
};

class CQVAObiektDefiniowalnyPozycjaPreview final : public CQVAObiektDefiniowalnyPozycja {
 public:
  // A record's child also answers IID_QVAObiektDefiniowalnyChild (as its
  // main interface).
  void SetAnswersChildInterface(bool on) { child_ = on; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

 private:
  bool child_ = false;
};

// A new preview of the sub-row over the grid field, with a reference.
com::ComPtr<CQVAObiektDefiniowalnyPozycjaPreview> MakeSubRowPreview(IUnknown* subRow,
                                                                     IFactoryObjectFieldSubtypeGrid* field);
