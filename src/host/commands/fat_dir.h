// DIR on a FAT volume drive: what the volume stores, in the lines of the genuine command.
#pragma once

#include <string_view>

#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"

namespace host {

/// Lists the target when its drive is a FAT volume drive and returns true; returns false,
/// writing nothing, for any other drive.
bool FatDir(CommandContext& context, const DirSwitches& switches, std::string_view target);

/// The DIR attributes of a stored attribute byte.
unsigned DirAttributesOf(unsigned char fat_attributes);

}  // namespace host
