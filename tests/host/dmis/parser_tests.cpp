// Parser and checker: tables of valid statements (they parse and pass the check, with the values they
// carry) and of faulty ones (refused with the expected line and reason).

#include "dmis/checker.h"
#include "dmis/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dmis;

// Lines 1-4 of every test program; the body starts on line 5.
const std::string header = "DMISMN/'test',05.2\n"
                           "UNITS/MM,ANGDEC\n"
                           "S(P)=SNSDEF/PROBE,INDEX,POL,0,0,0,0,1,50,4\n"
                           "SNSLCT/S(P)\n";

std::string program(const std::string& body) {
    return header + body + "\nENDFIL\n";
}

// Every finding of parser and checker as "line: reason".
std::vector<std::string> findings(const std::string& text, const MachineLimits* limits = nullptr) {
    std::vector<std::string> out;
    const ParseResult p = parseProgram(text, "t.dms");
    for (const Diagnostic& d : p.errors)
        out.push_back(std::to_string(d.where.line) + ": " + d.reason);
    if (p.errors.empty())
        for (const Diagnostic& d : checkProgram(p.program, limits))
            out.push_back(std::to_string(d.where.line) + ": " + d.reason);
    return out;
}

// Puts each finding on its own indented line for failure messages.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v)
        s += "\n  " + x;
    return s;
}

// The body's first statement (line 5) as parsed.
const Statement& first(const ParseResult& p) {
    return p.program.statements.at(4);
}

const std::string circle = "F(C)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,20\n";
const std::string measuredCircle = circle + "MEAS/CIRCLE,F(C),4\nENDMES\n";
const std::string plane =
    "F(PL)=FEAT/PLANE,CART,0,0,0,0,0,1\n"
    "MEAS/PLANE,F(PL),3\nPTMEAS/CART,0,0,0\nPTMEAS/CART,10,0,0\nPTMEAS/CART,0,10,0\nENDMES\n";

