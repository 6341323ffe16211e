/*
 * Checks that a Vertex2 goes through an MFC CArchive as two doubles, x then y. Storing into a
 * loading archive raises readOnly, and loading from a storing archive raises writeOnly. A
 * truncated record raises endOfFile and leaves the target unchanged.
 */
#include "host/geometry/Vertex2Archive.h"

#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Vertex2Archive, TwoDoublesXThenYAndTheDirectionChecks) {
    const Bytes bytes = storeToBytes([](CArchive& ar) { ar << Vertex2(1.0, 2.0); });
    EXPECT_EQ(bytes, fixtures::ByteWriter().f64(1.0).f64(2.0).bytes());
    Vertex2 read;
    loadFromBytes(bytes, [&](CArchive& ar) { ar >> read; });
    EXPECT_EQ(read, Vertex2(1.0, 2.0));

    EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [](CArchive& ar) { ar << Vertex2(0.0, 0.0); }); }),
              CArchiveException::readOnly);
    EXPECT_EQ(archiveCause([] {
                  storeToBytes([](CArchive& ar) {
                      Vertex2 point;
                      ar >> point;
                  });
              }),
              CArchiveException::writeOnly);

    // A short record leaves the point as it was.
    Vertex2 kept(5.0, 6.0);
    // Twelve bytes hold all of x but only half of y, so reading the second double runs past the
    // end of the record.
    EXPECT_EQ(archiveCause(
                  [&] { loadFromBytes(Bytes(bytes.begin(), bytes.begin() + 12), [&](CArchive& ar) { ar >> kept; }); }),
              CArchiveException::endOfFile);
    EXPECT_EQ(kept, Vertex2(5.0, 6.0));
}

}  // namespace
