// The key decoder over any bytes a terminal may send: every key is empty, one character or
// character 0 with a scan code; each call takes what it says it takes and no more than it was
// given; and bytes that arrive a few at a time decode to the same keys as all at once.
// The first byte says where the input is cut into arrivals; the rest are the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "host/console/key_decoder.h"

namespace {

void CheckKey(const std::string& key) {
  FUZZ_CHECK(key.size() <= 2, "a key text longer than two characters");
  FUZZ_CHECK(key.size() < 2 || key[0] == '\0', "a two-character key that is not extended");
  FUZZ_CHECK(key.size() != 1 || key[0] != '\0', "a key of character 0 alone");
}

/// Decodes everything that has arrived; what is left waits for more.
void DecodeArrived(std::string& pending, bool complete, std::vector<std::string>& keys) {
  while (!pending.empty()) {
    std::string key = "stale";
    const std::size_t taken = host::DecodeTerminalBytes(pending, complete, key);
    FUZZ_CHECK(taken <= pending.size(), "took more bytes than were given");
    if (taken == 0) {
      FUZZ_CHECK(!complete, "took nothing though no more bytes come");
      FUZZ_CHECK(key.empty(), "a key from bytes that were not taken");
      return;
    }
    CheckKey(key);
    keys.push_back(key);
    pending.erase(0, taken);
  }
}

std::vector<std::string> DecodeInArrivals(std::string_view bytes, std::size_t arrival) {
  std::vector<std::string> keys;
  std::string pending;
  for (std::size_t i = 0; i < bytes.size(); i += arrival) {
    pending.append(bytes.substr(i, arrival));
    DecodeArrived(pending, false, keys);
  }
  DecodeArrived(pending, true, keys);
  FUZZ_CHECK(pending.empty(), "bytes left over after the last arrival");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t arrival = 1 + data[0] % 8;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::vector<std::string> whole = DecodeInArrivals(bytes, bytes.size() + 1);
  const std::vector<std::string> pieces = DecodeInArrivals(bytes, arrival);
  FUZZ_CHECK(whole == pieces, "bytes arriving in pieces decode to other keys");

  // What curses reports: a flag byte and a code from the next four bytes.
  if (size >= 5) {
    std::uint32_t code = 0;
    for (std::size_t i = 1; i < 5; ++i) code = code << 8 | data[i];
    const bool function_key = (data[0] & 0x10) != 0;
    const bool after_escape = (data[0] & 0x20) != 0;
    CheckKey(host::DecodeCursesKey(function_key, code, after_escape));
    CheckKey(host::DecodeCursesKey(function_key, code & 0x1FFFFF, after_escape));
  }
  return 0;
}