TEST(Parser, ValidStatementsPassParserAndChecker) {
    // Each body is checked on its own. The list covers lowercase keywords, free spacing, '$'
    // continuation, '$$' comments, and every supported statement form.
    const std::vector<std::string> bodies = {
        "GOTO/1,2,3",
        "GOTO/CART,1,2,3",
        "GOTO/INCR,5,0,0,1",
        "goto/1, 2 ,3",
        "GOTO/1.,.5,-2.5E+1",
        "GOTO/+1,2,$\n   3",
        "GOTO/1,2,3   $$ a comment, with 'quotes'",
        "FEDRAT/POSVEL,MMPS,100",
        "FEDRAT/MESVEL,MPM,0.3",
        "FEDRAT/POSVEL,PCENT,50",
        "FEDRAT/POSVEL,IPS,2",
        "FEDRAT/MESVEL,IPM,10",
        "UNITS/INCH,ANGRAD",
        "UNITS/MM,ANGDEC,TEMPC",
        "MODE/PROG,MAN",
        "MODE/AUTO,PROG,MAN",
        "SNSET/APPRCH,3",
        "SNSET/CLRSRF,OFF",
        "SNSET/RETRCT,1,SEARCH,5",
        "SNSET/DEPTH,-2",
        "SNSMNT/XVEC,1,0,0,ZVEC,0,0,1,0,0,10",
        "S(F)=SNSDEF/PROBE,FIXED,CART,0,0,0,0,0,1,100,3",
        "S(A)=SNSDEF/PROBE,INDEX,POL,90,-90,50,2",
        "S(A)=SNSDEF/PROBE,INDEX,POL,45,30,VEC,0,0,1,50,2\nSNSLCT/SA(A)",
        "F(X)=FEAT/POINT,CART,1,2,3,0,0,1",
        "F(X)=FEAT/LINE,UNBND,CART,0,0,0,1,0,0,0,0,1",
        "F(X)=FEAT/LINE,BND,CART,0,0,0,10,0,0",
        "F(X)=FEAT/SPHERE,OUTER,CART,1,2,3,25",
        "F(X)=FEAT/SPHERE,INNER,CART,1,2,3,0,0,1,25",
        "F(X)=FEAT/CYLNDR,OUTER,CART,0,0,0,0,0,1,30",
        "F(X)=FEAT/CONE,INNER,CART,0,0,0,0,0,1,90,2,8",
        measuredCircle,
        circle + "MEAS/CIRCLE,F(C),3\nPTMEAS/CART,10,0,0,-1,0,0\nGOTO/0,0,5\nPTMEAS/CART,0,10,0\nPTMEAS/"
                 "CART,-10,0,0\n"
                 "ENDMES",
        "F(Y)=FEAT/CYLNDR,INNER,CART,0,0,0,0,0,1,20,30\nMEAS/CYLNDR,F(Y),6\nENDMES",
        "F(K)=FEAT/CONE,OUTER,CART,0,0,0,0,0,-1,60,5,15\nMEAS/CONE,F(K),6\nENDMES",
        "F(S)=FEAT/SPHERE,OUTER,CART,0,0,0,25\nMEAS/SPHERE,F(S),9\nENDMES",
        "F(Q)=FEAT/POINT,CART,1,2,3,0,0,1\nMEAS/POINT,F(Q),1\nENDMES",
        plane + measuredCircle +
            "DATDEF/FA(PL),DAT(A)\nDATDEF/FA(C),DAT(B)\nD(A1)=DATSET/DAT(A),ZDIR,ZORIG,DAT(B),XORIG,YORIG",
        plane + "D(A1)=DATSET/FA(PL),ZDIR,ZORIG",
        "D(M)=DATSET/MCS\nD(T)=TRANS/XORIG,10,YORIG,-5\nD(R)=ROTATE/ZAXIS,90\nSAVE/DA(T)\nRECALL/"
        "DA(T)\nRECALL/D(M)",
        measuredCircle + "D(T)=TRANS/XORIG,FA(C),ZORIG,-1",
        "T(A)=TOL/DIAM,-0.01,0.02",
        "T(A)=TOL/POS,3D,0.1,RFS",
        "T(A)=TOL/FLAT,0.01",
        "T(A)=TOL/STRGHT,0.01",
        "T(A)=TOL/CIRLTY,0.01",
        "T(A)=TOL/CYLCTY,0.01",
        "T(A)=TOL/PERP,0.02,DAT(A)",
        "T(A)=TOL/PARLEL,0.02,RFS,DAT(A)",
        "T(A)=TOL/DISTB,NOMINL,120,-0.1,0.1,XAXIS",
        measuredCircle +
            "T(D)=TOL/DIAM,-0.1,0.1\nT(P)=TOL/POS,2D,0.1\nOUTPUT/FA(C),TA(D),TA(P)\nOUTPUT/F(C),T(D)",
        measuredCircle + "F(C2)=FEAT/CIRCLE,INNER,CART,120,0,0,0,0,1,20\nMEAS/CIRCLE,F(C2),4\nENDMES\n"
                         "T(DIST)=TOL/DISTB,NOMINL,120,-0.1,0.1\nOUTPUT/FA(C),FA(C2),TA(DIST)",
        plane + "F(Y)=FEAT/CYLNDR,OUTER,CART,0,0,0,0,0,1,20,30\nMEAS/CYLNDR,F(Y),6\nENDMES\nDATDEF/"
                "FA(PL),DAT(A)\n"
                "T(PP)=TOL/PERP,0.02,DAT(A)\nOUTPUT/FA(Y),TA(PP)",
        "TEXT/OUTFIL,'it''s done'",
        "TEXT/OPER,'turn the part'",
        "TEXT/DISPLY,'hello'",
        "DISPLY/OFF",
        "DISPLY/TERM,V(REP),STOR,DMIS",
        "PRCOMP/OFF",
        "DECPL/ALL,3",
        "DECPL/LENGTH,5,ANGLE,2",
        "DID(D)=DEVICE/STOR,'out.txt'\nOPEN/DID(D),DIRECT,OUTPUT,APPEND\nCLOSE/DID(D)",
        "DID(D)=DEVICE/STOR,'out.txt'\nOPEN/DID(D),FDATA,DMIS,OUTPUT\nCLOSE/DID(D),KEEP",
        "FILNAM/'name',05.2",
    };
    for (const std::string& body : bodies) {
        const auto f = findings(program(body));
        EXPECT_TRUE(f.empty()) << body << joined(f);
    }
}

