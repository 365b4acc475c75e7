#include "core/service_state.h"

#include "platform/locale_info.h"

namespace ledgerix {

Separators CaptureSeparators(const LocaleInfo& locale) {
    return {locale.DecimalSeparator(), locale.ThousandSeparator()};
}

}  // namespace ledgerix
