#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "data/base/regional.h"
#include "ui/qttexts.h"

int main(int argc, char** argv) {
    // Tests never need a display: windows are laid out off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs the tests start keep their support log with the tests,
    // not in the support log of whoever runs them; in a folder of this test
    // process alone, since tests run side by side (and suites of other
    // checkouts too) and the log turns over at a size.
    QTemporaryDir state(QDir::temp().filePath(QStringLiteral("receber-pedidos-testes-XXXXXX")));
    if (!state.isValid()) {
        std::fprintf(stderr, "no folder for the support log: %s\n", qPrintable(state.errorString()));
        return 1;
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // As the program's windows: Qt's own buttons and dialogs in Portuguese.
    QTranslator qtTexts;
    rp::installQtTexts(qtTexts);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
