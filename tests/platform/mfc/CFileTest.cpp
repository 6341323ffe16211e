// Files under the archive: a real file in a temporary folder, the bytes left to read, text lines.
#include "ArchiveTestSupport.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Every test gets its own WorkFolder, and path() names a file inside it.
class CFileTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return work_.file(name); }
    void writeFile(const std::string& file, const std::string& content) const {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the next line runs.
        std::ofstream(file, std::ios::binary) << content;
    }
    std::string readFile(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    WorkFolder work_;
};

// The same writes go to a disk file and to memory, so their bytes can be compared directly.
void writeSettings(CArchive& ar) {
    ar << int32_t{7} << CString("grid one") << 0.25 << true;
    ar.WriteCount(70000);
}

TEST_F(CFileTest, ArchiveOverAFileStoresTheMemoryBytesAndLoadsBack) {
    const std::string name = path("settings.dat");
    {
        CFile file(name.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The 16-byte buffer forces many flushes to the file while writing.
        CArchive ar(&file, CArchive::store, 16);
        writeSettings(ar);
        // The archive is closed before the file so that its buffered bytes reach the file first.
        ar.Close();
        file.Close();
    }
    Bytes expected = storeToBytes(writeSettings);
    EXPECT_EQ(readFile(name), std::string(expected.begin(), expected.end()));

    CFile file(name.c_str(), CFile::modeRead);
    // GetFileName gives only the last path component, while GetFilePath and the archive's
    // m_strFileName give the full path.
    EXPECT_EQ(file.GetFileName(), "settings.dat");
    EXPECT_EQ(file.GetFilePath(), name.c_str());
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(ar.m_strFileName, name.c_str());
    int32_t i = 0;
    CString text;
    double d = 0;
    bool flag = false;
    ar >> i >> text >> d >> flag;
    EXPECT_EQ(i, 7);
    EXPECT_EQ(text, "grid one");
    EXPECT_EQ(d, 0.25);
    EXPECT_TRUE(flag);
    EXPECT_EQ(ar.ReadCount(), 70000u);
    // Every stored value has been read, so one more int32 must throw endOfFile carrying the file's
    // path.
    try {
        ar >> i;
        ADD_FAILURE() << "read past the end";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e->m_strFileName, name.c_str());
        e->Delete();
    }
}

