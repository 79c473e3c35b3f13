// The file operations of the host on Linux: DOS paths resolved through the drive table, host
// errors turned into the platform's numbered errors.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/files/drive_table.h"
#include "host/files/own_files.h"
#include "host/host.h"
#include "host/posix/unique_fd.h"

namespace host {

/// A file written through its descriptor, with a buffer; errors surface on Write and Close.
class FileWriter : public TextWriter {
 public:
  explicit FileWriter(UniqueFd fd);
  ~FileWriter() override;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void Write(std::string_view bytes) override;
  void Close() override;
  /// Writes out what the buffer holds. Raises as Write does.
  void Flush();
  /// The open descriptor (-1 once closed), for a program that writes into the file itself.
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  std::string buffer_;
};

/// Files on the drives of a drive table. Every operation raises 76 for an absent drive.
class RealFiles {
 public:
  explicit RealFiles(const DriveTable& drives) : drives_(drives) {}

  /// Raises 53 for a missing file. "c:\config.sys" missing on C: reads as the one line
  /// "LASTDRIVE=" and the last mapped letter.
  std::unique_ptr<LineReader> OpenLines(std::string_view path) const;
  /// Creates a missing file empty.
  std::string ReadBytes(std::string_view path) const;
  /// Whatever stands at the name is replaced by a new file (a link is never written
  /// through; a folder, pipe, socket or device is refused with HostFailure).
  std::unique_ptr<FileWriter> Create(std::string_view path) const;
  /// Writing starts at the end, or at the first character 26 within the last 128 bytes. A
  /// link or a file of several links at the name is replaced by a new file.
  std::unique_ptr<FileWriter> Append(std::string_view path) const;
  /// A command's redirected output: created (or appended to) as above, readable by the user
  /// alone, and kept among the process's own files until it is deleted.
  std::unique_ptr<FileWriter> Redirect(std::string_view path, bool append) const;
  /// Before a stand-in interpreter writes the file itself: the name made afresh and kept
  /// among the own files, as Redirect does.
  void PrepareRedirect(std::string_view path, bool append) const;
  /// After the stand-in wrote it: refuses (HostFailure) a name that is no longer a plain
  /// file of one link, and keeps the file now at the name.
  void AdoptRedirect(std::string_view path) const;
  /// Raises 53 for a missing file. A named pipe, socket or device is not removed (75). An
  /// own file is removed only while its name is still that file.
  void Delete(std::string_view path) const;
  /// True for an existing file (anything but a directory), and for an own file.
  bool Exists(std::string_view path) const;

 private:
  HostPath ResolveOnDrive(std::string_view path) const;
  /// Raises 70 on a volume drive (FAT or exFAT), which is read-only.
  HostPath ResolveForWriting(std::string_view path) const;
  UniqueFd OpenRedirect(const HostPath& where, std::string_view path, bool append) const;
  /// OpenForWriting; a refusal in the current drive's root, where every run writes its
  /// scratch files and the log, is a HostFailure naming the drive's folder when the folder
  /// itself cannot be written.
  UniqueFd OpenWritable(const HostPath& where, std::string_view path, WriteOpen how,
                        mode_t mode) const;

  const DriveTable& drives_;
};

}  // namespace host
