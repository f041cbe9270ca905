#include "receive/receivecommand.h"

#include "data/errors.h"

namespace rp {
// PLACEHOLDER: replaced by the FTP work.
struct ReceiveCommand::Impl {};
ReceiveCommand::ReceiveCommand(std::function<ConnectionSettings()>, QString, StatusFn, std::function<void()>)
    : d_(nullptr) {}
ReceiveCommand::~ReceiveCommand() = default;
int ReceiveCommand::run(const QString&) { throw Error(QStringLiteral("PLACEHOLDER")); }
}  // namespace rp
