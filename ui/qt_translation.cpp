#include "qt_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool LoadQtTranslation() {
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    // qtbase_zh_CN is the catalogue of the widgets alone; a deployment may
    // merge it with the other modules' into qt_zh_CN.
    const QStringList names = {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")};
    auto translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders)
        for (const QString& name : names)
            if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
                return true;
    delete translator;
    return false;
}
