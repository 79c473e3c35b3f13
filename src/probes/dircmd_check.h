// The listing-preset check: whether the DIRCMD preset of the environment holds "/V".
#pragma once

#include <optional>
#include <string_view>

#include "host/host.h"
#include "run/run_settings.h"

namespace probes {

/// Nothing for a line that is not the DIRCMD line; for the DIRCMD line, whether it holds "/V".
std::optional<bool> DircmdLineVerbose(std::string_view line);

/// Runs SET into "c:\tmp.tm~", sets `dircmdverbose` from its first DIRCMD line, deletes the
/// file. Errors are not caught here.
void DircmdCheck(host::Host& host, run::RunSettings& settings);

/// The switch strings of the listing command, chosen from `dircmdverbose`.
void ChooseListingSwitches(run::RunSettings& settings);

}  // namespace probes
