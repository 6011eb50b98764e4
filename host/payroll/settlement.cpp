// The settlement-records component (charges and deductions, piece-work,
// commissions, bailiff attachments and loans of an employee) and the
// settlement-position object over kp_PozycjaDefinicji.
#include <algorithm>
#include <optional>

#include "base/object/lock.h"
#include "host/payroll/calendar.h"
#include "host/payroll/components.h"
#include "host/payroll/objects.h"
#include "host/payroll/sql.h"
#include "schema/ids.h"

namespace host::payroll {

namespace {

// Wraps an amount already scaled as CY holds it, in ten-thousandths: 1.00 is 10000.
CY cy(long long v) { return CY{v}; }

// Half an amount, down to whole grosze.
long long half_in_grosze(long long v) { return v <= 0 ? 0 : (v / 2) / 100 * 100; }

// Works in steps around one payout or bill. Prepare gathers the employee's unsettled records and
// PrepareDeductions works out the attachments and loans; the Start and Next calls then hand the
// results out one at a time. After the payout is stored, AfterAdd marks the gathered records as
// settled by it, and AfterDelete frees them again.
class SettlementRecords : public com::Object<ISettlementRecords, com::SupportErrorInfo<ISettlementRecords>> {
 public:
  // Sorts the employee's unsettled records by kind into a piece-work sum, a commission sum and a
  // list of charges, and remembers the id of each one used for AfterAdd.
  HRESULT Prepare(IUnknown* instance, LONG kind, LONG contract, DATE first, DATE last, LONG mask) override {
    return call(3, args({arg(kind), arg(contract), arg(first), arg(last), arg(mask)}), [&](std::wstring& a) -> HRESULT {
      // Kind 0: a civil-law contract's bill; otherwise an employment
      // contract's payout.
      kind_ = kind;
      // Must come before the query: it sets the connection and the employee the query asks for.
      open(instance, contract, kind == 0);
      // Drops the results of an earlier Prepare, so the object can be used for the next payout.
      piece_ = commission_ = 0;
      charges_.clear();
      taken_.clear();
      const Day from = day_of(first), to = day_of(last);
      // Two marks mean settled: a payout id on the record itself, or a row in
      // kp_NaliczenieRachunek that ties it to a bill. A record must have neither.
      auto rs = open_rows(*c_, L"SELECT * FROM kp_NaliczeniePotracenie WHERE nalp_IdWyplaty IS NULL AND nalp_Id NOT IN "
                               L"(SELECT nalr_IdNaliczenia FROM kp_NaliczenieRachunek) AND nalp_IdPracownika = " +
                                   std::to_wstring(employee_) + L" ORDER BY nalp_Data, nalp_Id");
      for (; !rs->EndOfFile(); rs->MoveNext()) {
        const Day d = day_of(date(rs, L"nalp_Data"));
        // A first day of 0 means no lower bound: everything still unsettled up to the last day is
        // taken.
        if (d > to || (first != 0 && d < from)) continue;
        const LONG k = integer(rs, L"nalp_Rodzaj");
        const long long amount = value(rs, L"nalp_Kwota").to_cy().int64;
        // The mask picks the kinds: 1 piece-work, 2 commissions, 4 charges. With mask 5 a
        // commission falls through to the last branch and stays unsettled. So does a charge
        // without a component, or any charge when a civil-law bill is prepared.
        if (k == 1 && (mask & 1)) piece_ += amount;
        else if (k == 2 && (mask & 2)) commission_ += amount;
        else if (k == 0 && (mask & 4) && kind != 0 && !value(rs, L"nalp_IdSkladnika").is_empty_or_null())
          charges_.push_back({integer(rs, L"nalp_IdSkladnika"), amount});
        else continue;
        // Reached only by records whose amount was counted above, so AfterAdd settles exactly
        // those.
        taken_.push_back(integer(rs, L"nalp_Id"));
      }
      next_charge_ = 0;
      a = args({arg(cy(piece_)), arg(cy(commission_)), arg(static_cast<LONG>(charges_.size()))});
      return S_OK;
    });
  }
  // Goes through the employee's definitions in order of priority, each taking from what the
  // earlier ones left. With net 3000.00 and 2000.00 free, 1000.00 is available and bailiffs may
  // take 1500.00. A bailiff due 800.00 gets it all; a loan with an instalment of 500.00 then gets
  // the last 200.00, its due staying 500.00.
  HRESULT PrepareDeductions(IUnknown* instance, LONG kind, LONG contract, DATE first, DATE last, LONG mask, CY net0,
                            CY net0Again, CY free, CY net1, CY gross1, CY fraction) override {
    return call(4, args({arg(kind), arg(contract), arg(first), arg(last), arg(mask), arg(net0), arg(net0Again), arg(free),
                         arg(net1), arg(gross1), arg(fraction)}),
                [&](std::wstring& a) -> HRESULT {
      open(instance, contract, false);
      deductions_.clear();
      const long long net = net0.int64 + net1.int64;
      // A net below the free amount leaves nothing to take, not a negative sum.
      long long available = std::max(0LL, net - free.int64);
      // The limit all bailiff attachments share. For a net of 1234.57 the half is 617.285, cut to
      // 617.28.
      long long bailiff_left = half_in_grosze(net);
      // The id breaks ties, so definitions of equal priority are served in the same order each
      // time.
      auto defs = open_rows(*c_, L"SELECT * FROM kp_KomornikPozyczkaDefinicja WHERE kp_IdPracownika = " +
                                     std::to_wstring(employee_) + L" ORDER BY kp_PriorytetPotracenia, kp_Id");
      for (; !defs->EndOfFile(); defs->MoveNext()) {
        const LONG id = integer(defs, L"kp_Id");
        // What earlier positions have already deducted. SUM without GROUP BY gives one row even
        // when there are no positions, with NULL in it, which is read as 0 below.
        auto paid_rs = open_rows(*c_, L"SELECT SUM(kpp_KwotaPotracona) AS s FROM kp_PozycjaDefinicji WHERE kpp_IdDefinicji = " +
                                          std::to_wstring(id));
        const com::Variant paid_v = value(paid_rs, L"s");
        const long long paid = paid_v.is_empty_or_null() ? 0 : paid_v.to_cy().int64;
        const long long remaining = value(defs, L"kp_Kwota").to_cy().int64 - paid;
        // Paid off in full, so there is nothing more to deduct.
        if (remaining <= 0) continue;
        const long long instalment = value(defs, L"kp_KwotaRaty").to_cy().int64;
        // No instalment means the whole rest is due. Otherwise the last one shrinks to fit: an
        // instalment of 500.00 with 320.00 remaining makes 320.00 due.
        const long long due = instalment > 0 ? std::min(instalment, remaining) : remaining;
        long long amount = std::min(due, available);
        const bool bailiff = integer(defs, L"kp_Rodzaj") == 0;
        // Loans are held only by the available amount, not by the half of the net.
        if (bailiff) amount = std::min(amount, bailiff_left);
        // Goes on to the next definition instead of stopping: once the bailiffs' half is used up,
        // a loan further down may still get something.
        if (amount <= 0) continue;
        available -= amount;
        // A loan lowers the available amount but does not use up the bailiffs' limit.
        if (bailiff) bailiff_left -= amount;
        // The due amount is kept beside the amount taken, which may be lower; the remaining debt
        // is what is left after this deduction.
        deductions_.push_back({id, integer(defs, L"kp_IdSkladnika"), amount, due, remaining - amount});
      }
      // Deductions and positions are two walks over the same list, so both start again.
      next_deduction_ = next_position_ = 0;
      a = arg(static_cast<LONG>(deductions_.size()));
      return S_OK;
    });
  }
  // Ties the records gathered by Prepare to the stored payout. The id is a bill's when Prepare was
  // called with kind 0, otherwise a payout's.
  HRESULT AfterAdd(LONG payout) override {
    return call(5, arg(payout), [&](std::wstring& a) -> HRESULT {
      if (!c_) {  // nothing was prepared, so nothing is settled
        a = L"0";
        return S_OK;
      }
      // One transaction for the whole list, so a failure part way does not leave some records
      // settled and others not.
      in_transaction(*c_, [&] {
        for (LONG id : taken_) {
          // A bill is recorded as a row of its own, a payout in the record's column. The condition
          // on NULL there keeps a record that another payout has settled in the meantime from
          // being moved to this one.
          if (kind_ == 0)
            c_->Execute(L"INSERT INTO kp_NaliczenieRachunek (nalr_IdNaliczenia, nalr_IdRachunku) VALUES (?, ?)",
                        {long_value(id), long_value(payout)}, nullptr, db::adExecuteNoRecords);
          else
            c_->Execute(L"UPDATE kp_NaliczeniePotracenie SET nalp_IdWyplaty = ? WHERE nalp_Id = ? AND nalp_IdWyplaty IS NULL",
                        {long_value(payout), long_value(id)}, nullptr, db::adExecuteNoRecords);
        }
      });
      a = arg(static_cast<LONG>(taken_.size()));
      return S_OK;
    });
  }
  // Undoes AfterAdd from the given id alone, without a Prepare before it: it takes its connection
  // from the provider and leaves the object's own state as it is. The freed records are found
  // again by the next Prepare.
  HRESULT AfterDelete(IUnknown* provider, LONG kind, LONG payout) override {
    return call(7, args({arg(kind), arg(payout)}), [&](std::wstring& a) -> HRESULT {
      auto c = connection_of(provider);
      LONG n = 0;
      if (kind == 0)
        c->Execute(L"DELETE FROM kp_NaliczenieRachunek WHERE nalr_IdRachunku = ?", {long_value(payout)}, &n,
                   db::adExecuteNoRecords);
      else
        c->Execute(L"UPDATE kp_NaliczeniePotracenie SET nalp_IdWyplaty = NULL WHERE nalp_IdWyplaty = ?",
                   {long_value(payout)}, &n, db::adExecuteNoRecords);
      a = arg(n);
      return S_OK;
    });
  }
  HRESULT GetPieceWorkAmount(CY* amount) override { return amount_call(8, amount, piece_); }
  HRESULT GetCommissionAmount(CY* amount) override { return amount_call(9, amount, commission_); }
  // Goes back to the first charge. S_FALSE says there are none; it is a success code, so a caller
  // must compare with S_OK and not merely test for failure.
  HRESULT StartCharges() override {
    return call(10, L"", [&](std::wstring&) -> HRESULT {
      next_charge_ = 0;
      return charges_.empty() ? S_FALSE : S_OK;
    });
  }
  // S_FALSE marks the end of the list and leaves the outputs untouched. The pointers are checked
  // before the cursor moves, so a call refused for a null pointer skips no charge.
  HRESULT NextCharge(LONG* component, CY* amount) override {
    return call(11, L"", [&](std::wstring& a) -> HRESULT {
      if (!component || !amount) return E_POINTER;
      if (next_charge_ >= charges_.size()) return S_FALSE;
      const Charge& x = charges_[next_charge_++];
      *component = x.component;
      *amount = cy(x.amount);
      a = args({arg(x.component), arg(*amount)});
      return S_OK;
    });
  }
  HRESULT StartDeductions() override {
    return call(12, L"", [&](std::wstring&) -> HRESULT {
      next_deduction_ = 0;
      return deductions_.empty() ? S_FALSE : S_OK;
    });
  }
  // Gives both the amount that fits this payout and the amount that was due; the first is never
  // above the second.
  HRESULT NextDeduction(LONG* component, CY* amount, CY* due) override {
    return call(13, L"", [&](std::wstring& a) -> HRESULT {
      if (!component || !amount || !due) return E_POINTER;
      if (next_deduction_ >= deductions_.size()) return S_FALSE;
      const Deduction& x = deductions_[next_deduction_++];
      *component = x.component;
      *amount = cy(x.amount);
      *due = cy(x.due);
      a = args({arg(x.component), arg(*amount), arg(*due)});
      return S_OK;
    });
  }
  // Has a cursor of its own, so the positions can be walked without disturbing a walk over the
  // deductions.
  HRESULT StartPositions() override {
    return call(14, L"", [&](std::wstring&) -> HRESULT {
      next_position_ = 0;
      return deductions_.empty() ? S_FALSE : S_OK;
    });
  }
  // The same entries as NextDeduction, seen from the debt: what remains after this deduction, and
  // the definition's id, which is what the settlement position's New takes.
  HRESULT NextPosition(LONG* unused, CY* deducted, CY* due, CY* remaining, LONG* definition) override {
    return call(15, L"", [&](std::wstring& a) -> HRESULT {
      if (!unused || !deducted || !due || !remaining || !definition) return E_POINTER;
      if (next_position_ >= deductions_.size()) return S_FALSE;
      const Deduction& x = deductions_[next_position_++];
      *unused = 0;
      *deducted = cy(x.amount);
      *due = cy(x.due);
      *remaining = cy(x.remaining);
      *definition = x.definition;
      a = args({arg(*deducted), arg(*due), arg(*remaining), arg(x.definition)});
      return S_OK;
    });
  }

