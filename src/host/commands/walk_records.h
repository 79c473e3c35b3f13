// The walk's entries in a compact form that travels as a listing's text does: written by the
// thread that lists a folder, handed to a WalkReceiver in order by the one that puts the walk
// out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/walk_entries.h"

namespace host {

/// The record that opens a folder's entries: its path below the target.
void AppendFolderRecord(std::string& out, std::string_view path);
/// An entry of the folder whose record came last.
void AppendEntryRecord(std::string& out, std::string_view name, std::uint64_t size, bool folder);
/// Hands the records, whole ones as the two above wrote them, to the receiver in order.
void HandRecords(std::string_view records, WalkReceiver& receiver);

}  // namespace host
