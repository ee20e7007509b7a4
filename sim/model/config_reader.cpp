// The machine model's configuration reader: the sectioned format of sim/README.md, and the older form
// of one item a line without sections. Everything is read into a fresh configuration, which replaces
// the caller's only when the whole text (with its includes) has been read without an error.

#include "machine_model.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace uccsim {
namespace {

// Reads a machine configuration into a Reader's own MachineConfig, either from text with a
// caller-given base directory (parseMachineConfig) or from a file (loadMachineConfigFile). Each
// line is split into words, and the numbers after the key are parsed ahead of time. The line then
// goes to the handler of the section named by the most recent header. An include reads the named
// file recursively into the same Reader, so the current section and the set of parts carry across
// file boundaries in both directions. After all text is read, finish runs its whole-file checks,
// and only then is the result moved into the caller's configuration. The depth starts at 0 and an
// include is refused at depth 8 or more.
constexpr int maximumIncludeDepth = 8;

// A line cut into words: whitespace separates, double quotes keep a word together, `#` outside quotes
// starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted,
                std::string& why) {
    // words and quoted stay parallel, one flag per word, so a quoted word can be told from a bare
    // one with the same text.
    words.clear();
    quoted.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A '#' here ends the line only outside quotes, because a quoted word is taken whole
        // below; for example, `name "a#b" # c` yields the two words name and a#b.
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '"') {
            // A quote closes at the next quote, so "" gives an empty word marked as quoted. A bare
            // word stops at a quote, so ab"cd" gives ab and then a quoted cd.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                why = "unclosed quote";
                return false;
            }
            words.push_back(line.substr(i + 1, close - i - 1));
            quoted.push_back(true);
            i = close + 1;
            continue;
        }
        // Here c is not a separator, '#' or a quote, so end moves at least one step and a bare
        // word is never empty.
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
               line[end] != '#' && line[end] != '"' && line[end] != '\f' && line[end] != '\v')
            ++end;
        words.push_back(line.substr(i, end - i));
        quoted.push_back(false);
        i = end;
    }
    return true;
}

// Every number of the file lies within +-largestNumber (mm, s, degrees, ppm ...), so that nothing the
// model computes from them can overflow.
constexpr double largestNumber = 1e6;

// The whole word must be consumed, so "3mm" is refused. So are inf, nan and anything beyond ±1e6,
// while forms such as "1e3" or "-0.5" pass.
bool number(const std::string& word, double& value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == 0 && std::isfinite(value) && std::fabs(value) <= largestNumber;
}

// Keeps the trailing separator so that directory plus a relative name joins directly; "cfg/m.txt"
// gives "cfg/", and "m.txt" gives "".
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Treats a leading slash or backslash, or a colon as the second character (a drive letter such as
// "C:"), as absolute.
bool absolutePath(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// A configuration file larger than this is refused (a device or a wrong file named by mistake).
constexpr std::size_t maximumFileSize = 16u << 20;

// Reads in 64 KiB chunks. The loop also takes a final short chunk, whose read fails while gcount
// is still positive. Reading stops with false once the text passes 16 MiB (16 << 20 = 16777216
// bytes). Only a bad stream counts as a read error, since eof and fail are normal at the end.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.clear();
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maximumFileSize)
            return false;
    }
    return !in.bad();
}

// One Reader serves one load. config collects the result, and error holds the first message with
// its file label and line.
class Reader {
public:
    MachineConfig config;
    std::string error;

