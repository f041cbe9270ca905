/*
 * Defines the logging categories; the QtWarningMsg threshold keeps debug and info messages off
 * until a filter rule enables them.
 */
#include "data/base/logcategories.h"

namespace rp {

Q_LOGGING_CATEGORY(lcApp, "rp.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcData, "rp.data", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReceive, "rp.receive", QtWarningMsg)
Q_LOGGING_CATEGORY(lcImport, "rp.import", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReview, "rp.review", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReports, "rp.reports", QtWarningMsg)

}  // namespace rp