TEST_F(CFileTest, OpeningAMissingFileReportsItsName) {
    const std::string name = path("missing.dat");
    CFile file;
    CFileException error;
    // The form with an error argument returns false and fills the error, while the constructor
    // throws the same cause as a pointer.
    EXPECT_FALSE(file.Open(name.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_strFileName, name.c_str());
    try {
        CFile thrown(name.c_str(), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_strFileName, name.c_str());
        e->Delete();
    }
}

// The archive reads ahead into its buffer and bypasses it for large reads; bytesLeft must count both.
void checkBytesLeft(CFile& file, ULONGLONG size) {
    // The 512-byte buffer makes the steps cross it in several ways: 600 and 2000 exceed it, and
    // 511 and 512 fall just under or on it. The steps total 3628, so with 5000 bytes the final
    // read gets 1372.
    CArchive ar(&file, CArchive::load, 512);
    std::vector<BYTE> sink(4000);
    ULONGLONG consumed = 0;
    for (UINT step : {0u, 1u, 3u, 600u, 511u, 2000u, 512u, 1u}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(ar.Read(sink.data(), step), step);
        consumed += step;
        const ULONGLONG left = size - consumed;
        EXPECT_EQ(ar.bytesLeft(), left);
        // checkCount(n, size) passes when n items of that size fit in the bytes left. With 5000
        // left, 625 items of 8 pass and 626 fail.
        EXPECT_EQ(archiveCause([&] { ar.checkCount(left, 1); }), -1);
        EXPECT_EQ(archiveCause([&] { ar.checkCount(left / 8, 8); }), -1);
        // A size of 0 needs no bytes, so even the largest count passes.
        EXPECT_EQ(archiveCause([&] { ar.checkCount(~0ULL, 0); }), -1);
        EXPECT_EQ(archiveCause([&] { ar.checkCount(left + 1, 1); }), CArchiveException::endOfFile);
        EXPECT_EQ(archiveCause([&] { ar.checkCount(left / 8 + 1, 8); }), CArchiveException::endOfFile);
        // (~0ULL / 4) * 16 wraps past 64 bits, yet the check must still throw instead of passing
        // on the wrapped product.
        EXPECT_EQ(archiveCause([&] { ar.checkCount(~0ULL / 4, 16); }), CArchiveException::endOfFile);
    }
    EXPECT_EQ(ar.Read(sink.data(), static_cast<UINT>(sink.size())), size - consumed);
    EXPECT_EQ(ar.bytesLeft(), 0u);
    EXPECT_EQ(archiveCause([&] { ar.checkCount(0, 8); }), -1);
    EXPECT_EQ(archiveCause([&] { ar.checkCount(1, 1); }), CArchiveException::endOfFile);
}

// Memory and disk files must report the same bytes left for the same 5000-byte content.
TEST_F(CFileTest, BytesLeftAndCheckCountOnMemoryAndDiskFiles) {
    std::string content(5000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i);
    {
        SCOPED_TRACE("memory");
        CMemFile file(reinterpret_cast<const BYTE*>(content.data()), static_cast<UINT>(content.size()));
        checkBytesLeft(file, content.size());
    }
    {
        SCOPED_TRACE("disk");
        const std::string name = path("block.bin");
        writeFile(name, content);
        CFile file(name.c_str(), CFile::modeRead);
        checkBytesLeft(file, content.size());
    }
}

// Create + no-truncate keeps the content and writes where the position is.
// Regression: create + no-truncate appended instead of writing at the position; mended in cec70ed.
TEST_F(CFileTest, NoTruncateOpensInPlaceAndCreatesAMissingFile) {
    const std::string name = path("inplace.bin");
    writeFile(name, "abcdef");
    {
        CFile file(name.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        // Length 6 right after opening shows that create plus no-truncate kept the content.
        // Writing two bytes at offset 2 then replaces "cd", giving "abXYef".
        EXPECT_EQ(file.GetLength(), 6u);
        file.Seek(2, CFile::begin);
        file.Write("XY", 2);
    }
    EXPECT_EQ(readFile(name), "abXYef");

    const std::string fresh = path("fresh.bin");
    {
        // When the file is missing, the same flags create it.
        CFile file(fresh.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        file.Write("new", 3);
    }
    EXPECT_EQ(readFile(fresh), "new");
}

// A link planted under a file's name is refused with no-follow, in every mode, and its target is left alone;
// a plain file opens as usual.
TEST_F(CFileTest, NoFollowRefusesALinkUnderTheName) {
    const std::string target = path("target.txt");
    const std::string link = path("run_result.out");
    writeFile(target, "keep");
    fs::create_symlink(target, link);
    // The modes include plain read, with and without create, so the link must be refused however
    // the file is opened.
    const UINT modes[] = {CFile::modeCreate | CFile::modeWrite, CFile::modeCreate | CFile::modeReadWrite,
                          CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, CFile::modeRead};
    for (UINT mode : modes) {
        SCOPED_TRACE(mode);
        CStdioFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(link.c_str(), mode | CFile::modeNoFollow | CFile::typeText, &error));
        // Each refusal reports accessDenied, and the file object stays closed.
        EXPECT_EQ(error.m_cause, CFileException::accessDenied);
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(readFile(target), "keep");

    const std::string plain = path("plain.txt");
    // The plain file opens with no-follow, and create without no-truncate empties it, so only
    // "new\n" remains.
    writeFile(plain, "old content");
    {
        CStdioFile file(plain.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeNoFollow | CFile::typeText);
        file.WriteString("new\n");
    }
    EXPECT_EQ(readFile(plain), "new\n");
    // Even opened without typeText, ReadString drops the line's "\n".
    CStdioFile file(plain.c_str(), CFile::modeRead | CFile::modeNoFollow);
    CString line;
    EXPECT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, "new");
}

TEST_F(CFileTest, ReadStringStripsLineEndsAndStopsAtTheEnd) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    };
    // "\r\n" and "\n" are both stripped, and a final line end adds no extra empty line. A file
    // holding only "\r\n" gives one empty line, an empty file gives none, and blanks and tabs are
    // kept.
    const Case cases[] = {
        {"mixed ends, last line without end", "a\r\nb\n\nlast", {"a", "b", "", "last"}},
        {"ends with a line end", "one\r\ntwo\n", {"one", "two"}},
        {"only a line end", "\r\n", {""}},
        {"empty file", "", {}},
        {"blanks kept", "  x \t\n", {"  x \t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same name, and the ofstream truncates it, so no earlier content
        // remains.
        const std::string name = path("lines.txt");
        writeFile(name, c.content);
        CStdioFile file(name.c_str(), CFile::modeRead | CFile::typeText);
        std::vector<std::string> lines;
        CString line;
        while (file.ReadString(line)) lines.push_back(line.str());
        EXPECT_EQ(lines, c.lines);
        // A failed ReadString leaves the line empty, and calling it again after the end still
        // returns false.
        EXPECT_TRUE(line.IsEmpty());
        EXPECT_FALSE(file.ReadString(line));
    }
}

}  // namespace