    // Lines are counted from 1 per text. Error is set only when empty, so a failure inside an
    // included file keeps the included file's label and line when the outer readText also returns
    // false. With an empty label, the message reads "line N: why"; otherwise it reads "path:N:
    // why".
    bool readText(const std::string& text, const std::string& label, const std::string& baseDirectory,
                  int depth) {
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            // line_ is reassigned on every line, so after an include returns, the next outer line
            // restores the outer numbering used by fault rows.
            line_ = number;
            std::string why;
            if (!readLine(line, baseDirectory, depth, why)) {
                if (error.empty())
                    error = (label.empty() ? "line " + std::to_string(number)
                                           : label + ":" + std::to_string(number)) +
                            ": " + why;
                return false;
            }
        }
        return true;
    }

    // The path doubles as the error label, and includes inside it resolve against the file's own
    // directory.
    bool readFileAt(const std::string& path, int depth) {
        std::string text;
        if (!readFile(path, text)) {
            error = path + ": cannot be read";
            return false;
        }
        return readText(text, path, directoryOf(path), depth);
    }

private:
    std::string section_; // "" before any section header
    int line_ = 0;        // the line being read (of the file being read)
    // partOpen_ tells whether a part exists for section-less primitives to join. partNames_
    // rejects duplicate part names.
    bool partOpen_ = false;
    std::set<std::string> partNames_;

    std::vector<std::string> w_;
    std::vector<bool> quoted_;
    // When numeric_ is false, v_ holds only the numbers before the first non-number, and want then
    // rejects the line.
    std::vector<double> v_; // the numbers after the key, when they all are numbers
    bool numeric_ = false;

    // For example, want(6, 7) accepts a plane with or without its optional radius, and any
    // non-numeric word fails it.
    bool want(std::size_t low, std::size_t high) const {
        return numeric_ && v_.size() >= low && v_.size() <= high;
    }
    // Exactly one word must follow the key, from a fixed set of spellings for true and for false.
    bool yesNo(bool& flag) const {
        if (w_.size() != 2)
            return false;
        const std::string& word = w_[1];
        if (word == "yes" || word == "on" || word == "true" || word == "1") {
            flag = true;
            return true;
        }
        if (word == "no" || word == "off" || word == "false" || word == "0") {
            flag = false;
            return true;
        }
        return false;
    }

    // The numbers after the key, when every word after it is one.
    void readNumbers() {
        // With no words after the key, v_ is empty and numeric_ stays true.
        v_.clear();
        numeric_ = true;
        for (std::size_t i = 1; i < w_.size(); ++i) {
            double value = 0.0;
            if (!number(w_[i], value)) {
                numeric_ = false;
                return;
            }
            v_.push_back(value);
        }
    }

    // Blank and comment-only lines are skipped. A bare leading '[' starts a header, and include is
    // accepted in every section.
    bool readLine(const std::string& line, const std::string& baseDirectory, int depth, std::string& why) {
        if (!splitWords(line, w_, quoted_, why))
            return false;
        if (w_.empty())
            return true;
        // The front() call is safe here: a bare word is never empty, and a quoted word starting
        // with '[' is not taken as a header.
        if (!quoted_[0] && w_[0].front() == '[')
            return readHeader(line, why);
        readNumbers();
        const std::string& key = w_[0];
        if (key == "include")
            return readInclude(baseDirectory, depth, why);
        if (section_.empty())
            return readTopLevel(key, why);
        if (section_ == "machine")
            return readMachine(key, why);
        if (section_ == "stylus")
            return readStylus(key, why);
        if (section_ == "head")
            return readHead(key, why);
        if (section_ == "part")
            return readPart(key, why);
        if (section_ == "realism")
            return readRealism(key, why);
        if (section_ == "mcu")
            return readMcu(key, why);
        if (section_ == "faults")
            return readFault(why);
        why = "unknown section";
        return false;
    }

    // The header spans the first '[' to the first ']' after it. Its first word is the section
    // name, and the rest, trimmed at the end, is the part name. For example, "[part  flange A ]"
    // gives the section part and the name "flange A". Only blanks or a comment may follow the ']'.
    bool readHeader(const std::string& line, std::string& why) {
        const std::size_t open = line.find('[');
        const std::size_t close = line.find(']', open);
        if (close == std::string::npos) {
            why = "section header without ]";
            return false;
        }
        std::vector<std::string> rest;
        std::vector<bool> restQuoted;
        if (!splitWords(line.substr(close + 1), rest, restQuoted, why) || !rest.empty()) {
            why = "text after the section header";
            return false;
        }
        std::istringstream words(line.substr(open + 1, close - open - 1));
        std::string name;
        words >> name;
        std::string partName;
        std::getline(words >> std::ws, partName);
        while (!partName.empty() && (partName.back() == ' ' || partName.back() == '\t'))
            partName.pop_back();
        static const std::set<std::string> sections{"machine", "stylus", "head",  "part",
                                                    "realism", "mcu",    "faults"};
        if (sections.count(name) == 0) {
            why = "unknown section [" + name + "]";
            return false;
        }
        if (name != "part" && !partName.empty()) {
            why = "only a part section has a name";
            return false;
        }
        section_ = name;
        // Every part header appends a part, and later primitives index the last one. An unnamed
        // part takes the name "part", so a second unnamed part fails as a duplicate.
        if (name == "part") {
            if (partName.empty())
                partName = "part";
            if (!partNames_.insert(partName).second) {
                why = "part \"" + partName + "\" defined twice";
                return false;
            }
            config.parts.push_back({partName, {}});
            partOpen_ = true;
        }
        return true;
    }

    bool readInclude(const std::string& baseDirectory, int depth, std::string& why) {
        // The path must be the only word after include, it must be quoted, and it must not be
        // empty.
        if (w_.size() != 2 || !quoted_[1] || w_[1].empty()) {
            why = "include \"path\"";
            return false;
        }
        if (depth >= maximumIncludeDepth) {
            why = "includes nested too deeply";
            return false;
        }
        // A relative path is joined to the including file's directory, or, for the top text of
        // parseMachineConfig, to the directory the caller gave.
        const std::string path = absolutePath(w_[1]) ? w_[1] : baseDirectory + w_[1];
        std::string text;
        if (!readFile(path, text)) {
            why = "cannot read the included file \"" + path + "\"";
            return false;
        }
        // The included lines stand in place of the include line; their errors name the included file.
        return readText(text, path, directoryOf(path), depth + 1);
    }

    // The older form: machine, stylus and part items without sections.
    bool readTopLevel(const std::string& key, std::string& why) {
        // Only tip and these five machine keys are routed. Every other key is read as a primitive
        // of an implicit part, created on first use and named "part".
        if (key == "tip")
            return readStylus(key, why);
        if (key == "start" || key == "speed" || key == "accel" || key == "backoff" || key == "clock")
            return readMachine(key, why);
        if (!partOpen_) {
            if (partNames_.insert("part").second)
                config.parts.push_back({"part", {}});
            partOpen_ = true;
        }
        return readPrimitive(key, false, why);
    }

    bool readMachine(const std::string& key, std::string& why) {
        MachineConfig& c = config;
        if (key == "clock") {
            if (w_.size() == 2 && w_[1] == "manual")
                c.realClock = false;
            else if (w_.size() == 2 && w_[1] == "real")
                c.realClock = true;
            else
                return fail(why, "clock is manual or real");
        } else if (key == "start") {
            if (!want(3, 3))
                return fail(why, "start x y z");
            c.start = {v_[0], v_[1], v_[2]};
        } else if (key == "speed") {
            if (!want(1, 1) || v_[0] <= 0.0)
                return fail(why, "speed max (mm/s, positive)");
            c.maxSpeed = v_[0];
        } else if (key == "accel") {
            if (!want(1, 1) || v_[0] < 0.0)
                return fail(why, "accel max (mm/s^2, 0 for none)");
            c.maxAccel = v_[0];
        } else if (key == "backoff") {
            if (!want(2, 2) || v_[0] < 0.0 || v_[1] <= 0.0)
                return fail(why, "backoff distance speed");
            c.backOffDistance = v_[0];
            c.backOffSpeed = v_[1];
        } else if (key == "travel") {
            // Each minimum must be strictly below its maximum, so a zero-width range is refused.
            if (!want(6, 6) || !(v_[0] < v_[1]) || !(v_[2] < v_[3]) || !(v_[4] < v_[5]))
                return fail(why, "travel xmin xmax ymin ymax zmin zmax (each min below its max)");
            c.travelLimited = true;
            c.travelMin = {v_[0], v_[2], v_[4]};
            c.travelMax = {v_[1], v_[3], v_[5]};
        } else if (key == "resolution") {
            // A single value applies to all three axes; "resolution 0.001" gives {0.001, 0.001,
            // 0.001}.
            if (want(1, 1) && v_[0] >= 0.0)
                c.resolution = {v_[0], v_[0], v_[0]};
            else if (want(3, 3) && v_[0] >= 0.0 && v_[1] >= 0.0 && v_[2] >= 0.0)
                c.resolution = {v_[0], v_[1], v_[2]};
            else
                return fail(why, "resolution mm-per-count (one for all axes, or x y z; 0 or more)");
        } else if (key == "datum") {
            if (!want(4, 4) || v_[3] <= 0.0)
                return fail(why, "datum x y z speed (the switch positions, speed positive)");
            c.datumSwitch = {v_[0], v_[1], v_[2]};
            c.datumSpeed = v_[3];
        } else if (key == "datumed") {
            if (!yesNo(c.datumAtSwitchOn))
                return fail(why, "datumed yes or no");
        } else if (key == "scale") {
            // Scale and squareness are held to ±10000, tighter than the general ±1e6 bound on
            // every number.
            if (!want(3, 3) || std::fabs(v_[0]) > 1e4 || std::fabs(v_[1]) > 1e4 || std::fabs(v_[2]) > 1e4)
                return fail(why, "scale ppm-x ppm-y ppm-z (each within +-10000)");
            c.scalePpm = {v_[0], v_[1], v_[2]};
        } else if (key == "squareness") {
            if (!want(3, 3) || std::fabs(v_[0]) > 1e4 || std::fabs(v_[1]) > 1e4 || std::fabs(v_[2]) > 1e4)
                return fail(why, "squareness xy yz zx (microradians, each within +-10000)");
            c.squarenessUrad = {v_[0], v_[1], v_[2]};
        } else if (key == "errormap") {
            if (!yesNo(c.errorMapOn))
                return fail(why, "errormap on or off");
        } else {
            return fail(why, "unknown key \"" + key + "\" in [machine]");
        }
        return true;
    }

    bool readStylus(const std::string& key, std::string& why) {
        MachineConfig& c = config;
        if (key == "tip") {
            if (!want(1, 1) || v_[0] < 0.0)
                return fail(why, "tip radius");
            c.tipRadius = v_[0];
        } else if (key == "diameter") {
            if (!want(1, 1) || v_[0] < 0.0)
                return fail(why, "diameter of the tip (0 or more)");
            // Both tip and diameter write tipRadius, so the later line wins; "diameter 4" gives a
            // radius of 2.
            c.tipRadius = 0.5 * v_[0];
        } else if (key == "length") {
            if (!want(1, 1) || v_[0] < 0.0)
                return fail(why, "length head-centre-to-tip-centre (0 or more)");
            c.stylusLength = v_[0];
        } else if (key == "probe") {
            if (w_.size() == 2 && w_[1] == "scanning")
                c.scanningProbe = true;
            else if (w_.size() == 2 && w_[1] == "trigger")
                c.scanningProbe = false;
            else
                return fail(why, "probe scanning or trigger");
        } else if (key == "gain") {
            if (!want(3, 3))
                return fail(why, "gain x y z");
            c.probeGain = {v_[0], v_[1], v_[2]};
        } else if (key == "calibration") {
            if (!want(1, 1) || v_[0] < 0.0 || v_[0] > 1e6)
                return fail(why, "calibration ms-per-point (0 to 1000000)");
            c.calibrationPointMs = v_[0];
        } else {
            return fail(why, "unknown key \"" + key + "\" in [stylus]");
        }
        return true;
    }

    bool readHead(const std::string& key, std::string& why) {
        HeadConfig& h = config.head;
        if (key == "type") {
            if (w_.size() == 2 && w_[1] == "ph10")
                h.fitted = true;
            else if (w_.size() == 2 && w_[1] == "none")
                h.fitted = false;
            else
                return fail(why, "type ph10 or none");
        } else if (key == "a" || key == "b") {
            // The same branch serves a and b. The conditional expressions pick the min and max
            // fields of the key given, and min may equal max.
            if (!want(2, 2) || v_[0] > v_[1] || std::fabs(v_[0]) > 360.0 || std::fabs(v_[1]) > 360.0)
                return fail(why, key + " min max (degrees, min not above max, within +-360)");
            (key == "a" ? h.aMin : h.bMin) = v_[0];
            (key == "a" ? h.aMax : h.bMax) = v_[1];
        } else if (key == "step") {
            if (!want(1, 1) || v_[0] < 0.0 || v_[0] > 360.0)
                return fail(why, "step degrees (0 for any angle)");
            h.step = v_[0];
        } else if (key == "speed") {
            if (!want(1, 1) || v_[0] <= 0.0)
                return fail(why, "speed degrees-per-second (positive)");
            h.speed = v_[0];
        } else if (key == "angles") {
            if (!want(2, 2) || std::fabs(v_[0]) > 360.0 || std::fabs(v_[1]) > 360.0)
                return fail(why, "angles a b (degrees at switch-on)");
            h.startA = v_[0];
            h.startB = v_[1];
        } else {
            return fail(why, "unknown key \"" + key + "\" in [head]");
        }
        return true;
    }

    bool readPart(const std::string& key, std::string& why) {
        // origin and the primitives act on parts.back(), which a [part] header always creates
        // before this section can be entered.
        if (key == "origin") {
            if (!want(3, 3))
                return fail(why, "origin x y z");
            config.parts.back().origin = {v_[0], v_[1], v_[2]};
            return true;
        }
        if (key == "cut") {
            if (w_.size() < 2)
                return fail(why, "cut <primitive>");
            // Drops the word "cut" and reparses, so the numbers follow the primitive name; "cut
            // sphere 0 0 0 5" gives key sphere, numbers {0, 0, 0, 5} and cut true.
            w_.erase(w_.begin());
            quoted_.erase(quoted_.begin());
            readNumbers();
            const std::string primitive = w_[0];
            return readPrimitive(primitive, true, why);
        }
        return readPrimitive(key, false, why);
    }

    bool readPrimitive(const std::string& key, bool cut, std::string& why) {
        Primitive p;
        p.cut = cut;
        // The primitive records the index of the last part, which at top level is the implicit
        // part made by readTopLevel.
        p.part = config.parts.size() - 1;
        if (key == "sphere") {
            if (!want(4, 4))
                return fail(why, "sphere x y z radius");
            p.kind = Primitive::Kind::Sphere;
            p.a = {v_[0], v_[1], v_[2]};
            p.radius = v_[3];
        } else if (key == "plane") {
            if (!want(6, 7))
                return fail(why, "plane px py pz nx ny nz [radius]");
            p.kind = Primitive::Kind::Plane;
            p.a = {v_[0], v_[1], v_[2]};
            p.b = {v_[3], v_[4], v_[5]};
            p.radius = v_.size() == 7 ? v_[6] : 0.0;
        } else if (key == "box") {
            if (!want(6, 6))
                return fail(why, "box minx miny minz maxx maxy maxz");
            p.kind = Primitive::Kind::Box;
            p.a = {v_[0], v_[1], v_[2]};
            p.b = {v_[3], v_[4], v_[5]};
        } else if (key == "cylinder") {
            if (!want(8, 8))
                return fail(why, "cylinder bx by bz ax ay az radius length");
            p.kind = Primitive::Kind::Cylinder;
            p.a = {v_[0], v_[1], v_[2]};
            p.b = {v_[3], v_[4], v_[5]};
            p.radius = v_[6];
            p.length = v_[7];
        } else if (key == "cone") {
            if (!want(9, 9))
                return fail(why, "cone bx by bz ax ay az base-radius top-radius length");
            p.kind = Primitive::Kind::Cone;
            p.a = {v_[0], v_[1], v_[2]};
            p.b = {v_[3], v_[4], v_[5]};
            p.radius = v_[6];
            p.topRadius = v_[7];
            p.length = v_[8];
        } else if (key == "bore") {
            if (!want(8, 8))
                return fail(why,
                            "bore x y z ax ay az radius depth (centre of the opening, axis out of the hole)");
            p.kind = Primitive::Kind::Bore;
            // A bore is always a cut, with or without the cut prefix.
            p.cut = true;
            p.a = {v_[0], v_[1], v_[2]};
            p.b = {v_[3], v_[4], v_[5]};
            p.radius = v_[6];
            p.length = v_[7];
        } else {
            return fail(why, "unknown key \"" + key + "\"" + (section_ == "part" ? " in [part]" : ""));
        }
        // Counts are checked first, and sizes and directions after the primitive is filled in, so
        // the one message covers every kind.
        if (!primitiveValid(p))
            return fail(why, key +
                                 ": sizes must be positive, a box's minimum below its maximum and an axis or "
                                 "normal not zero");
        config.part.push_back(p);
        return true;
    }

    bool readRealism(const std::string& key, std::string& why) {
        RealismConfig& r = config.realism;
        if (key == "enabled") {
            if (!yesNo(r.enabled))
                return fail(why, "enabled yes or no");
            return true;
        }
        // seed is parsed as an unsigned integer rather than through number, so values past ±1e6
        // are allowed.
        if (key == "seed") {
            if (w_.size() != 2)
                return fail(why, "seed n (a whole number 0 to 18446744073709551615)");
            char* end = nullptr;
            errno = 0;
            const unsigned long long seed = std::strtoull(w_[1].c_str(), &end, 10);
            // The leading '-' is refused because strtoull would accept it and wrap the value.
            // ERANGE catches overflow, and *end rejects trailing text. A leading '+' is accepted.
            if (w_[1].empty() || w_[1][0] == '-' || *end != 0 || errno == ERANGE)
                return fail(why, "seed n (a whole number 0 to 18446744073709551615)");
            r.seed = seed;
            return true;
        }
        // The four millimetre keys share one range check through a pointer to the field chosen.
        double* target = key == "noise"         ? &r.noiseSigma
                         : key == "pretravel"   ? &r.preTravel
                         : key == "lobing"      ? &r.lobing
                         : key == "pretravel-z" ? &r.preTravelZ
                                                : nullptr;
        if (target == nullptr)
            return fail(why, "unknown key \"" + key + "\" in [realism]");
        if (!want(1, 1) || v_[0] < 0.0 || v_[0] > 10.0)
            return fail(why, key + " mm (0 to 10)");
        *target = v_[0];
        return true;
    }

    bool readMcu(const std::string& key, std::string& why) {
        MachineConfig& c = config;
        if (key == "type") {
            // Must be a whole number, so 3.5 is refused even within 0 to 255.
            if (!want(1, 1) || v_[0] != std::floor(v_[0]) || v_[0] < 0.0 || v_[0] > 255.0)
                return fail(why, "type n (0 to 255)");
            c.mcuType = static_cast<int>(v_[0]);
        } else if (key == "jog") {
            if (!want(4, 4) || v_[0] < 0.0 || v_[0] > 1e9)
                return fail(why, "jog seconds vx vy vz (mm/s from that time on)");
            // Seconds become milliseconds, so "jog 2.5 1 0 0" gives velocity (1, 0, 0) from 2500
            // ms. Entries are kept in file order, not sorted.
            c.jog.push_back({1000.0 * v_[0], {v_[1], v_[2], v_[3]}});
        } else if (key == "press") {
            static const std::set<double> positions{1, 3, 5, 7, 21, 23, 53};
            // The position must be one of the listed values, compared exactly as doubles; learn
            // records a press with position 0.
            if (!want(2, 2) || positions.count(v_[0]) == 0 || v_[1] < 0.0 || v_[1] > 1e9)
                return fail(why, "press position seconds (position 1, 3, 5, 7, 21, 23 or 53)");
            c.presses.push_back({1000.0 * v_[1], static_cast<int>(v_[0])});
        } else if (key == "learn") {
            if (!want(1, 1) || v_[0] < 0.0 || v_[0] > 1e9)
                return fail(why, "learn seconds");
            c.presses.push_back({1000.0 * v_[0], 0});
        } else {
            return fail(why, "unknown key \"" + key + "\" in [mcu]");
        }
        return true;
    }

    // The row keeps line_ so that later messages about the fault can point back to its line. The
    // numbers parsed before this call are not used.
    bool readFault(std::string& why) {
        FaultRow row;
        row.line = line_;
        row.name = w_[0];
        if (w_.size() < 3 || (w_[1] != "at" && w_[1] != "on"))
            return fail(why, "<fault> at <seconds> [arguments] or <fault> on <event> [arguments]");
        row.atTime = w_[1] == "at";
        if (row.atTime) {
            double seconds = 0.0;
            // Only an "at" time is parsed as a number; an "on" event is kept as the bare word.
            if (!number(w_[2], seconds) || seconds < 0.0 || seconds > 1e9)
                return fail(why, "fault time in seconds (0 or more)");
            row.timeMs = 1000.0 * seconds;
        } else {
            row.event = w_[2];
        }
        // Words after the time or event are kept as text, with quoted words stored without their
        // quotes.
        row.args.assign(w_.begin() + 3, w_.end());
        config.faults.push_back(row);
        return true;
    }

    // Sets the reason and returns false, so a handler can fail in one return statement.
    static bool fail(std::string& why, const std::string& reason) {
        why = reason;
        return false;
    }

