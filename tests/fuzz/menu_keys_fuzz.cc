// Menu Mode driven by any bytes a terminal may send: the bytes decode into keys, which pick
// drives, type directories (the typed path and its normal form), change cluster sizes,
// colours and modes. The first byte picks the switches of the command tail. A run that ends
// does so with status 0, 1 or 2 and the terminal given back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/program.h"
#include "fuzz_check.h"
#include "host/console/key_decoder.h"
#include "host/hosts/memory_host.h"

namespace {

constexpr const char* kTails[] = {"", "/M", "/W", "/05", "/V vi", "/98"};
constexpr std::size_t kMostKeys = 400;
constexpr const char* kFlat = "/a /-w /-p /-o /-b /-s > c:\\tempdir.tm~";
constexpr const char* kTree = "/a /-w /-p /-o /-b /s > c:\\tempdir.tm~";
constexpr const char* kListing =
    " Volume in drive C is TALLYGAP\r\n Volume Serial Number is 1A2B-3C4D\r\n"
    " Directory of C:\\\r\n\r\nCOMMAND  COM        93,880 05-31-94   6:22a COMMAND.COM\r\n"
    "DATA         <DIR>        12-15-25   5:07p DATA\r\n"
    "         1 file(s)         93,880 bytes\r\n\r\n Directory of C:\\DATA\r\n\r\n"
    "BIG      DAT     5,000,000 12-15-25   5:07p big.dat\r\n"
    "         1 file(s)      5,000,000 bytes\r\n";
constexpr const char* kChkdsk =
    "\r\n  104,857,600 bytes total disk space\r\n\r\n        4,096 bytes in each allocation "
    "unit\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  host::MemoryHost host;
  host.now = {2026, 12, 22, 14, 30, 5};
  host.tail = kTails[data[0] % std::size(kTails)];
  host.OnCommand("ver > c:\\~tmp.tmp", {"\r\nWindows 95. [Version 4.00.950]\r\n\r\n", "", {}});
  host.OnCommand("set > c:\\tmp.tm~", {"PATH=C:\\DOS\r\nPROMPT=$P$G\r\n", "", {}});
  host.OnCommand("chkdsk C: > c:\\tempchk.tm~", {kChkdsk, "", {}});
  for (const char* target : {"C:\\", "C:\\DATA"}) {
    host.OnCommand(std::string("dir ") + target + kFlat, {kListing, "", {}});
    host.OnCommand(std::string("dir ") + target + kTree, {kListing, "", {}});
  }

  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t keys = 0;
  while (!bytes.empty() && keys < kMostKeys) {
    // A sequence of no key stands for a poll that found none.
    std::string key;
    bytes.remove_prefix(host::DecodeTerminalBytes(bytes, true, key));
    host.Keys({key});
    ++keys;
  }
  int status = 0;
  try {
    status = driver::RunProgram(host);
  } catch (const host::KeysExhausted&) {
    return 0;  // still waiting for a key
  }
  FUZZ_CHECK(status >= 0 && status <= 2, "an exit status out of 0, 1, 2");
  FUZZ_CHECK(host.left, "the terminal not given back");
  return 0;
}
