#pragma once

#include <QString>

#include "data/status.h"

namespace rp::installation {

// `iniciar PASTA [--demo]`: what a new installation gets beyond
// createDatabases(): the work folder and the settings file
// (PASTA/receber-pedidos.ini: [Bancos] with the default locations, [Geral]
// PASTA = the work folder and REGIONAL = pt_BR, [Conexao] with its defaults),
// and with withDemo the sample rows, the sample sales files in a local FTP
// folder and the demo FTP account. Refuses a folder that already holds a
// settings file. Throws rp::Error; status tells each step.
void createWithSettings(const QString& folder, bool withDemo, const StatusFn& status);

}  // namespace rp::installation
