// The data-reading and command tasks, and the pool of command threads.
#include <chrono>

#include "nimbex/account/interfaces.h"
#include "nimbex/account/keys.h"
#include "nimbex/packages/kinds.h"
#include "nimbex/service/tasks.h"
#include "nimbex/sync/context.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "varimo/rtinstance.h"

namespace nimbex {

bool CSyncServiceDataReadTask::Prepare(CloudStorageClientHolder& holder) {
  if (!CSyncServiceTaskBase::Prepare(holder)) return false;
  SyncSettings s;
  if (FAILED(com::guard([&] {
        s = ReadSyncSettings(*SyncConnection());
        return S_OK;
      })))
    return false;
  ICloudStorageClient* c = holder.client();
  if (!c) com::throw_error(E_POINTER);
  com::throw_if_failed(holder.SetDataReader(
      [this](LONG account, const uint8_t* data, size_t size) { return OnPackageRead(account, data, size); }));
  const bool data = type_ == sdtData;
  com::throw_if_failed(c->InitDataReader(type_));
  com::throw_if_failed(c->SetMessageLifetime(type_, data ? s.dataPackageLifetime : s.cmdPackageLifetime));
  com::throw_if_failed(c->SetMessageReadLimit(type_, data ? s.dataPackageReadLimit : s.cmdPackageReadLimit));
  com::throw_if_failed(c->SetStorageTimeout(s.storageReadTimeout * 1000));
  return true;
}

bool CSyncServiceDataReadTask::DoRound(CloudStorageClientHolder& holder) {
  if (!holder.client()) com::throw_error(E_POINTER);
  roundDivisions_.reset();
  HRESULT hr = holder.client()->ReadDataIfAvailable(type_);
  roundDivisions_.reset();
  com::throw_if_failed(hr);
  return true;
}

bool CSyncServiceDataReadTask::OnPackageRead(LONG accountId, const uint8_t* data, size_t size) {
  if (accountId <= 0 || !data || size == 0) return true;
  bool taken = false;
  HRESULT hr = com::guard([&]() -> HRESULT {
    if (!roundDivisions_) {
      std::vector<SyncDivision> list;
      com::throw_if_failed(ListSyncDivisions(list));
      roundDivisions_ = std::move(list);
    }
    const std::vector<SyncDivision>& list = *roundDivisions_;
    auto division = FindPartnerDivision(list, false, accountId);
    if (division == list.end()) {
      Log().Write(L"Pakiet z konta " + std::to_wstring(accountId) + L", które nie jest oddziałem, pominięto.");
      return S_FALSE;
    }
    // The payload opens under the channel's key (the envelope's sequence is
    // recorded in the same transaction as the row that stores it).
    auto c = SyncConnection();
    db::TransactionScope scope(*c);
    const ChannelEnd sender = Mode() == pdmBranch ? ChannelEnd::HeadOffice : ChannelEnd::Branch;
    Bytes plain;
    HRESULT opened = CExchangeKeys(c).UnprotectPayload(data, size, accountId, sender, plain);
    if (opened == NIMBEX_E_REPLAYEDPAYLOAD) {
      // Seen before: taken and dropped.
      Log().Write(L"Powtórzony pakiet z konta " + std::to_wstring(accountId) + L" odrzucono.");
      taken = true;
      return S_OK;
    }
    if (FAILED(opened)) {
      Log().Write(L"Pakietu z konta " + std::to_wstring(accountId) + L" nie można otworzyć: 0x" + HexCode(opened));
      return opened;
    }
    ReceivedPackageData header;
    com::throw_if_failed(ReadReceivedPackageData(plain.data(), plain.size(), header));
    if (type_ == sdtData) {
      if (!StoreReceivedPackage(header, division->id, plain.data(), plain.size())) return E_FAIL;
      scope.Commit();
      taken = true;
      return S_OK;
    }
    scope.Commit();
    RunCommandPackage(division->id, plain);
    taken = true;
    return S_OK;
  });
  if (FAILED(hr)) com::take_error_description();
  return taken;
}

void CSyncServiceDataReadTask::RunCommandPackage(LONG division, const Bytes& payload) {
  try {
    if (!ReadSyncSettings(*SyncConnection()).cmdTaskUseThreads) {
      ProcessCommandText(division, payload.data(), payload.size());
      return;
    }
    auto instance = CRtInstance::GetInstance();
    pool_.Run([division, payload, instance] {
      const bool init = SUCCEEDED(CoInitialize(nullptr));
      ProcessCommandText(division, payload.data(), payload.size());
      if (init) CoUninitialize();
    });
  } catch (...) {
    // The command is not carried out.
  }
}

CommandThreadPool::~CommandThreadPool() {
  for (Worker& w : workers_) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!w.done->load() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (w.done->load()) w.thread.join();
    else w.thread.detach();
  }
}

void CommandThreadPool::Reap() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

size_t CommandThreadPool::Started() const {
  std::lock_guard g(state_->mu);
  return state_->started;
}

size_t CommandThreadPool::MaxRunning() const {
  std::lock_guard g(state_->mu);
  return state_->maxRunning;
}

void CommandThreadPool::Run(std::function<void()> work) {
  {
    std::unique_lock l(state_->mu);
    state_->cv.wait(l, [&] { return state_->running < kCommandThreads; });
    ++state_->running;
    ++state_->started;
    state_->maxRunning = std::max(state_->maxRunning, state_->running);
  }
  Reap();
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([state = state_, work = std::move(work), done] {
                        try {
                          work();
                        } catch (...) {
                        }
                        {
                          std::lock_guard g(state->mu);
                          --state->running;
                        }
                        state->cv.notify_all();
                        done->store(true);
                      }),
                      done});
}

}  // namespace nimbex