TEST(Parser, ValuesAsWritten) {
    {
        const ParseResult p = parseProgram(program("GOTO/+1,2,$\n   3  $$ x"), "t.dms");
        ASSERT_TRUE(p.errors.empty());
        const Statement& s = first(p);
        EXPECT_EQ(s.where.line, 5);
        EXPECT_EQ(s.text, "GOTO/+1,2,3");
        EXPECT_EQ(std::get<Goto>(s.body).target, Vec3(1, 2, 3));
        EXPECT_EQ(p.program.statements.back().where.line, 7); // ENDFIL after the continued line
    }
    {
        const ParseResult p =
            parseProgram(program("f(bore1) = feat/circle,inner,cart,1,2,3,0,0,2,20"), "t.dms");
        ASSERT_TRUE(p.errors.empty());
        const FeatDef& f = std::get<FeatDef>(first(p).body);
        // The lowercase label comes back in upper case, and (0,0,2) is normalised to (0,0,1).
        EXPECT_EQ(f.label, "BORE1");
        EXPECT_TRUE(f.nominal.inner);
        EXPECT_EQ(f.nominal.direction, Vec3(0, 0, 1)); // normalised
        EXPECT_EQ(f.nominal.diameter, 20.0);
    }
    {
        const ParseResult p = parseProgram(program("S(A)=SNSDEF/PROBE,INDEX,POL,90,-97.5,50,2"), "t.dms");
        ASSERT_TRUE(p.errors.empty());
        const SnsDef& s = std::get<SnsDef>(first(p).body);
        EXPECT_TRUE(s.indexed);
        EXPECT_EQ(s.tilt, 90.0);
        // A rotation of -97.5 is kept as written.
        EXPECT_EQ(s.rotation, -97.5);
        EXPECT_EQ(s.length, 50.0);
        EXPECT_EQ(s.diameter, 2.0);
    }
    {
        const ParseResult p = parseProgram(program("T(P)=TOL/POS,2D,0.05,DAT(A),DAT(B)"), "t.dms");
        ASSERT_TRUE(p.errors.empty());
        const TolDef& t = std::get<TolDef>(first(p).body);
        EXPECT_FALSE(t.threeD);
        EXPECT_EQ(t.zone, 0.05);
        EXPECT_EQ(t.datums, (std::vector<std::string>{"A", "B"}));
    }
    {
        const ParseResult p = parseProgram(program("TEXT/OUTFIL,'it''s $$ not a comment'"), "t.dms");
        ASSERT_TRUE(p.errors.empty());
        // A doubled quote inside a string becomes one quote, and '$$' inside a string is text, not
        // a comment.
        EXPECT_EQ(std::get<Text>(first(p).body).text, "it's $$ not a comment");
    }
    {
        const ParseResult p = parseProgram(program("SNSLCT/SA(A0.0B90.0)"), "t.dms");
        ASSERT_TRUE(p.errors.empty());
        // An SA() reference keeps its name, including the dots and letters.
        EXPECT_EQ(std::get<SnsLct>(first(p).body).sensor, (LabelRef{"SA", "A0.0B90.0"}));
    }
}

struct Faulty {
    std::string text; // whole program
    int line;
    std::string reason;
};

