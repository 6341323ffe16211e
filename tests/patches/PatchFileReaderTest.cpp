/*
 * Exercises the text patch reader: after a Version header come key=value elements separated by
 * blank lines, read either into a FaultPatches collection or into one FaultPatch. readText sends
 * every logged error and message to a RecordingSink while the collection is built. Each case can
 * then compare the patches it got with the exact messages, in order. patchElement builds a valid
 * FaultPatch element, and cases alter it by string replacement to reach each refusal. The last
 * tests cover FaultPatch's own entry points and the mapping of index triples through a survey
 * frame.
 */
#include "celloria/patches/FaultPatches.h"
#include "celloria/patches/PatchFileReader.h"
#include "host/util/RecordingSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using patchfile::SgeElement;

// One well-formed patch element of a 3 x 3 plane (index triples i, j, i + j).
std::string patchElement(const std::string& extra = "", const std::string& type = "FaultPatch") {
    // TraceValue=9 is not what the reader keeps: a later test expects 0.6. The extra text follows
    // the coordinates, so it lands inside the same element.
    return "Type=" + type +
           "\nAzimuth=1\nDip=0.5\nInlineMinMax=0,4\nCrosslineMinMax=0,2\nTimeMinMax=0,2\nMeanInput=0.2\n"
           "NAgents=3\nSurfSize=100\nTraceValue=9\nCoordinates=9\nZZCoordZ=0,0,0,1,1,1,2,2,2\n"
           "ZZCoordY=0,1,2,0,1,2,0,1,2\nZZCoordX=0,1,2,1,2,3,2,3,4\n" +
           extra;
}

// Only error and messageLog events are kept, in the order logged, as kind and text pairs; other
// event kinds stay out of the comparison.
std::vector<std::pair<std::string, std::string>> logged(const ms::RecordingSink& sink) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : sink.events())
        if (e.kind == "error" || e.kind == "messageLog") out.emplace_back(e.kind, e.text);
    return out;
}

// patches is null when the reader refuses the file as a whole; messages holds what was logged
// during the read.
struct Read {
    shared::Ptr<FaultPatches> patches;
    std::vector<std::pair<std::string, std::string>> messages;
};

Read readText(const std::string& text) {
    ms::RecordingSink sink;
    // Declared after sink, so it is destroyed first and the sink outlives the routing.
    ms::ScopedSink scoped(sink);
    CStdioMemFile file(text);
    Read r;
    r.patches = FaultPatches::createFromFile(file);
    r.messages = logged(sink);
    return r;
}

SgeElement elementOf(const std::string& text) {
    CStdioMemFile file(text);
    SgeElement e;
    // The read must succeed, or the later lookups would fail for the wrong reason.
    EXPECT_TRUE(patchfile::readPatchElement(file, e));
    return e;
}

TEST(PatchFileReader, ElementsAndCoordinateKeys) {
    // Leading empty and whitespace-only lines are skipped. Numbered ZZCoordX1 and ZZCoordX2 keys
    // join into ZZCoordX with a comma, and a repeated ZZCoordY joins the same way. A repeated
    // ordinary key such as Azimuth keeps only its last value.
    const SgeElement e = elementOf("\n\n  \nZZCoordX1=1,2\nZZCoordX2=3\nZZCoordY=1\nZZCoordY=1\nAzimuth=4\nAzimuth=5");
    EXPECT_STREQ(e.at("ZZCoordX"), "1,2,3");
    EXPECT_STREQ(e.at("ZZCoordY"), "1,1");
    EXPECT_STREQ(e.at("Azimuth"), "5");
    std::vector<float> v;
    // A value that does not parse, such as abc, is dropped while the call still succeeds.
    EXPECT_TRUE(patchfile::readElementFloats(elementOf("K=5,abc,7"), "K", v));
    EXPECT_EQ(v, (std::vector<float>{5.f, 7.f}));
    float f = 0;
    // A missing key fails and overwrites the earlier 0 with UNDEF_FLOAT.
    EXPECT_FALSE(patchfile::readElementFloat(e, "Missing", f));
    EXPECT_EQ(f, UNDEF_FLOAT);
}

TEST(PatchFileReader, ReadsPatchesWithComputedValues) {
    // Two blank lines after the header are tolerated. The extra newline after the first element's
    // final line makes the single empty line that splits the elements.
    const Read r = readText("Version=1\n\n\n" + patchElement() + "\n" + patchElement());
    ASSERT_TRUE(r.patches);
    ASSERT_EQ(r.patches->getSize(), 2);  // the last element has no trailing blank line
    auto* p = FaultPatch::narrow(r.patches->getAt(0));
    EXPECT_EQ(p->getVerticeIndexes().size(), 9u);
    EXPECT_FLOAT_EQ(p->getTraceValue(), 0.6f);
    EXPECT_FLOAT_EQ(p->getMeanInput(), 0.2f);
    EXPECT_NE(static_cast<float>(p->getInternalDip()), 0.5f);  // replaced by the computed orientation
    EXPECT_TRUE(r.messages.empty());
}

TEST(PatchFileReader, VertexRoundingAndCount) {
    std::string e = patchElement();
    // 13 and 14 are the lengths of the replaced texts. A count of 9.9 still gives nine vertices,
    // and Z values off the grid, such as -0.7 and 10.49, are accepted.
    e.replace(e.find("Coordinates=9"), 13, "Coordinates=9.9");
    e.replace(e.find("ZZCoordZ=0,0,0"), 14, "ZZCoordZ=-0.7,0,10.49");
    const Read r = readText("Version=1\n\n" + e);
    ASSERT_EQ(r.patches->getSize(), 1);
    const auto& idx = FaultPatch::narrow(r.patches->getAt(0))->getVerticeIndexes();
    // Smoothing only moves vertices across the plane; the first index comes from the rounding.
    EXPECT_EQ(idx.size(), 9u);
}

