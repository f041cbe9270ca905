// Writes valid sales files of any size into a folder.
//
//   gerador_vendas PASTA [--vendedor CODIGO] [--pedidos N] [--itens N] [--clientes N] [--arquivos N]
//
// Defaults: vendedor 000123, 10000 orders of 10 items, 1000 client records, one file.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "support/geradorvendas.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    rp::test::GeradorVendas::Opcoes o;
    QString pasta;
    // Takes the argument after the option and moves i past it, so the loop does not read the value
    // as an option. Since ok starts false, an option at the end of the line fails just like a
    // value that is negative or not a number.
    auto number = [&](int& i, int& target) {
        bool ok = false;
        if (i + 1 < args.size()) target = args[++i].toInt(&ok);
        return ok && target >= 0;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        // With no value after it, --vendedor fails this test and falls through to the last branch,
        // because its leading dash also keeps it from being taken as the folder.
        if (a == u"--vendedor" && i + 1 < args.size())
            o.vendedor = args[++i];
        else if (a == u"--pedidos")
            ok = number(i, o.pedidos);
        else if (a == u"--itens")
            ok = number(i, o.itensPorPedido);
        else if (a == u"--clientes")
            ok = number(i, o.clientes);
        else if (a == u"--arquivos")
            ok = number(i, o.arquivos) && o.arquivos > 0;
        else if (!a.startsWith(QLatin1Char('-')) && pasta.isEmpty())
            pasta = a;
        else
            ok = false;
        // Also reached for a second folder name and for zero files, with which escrever would loop
        // over nothing and write no output.
        if (!ok) {
            std::fprintf(stderr,
                         "uso: gerador_vendas PASTA [--vendedor CODIGO] [--pedidos N] [--itens N] "
                         "[--clientes N] [--arquivos N]\n");
            return 2;
        }
    }
    if (pasta.isEmpty()) {
        std::fprintf(stderr, "uso: gerador_vendas PASTA [opções]\n");
        return 2;
    }
    try {
        QDir().mkpath(pasta);
        qint64 lines = 0;
        for (const QString& path : rp::test::GeradorVendas::escrever(pasta, o, &lines))
            std::printf("%s\n", qPrintable(path));
        std::printf("%lld linhas\n", static_cast<long long>(lines));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