 private:
  struct Charge {
    LONG component;
    long long amount;
  };
  // Amounts in ten-thousandths. The amount is above zero and at most the due; the remaining is the
  // debt after the amount is taken off.
  struct Deduction {
    LONG definition, component;
    long long amount, due, remaining;
  };

  HRESULT call(int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostSettlementRecords, IID_ISettlementRecords, slot, std::move(a), body);
  }
  // The value is read when the getter is called, so it is 0 until a Prepare has found something.
  HRESULT amount_call(int slot, CY* amount, long long v) {
    return call(slot, L"", [&](std::wstring& a) -> HRESULT {
      if (!amount) return E_POINTER;
      *amount = cy(v);
      a = arg(*amount);
      return S_OK;
    });
  }
  // Sets the connection and finds the employee through the contract. Civil-law and employment
  // contracts are in different tables, so the same id may name a different contract in each; the
  // shared alias lets one read serve both.
  void open(IUnknown* instance, LONG contract, bool civil) {
    c_ = connection_of(instance);
    auto k = open_rows(*c_, civil ? L"SELECT ucp_IdPracownika AS e FROM plb_UmowaCP WHERE ucp_Id = " + std::to_wstring(contract)
                                  : L"SELECT up_IdPracownika AS e FROM plb_Umowa WHERE up_Id = " + std::to_wstring(contract));
    if (k->EndOfFile())
      com::throw_error(E_INVALIDARG, std::wstring(civil ? L"no civil-law contract " : L"no employment contract ") +
                                         std::to_wstring(contract));
    employee_ = integer(k, L"e");
  }

