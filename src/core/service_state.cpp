#include "core/service_state.h"

#include "platform/locale_info.h"
#include "platform/services.h"

namespace ledgerix {

Separators CaptureSeparators() {
    const LocaleInfo& locale = TheLocale();
    return {locale.DecimalSeparator(), locale.ThousandSeparator()};
}

}  // namespace ledgerix
