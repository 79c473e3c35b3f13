// The drive-count probe: the last drive letter the system provides, from the LASTDRIVE line of
// c:\config.sys.
#include "probes/drive_count.h"

#include <memory>
#include <string_view>

#include "host/dos_error.h"
#include "host/text.h"

namespace probes {
namespace {

constexpr int kNoLastDrive = 90;  // "Z"

/// The letter code a line sets, or 0 when the line sets none.
int LastDriveOf(std::string_view line) {
  line = host::TrimLeft(line);
  constexpr std::string_view kKeyword = "LASTDRIVE";
  if (line.size() < kKeyword.size()) return 0;
  for (std::size_t i = 0; i < kKeyword.size(); ++i) {
    if (host::UpperAscii(line[i]) != kKeyword[i]) return 0;
  }
  std::string_view rest = host::TrimLeft(line.substr(kKeyword.size()));
  if (rest.empty() || rest.front() != '=') return 0;
  std::string_view value = host::Trim(rest.substr(1));
  if (value.size() != 1) return 0;
  int code = static_cast<unsigned char>(host::UpperAscii(value.front()));
  return code > 67 && code <= 90 ? code : 0;
}

}  // namespace

int DriveCount(host::Host& host) {
  std::unique_ptr<host::LineReader> file;
  try {
    file = host.OpenLines("c:\\config.sys");
  } catch (const host::DosError&) {
    return kNoLastDrive;
  }
  int best = 0;
  while (!file->AtEnd()) {
    int code = LastDriveOf(file->ReadLine());
    if (code != 0) best = code;
  }
  return best >= 68 && best <= 90 ? best : kNoLastDrive;
}

}  // namespace probes
