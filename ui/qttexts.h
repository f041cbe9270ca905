#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rp {

// Qt's own texts in Brazilian Portuguese: the buttons of the standard boxes
// ("Cancelar"), the print, page set-up and file dialogs, the preview's tool
// tips, the context menus of the boxes. The windows and the window tests load
// them the same way. Returns false when the system has no such translation
// (the package with Qt's translations is missing); Qt then speaks English.
inline bool installQtTexts(QTranslator& translator) {
    if (!translator.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

}  // namespace rp
