#include "host/base/Variable.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<BYTE> store(Variable<int>& v, bool record) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        v.serialize(ar, record);
        ar.Close();
    }
    return file.bytes();
}

TEST(Variable, DefaultsAreUndefined) {
    EXPECT_EQ(Variable<int>().get(), 2147483647);
    EXPECT_EQ(Variable<unsigned>().get(), 2147483647u);
    EXPECT_EQ(Variable<float>().get(), 3.4028235e38f);
    EXPECT_EQ(Variable<double>().get(), double(3.4028235e38f));
}

TEST(Variable, ReevaluatesOnlyWithActiveSetExpressionAndNewStamp) {
    Variable<int> v(7);
    v.setExpr("a * 2");
    EXPECT_EQ(v.get(), 7);   // no active set
    Variables vars;
    vars.set("a", 5);
    ScopedActiveVariables active(&vars);
    EXPECT_EQ(v.get(), 10);
    const uint32_t stamp = v.getStamp();
    EXPECT_EQ(stamp, Variables::stamp_.load());
    EXPECT_EQ(v.get(), 10);   // cached: stamp unchanged
    vars.set("a", 6);
    EXPECT_EQ(v.get(), 12);

    Variable<int> copy = v;   // copies start with stamp 0 and evaluate afresh
    EXPECT_EQ(copy.getStamp(), 0u);
    EXPECT_EQ(copy.get(), 12);

    Variable<int> plain(3);
    EXPECT_EQ(plain.get(), 3);   // empty expression: the stored value

    Variable<int> broken(4);
    broken.setExpr("nope + 1");
    EXPECT_THROW(broken.get(), Variables::EvaluationError);
    EXPECT_EQ(broken.getStamp(), 0u);
    broken.clearExpr();   // a failing expression is dropped, the value kept
    EXPECT_TRUE(broken.getExpr().IsEmpty());
    EXPECT_EQ(broken.get(), 4);

    v.clearExpr();
    EXPECT_TRUE(v.getExpr().IsEmpty());
    vars.set("a", 100);
    EXPECT_EQ(v.get(), 12);
}

TEST(Variable, StringIsTheExpressionOrTheFormattedValue) {
    Variable<float> v(2.5f);
    EXPECT_EQ(v.getString(), str::get(2.5f, str::GOOD_NO_ZEROS, 0));
    v.setExpr("depth / 2");
    EXPECT_EQ(v.getString(), CString("depth / 2"));
}

TEST(Variable, ArchiveForms) {
    Variable<int> v(0x01020304);
    v.setExpr("ab");
    const std::vector<BYTE> record = store(v, true);
    const std::vector<BYTE> expected = {0, 0, 0, 0, 4, 3, 2, 1, 2, 'a', 'b'};
    EXPECT_EQ(record, expected);
    EXPECT_EQ(store(v, false), (std::vector<BYTE>{4, 3, 2, 1}));

    CMemFile file(record.data(), static_cast<UINT>(record.size()));
    CArchive ar(&file, CArchive::load);
    Variable<int> loaded;
    loaded.serialize(ar, true);
    EXPECT_EQ(loaded.getExpr(), CString("ab"));

    // The bare form leaves the expression as it was.
    std::vector<BYTE> bare = {9, 0, 0, 0};
    CMemFile bareFile(bare.data(), 4);
    CArchive bareAr(&bareFile, CArchive::load);
    loaded.serialize(bareAr, false);
    EXPECT_EQ(loaded.getExpr(), CString("ab"));
}

}  // namespace
