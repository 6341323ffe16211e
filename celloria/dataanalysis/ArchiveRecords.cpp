/*
 * Implements the shared archive helpers: version and value records, finite floats, checked counts,
 * chunked raw blocks, UniqueTag vectors and the thread-local table behind SharedCopies. Counts are
 * checked against the bytes left before anything is allocated, and finite values and UniqueTag
 * vectors are read into temporaries, so a failing load leaves the target as it was.
 */
#include "celloria/dataanalysis/ArchiveRecords.h"

#include <cmath>
#include <unordered_map>

// The library's records share the storable base's version record: the same int32 on disk, the same
// refusal of a newer version.
int serializeVersionChecked(CArchive& ar, int current) { return Storable::serializeVersion(ar, current); }

namespace {
template <class T>
void serializeFinite(CArchive& ar, T& value) {
    if (ar.IsStoring()) {
        ar << value;
        return;
    }
    // A temporary keeps value unchanged when the read throws or yields NaN or an infinity.
    T loaded{};
    ar >> loaded;
    if (!std::isfinite(loaded)) AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
    value = loaded;
}
}  // namespace

void serializeValue(CArchive& ar, bool& value) { serializeTag(ar, value); }
void serializeValue(CArchive& ar, int& value) { serializeTag(ar, value); }
void serializeValue(CArchive& ar, unsigned& value) { serializeTag(ar, value); }
void serializeValue(CArchive& ar, float& value) { serializeTag(ar, value); }
void serializeValue(CArchive& ar, double& value) { serializeTag(ar, value); }
void serializeFiniteValue(CArchive& ar, float& value) { serializeFinite(ar, value); }
void serializeFiniteValue(CArchive& ar, double& value) { serializeFinite(ar, value); }

int32_t readCheckedCount(CArchive& ar, bool mfcCount, uint64_t width) {
    // Widening to int64 lets a compact count above INT32_MAX be rejected instead of wrapping.
    int64_t count = 0;
    if (mfcCount) {
        count = static_cast<int64_t>(ar.ReadCount());
    } else {
        int32_t stored = 0;
        ar >> stored;
        count = stored;
    }
    if (count < 0 || count > INT32_MAX) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    // Throws when count elements of width bytes cannot fit in the bytes left; 1000 tags need 16000
    // bytes.
    ar.checkCount(static_cast<uint64_t>(count), width);
    return static_cast<int32_t>(count);
}

void serializeRawBlock(CArchive& ar, void* data, uint64_t bytes) {
    // Pieces of 1 GiB stay below the int limit of sys::serializeBuffer, so a 3 GiB block goes in
    // three calls.
    constexpr uint64_t piece = 1u << 30;
    char* p = static_cast<char*>(data);
    while (bytes > 0) {
        const uint64_t n = bytes < piece ? bytes : piece;
        sys::serializeBuffer(ar, p, static_cast<int>(n));
        p += n;
        bytes -= n;
    }
}

CArchive& operator<<(CArchive& ar, const UniqueTagVector& tags) {
    if (tags.size() > static_cast<size_t>(INT32_MAX))
        AfxThrowArchiveException(CArchiveException::genericException, ar.fileName());
    ar << static_cast<int32_t>(tags.size());
    for (const UniqueTag& tag : tags) ar << tag;
    return ar;
}

CArchive& operator>>(CArchive& ar, UniqueTagVector& tags) {
    // Each tag takes its full width in the archive (UniqueTag.h: 16 bytes, the size of the tag).
    const int32_t count = readCheckedCount(ar, false, sizeof(UniqueTag));
    UniqueTagVector loaded;
    sys::guardedAllocation([&] { loaded.reserve(static_cast<size_t>(count)); });
    for (int32_t i = 0; i < count; ++i) {
        UniqueTag tag = UniqueTag::undef();
        ar >> tag;
        loaded.push_back(tag);
    }
    // The swap comes only after every tag was read, so a short archive leaves tags as it was.
    tags.swap(loaded);
    return ar;
}

namespace {
// The copies noted by the open SharedCopies scopes of this thread, by their source; both are held, so that no
// address is reused while the scope is open.
struct SharedCopiesState {
    int depth = 0;
    // Keyed by the source's address; the pair holds the source and its copy.
    std::unordered_map<const Shared*, std::pair<shared::Ptr<Shared>, shared::Ptr<Shared>>> copies;
};
thread_local SharedCopiesState sharedCopiesState;
}  // namespace

SharedCopies::SharedCopies() { ++sharedCopiesState.depth; }

SharedCopies::~SharedCopies() {
    // Only the outermost scope's end clears the table; an inner one only lowers the depth.
    if (--sharedCopiesState.depth == 0) sharedCopiesState.copies.clear();
}

shared::Ptr<Shared> SharedCopies::copyOf(const shared::Ptr<Shared>& source) {
    if (!source) return nullptr;
    SharedCopiesState& state = sharedCopiesState;
    if (state.depth > 0) {
        const auto found = state.copies.find(source.get());
        // A source met again in the open scope gets the same copy back, so a child shared in the
        // source stays shared in the copy.
        if (found != state.copies.end()) return found->second.second;
    }
    shared::Ptr<Shared> copy(source->duplicateLocal());
    // A null duplicate is not noted, so a later request for the same source tries again.
    if (state.depth > 0 && copy)
        sys::guardedAllocation([&] { state.copies.emplace(source.get(), std::make_pair(source, copy)); });
    return copy;
}
