#pragma once

namespace rp {

class Settings;

// Where the settings, the work folder and the databases are, for the support log.
void logSettings(const Settings& settings);

}  // namespace rp
