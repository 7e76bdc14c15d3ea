// Qt's own texts (file dialogs, context menus, standard buttons) in
// Simplified Chinese, like the rest of the program.
#pragma once

// Installs Qt's Simplified Chinese catalogue, built into the program, on the
// running application, whatever the system's locale. Returns false, and
// changes nothing, when the catalogue cannot be loaded.
bool LoadQtTranslation();