  // Null until a prepare call has opened it, which is how AfterAdd knows there is nothing to
  // settle.
  com::ComPtr<db::Connection> c_;
  LONG employee_ = 0, kind_ = 1;
  long long piece_ = 0, commission_ = 0;
  std::vector<Charge> charges_;
  // Ids of the records counted by the last Prepare, waiting for AfterAdd.
  std::vector<LONG> taken_;
  std::vector<Deduction> deductions_;
  size_t next_charge_ = 0, next_deduction_ = 0, next_position_ = 0;
};

// ---- the settlement position --------------------------------------------------------

class SettlementPosition
    : public com::Object<IPtxItem, IPtxItemView, ISettlementPositionData, IPtxData,
                         com::SupportErrorInfo<IPtxItem, IPtxItemView, ISettlementPositionData, IPtxData>> {
 public:
  // IPtxItem
  HRESULT New(IUnknown* provider, VARIANT creation) override {
    // Makes a position in memory only; the row and its id come with Save. The definition id must
    // be a VT_I4 as it stands, as no other type is converted.
    return call(IID_IPtxItem, 4, arg(creation), [&](std::wstring&) -> HRESULT {
      com::Variant v(creation);
      if (v.vt != VT_I4) com::throw_error(E_INVALIDARG, L"a settlement position is made with its definition id (VT_I4)");
      auto c = connection_of(provider);
      // Checked before the reset, so a refusal leaves the position held until now as it was.
      if (open_rows(*c, L"SELECT kp_Id FROM kp_KomornikPozyczkaDefinicja WHERE kp_Id = " + std::to_wstring(v.lVal))->EndOfFile())
        com::throw_error(E_INVALIDARG, L"no bailiff or loan definition " + std::to_wstring(v.lVal));
      reset(provider, c);
      row_.definition = v.lVal;
      state_ = PTX_STATE_NEW;
      return S_OK;
    });
  }
  // Takes an id of any type that converts to a number, unlike New. The row is looked up before the
  // reset, so an unknown id does not disturb the position already held.
  HRESULT Load(IUnknown* provider, VARIANT id) override {
    return call(IID_IPtxItem, 5, arg(id), [&](std::wstring&) -> HRESULT {
      com::Variant v(id);
      if (v.is_empty_or_null()) com::throw_error(E_INVALIDARG, L"no id given");
      auto c = connection_of(provider);
      auto rs = open_rows(*c, L"SELECT * FROM kp_PozycjaDefinicji WHERE kpp_Id = " + std::to_wstring(v.to_long()));
      if (rs->EndOfFile()) com::throw_error(E_INVALIDARG, L"no settlement position " + std::to_wstring(v.to_long()));
      // Must come before read, which fills the date and the extra amount only when their columns
      // are not NULL and otherwise relies on a blank row.
      reset(provider, c);
      read(rs.get());
      state_ = PTX_STATE_LOADED;
      return S_OK;
    });
  }
  HRESULT CopyAsNew(IUnknown*, VARIANT source) override {
    return call(IID_IPtxItem, 6, arg(source), [](std::wstring&) -> HRESULT {
      com::throw_error(E_NOTIMPL, L"settlement positions are not copied");
    });
  }
  // Takes the object lock for a loaded position. A second Edit is accepted without locking again;
  // a new position has no stored id to lock and is refused.
  HRESULT Edit() override {
    return call(IID_IPtxItem, 7, L"", [&](std::wstring&) -> HRESULT {
      if (state_ == PTX_STATE_EDIT) return S_OK;
      if (state_ != PTX_STATE_LOADED) com::throw_error(E_UNEXPECTED, L"the settlement position is not loaded");
      // When the lock cannot be had its error is passed on, and the position stays loaded, not in
      // edit.
      HRESULT hr = lock_.Lock(provider_.get(), kSettlementPositionType, row_.id);
      if (FAILED(hr)) return hr;
      state_ = PTX_STATE_EDIT;
      return S_OK;
    });
  }
  HRESULT CancelEdit() override {
    return call(IID_IPtxItem, 8, L"", [&](std::wstring&) -> HRESULT {
      if (state_ != PTX_STATE_EDIT) return S_FALSE;
      lock_.Unlock();
      state_ = PTX_STATE_LOADED;
      return S_OK;
    });
  }
  // A new position is first inserted with its id and definition only; then the same UPDATE fills
  // in the other columns for new and stored ones alike. The definition is not in the UPDATE, so a
  // stored position stays with the one it was made for.
  HRESULT Save() override {
    return call(IID_IPtxItem, 9, L"", [&](std::wstring& a) -> HRESULT {
      if (state_ == PTX_STATE_NONE) com::throw_error(E_UNEXPECTED, L"the settlement position is not made or loaded");
      // Runs before the transaction, so refused amounts use up no id and write nothing.
      if (HRESULT hr = check(); FAILED(hr)) return hr;
      in_transaction(*c_, [&] {
        if (state_ == PTX_STATE_NEW) {
          row_.id = db::reserve_ids(*c_, L"kp_PozycjaDefinicji", 1);
          c_->Execute(L"INSERT INTO kp_PozycjaDefinicji (kpp_Id, kpp_IdDefinicji) VALUES (?, ?)",
                      {long_value(row_.id), long_value(row_.definition)}, nullptr, db::adExecuteNoRecords);
        }
        // The date and the extra amount are written as NULL when they are not set, not as zero.
        c_->Execute(L"UPDATE kp_PozycjaDefinicji SET kpp_IdDokumentRozliczajacy = ?, kpp_Data = ?, kpp_Opis = ?, "
                    L"kpp_Dokument = ?, kpp_KwotaWyliczona = ?, kpp_KwotaPotracona = ?, kpp_Status = ?, kpp_Dodatkowe = ? "
                    L"WHERE kpp_Id = ?",
                    {row_.settling, row_.date ? com::Variant::from_date(*row_.date) : com::Variant::null(),
                     com::Variant(row_.text), com::Variant(row_.document), com::Variant(row_.computed),
                     com::Variant(row_.deducted), long_value(row_.status),
                     row_.extra ? com::Variant(*row_.extra) : com::Variant::null(), long_value(row_.id)},
                    nullptr, db::adExecuteNoRecords);
      }, own_transaction_ != 0);
      // Released only after the row is written; a failed write leaves by exception and keeps both
      // the lock and the state.
      lock_.Unlock();
      // A new position counts as loaded from here on, so the next Save updates its row instead of
      // inserting another.
      state_ = PTX_STATE_LOADED;
      a = L"id " + std::to_wstring(row_.id);
      return S_OK;
    });
  }
  HRESULT Validate() override { return call(IID_IPtxItem, 10, L"", [&](std::wstring&) { return check(); }); }
  // Deletes by the given id through the given provider; the position this object holds plays no
  // part and keeps its state.
  HRESULT Delete(IUnknown* provider, VARIANT id) override {
    return call(IID_IPtxItem, 11, arg(id), [&](std::wstring&) -> HRESULT {
      com::Variant v(id);
      if (v.is_empty_or_null()) com::throw_error(E_INVALIDARG, L"no id given");
      remove(*connection_of(provider), v.to_long());
      return S_OK;
    });
  }
  HRESULT CanEdit() override { return call(IID_IPtxItem, 14, L"", [](std::wstring&) { return S_OK; }); }
  HRESULT CanDelete() override { return call(IID_IPtxItem, 15, L"", [](std::wstring&) { return S_OK; }); }
  // Zero has Save and the deletions call in_transaction without asking for a transaction of their
  // own. The setting outlives New and Load, as reset does not touch it.
  HRESULT SetOwnTransaction(LONG on) override {
    return call(IID_IPtxItem, 16, arg(on), [&](std::wstring&) {
      own_transaction_ = on;
      return S_OK;
    });
  }
  HRESULT SetFollowUpUpdates(LONG on) override {
    return call(IID_IPtxItem, 18, arg(on), [](std::wstring&) { return S_OK; });
  }
  HRESULT SetLoadOption(LONG value) override {
    return call(IID_IPtxItem, 20, arg(value), [](std::wstring&) { return S_OK; });
  }
  HRESULT GetState(LONG* state) override { return give_state(state, state_); }
  HRESULT GetKeptText(BSTR* text) override { return give_no_text(text); }

  // IPtxItemView: 7 deletes the loaded position; the other windows are not shown here.
  HRESULT ShowModalView(IUnknown*, IUnknown*) override { return no_window(5); }
  HRESULT OpenView(IUnknown*, IUnknown*) override { return no_window(6); }
  // Without a provider the connection from New or Load is used. Only a stored position can be
  // deleted, so a new one is refused.
  HRESULT DeleteWithConfirmation(IUnknown*, IUnknown* provider) override {
    return call(IID_IPtxItemView, 7, L"", [&](std::wstring&) -> HRESULT {
      if (state_ != PTX_STATE_LOADED && state_ != PTX_STATE_EDIT)
        com::throw_error(E_UNEXPECTED, L"the settlement position is not loaded");
      remove(provider ? *connection_of(provider) : *c_, row_.id);
      // Comes after the deletion: if that throws, the lock and the state stay as they were.
      lock_.Unlock();
      state_ = PTX_STATE_NONE;
      return S_OK;
    });
  }
  HRESULT Print(IUnknown*, IUnknown*) override { return no_window(8); }

  // ISettlementPositionData
  HRESULT PutRemoving(LONG removing) override { return put(3, arg(removing), [&] { removing_ = removing; }); }
  HRESULT PutRemovalStatus(LONG status) override { return put(4, arg(status), [&] { removal_status_ = status; }); }
  // A date that is not set reads as 0.0; the row still keeps it as not set, and Save writes NULL.
  HRESULT GetDate(DATE* d) override { return get(5, d, row_.date.value_or(0.0)); }
  HRESULT PutDate(DATE d) override { return put(6, arg(d), [&] { row_.date = d; }); }
  HRESULT GetText(BSTR* t) override { return get_text(7, t, row_.text); }
  HRESULT PutText(BSTR t) override { return put(8, arg(t), [&] { row_.text = com::Bstr(t).str(); }); }
  HRESULT GetComputed(CY* v) override { return get(9, v, row_.computed); }
  HRESULT PutComputed(CY v) override { return put(10, arg(v), [&] { row_.computed = v; }); }
  HRESULT GetDeducted(CY* v) override { return get(11, v, row_.deducted); }
  HRESULT PutDeducted(CY v) override { return put(12, arg(v), [&] { row_.deducted = v; }); }
  HRESULT GetStatus(LONG* v) override { return get(13, v, row_.status); }
  HRESULT PutStatus(LONG v) override { return put(14, arg(v), [&] { row_.status = v; }); }
  HRESULT GetDocument(BSTR* t) override { return get_text(15, t, row_.document); }
  HRESULT PutDocument(BSTR t) override { return put(16, arg(t), [&] { row_.document = com::Bstr(t).str(); }); }
  HRESULT GetSettlingDocument(VARIANT* id) override {
    return call(IID_ISettlementPositionData, 17, L"", [&](std::wstring& a) -> HRESULT {
      if (!id) return E_POINTER;
      // VariantCopy clears its destination first, so the caller's uninitialised variant has to be
      // made empty before it.
      VariantInit(id);
      a = arg(row_.settling);
      return VariantCopy(id, &row_.settling);
    });
  }
  // Empty and null both become VT_NULL; anything else is converted to a long, so the column gets a
  // number or NULL.
  HRESULT PutSettlingDocument(VARIANT id) override {
    return put(18, arg(id), [&] {
      com::Variant v(id);
      row_.settling = v.is_empty_or_null() ? com::Variant::null() : com::Variant(int32_t{v.to_long()});
    });
  }
  // Not set reads as 0. Setting 0 is different: Save then writes 0 and not NULL.
  HRESULT GetExtra(CY* v) override { return get(19, v, row_.extra.value_or(CY{0})); }
  HRESULT PutExtra(CY v) override { return put(20, arg(v), [&] { row_.extra = v; }); }

  // IPtxData
  HRESULT GetId(VARIANT* id) override { return give_id(id, row_.id != 0, row_.id); }
  HRESULT IsLocked(LONG* locked) override {
    if (!locked) return E_POINTER;
    *locked = lock_.IsLocked() ? 1 : 0;
    return S_OK;
  }
  // Reads the stored row anew, so values put but not yet saved are not in it. A new position has
  // no id and is refused.
  HRESULT GetRecordset(LONG dataSet, IUnknown** recordset) override {
    return call(IID_IPtxData, 7, arg(dataSet), [&](std::wstring&) -> HRESULT {
      if (!recordset) return E_POINTER;
      *recordset = nullptr;
      if (dataSet != 0) com::throw_error(E_INVALIDARG, L"no data set " + std::to_wstring(dataSet));
      if (!c_ || !row_.id) com::throw_error(E_UNEXPECTED, L"the settlement position is not stored");
      auto rs = open_rows(*c_, L"SELECT * FROM kp_PozycjaDefinicji WHERE kpp_Id = " + std::to_wstring(row_.id));
      // The query adds the reference the caller gets and must release; the local pointer gives up
      // its own on return.
      return rs->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(recordset));
    });
  }

