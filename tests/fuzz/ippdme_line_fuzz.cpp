// The I++ DME line reader and command line parser on arbitrary bytes. Invariants: the reader gives the
// same lines however the bytes are split, never holds much more than a line, and flags exactly the
// lines over the limit; the parser never fails without an error, reads the tag from the first five
// characters, and every argument it gives is sound (strings printable without quotes, numbers finite).

#include "fuzz_check.h"
#include "line_parser.h"
#include "line_reader.h"
#include "response_format.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr std::size_t limit = 200;

std::vector<ippdme::LineEvent> readAll(const std::string& bytes, FuzzedDataProvider* split) {
    ippdme::LineReader reader(limit);
    std::vector<ippdme::LineEvent> events;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t n =
            split ? split->ConsumeIntegralInRange<std::size_t>(1, bytes.size() - pos) : bytes.size() - pos;
        reader.feed(bytes.data() + pos, n);
        pos += n;
        while (auto e = reader.next())
            events.push_back(*e);
        FUZZ_CHECK(reader.buffered() <= n + limit + 2);
    }
    return events;
}

void checkParse(const std::string& line) {
    const ippdme::ParsedLine parsed = ippdme::parseCommandLine(line);
    const auto tag = ippdme::parseTag(line);
    if (parsed.tag)
        FUZZ_CHECK(tag && *tag == *parsed.tag && line.compare(0, 5, parsed.tag->text()) == 0);
    if (!parsed.ok()) {
        FUZZ_CHECK(!parsed.detail.empty());
        if (parsed.error == ippdme::ErrorCode::illegalTag)
            FUZZ_CHECK(!tag);
        return;
    }
    FUZZ_CHECK(tag.has_value());
    const ippdme::Command& c = *parsed.command;
    FUZZ_CHECK(!c.name.empty() && line.compare(6, c.name.size(), c.name) == 0);
    for (const auto& a : c.arguments) {
        switch (a.kind) {
        case ippdme::ArgumentKind::string:
            FUZZ_CHECK(!a.text.empty());
            for (const char ch : a.text)
                FUZZ_CHECK(ch >= 32 && ch <= 126 && ch != '"');
            break;
        case ippdme::ArgumentKind::number:
            FUZZ_CHECK(std::isfinite(a.number));
            break;
        case ippdme::ArgumentKind::property:
            for (const double v : a.values)
                FUZZ_CHECK(std::isfinite(v));
            break;
        case ippdme::ArgumentKind::eventTag:
            FUZZ_CHECK(a.eventTag >= 1 && a.eventTag <= 9999);
            break;
        case ippdme::ArgumentKind::name:
            FUZZ_CHECK(!a.text.empty());
            break;
        }
    }
    // A response echoing a string argument is well formed.
    for (const auto& a : c.arguments)
        if (a.kind == ippdme::ArgumentKind::string)
            FUZZ_CHECK(ippdme::isWellFormedResponse(ippdme::dataLine(*tag, "\"" + a.text + "\"")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string bytes = input.ConsumeRandomLengthString(size);
    const auto whole = readAll(bytes, nullptr);
    const auto pieces = readAll(bytes, &input);
    FUZZ_CHECK(whole.size() == pieces.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(whole[i].overlong == pieces[i].overlong);
        FUZZ_CHECK(whole[i].length == pieces[i].length);
        FUZZ_CHECK(whole[i].overlong == (whole[i].length > limit));
        FUZZ_CHECK(whole[i].text == pieces[i].text);
        if (!whole[i].overlong) {
            FUZZ_CHECK(whole[i].text.size() == whole[i].length);
            checkParse(whole[i].text);
        }
    }
    checkParse(bytes);
    return 0;
}
