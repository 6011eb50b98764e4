// The grid of a list window or selection window as an automation object
// (QVA::Grid), handed out by the window's grid helper (gridhelper.h); a
// module that hands it to a script becomes its owner (QVE::IObject SetOwner).
//
// What a script reads of a list's grid, over the grid's container:
//   12 LiczbaWierszy  (out long)     the number of rows the grid shows
//   13 IdBiezacego    (out VARIANT)  the current row's id; VT_EMPTY when
//                                    there is no current row
//   14 ZaznaczoneId   (out VARIANT)  the ids of the chosen rows in grid
//                                    order, an array of VARIANTs holding
//                                    32-bit integers (empty when none)
//   15 Odswiez                       reads the rows again, as the window's
//                                    refresh does
// Once the window's grid is gone every call answers CO_E_OBJNOTCONNECTED.
#pragma once

#include <memory>

#include "base/automation/object.h"
#include "base/service/gridhelper.h"

namespace QVA {

struct Grid : _QVA {
  virtual HRESULT get_RowCount(LONG* out) = 0;        // 12
  virtual HRESULT get_CurrentId(VARIANT* out) = 0;    // 13
  virtual HRESULT get_SelectedIds(VARIANT* out) = 0;  // 14
  virtual HRESULT Refresh() = 0;                      // 15
 protected:
  ~Grid() = default;
};

}  // namespace QVA

PAVENTO_IID(QVA::Grid, "{731B9171-EB18-4AD6-A6CD-D2D1F3EFF235}");
template <> struct com::interface_parent<QVA::Grid> { using type = QVA::_QVA; };

namespace qva {

class CQVAGrid final : public com::Object<QVAPart<CQVAGrid, QVA::Grid>, IObjectImpl,
                                          com::SupportErrorInfo<QVA::Grid, QVE::IObject>> {
 public:
  explicit CQVAGrid(std::shared_ptr<GridLink> link) : link_(std::move(link)) {}
  ~CQVAGrid() override { IObjectImpl::DestroyBase(); }

  HRESULT get_RowCount(LONG* out) override;
  HRESULT get_CurrentId(VARIANT* out) override;
  HRESULT get_SelectedIds(VARIANT* out) override;
  HRESULT Refresh() override;

  // What the parts ask of the class.
  QVE::IObject* qva_engine() { return this; }
  bool qva_disconnected() const { return disconnected_ || !link_ || !link_->helper; }
  static REFIID qva_iid() { return iid_of<QVA::Grid>(); }
  HRESULT Disconnect() override;
  static const Table<CQVAGrid>& dispatch_table(std::type_identity<QVA::Grid>);

 private:
  CBaseCnt& container() const;

  std::shared_ptr<GridLink> link_;
  bool disconnected_ = false;
};

// Lets grid helpers hand out CQVAGrid objects; repeated calls do nothing.
void EnableGridObjects();

}  // namespace qva