 private:
  // An id of 0 means not stored yet. The optional members stand for columns that may be NULL.
  struct Row {
    LONG id = 0, definition = 0;
    std::optional<DATE> date;
    std::wstring text, document;
    CY computed{0}, deducted{0};
    LONG status = 0;
    com::Variant settling = com::Variant::null();
    std::optional<CY> extra;
  };

  // Takes the interface as well as the slot, because the same slot number means different methods
  // on the object's several interfaces.
  HRESULT call(REFIID itf, int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostSettlementPosition, itf, slot, std::move(a), body);
  }
  // The shared way of the setters: refused until a position is made or loaded, and changing memory
  // only. Save is what writes.
  HRESULT put(int slot, std::wstring a, FunctionRef<void()> set) {
    return call(IID_ISettlementPositionData, slot, std::move(a), [&](std::wstring&) -> HRESULT {
      if (state_ == PTX_STATE_NONE) com::throw_error(E_UNEXPECTED, L"the settlement position is not made or loaded");
      set();
      return S_OK;
    });
  }
  template <class T>
  HRESULT get(int slot, T* out, T v) {
    return call(IID_ISettlementPositionData, slot, L"", [&](std::wstring& a) -> HRESULT {
      if (!out) return E_POINTER;
      *out = v;
      a = arg(v);
      return S_OK;
    });
  }
  // The text is given as a new BSTR, which the caller owns and frees.
  HRESULT get_text(int slot, BSTR* out, const std::wstring& v) {
    return call(IID_ISettlementPositionData, slot, L"", [&](std::wstring& a) -> HRESULT {
      if (!out) return E_POINTER;
      *out = com::Bstr(v).detach();
      a = L"\"" + v + L"\"";
      return S_OK;
    });
  }
  HRESULT no_window(int slot) {
    return call(IID_IPtxItemView, slot, L"", [](std::wstring&) -> HRESULT {
      com::throw_error(E_NOTIMPL, L"settlement positions have no window here");
    });
  }
  // Returns its refusals with error info instead of throwing, so that Validate and Save can hand
  // the result straight back. Computed 500.00 with 200.00 deducted passes; 200.00 with 500.00
  // deducted does not.
  HRESULT check() const {
    auto def = open_rows(*c_, L"SELECT kp_Id FROM kp_KomornikPozyczkaDefinicja WHERE kp_Id = " + std::to_wstring(row_.definition));
    if (def->EndOfFile())
      return com::set_error_info(E_INVALIDARG, L"Brak definicji potrącenia " + std::to_wstring(row_.definition) + L".");
    if (row_.computed.int64 < 0 || row_.deducted.int64 < 0)
      return com::set_error_info(E_INVALIDARG, L"Kwoty pozycji rozliczenia nie mogą być ujemne.");
    if (row_.deducted.int64 > row_.computed.int64)
      return com::set_error_info(E_INVALIDARG, L"Kwota potrącona nie może przekraczać kwoty wyliczonej.");
    return S_OK;
  }
  // Releases the lock on the old position before its provider and row are replaced. The state is
  // left for the caller to set.
  void reset(IUnknown* provider, com::ComPtr<db::Connection> c) {
    lock_.Unlock();
    provider_ = provider;
    c_ = std::move(c);
    row_ = Row{};
    removing_ = removal_status_ = 0;
  }
  // Expects a row fresh from reset: a NULL date or extra amount is skipped here, and an older
  // value would otherwise stay.
  void read(db::Recordset* rs) {
    row_.id = integer(rs, L"kpp_Id");
    row_.definition = integer(rs, L"kpp_IdDefinicji");
    const com::Variant d = value(rs, L"kpp_Data");
    if (!d.is_empty_or_null()) row_.date = d.to_date();
    row_.text = text(rs, L"kpp_Opis");
    row_.document = text(rs, L"kpp_Dokument");
    row_.computed = value(rs, L"kpp_KwotaWyliczona").to_cy();
    row_.deducted = value(rs, L"kpp_KwotaPotracona").to_cy();
    row_.status = integer(rs, L"kpp_Status");
    const com::Variant s = value(rs, L"kpp_IdDokumentRozliczajacy");
    row_.settling = s.is_empty_or_null() ? com::Variant::null() : com::Variant(int32_t{s.to_long()});
    const com::Variant x = value(rs, L"kpp_Dodatkowe");
    if (!x.is_empty_or_null()) row_.extra = x.to_cy();
  }
  // Shared by both ways of deleting. The affected-row count tells whether the id existed, so
  // deleting an unknown position is an error and not a silent success.
  void remove(db::Connection& c, LONG id) {
    LONG n = 0;
    in_transaction(c, [&] {
      c.Execute(L"DELETE FROM kp_PozycjaDefinicji WHERE kpp_Id = ?", {long_value(id)}, &n, db::adExecuteNoRecords);
    }, own_transaction_ != 0);
    if (n == 0) com::throw_error(E_INVALIDARG, L"no settlement position " + std::to_wstring(id));
  }

  // Kept because Edit needs it later to take the lock.
  com::ComPtr<IUnknown> provider_;
  com::ComPtr<db::Connection> c_;
  Row row_;
  LONG state_ = PTX_STATE_NONE;
  LONG own_transaction_ = 1;
  LONG removing_ = 0, removal_status_ = 0;
  // Taken by Edit and released by Save, CancelEdit, a deletion from the view, or the reset when
  // another position is made or loaded.
  CObjectLock lock_;
};

}  // namespace

HRESULT create_settlement_records(REFIID riid, void** ppv) {
  return com::create_instance<SettlementRecords>(nullptr, riid, ppv);
}
HRESULT create_settlement_position(REFIID riid, void** ppv) {
  return com::create_instance<SettlementPosition>(nullptr, riid, ppv);
}

}  // namespace host::payroll