public:
    // Checks that need the whole file: the head's angles at switch-on within its ranges.
    bool finish(std::string& why) {
        const HeadConfig& h = config.head;
        if (h.startA < h.aMin || h.startA > h.aMax || h.startB < h.bMin || h.startB > h.bMax) {
            why = "head angles at switch-on outside the head's ranges";
            return false;
        }
        return true;
    }
};

} // namespace

// On any failure the caller's configuration is left untouched. Line errors read "line N: why",
// while finish errors carry no line.
bool parseMachineConfig(const std::string& text, MachineConfig& config, std::string& error,
                        const std::string& baseDirectory) {
    Reader reader;
    if (!reader.readText(text, {}, baseDirectory, 0)) {
        error = reader.error;
        return false;
    }
    std::string why;
    if (!reader.finish(why)) {
        error = why;
        return false;
    }
    config = std::move(reader.config);
    return true;
}

// finish errors are prefixed with the path, and line errors already carry it from readFileAt.
bool loadMachineConfigFile(const std::string& path, MachineConfig& config, std::string& error) {
    Reader reader;
    if (!reader.readFileAt(path, 0)) {
        error = reader.error;
        return false;
    }
    std::string why;
    if (!reader.finish(why)) {
        error = path + ": " + why;
        return false;
    }
    config = std::move(reader.config);
    return true;
}

} // namespace uccsim
