#pragma once

#include <QLoggingCategory>

namespace rp {

// The support log's categories, one per part of the program. They tell what
// a run did at the run, file and error level, never row by row. Warnings are
// on everywhere; the program turns info on when it opens the support log
// (QT_LOGGING_RULES still has the last word), so tests and benchmarks that
// run the commands in process stay quiet.
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // rp.app: start-up, command line, settings
Q_DECLARE_LOGGING_CATEGORY(lcData)     // rp.data: databases and the journals
Q_DECLARE_LOGGING_CATEGORY(lcReceive)  // rp.receive: "Receber", the FTP server
Q_DECLARE_LOGGING_CATEGORY(lcImport)   // rp.import: "Gerar Vendas"
Q_DECLARE_LOGGING_CATEGORY(lcReview)   // rp.review: the check and "Atualizar"
Q_DECLARE_LOGGING_CATEGORY(lcReports)  // rp.reports: the reports

}  // namespace rp