TEST(Parser, FaultyStatementsAreRefusedWithLineAndReason) {
    const std::vector<Faulty> cases = {
        // Unknown and malformed statements.
        {program("FOO/1,2"), 5, "unknown or unsupported statement FOO"},
        {program("GOTO/1,2"), 5, "the z of the target is missing"},
        {program("GOTO/1,2,3,4"), 5, "unexpected parameter 4"},
        {program("GOTO/1,,3"), 5, "a parameter is missing after 1"},
        {program("GOTO/1.2.3,0,0"), 5, "malformed number '1.2.3'"},
        {program("GOTO/1,2,3 4"), 5, "expected ',' after 3"},
        {program("GOTO 1,2,3"), 5, "expected '/' after GOTO"},
        {program("GOTO/POL,1,2,3"), 5, "GOTO/POL is not supported"},
        {program("TEXT/OPER,'unclosed"), 5, "a text string is not closed on this line"},
        {program("F(X)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,0,20"), 5, "the circle vector is a zero vector"},
        {program("F(X)=FEAT/CIRCLE,INNER,POL,0,0,0"), 5, "polar nominals (POL) are not supported"},
        {program("F(X)=FEAT/CIRCLE,INSIDE,CART,0,0,0,0,0,1,20"), 5, "expected INNER or OUTER"},
        {program("F(X)=FEAT/CIRCLE,INNER,CART,0,0,0,0,0,1,-20"), 5, "the diameter must be greater than 0"},
        {program("F(X)=FEAT/TORUS,CART,0,0,0"), 5, "expected a feature type"},
        {program("F(X)=FEAT/LINE,BND,CART,1,1,1,1,1,1"), 5, "the line's end points coincide"},
        {program("F(X)=FEAT/LINE,UNBND,CART,0,0,0,1,0,0,1,0,0"), 5, "must be perpendicular to the line"},
        {program("FEAT/PLANE,CART,0,0,0,0,0,1"), 5, "FEAT needs a label"},
        {program("T(X)=FEAT/PLANE,CART,0,0,0,0,0,1"), 5, "FEAT defines a F() label, not T(X)"},
        {program("F(X)=GOTO/1,2,3"), 5, "GOTO takes no label"},
        {program("F(X=FEAT/PLANE,CART,0,0,0,0,0,1"), 5, "the label F( is not closed"},
        {program("UNITS/MM,ANGDMS"), 5, "ANGDMS (degrees, minutes, seconds) is not supported"},
        {program("UNITS/YARD,ANGDEC"), 5, "expected a length unit"},
        {program("MODE/AUTO,MAN"), 5, "expected PROG after AUTO"},
        {program("T(D)=TOL/DIAM,0.1,-0.1"), 5, "the lower tolerance is above the upper one"},
        {program("T(P)=TOL/POS,2D,0.1,MMC"), 5, "material conditions (MMC) are not supported"},
        {program("T(P)=TOL/PERP,0.1"), 5, "PERP needs exactly one datum"},
        {program("T(P)=TOL/FLAT,-0.1"), 5, "the tolerance zone must not be negative"},
        {program("T(P)=TOL/PROFS,0.1"), 5, "expected a tolerance type"},
        {program(circle + "MEAS/CIRCLE,F(C),2.5"), 6, "the number of points must be a whole number from 1"},
        {program("FEDRAT/POSVEL,MMPS,0"), 5, "the speed must be greater than 0"},
        {program("FEDRAT/POSVEL,PCENT,150"), 5, "must not exceed 100"},
        {program("FEDRAT/POSACL,MMPSS,100"), 5, "FEDRAT/POSACL is not supported"},
        {program("SNSET/SEARCH,0"), 5, "the search distance must be greater than 0"},
        {program("SNSET/APPRCH,-1"), 5, "the APPRCH distance must not be negative"},
        {program("S(A)=SNSDEF/PROBE,INDEX,POL,0,0,50,0"), 5, "the tip diameter must be greater than 0"},
        {program("S(A)=SNSDEF/PROBE,INDEX,CART,0,0,0,0,0,1,50,2"), 5,
         "expected POL (head angles) after INDEX"},
        {program("TEXT/QUERY,'x'"), 5, "asks the operator for input"},
        {program("DID(D)=DEVICE/STOR,'x'\nOPEN/DID(D),DIRECT,INPUT"), 6, "input devices are not supported"},
        {program("DID(D)=DEVICE/STOR,''"), 5, "the file name is empty"},
        {program("PTMEAS/POL,1,2,3"), 5, "PTMEAS/POL is not supported"},
        {program("DECPL/ALL,12"), 5, "from 0 to 9"},
        {header + "GOTO/1,2,$\n", 5, "the statement continues ('$') past the end of the file"},
        // Whole-program checks.
        {"UNITS/MM,ANGDEC\nDMISMN/'t',05.2\nENDFIL\n", 1, "the program must start with DMISMN"},
        {program("DMISMN/'again'"), 5, "DMISMN appears again"},
        {header + "GOTO/1,2,3\n", 5, "the program has no ENDFIL"},
        {header + "ENDFIL\nGOTO/1,2,3\n", 6, "statement after ENDFIL"},
        {"DMISMN/'t',05.2\nS(P)=SNSDEF/PROBE,INDEX,POL,0,0,50,4\nGOTO/1,2,3\nENDFIL\n", 3,
         "no sensor selected (SNSLCT) before GOTO"},
        {program("MODE/MAN"), 5, "MODE/MAN is not supported"},
        {program("MEAS/CIRCLE,F(NONE),3\nENDMES"), 5, "F(NONE) is not defined"},
        {program(circle + "MEAS/PLANE,F(C),3\nENDMES"), 6, "MEAS/PLANE for F(C), which is a CIRCLE"},
        {program(circle + "MEAS/CIRCLE,F(C),2\nENDMES"), 6, "a CIRCLE needs at least 3 points, MEAS gives 2"},
        {program("F(Q)=FEAT/POINT,CART,0,0,0,0,0,1\nMEAS/POINT,F(Q),2\nENDMES"), 6,
         "a POINT takes one point"},
        {program(circle +
                 "MEAS/CIRCLE,F(C),4\nPTMEAS/CART,10,0,0\nPTMEAS/CART,0,10,0\nPTMEAS/CART,-10,0,0\nENDMES"),
         10, "MEAS on line 6 announces 4 points, 3 PTMEAS given"},
        {program("PTMEAS/CART,1,2,3"), 5, "PTMEAS outside MEAS ... ENDMES"},
        {program("ENDMES"), 5, "ENDMES without MEAS"},
        {program(circle + "MEAS/CIRCLE,F(C),4\nOUTPUT/F(C)\nENDMES"), 7,
         "only PTMEAS and GOTO may stand between MEAS (line 6) and ENDMES"},
        {program(circle + "MEAS/CIRCLE,F(C),4\nMEAS/CIRCLE,F(C),4\nENDMES"), 7,
         "MEAS inside the MEAS of line 6"},
        {header + circle + "MEAS/CIRCLE,F(C),4\nENDFIL\n", 7, "MEAS on line 6 has no ENDMES"},
        {program("F(PL)=FEAT/PLANE,CART,0,0,0,0,0,1\nMEAS/PLANE,F(PL),3\nENDMES"), 7,
         "automatic points cannot be placed on a PLANE"},
        {program("F(Y)=FEAT/CYLNDR,INNER,CART,0,0,0,0,0,1,20\nMEAS/CYLNDR,F(Y),6\nENDMES"), 7,
         "need its length"},
        {program("F(K)=FEAT/CONE,INNER,CART,0,0,0,0,0,1,90\nMEAS/CONE,F(K),6\nENDMES"), 7,
         "need the two distances from the apex"},
        {program("F(L)=FEAT/LINE,UNBND,CART,0,0,0,1,0,0\nMEAS/LINE,F(L),2\nPTMEAS/CART,0,0,0\nPTMEAS/"
                 "CART,5,0,0\nENDMES"),
         9, "PTMEAS for a LINE need their approach vectors"},
        {program("SNSLCT/S(NONE)"), 5, "S(NONE) is not defined"},
        {program(circle + circle), 6, "F(C) is already defined on line 5"},
        {program(circle + "DATDEF/FA(C),DAT(A)"), 6, "FA(C) is not measured before DATDEF"},
        {program("D(A1)=DATSET/DAT(Z),ZDIR"), 5, "DAT(Z) is not defined (DATDEF) before DATSET"},
        {program(plane + "D(A1)=DATSET/FA(PL),ZDIR,ZDIR"), 11, "ZDIR is given twice"},
        {program(measuredCircle + "D(A1)=DATSET/FA(C),ZDIR"), 8,
         "a CIRCLE gives no direction for the first axis"},
        {program("D(T)=TRANS/XORIG,1,XORIG,2"), 5, "XORIG is given twice"},
        {program("D(T)=TRANS/XORIG,1\nD(T)=TRANS/YORIG,2"), 6, "D(T) is already defined on line 5"},
        {program("RECALL/DA(X)"), 5, "DA(X) is not saved (SAVE/DA) before RECALL"},
        {program("SAVE/DA(X)"), 5, "D(X) is not defined before SAVE"},
        {program(circle + "OUTPUT/FA(C)"), 6, "FA(C) is not measured before OUTPUT"},
        {program(measuredCircle + "OUTPUT/FA(C),TA(NONE)"), 8, "T(NONE) is not defined"},
        {program(plane + "T(D)=TOL/DIAM,-1,1\nOUTPUT/FA(PL),TA(D)"), 12,
         "T(D) does not apply to F(PL), a PLANE"},
        {program(measuredCircle + "T(D)=TOL/DISTB,NOMINL,1,-1,1\nOUTPUT/FA(C),TA(D)"), 9,
         "the distance T(D) needs two measured features FA() in the OUTPUT, found 1"},
        {program(measuredCircle +
                 "F(C2)=FEAT/CIRCLE,INNER,CART,120,0,0,0,0,1,20\nT(DI)=TOL/DISTB,NOMINL,120,-1,1\n"
                 "OUTPUT/FA(C),F(C2),TA(DI)"),
         10, "the distance T(DI) needs two measured features FA() in the OUTPUT, found 1"},
        {program(measuredCircle + "T(D)=TOL/DIAM,-1,1\nOUTPUT/F(C),TA(D)"), 9,
         "TA(D) needs the measured features FA() in the same OUTPUT"},
        {program(plane + "T(PP)=TOL/PERP,0.1,DAT(A)\nOUTPUT/FA(PL),TA(PP)"), 12,
         "DAT(A) of T(PP) is not defined"},
        {program("OPEN/DID(NONE),DIRECT,OUTPUT"), 5, "DID(NONE) is not defined"},
        {program("DID(D)=DEVICE/STOR,'x'\nCLOSE/DID(D)"), 6, "DID(D) is not open"},
        {program("DID(D)=DEVICE/STOR,'x'\nOPEN/DID(D),DIRECT,OUTPUT\nOPEN/DID(D),DIRECT,OUTPUT"), 7,
         "DID(D) is already open"},
        {program("S(A)=SNSDEF/PROBE,INDEX,POL,0,0,1,0,0,50,2"), 5, "the stem vector of an indexed probe"},
        {program("SNSMNT/XVEC,0,1,0,ZVEC,0,0,1,0,0,0"), 5, "rotated sensor mounts are not supported"},
    };
    // A case passes when any finding both starts with its line and contains its reason. Other
    // findings may appear alongside it.
    for (const Faulty& c : cases) {
        const auto f = findings(c.text);
        const std::string want = std::to_string(c.line) + ": " + c.reason;
        bool found = false;
        for (const std::string& s : f)
            found = found ||
                    (s.rfind(std::to_string(c.line) + ": ", 0) == 0 && s.find(c.reason) != std::string::npos);
        EXPECT_TRUE(found) << "expected '" << want << "' for:\n" << c.text << "found:" << joined(f);
    }
}

