// Row information of a list window: how many rows its grid shows and how
// many are chosen, given by a source (the grid window) to the windows that
// show it (title window, filter panel).
#pragma once

#include <string>

struct PtxGridInfo {
  int rows = 0;
  int selected = 0;
  int current = -1;  // -1: no current row
};

class CBaseGrid;
// What a grid shows; nothing for no grid.
PtxGridInfo GridInfoOf(const CBaseGrid* grid);

class CGridInfoSource {
 public:
  virtual PtxGridInfo GetGridInfo() const = 0;

 protected:
  ~CGridInfoSource() = default;
};

// "Liczba pozycji: 12", with ", zaznaczonych: 3" when more than one row is chosen.
std::wstring FormatGridInfo(const PtxGridInfo& info);

// The part of a window that shows the row information in one of its controls.
class CGridInfoImpl {
 public:
  void SetGridInfo(const CGridInfoSource* source) {
    source_ = source;
    UpdateGridInfo();
  }
  const CGridInfoSource* GetGridInfoSource() const { return source_; }
  // Shows the source's information again.
  void UpdateGridInfo() {
    if (source_) ShowGridInfo(FormatGridInfo(source_->GetGridInfo()));
  }

 protected:
  ~CGridInfoImpl() = default;
  virtual void ShowGridInfo(const std::wstring& text) = 0;

 private:
  const CGridInfoSource* source_ = nullptr;
};
