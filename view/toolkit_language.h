#pragma once

// Gives the toolkit's own dialogs (the file dialog, a field's context menu) the language the
// language file names, with the toolkit's translation for it when one is installed; the
// system's language while the file names none.
void useToolkitLanguage();