TEST(Parser, EveryFindingIsReportedWithFileAndLine) {
    const ParseResult p = parseProgram(
        program("GOTO/1,2\nFOO/3\n" + circle + "MEAS/CIRCLE,F(C),2\nENDMES\nOUTPUT/FA(X)"), "dir/part.dms");
    ASSERT_EQ(p.errors.size(), 2u);
    EXPECT_EQ(p.errors[0].text(), "dir/part.dms:5: the z of the target is missing");
    EXPECT_EQ(p.errors[1].text(), "dir/part.dms:6: unknown or unsupported statement FOO");
    const auto checked = checkProgram(p.program);
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0].text(), "dir/part.dms:8: a CIRCLE needs at least 3 points, MEAS gives 2");
    EXPECT_EQ(checked[1].text(), "dir/part.dms:10: F(X) is not defined");
}

TEST(Parser, MachineLimitsRefuseHeadAnglesItCannotReach) {
    MachineLimits limits;
    limits.indexingHead = true;
    limits.tiltMax = 105;
    limits.rotationMin = -180;
    limits.rotationMax = 180;
    limits.angleStep = 7.5;
    const std::vector<Faulty> cases = {
        {program("S(A)=SNSDEF/PROBE,INDEX,POL,8,0,50,2\nSNSLCT/S(A)"), 6,
         "head angle A=8 is not a multiple of 7.5"},
        {program("S(A)=SNSDEF/PROBE,INDEX,POL,112.5,0,50,2\nSNSLCT/S(A)"), 6,
         "head angle A=112.5 is outside 0 .. 105"},
        {program("S(A)=SNSDEF/PROBE,INDEX,POL,90,187.5,50,2\nSNSLCT/S(A)"), 6,
         "head angle B=187.5 is outside"},
    };
    for (const Faulty& c : cases) {
        const auto f = findings(c.text, &limits);
        // Exactly one finding is allowed, and it must begin with the line and the reason.
        ASSERT_EQ(f.size(), 1u) << joined(f);
        EXPECT_EQ(f[0].rfind(std::to_string(c.line) + ": " + c.reason, 0), 0u) << f[0];
    }
    // 97.5 = 13 × 7.5 and -172.5 = -23 × 7.5, both inside the ranges, so no finding is expected.
    EXPECT_TRUE(
        findings(program("S(A)=SNSDEF/PROBE,INDEX,POL,97.5,-172.5,50,2\nSNSLCT/S(A)"), &limits).empty());

    MachineLimits fixedHead;
    // Default-constructed limits are expected to refuse an INDEX probe for lacking an indexing
    // head.
    const auto f = findings(program("S(A)=SNSDEF/PROBE,INDEX,POL,90,0,50,2\nSNSLCT/S(A)"), &fixedHead);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NE(f[0].find("needs an indexing head"), std::string::npos) << f[0];
}

} // namespace
