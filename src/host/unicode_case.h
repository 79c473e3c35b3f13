// Letter case as FAT's long names and exFAT compare names: one UTF-16 unit's capital.
#pragma once

namespace host {

/// The capital of a UTF-16 unit, as the up-case table FAT and exFAT compare names by has it;
/// a unit without one, a surrogate among them, is its own.
char16_t UpperCaseUnit(char16_t unit);

}  // namespace host
