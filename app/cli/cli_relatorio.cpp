/*
 * Checks the whole command line, then has the chosen report class write its PDF from the shared
 * cursors and prints the file's absolute path.
 */
#include <QFileInfo>

#include "app/cli/cli.h"
#include "data/base/errors.h"
#include "data/base/logcategories.h"
#include "data/base/repcode.h"
#include "reports/relatorioanalitico.h"
#include "reports/relatoriosintetico.h"

namespace rp::cli {

namespace {

int usage(Context& ctx, const Arguments& args) {
    ctx.err() << args.usage << Qt::endl;
    return kUsage;
}

}  // namespace

// The same pages as the preview, written to a PDF without a window.
int relatorio(Context& ctx, const Arguments& args) {
    const QStringList& positional = args.positional;
    const QStringList pdfs = args.values(QStringLiteral("pdf"));
    // Exactly one --pdf with a name that is not empty is accepted. These checks come before the
    // cursors are asked for, so a wrong call opens no database.
    if (!args.missingValue.isEmpty() || pdfs.size() != 1 || pdfs.first().isEmpty()) return usage(ctx, args);
    const QString pdf = pdfs.first();
    if (positional.size() != 2) return usage(ctx, args);
    const QString kind = positional.at(0);
    if (kind != QLatin1String("sintetico") && kind != QLatin1String("analitico")) return usage(ctx, args);
    if (!validRep(ctx, positional.at(1), args.usage)) return kUsage;

    return reportErrors(ctx, [&] {
        // As the code box would hold it once a command has padded it.
        const QString representante = repcode::normalize(positional.at(1));
        WindowCursors& tabelas = ctx.tabelas();
        // The check above let only two kinds through, so the else branch can only mean
        // "analitico".
        if (kind == QLatin1String("sintetico")) {
            TRelSintetico(tabelas).writePdf(representante, pdf);
        } else {
            TRelAnalitico(tabelas).writePdf(representante, pdf);
        }
        qCInfo(lcReports).noquote() << QStringLiteral("Relatório %1 do vendedor %2 gravado em %3")
                                           .arg(kind, representante, QFileInfo(pdf).absoluteFilePath());
        // Reached only if writePdf did not throw. A relative name is resolved against the current
        // folder, so a script gets a full path.
        ctx.out() << QFileInfo(pdf).absoluteFilePath() << Qt::endl;
        return kOk;
    });
}

}  // namespace rp::cli
