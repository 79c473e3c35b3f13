// DIR on a FAT volume drive: what the volume stores, in the lines of the genuine command, or
// handed out as the walk's entries.
#pragma once

#include <string_view>

#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/walk_entries.h"

namespace host {

/// Lists the target when its drive is a FAT volume drive and returns true; returns false,
/// writing nothing, for any other drive. With a `receiver` the entries go to it in place of
/// the listing: long names (else short ones, in UTF-8), paths below the start folder joined by
/// "/".
bool FatDir(CommandContext& context, const DirSwitches& switches, std::string_view target,
            WalkReceiver* receiver = nullptr);

/// The DIR attributes of a stored attribute byte.
unsigned DirAttributesOf(unsigned char fat_attributes);

}  // namespace host
