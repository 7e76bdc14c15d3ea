#include "qt_translation.h"

#include <QCoreApplication>
#include <QTranslator>

bool LoadQtTranslation() {
    // The catalogue lives in a static library, whose resources register only
    // when asked for by name.
    Q_INIT_RESOURCE(qt_translation);
    // Embedded rather than looked up on disk, so neither a package nor a
    // deployment has to ship Qt's translations beside the program.
    auto translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/i18n/qtbase_zh_CN.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
