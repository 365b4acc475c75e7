#pragma once

namespace ledgerix {

// Puts Qt's own texts (the file dialog's buttons and labels, the standard buttons) into
// Russian, whatever the locale: every text of the program is Russian, and a dialog in
// another language beside them reads as a fault. Only the texts: numbers and dates keep
// following the locale. Without Qt's Russian translation installed (qt6-translations-l10n)
// they stay English. Needs the application object.
void InstallQtTranslation();

}  // namespace ledgerix
