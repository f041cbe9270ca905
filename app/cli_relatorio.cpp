/*
 * Checks the arguments of a report command, then has one of two report classes write the orders of
 * one rep to a PDF. The tables are asked for after the last argument check, so wrong usage does
 * not open them. On success the absolute path of the file is printed, for a script to pick up.
 */
#include <QFileInfo>

#include "app/cli.h"
#include "app/commandline.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "data/base/repcode.h"
#include "reports/relatorioanalitico.h"
#include "reports/relatoriosintetico.h"

namespace rp::cli {

namespace {

int usage(Context& ctx) {
    ctx.err() << CommandLine::usage(QStringLiteral("relatorio")) << Qt::endl;
    return kUsage;
}

}  // namespace

// The same pages as the preview, written to a PDF without a window.
int relatorio(Context& ctx, const QStringList& args) {
    QStringList positional;
    QString pdf;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pdf")) {
            // A second --pdf is refused instead of replacing the first path.
            if (i + 1 >= args.size() || !pdf.isEmpty()) return usage(ctx);
            pdf = args.at(++i);
        } else {
            positional.append(args.at(i));
        }
    }
    // An empty path, as in --pdf "", is refused here like a missing one.
    if (positional.size() != 2 || pdf.isEmpty()) return usage(ctx);
    const QString kind = positional.at(0);
    // Compared exactly, so the branch below can take whatever is not sintetico as analitico.
    if (kind != QLatin1String("sintetico") && kind != QLatin1String("analitico")) return usage(ctx);
    if (!validRep(ctx, positional.at(1), CommandLine::usage(QStringLiteral("relatorio")))) return kUsage;

    return reportErrors(ctx, [&] {
        // As the code box would hold it once a command has padded it.
        const QString representante = repcode::normalize(positional.at(1));
        Tabelas& tabelas = ctx.tabelas();
        if (kind == QLatin1String("sintetico")) {
            TRelSintetico(tabelas).writePdf(representante, pdf);
        } else {
            TRelAnalitico(tabelas).writePdf(representante, pdf);
        }
        qCInfo(lcReports).noquote() << QStringLiteral("Relatório %1 do vendedor %2 gravado em %3")
                                           .arg(kind, representante, QFileInfo(pdf).absoluteFilePath());
        ctx.out() << QFileInfo(pdf).absoluteFilePath() << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
