#pragma once
// Response lines of I++ DME: acknowledge (&), transaction complete (%), data (#) and error (!), each
// starting with the tag of the transaction (or E0000 for unsolicited ones), and the number format used in
// data. Lines are returned without the <CR><LF> terminator.

#include "line_parser.h"
#include "protocol_errors.h"

#include <string>
#include <string_view>

namespace ippdme {

std::string ackLine(const Tag& tag);
std::string doneLine(const Tag& tag);
std::string dataLine(const Tag& tag, std::string_view data);
// "tag ! Error(severity, number, method, "text")" with the number written in four digits.
std::string errorLine(const Tag& tag, int severity, ErrorCode code, std::string_view method);
std::string errorLine(const Tag& tag, ErrorCode code, std::string_view method);

// A number in data: fixed point with at most `decimals` decimals, trailing zeros dropped ("12.5", "100",
// "-0.0001"); negative zero is written "0". Non-finite values (never expected) are written "0".
std::string formatNumber(double value, int decimals = 4);

// "Name(value)" with formatNumber.
std::string numberProperty(std::string_view name, double value, int decimals = 4);

// True when the line is a well-formed response by the standard's syntax (tag, space, one of & % # !,
// and for data and errors a space and a well-formed body). Used by the tests and the fuzz targets to
// check everything the server sends.
bool isWellFormedResponse(std::string_view line);

} // namespace ippdme
