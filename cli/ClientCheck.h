#pragma once
// The health check of a data file (malvorin-cli check): what in its records a person would
// want to put right. Read only; the file is never written.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ClientRecord.h"

// The findings of one record's own fields (not those that compare records), each a short text
// such as "NIF 123456780: the check digit is wrong". Empty fields are no finding.
std::vector<std::string> CheckClientFields(const TClientRecord& record);

// Checks records one at a time in file order, and compares each with the ones before it
// (equal client numbers, equal NIFs, both compared without their blanks). Each finding is one line
// "record N: ...", N counted from 1.
class TClientChecker {
  public:
    void Add(const TClientRecord& record, std::vector<std::string>& findings);
    std::int64_t Records() const { return records_; }

  private:
    std::int64_t records_ = 0;
    // The first record (from 1) of each client number and of each NIF.
    std::unordered_map<std::string, std::int64_t> numbers_;
    std::unordered_map<std::string, std::int64_t> nifs_;
};

// What the first digits of a NIF say. Valid: persons (1, 2, 3, 45), companies (5), public
// bodies (6), estates, funds and other bodies (70-79), condominiums and irregular companies
// (90, 91), non-residents (98), civil companies (99). Obsolete: 8, sole traders' numbers that
// are no longer given. FinalConsumer: the one number, FinalConsumerNif, that shops put on a
// sale to a buyer who gives none. Invalid: 0, the other 4s and 9s.
enum class TNifKind { Valid, Obsolete, FinalConsumer, Invalid };
inline constexpr std::string_view FinalConsumerNif = "999999990";
TNifKind NifKindOf(std::string_view digits);

// Whether nine digits make a NIF with a right check digit (the ninth: 11 minus the weighted
// sum of the first eight mod 11, or 0 when that is 10 or 11).
bool IsValidNif(std::string_view digits);
// Whether 21 digits make a NIB with right check digits (ISO 7064 mod 97-10: the whole number
// mod 97 is 1).
bool IsValidNibDigits(std::string_view digits);
