// The entries of a walk as the host holds them, handed over folder by folder in the order DIR
// lists them, for a reader that wants the files rather than a listing's text.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

/// One entry of a folder, as its file system holds it.
struct WalkEntry {
  /// A Linux folder's entry: its name's bytes as stored (not always UTF-8). A volume's entry:
  /// its long name in UTF-8, or its short name where it has none.
  std::string_view name;
  std::uint64_t size = 0;  // a file's bytes (through a link, the file's); 0 for a folder
  bool folder = false;
};

/// Takes a walk depth first: each folder's entries before those of the folders in it.
class WalkReceiver {
 public:
  virtual ~WalkReceiver() = default;
  /// A folder's entries follow (none, for an empty folder or a pattern that chooses none of
  /// them): its path below the target, names as in WalkEntry joined by "/", empty for the
  /// target itself (for a pattern or one file, the folder it stands in). Every folder the
  /// walk enters comes here once.
  virtual void Folder(std::string_view path) = 0;
  /// An entry of the folder named last ("." and ".." are never handed over).
  virtual void Entry(const WalkEntry& entry) = 0;
  /// A folder that could not be read, at the place its entries would have come: the errno of
  /// the failure (EACCES, EMFILE, EIO for a volume's damaged chain, ...). Each folder comes
  /// once. A folder named by Folder can come here too: after the entries it could list when
  /// the others could not be looked at, or, when it moved while the walk was below it, as
  /// the walk comes back to it (the folders below it not walked yet are then left out).
  virtual void Unreadable(std::string_view path, int error) = 0;
};

}  // namespace host
