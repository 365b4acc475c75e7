#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/store_status.h"
#include "platform/datetime.h"

namespace ledgerix {

// A payment-date text that is not a date.
class DateConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The operations of the notification window class that use no window: balance tracking,
// the payment-date checks and the daily counter's store. They are class-level so they can
// run while no window exists; TMainForm (ui/MainUnit.h) inherits them, so they are called
// as TMainForm::CheckLogChanges() and so on. Each lives in a source file of its own.
class TMainFormOps {
  public:
    // change_detection.cpp: has the log changed in a way worth showing?
    static bool CheckLogChanges();

    // log_reader.cpp: reads the log into the balance state and takes what it read out of it.
    static void read_current_previous_balance(const std::string& path);
    // column_split.cpp: the text after the column-th separator up to the next one.
    static std::string FindColumnInString(std::string_view line, char separator,
                                          std::int32_t column);

    // date_check.cpp
    static bool verify_date(std::string_view text);
    static DateTime get_date_stamp(std::string_view text);  // throws DateConversionError
    static DateTime get_current_date_stamp();

    // counter_store.cpp: the daily counter in the hive.
    static double GetLastCountMinus();
    static DateTime GetLastCountDate();
    static void WriteCountMinus();
    static void WriteCountDate();
    // The same, saying whether the hive was busy: `value` is what was read, else the default.
    static store::StoreStatus ReadCountMinus(double& value);
    static store::StoreStatus ReadCountDate(DateTime& value);
    static store::StoreStatus StoreCountMinus();
    static store::StoreStatus StoreCountDate();
    // Both values of the counter in one transaction: both are stored, or neither; `reason`
    // says why not.
    static store::StoreStatus StoreCounter(double countMinus, DateTime countDate,
                                           std::string* reason = nullptr);

  protected:
    TMainFormOps() = default;
    ~TMainFormOps() = default;
};

}  // namespace ledgerix
