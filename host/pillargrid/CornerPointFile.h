#pragma once
// Reading and writing the corner-point grid text format that reservoir engineers exchange.
//
// Keywords: SPECGRID (ni nj nk, optionally 1 and F: one reservoir, Cartesian coordinates), COORD (per
// pillar, j outer and i inner: x, y, depth of its top and of its bottom point), ZCORN (the eight corner
// depths of every cell, as the (2ni) x (2nj) x (2nk) array with i fastest), ACTNUM (0 = inactive) and
// cell keywords: any other keyword with ni * nj * nk numbers, integer when every value is written as an
// integer, float otherwise. Values may be written as repeats n*value; "--" starts a comment; "/" ends a
// keyword's values. GRID, ECHO and NOECHO (no values) and MAPAXES, MAPUNITS, GRIDUNIT, GDORIENT and
// COORDSYS are skipped. Depths grow downward: the reader turns them into elevations (z = -depth), the
// writer back.
//
// Orientation: the grid keeps layer 0 on top and a right-handed I-J map frame. A file whose first layer
// is its deepest (mean depth of the first ZCORN face above that of the last) is read with K reversed; a
// file whose I-J frame is left-handed (negative summed column area of the pillars' upper points, whichever
// point of a pillar COORD lists first) is read with J reversed. Both reorder ACTNUM and the cell keywords
// too; the reader reports what it did (Layout) and the writer, given that layout, writes the file back in
// its own order (CornerPointIndex maps the two orders). Pillars are kept with their upper point first, and
// written so.
//
// Memory: the reader checks every record's count against SPECGRID before it stores a value, keeps repeats
// as written (n*value takes the memory of one value) and expands them only into the grid and the keywords
// it returns, so a short text that declares a large grid is refused for its faults without allocating it.
//
// A UTF-8 byte-order mark at the start of the text is skipped.
//
// Failures: every entry returns false and reports one message through ms::error naming the file (the
// source name for text) and, for a format fault, the line: "<file>, line <n>: <what is wrong>"; text quoted from
// the file shows control and invisible characters as <U+XXXX> (str::visibleText). Nothing
// is thrown; outputs are left unchanged on failure. A cancel request (polled through ms::progress calls while
// the values are read and written, one per 65,536 values) stops an entry with false and no message.
// Thread-safe as far as the grid passed in is not shared with a writer.
#include <string>
#include <string_view>
#include <vector>

#include "host/base/SharedPtr.h"
#include "host/pillargrid/CornerPointIndex.h"
#include "host/util/Vectors.h"
#include "platform/mfc/CString.h"

class PillarGrid2;

// One cell keyword: its values in the grid's linear cell order, integers (undefined: UNDEF_INT) or floats
// (undefined: 3.4028235e38).
struct CornerPointKeyword {
    CString name;
    bool integer = false;
    IntVector intValues;
    FloatVector floatValues;
};

class CornerPointFile {
public:
    // How the file orders the grid compared with the grid's own orientation.
    using Layout = CornerPointLayout;

    // Reads a file into a new grid (active flags from ACTNUM, every cell active without it; one zone,
    // segment 0 everywhere, no fault tags). keywords and layout may be null.
    static bool read(const CString& fileName, shared::Ptr<PillarGrid2>& grid, std::vector<CornerPointKeyword>* keywords,
                     Layout* layout);
    // The same from text in memory; sourceName stands for the file name in messages.
    static bool parse(std::string_view text, const CString& sourceName, shared::Ptr<PillarGrid2>& grid,
                      std::vector<CornerPointKeyword>* keywords, Layout* layout);

    // The cells the writer marks active (ACTNUM 1). A cell that holds no rock (Cell3::holdsRock) never is: a
    // simulator must not take it for a cell.
    enum class ActiveCells {
        Grid,     // the grid's active cells
        Defined,  // the grid's active cells where every keyword holds a value, so that a reader that trusts
                  // ACTNUM never meets an undefined value
    };

    // Writes the grid, its active flags (as `active` says) and the keywords (each of the grid's cell count,
    // named by an identifier other than the grid's own keywords, each name once) in the given layout.
    // keywords may be null. `companions` (may be null) are the keywords of a property file that goes with this
    // grid file (writeKeywords): with ActiveCells::Defined a cell is active only where they too hold a value.
    // The file is written piece by piece in the file's order (the text never stands whole in memory) into a new
    // file beside it, which takes its name when it is whole, so a failure or a cancel leaves an earlier file as
    // it was. Progress: ms::progress in batches of 65,536 values, which also poll the cancel. Messages name the
    // file shownName (empty: fileName): a caller writing into a folder that takes another's place names the
    // file's final place.
    static bool write(const CString& fileName, const PillarGrid2& grid, const std::vector<CornerPointKeyword>* keywords,
                      const Layout& layout, ActiveCells active = ActiveCells::Grid,
                      const std::vector<CornerPointKeyword>* companions = nullptr,
                      const CString& shownName = CString());
    // Writes only the keywords, in the file order of the layout, without the grid and ACTNUM: a property file that
    // goes with a grid file of the same grid and layout and is read after it (a deck includes it after the grid
    // file). Checks, progress and failures as write.
    static bool writeKeywords(const CString& fileName, const PillarGrid2& grid,
                              const std::vector<CornerPointKeyword>& keywords, const Layout& layout,
                              const CString& shownName = CString());
    // The same into a text; false (text unchanged) for keywords that cannot be written.
    static bool format(std::string& text, const PillarGrid2& grid, const std::vector<CornerPointKeyword>* keywords,
                       const Layout& layout, ActiveCells active = ActiveCells::Grid);

    // Whether a name can be written as a cell keyword: an identifier (a letter, then letters, digits and
    // '_') that is none of the format's own keywords (SPECGRID, COORD, ZCORN, ACTNUM, GRID, MAPAXES, ...),
    // in any case.
    static bool isCellKeywordName(std::string_view name);
};
