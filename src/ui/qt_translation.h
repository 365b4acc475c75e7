#pragma once

namespace ledgerix {

// Puts Qt's own texts (the file dialog's buttons and labels, the standard buttons) into the
// user's language when Qt's translation for it is installed; otherwise they stay English.
// Needs the application object.
void InstallQtTranslation();

}  // namespace ledgerix
