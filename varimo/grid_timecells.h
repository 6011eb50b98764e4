// Time cell controls of a grid: read-only cells that show a number of
// minutes as a time.
//
//   CBroGXTimeStatic     "hh:mm", hours not wrapped at a day: 90 "01:30",
//                        1500 "25:00";
//   CBroGXTimeDGMStatic  days, hours and minutes of a working day of the
//                        length given (480 minutes unless said):
//                        1230 "2 d 4 g 30 m" at 480;
//   CBroGXTimeGMStatic   hours and minutes: 1650 "27 g 30 m".
//
// A value is a number of minutes (any numeric kind or a numeric text,
// rounded half away from zero to whole minutes); a date shows the minutes of
// its time of day. NULL or empty shows ""; a value that is no number shows as
// it stands; a negative number shows with a leading "-". The cells take no
// value from the user.
//
// Grids register them under the control ids below; TimeCellControlId gives
// the id of a control by its class name ("CBroGXTimeStatic", ...; the name
// must be equal, case included), 0 for any other name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "varimo/grid_cells.h"

namespace varimo {

constexpr UINT kTimeStaticControl = 30201;
constexpr UINT kTimeDGMStaticControl = 30202;
constexpr UINT kTimeGMStaticControl = 30203;

PAVENTO_API UINT TimeCellControlId(std::wstring_view className);
// A new control of that id (the day of CBroGXTimeDGMStatic 480 minutes); null
// for an id that is none of the three.
PAVENTO_API std::unique_ptr<CGridCellControl> MakeTimeCellControl(UINT id);

}  // namespace varimo

class PAVENTO_API CBroGXTimeStaticBase : public CGridCellControl {
 public:
  std::wstring DisplayText(const VARIANT& value) override;
  // Refuses every value: the cell is read-only.
  std::wstring UserValue(std::wstring_view text, com::Variant* value) override;

 protected:
  // The text of a number of minutes that is not negative.
  virtual std::wstring Minutes(int64_t minutes) const = 0;
};

class PAVENTO_API CBroGXTimeStatic : public CBroGXTimeStaticBase {
 protected:
  std::wstring Minutes(int64_t minutes) const override;
};

class PAVENTO_API CBroGXTimeDGMStatic : public CBroGXTimeStaticBase {
 public:
  // A day of fewer than one minute counts as 480 minutes.
  explicit CBroGXTimeDGMStatic(LONG minutesPerDay = 480);
  LONG GetMinutesPerDay() const { return day_; }

 protected:
  std::wstring Minutes(int64_t minutes) const override;

 private:
  LONG day_;
};

class PAVENTO_API CBroGXTimeGMStatic : public CBroGXTimeStaticBase {
 protected:
  std::wstring Minutes(int64_t minutes) const override;
};
