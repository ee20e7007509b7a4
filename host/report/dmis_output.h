#pragma once
// The DMIS output file: statements as DMIS writes results.
//   F(label)=FEAT/...     nominal, as the program defined it
//   FA(label)=FEAT/...    the measured feature, same form as the nominal
//   T(label)=TOL/...      tolerance definition
//   TA(label)=TOL/<type>[,2D|3D],<value>,INTOL|OUTOL
// where <value> is the deviation from the nominal for DIAM and DISTB and the measured zone for form,
// orientation and position tolerances. Lengths have the DECPL number of decimals, vectors at least six.

#include "record.h"

#include <cstdio>
#include <string>

namespace report {

struct NumberFormat {
    int decimals = 4;      // lengths
    int angleDecimals = 4; // angles
};

// A number with the given decimals; never "-0.000".
std::string fixed(double value, int decimals);

// 'text' with quotes doubled.
std::string quoted(const std::string& text);

// F(label)=FEAT/... (actual false) or FA(label)=FEAT/... (actual true).
std::string featureStatement(const FeatureRecord& feature, bool actual, const NumberFormat& format);

std::string toleranceDefinition(const ToleranceRecord& tolerance, const NumberFormat& format);
std::string toleranceActual(const ToleranceRecord& tolerance, const NumberFormat& format);

// A DMIS output file written line by line; each line reaches the disk before write returns, so a run
// that stops keeps everything written so far.
class DmisOutputFile {
public:
    DmisOutputFile() = default;
    DmisOutputFile(const DmisOutputFile&) = delete;
    DmisOutputFile& operator=(const DmisOutputFile&) = delete;
    DmisOutputFile(DmisOutputFile&& other) noexcept;
    DmisOutputFile& operator=(DmisOutputFile&& other) noexcept;
    ~DmisOutputFile();

    // False with error() set when the file cannot be created.
    bool open(const std::string& path, bool append);
    bool isOpen() const { return file_ != nullptr; }
    void write(const std::string& line);
    void close();
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace report
