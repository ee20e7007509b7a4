#pragma once
// Reading DMIS program text: statements split at line ends ('$' at the end of a line continues the
// statement on the next line, '$$' starts a comment), tokens, and one typed statement each.

#include "program.h"

#include <string>
#include <string_view>
#include <vector>

namespace dmis {

struct SourceStatement {
    Location where; // line the statement starts on
    std::string text;
};

// Splits text into statements. A text string left open at a line end, or a continuation past the end
// of the file, is reported.
std::vector<SourceStatement> splitStatements(std::string_view text, const std::string& file,
                                             std::vector<Diagnostic>& errors);

struct ParseResult {
    Program program;
    std::vector<Diagnostic> errors; // unknown and malformed statements; empty when all parsed
};

// Parses every statement; a statement that does not parse is reported and left out.
ParseResult parseProgram(std::string_view text, const std::string& file);

// Reads and parses a program file; an unreadable file is one error at line 0.
ParseResult parseFile(const std::string& path);

} // namespace dmis
