// Qt's own texts (file dialogs, context menus, standard buttons) in
// Simplified Chinese, like the rest of the program.
#pragma once

// Installs Qt's Simplified Chinese catalogue on the running application,
// whatever the system's locale. It is looked for where Qt keeps its
// translations (Debian: qt6-translations-l10n), then in a "translations"
// folder beside the program (a Windows deployment). Returns false, and
// changes nothing, when no catalogue loads.
bool LoadQtTranslation();
