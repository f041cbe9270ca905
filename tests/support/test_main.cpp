#include <gtest/gtest.h>

#include <QApplication>

#include "data/regional.h"

int main(int argc, char** argv) {
    // Tests never need a display: windows are laid out off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Receber Pedidos"));
    rp::Regional::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
