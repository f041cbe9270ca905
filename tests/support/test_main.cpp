#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "data/regional.h"
#include "ui/qttexts.h"

int main(int argc, char** argv) {
    // Tests never need a display: windows are laid out off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs the tests start keep their support log with the tests,
    // not in the support log of whoever runs them.
    const QByteArray state = QDir::temp().filePath(QStringLiteral("receber-pedidos-testes")).toLocal8Bit();
    qputenv("XDG_STATE_HOME", state);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // As the program's windows: Qt's own buttons and dialogs in Portuguese.
    QTranslator qtTexts;
    rp::installQtTexts(qtTexts);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
