// Files opened for writing without ever writing through a link planted at their name, and the
// files this process made as commands' redirected output, held open so that what the run reads
// back is what its own command wrote.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/files/drive_table.h"
#include "host/posix/unique_fd.h"

namespace host {

enum class WriteOpen {
  kFresh,   // whatever stands at the name is replaced by a new empty file
  kAppend,  // an existing plain file of one link is kept; anything else is made afresh
};

/// Opens `where` for reading and writing. A symbolic link, a hard-linked file or (for kFresh)
/// any plain file at the name is removed first, never written through, and the file is created
/// with O_EXCL and `mode` (less the umask); a dangling link never creates its target. A folder,
/// a named pipe, a socket or a device at the name is left alone and throws HostFailure naming
/// it. Other failures raise their numbered error.
UniqueFd OpenForWriting(const HostPath& where, std::string_view dos_path, WriteOpen how,
                        mode_t mode);

/// Throws HostFailure naming `dos_path` when the descriptor is not a plain file of one link.
void RequirePlainFile(int fd, const HostPath& where, std::string_view dos_path);

/// A DOS path as a message names it, with the drive it was found on when it has none
/// ("\tallygap.log" on C: is "c:\tallygap.log"), in UTF-8.
std::string NamedWithDrive(std::string_view dos_path, const HostPath& where);

/// The one-line refusal of a name that is not a plain file, with the drive it was found on:
/// "TALLYGAP will not use c:\x: /c/x is a folder, not a plain file".
std::string NotAPlainFile(std::string_view dos_path, const HostPath& where, mode_t type);

/// The redirect files made by this process. Each is kept open until it is deleted, so another
/// run that replaces or removes the name (while this one waits for a key) cannot change what
/// this run reads back. The table is fixed in size and holds plain descriptors, not UniqueFd, so
/// that the crash path can remove the files with async-signal-safe calls only.
namespace own_files {

/// Records the file open on `fd` (a copy of the descriptor is kept) under its host path,
/// replacing an earlier record of that path.
void Add(const std::string& host_path, int fd);
/// A new descriptor of the recorded file, positioned at its start; none when none is recorded.
UniqueFd Reopen(const std::string& host_path);
bool Has(const std::string& host_path);
/// Forgets the record; the name is removed only when it still is the recorded file. False
/// when no record was there.
bool Remove(const std::string& host_path);
/// Removes every recorded file whose name still is the recorded file (the ends of a run that
/// never reach the program's own deletions). Async-signal-safe.
void RemoveAll();
/// Notes which recorded files their names still reach, before a command the user may remove
/// them with (the shell of the results screen).
void NoteNames();
/// Forgets the files noted whose names now reach nothing: removed by the command, as the user
/// meant, they are missing to the run from now on. A name another file took meanwhile (another
/// run's) keeps its record.
void ForgetRemoved();

}  // namespace own_files

}  // namespace host
