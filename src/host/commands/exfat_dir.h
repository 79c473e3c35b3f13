// DIR on an exFAT volume drive: listed as a Linux folder is listed (long names as they are,
// short names made as the host makes them, "." and ".." in every folder but the root), with
// what the volume stores, or handed out as the walk's entries.
#pragma once

#include <string_view>

#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/walk_entries.h"

namespace host {

/// Lists the target when its drive is an exFAT volume drive and returns true; returns false,
/// writing nothing, for any other drive. With a `receiver` the entries go to it in place of
/// the listing: names as stored, paths below the start folder joined by "/".
bool ExfatDir(CommandContext& context, const DirSwitches& switches, std::string_view target,
              WalkReceiver* receiver = nullptr);

}  // namespace host
