#pragma once

#include <cstdint>
#include <string>

#include "core/store_status.h"

namespace ledgerix {

// The operations of the settings window class: the two settings in the hive and the
// autostart shortcut. TSetupForm (ui/SetupUnit.h) inherits them and supplies its controls'
// values; tests supply their own.
class TSetupFormOps {
  public:
    // settings_store.cpp
    static std::string GetLogPath();
    static std::int32_t GetRubDay();
    // The same, saying whether the hive was busy: `value` is what was read, else the default.
    static store::StoreStatus ReadLogPath(std::string& value);
    static store::StoreStatus ReadRubDay(std::int32_t& value);
    // Store LogPathEditText() and RubDaySpinValue(): Done, Busy when another process held the
    // hive (nothing was written, try again), Default when the hive refused it.
    store::StoreStatus WriteLogPath();
    store::StoreStatus WriteRubDay();

    // autostart.cpp: rewrites an existing autostart shortcut with the service command line.
    // Busy when the hive that names its folder was held by another process (try again);
    // anything else is Done, whatever became of the shortcut.
    static store::StoreStatus WriteAutoStart();

  protected:
    TSetupFormOps() = default;
    virtual ~TSetupFormOps() = default;
    // The current text of logPathEdit and value of RubDaySpinEdit.
    virtual std::string LogPathEditText() const = 0;
    virtual std::int32_t RubDaySpinValue() const = 0;
};

}  // namespace ledgerix