TEST(PatchFileReader, Messages) {
    // A file without a Version line, or one whose header line has no key, is refused as a whole. A
    // bad element only drops itself with a message, and the rest are kept. The survey cases give
    // fifteen numbers as five points. Fourteen are too few, and in the flat case the first three
    // points lie on one line. Either way the span is not read, but the patches still are.
    const struct {
        const char* name;
        std::string text;
        bool collection;
        int patches;
        // In the two-equal-signs case the second element is dropped, and Key=A=B logs an error
        // naming the key. The beyond-int cases put 1e10 as the count and 3e9 as the first X
        // coordinate.
        std::vector<std::pair<std::string, std::string>> messages;
    } cases[] = {
        {"empty", "", false, 0, {{"error", "Format error"}}},
        {"no version", "Survey=1\n", false, 0, {{"error", "Format error"}}},
        {"bad header line", "Version=1\n=\n", false, 0, {{"error", "Invalid parameter"}, {"error", "Format error"}}},
        {"header only", "Version=1\n", true, 0, {}},
        {"one time number",
         "Version=1\n\n" +
             std::string(patchElement()).replace(patchElement().find("TimeMinMax=0,2"), 14, "TimeMinMax=0") + "\n" +
             patchElement(),
         true,
         1,
         {{"messageLog", "One or more errors parsing patch info"}}},
        {"short survey",
         "Version=1\nSurvey=1,2,3,4,5,6,7,8,9,10,11,12,13,14\n\n" + patchElement(),
         true,
         1,
         {{"messageLog", "Warning: span couldn't be read"}}},
        {"flat survey",
         "Version=1\nSurvey=0,0,0,1,0,0,2,0,0,0,0,1,1,1,1\n",
         true,
         0,
         {{"messageLog", "Warning: span couldn't be read"}}},
        {"two equal signs",
         "Version=1\n\n" + patchElement() + "\n" + patchElement("Key=A=B\n"),
         true,
         1,
         {{"error", "Invalid parameter Key"}}},
        {"other type",
         "Version=1\n\n" + patchElement("", "Horizon"),
         true,
         0,
         {{"messageLog", "Patch type is notFaultPatch"}}},
        {"count beyond int",
         "Version=1\n\n" +
             std::string(patchElement()).replace(patchElement().find("Coordinates=9"), 13, "Coordinates=1e10"),
         true,
         0,
         {{"messageLog", "One or more errors parsing patch info"}}},
        {"vertex beyond int",
         "Version=1\n\n" + std::string(patchElement()).replace(patchElement().find("ZZCoordX=0"), 10, "ZZCoordX=3e9"),
         true,
         0,
         {{"messageLog", "One or more errors parsing patch info"}}},
    };
    for (const auto& tc : cases) {
        const Read r = readText(tc.text);
        // The collection's presence is checked apart from its size, so a refused file and an empty
        // collection stay distinct.
        EXPECT_EQ(static_cast<bool>(r.patches), tc.collection) << tc.name;
        if (r.patches) { EXPECT_EQ(r.patches->getSize(), tc.patches) << tc.name; }
        EXPECT_EQ(r.messages, tc.messages) << tc.name;
    }
}

// The reader's entry points on the patch class: every patch of a file in order into the caller's list, and one
// patch of one element.
TEST(PatchFileReader, FaultPatchEntryPointsReadAFileAndAnElement) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // The Horizon between the two FaultPatches is skipped with a message, and both FaultPatches
    // are appended in file order.
    CStdioMemFile file("Version=1\n\n" + patchElement() + "\n" + patchElement("", "Horizon") + "\n" + patchElement());
    PtrVector<PatchBase> patches;
    ASSERT_TRUE(FaultPatch::createFromFile(file, patches));
    ASSERT_EQ(patches.size(), 2);
    for (PatchBase* p : patches) EXPECT_NE(FaultPatch::narrow(p), nullptr);
    // An empty file fails and logs a Format error, and the list keeps the two patches already in
    // it.
    CStdioMemFile empty("");
    EXPECT_FALSE(FaultPatch::createFromFile(empty, patches));
    EXPECT_EQ(patches.size(), 2);

    // With Span3::undef() there is no survey frame, yet the element still becomes a patch with all
    // nine vertices.
    const shared::Ptr<FaultPatch> one = FaultPatch::createFromSgeElement(elementOf(patchElement()), Span3::undef());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->getVerticeIndexes().size(), 9u);
    EXPECT_FALSE(FaultPatch::createFromSgeElement(elementOf(patchElement("", "Horizon")), Span3::undef()));
    // The message order follows the calls: the Horizon in the file, then the empty file, then the
    // Horizon element.
    EXPECT_EQ(logged(sink),
              (std::vector<std::pair<std::string, std::string>>{{"messageLog", "Patch type is notFaultPatch"},
                                                                {"error", "Format error"},
                                                                {"messageLog", "Patch type is notFaultPatch"}}));
}

TEST(PatchFileReader, SurveyFrameMapsIndexes) {
    // Fifteen numbers as five points: the origin (100,200,0), then (110,200,0), (100,225,0) and
    // (100,200,4), and a corner. unmap(1,2,3) adds 1 × (10,0,0), 2 × (0,25,0) and 3 × (0,0,4) to
    // the origin, giving (110,250,12).
    const Span3 s = patchfile::spanFromSurveyPoints({100, 200, 0, 110, 200, 0, 100, 225, 0, 100, 200, 4, 110, 225, 4});
    const Vertex3 w = s.unmap(Vertex3(1, 2, 3));
    EXPECT_EQ(w, Vertex3(110, 250, 12));
}

}  // namespace
